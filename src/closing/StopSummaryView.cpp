#include "closing/StopSummaryView.h"

#include "closing/NoteLength.h"

#include "closing/StopSummaryParts.h"
#include "kit/CircleSymbolButton.h"
#include "kit/Color.h"
#include "kit/DarkButton.h"
#include "kit/DarkFieldWell.h"
#include "kit/DarkUI.h"
#include "kit/PlainLabel.h"
#include "kit/Symbols.h"
#include "kit/WrappedFonts.h"
#include "platform/Vocabulary.h"
#include "tracking/DashFormat.h"
#include "tracking/Skill.h"

#include <QAction>
#include <QEasingCurve>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace forvale {

namespace {

constexpr qreal heroSize = 40;
constexpr qreal heroSmallestScale = 0.7;

TopRightCard::Options stopCard(TopRightCard::Options card)
{
    card.cardWidth = StopSummaryView::cardWidth;
    card.innerMargin = StopSummaryView::innerMargin;
    return card;
}

QFont letterSpaced(QFont font, qreal spacing)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

QHBoxLayout* row(int spacing)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

StopSummaryResult StopSummaryResult::of(
    int newHours, int carrySeconds, bool isFirstSession, DurationStyle style, bool isPractice)
{
    StopSummaryResult result;
    if (isPractice) {
        result.kind = Kind::practice;
        result.text = QStringLiteral("Practice only: not added to your wall");
    } else if (isFirstSession) {
        result.kind = Kind::firstSession;
        result.text = QStringLiteral("Your first session is on the wall.");
    } else if (newHours >= 1) {
        result.kind = Kind::completedHours;
        result.dots = std::min(newHours, maxDots);
        result.text = newHours == 1
            ? QStringLiteral("Completed an hour on your wall")
            : QStringLiteral("Completed ") + QString::number(newHours) + QStringLiteral(" hours on your wall");
    } else if (carrySeconds >= 1) {
        result.kind = Kind::carried;
        result.fraction = carrySeconds / 3600.0;
        result.text = DashFormat::sessionDuration(carrySeconds, style) + QStringLiteral(" into your next dot");
    } else {
        result.kind = Kind::added;
        result.text = QStringLiteral("Added to your wall");
    }
    return result;
}

void paintPartialDot(QPainter& painter, const QRectF& rect, double fraction, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DarkUI::white(0.12));
    painter.drawEllipse(rect);
    if (fraction > 0) {
        const qreal radius = std::min(rect.width(), rect.height()) / 2;
        const QPointF centre = rect.center();
        QPainterPath wedge(centre);
        // Qt's angles grow counter-clockwise from 3 o'clock: 12 o'clock is 90°, and clockwise is negative.
        wedge.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 90,
            -std::min(fraction, 1.0) * 360);
        wedge.closeSubpath();
        painter.fillPath(wedge, withOpacity(color, 0.92));
    }
    painter.restore();
}

StopSummaryView::StopSummaryView(Content content, Environment environment, TopRightCard::Options card, QWidget* parent)
    : StopSummaryView(std::move(card), parent)
{
    setContent(std::move(content), environment);
}

StopSummaryView::StopSummaryView(TopRightCard::Options card, QWidget* parent)
    : TopRightCard(stopCard(std::move(card)), parent)
{
    setObjectName(QStringLiteral("stopSummary"));
    contentLayout()->setSpacing(rowSpacing);
}

void StopSummaryView::setContent(Content content, Environment environment)
{
    Q_ASSERT(!m_field);
    m_content = std::move(content);
    m_environment = environment;
    const Skill& skill = m_content.skill;
    m_skillColor = colorFromHexRGB(skill.hexRGB());

    buildHeader(skill.name());
    buildDuration(skill.name());
    buildResult();
    if (m_content.spotlightNote) {
        auto* onboarding = plainLabel(
            QStringLiteral("Try the note: one line about what you just did. This first one is just practice."),
            DarkUI::font(12, QFont::Medium), glassLightened(m_skillColor, 0.4), this);
        onboarding->setObjectName(QStringLiteral("onboardingLine"));
        onboarding->setWordWrap(true);
        contentLayout()->addWidget(onboarding);
    }
    buildNote();
    buildFooter();
    refreshNoteState();
    // Non-activating: the window manager neither focuses a plain card as it appears nor falls back to it when
    // another window goes (the Command Center closing for it), so the keyboard stays with the application the user
    // works in. A press into the note field lifts that (`takeKeyboardForNote`).
    setAcceptsFocus(m_content.spotlightNote);
}

void StopSummaryView::setAcceptsFocus(bool accepts)
{
    if (windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) != accepts)
        return;
    if (!testAttribute(Qt::WA_WState_Created)) {
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
        return;
    }
    // Changed on the window as it is (one made ahead, or a card the user clicks into): the widget's own setter
    // would hide and remake it.
    overrideWindowFlags(windowFlags().setFlag(Qt::WindowDoesNotAcceptFocus, !accepts));
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
}

void StopSummaryView::takeKeyboardForNote()
{
    setAcceptsFocus(true);
    activateWindow();
}

void StopSummaryView::buildHeader(const QString& skillName)
{
    QHBoxLayout* header = row(8);
    header->addWidget(new DotRow(1, 8, 0, m_skillColor, this), 0, Qt::AlignVCenter);
    auto* name = plainLabel(
        skillName.toUpper(), letterSpaced(DarkUI::font(10.5, QFont::DemiBold), 1.1), DarkUI::white(0.62), this);
    name->setObjectName(QStringLiteral("skillName"));
    header->addWidget(name, 0, Qt::AlignVCenter);
    header->addStretch(1);
    auto* close = new CircleSymbolButton(QStringLiteral("xmark"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close and save note"));
    connect(close, &QPushButton::clicked, this, [this] {
        // A note being written is on its way already; the owner may take the card down as it hears this.
        if (!m_saving)
            emit closeRequested(m_field->text());
    });
    header->addWidget(close, 0, Qt::AlignVCenter);
    contentLayout()->addLayout(header);
}

void StopSummaryView::buildDuration(const QString& skillName)
{
    const QString text = DashFormat::sessionDuration(
        std::max<qint64>(0, m_content.session.activeSeconds()), m_environment.durationStyle);
    // One line: a duration too wide for the card shrinks, down to 70 % of its size.
    QFont font = WrappedFonts::hero(heroSize);
    const qreal room = cardWidth - 2 * innerMargin;
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural > room)
        font.setPointSizeF(font.pointSizeF() * std::max(heroSmallestScale, room / natural));
    auto* duration = plainLabel(text, font, m_skillColor, this);
    duration->setObjectName(QStringLiteral("duration"));
    duration->setAccessibleName(text + QStringLiteral(" of ") + skillName);
    contentLayout()->addWidget(duration);
}

void StopSummaryView::buildResult()
{
    // The spotlighted card is the practice session's.
    const StopSummaryResult result = StopSummaryResult::of(m_content.newHours, m_content.carrySeconds,
        m_content.isFirstSession, m_environment.durationStyle, m_content.spotlightNote);
    auto* line = new QWidget(this);
    line->setObjectName(QStringLiteral("result"));
    QHBoxLayout* layout = row(result.kind == StopSummaryResult::Kind::carried ? 6 : 5);
    line->setLayout(layout);
    switch (result.kind) {
    case StopSummaryResult::Kind::firstSession:
        layout->addWidget(
            plainLabel(result.text, DarkUI::font(13, QFont::DemiBold), DarkUI::white(0.92), line), 0, Qt::AlignVCenter);
        break;
    case StopSummaryResult::Kind::completedHours:
        layout->addWidget(new DotRow(result.dots, 7, 5, m_skillColor, line), 0, Qt::AlignVCenter);
        layout->addWidget(
            plainLabel(result.text, DarkUI::font(12, QFont::Medium), DarkUI::white(0.78), line), 0, Qt::AlignVCenter);
        break;
    case StopSummaryResult::Kind::carried:
        layout->addWidget(new PartialDot(result.fraction, m_skillColor, line), 0, Qt::AlignVCenter);
        layout->addWidget(new TabularLabel(result.text, DarkUI::font(12, QFont::Medium), DarkUI::white(0.78), line), 0,
            Qt::AlignVCenter);
        break;
    case StopSummaryResult::Kind::added:
    case StopSummaryResult::Kind::practice:
        layout->addWidget(
            plainLabel(result.text, DarkUI::font(12, QFont::Medium), DarkUI::white(0.72), line), 0, Qt::AlignVCenter);
        break;
    }
    // Every text of the line is its accessible text.
    line->setAccessibleName(result.text);
    layout->addStretch(1);
    contentLayout()->addWidget(line);
}

void StopSummaryView::buildNote()
{
    auto* block = new QVBoxLayout;
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(5);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("note"));
    m_field->setWindowTitle(QStringLiteral("Work note"));
    m_field->setPlaceholderText(QStringLiteral("What did you work on? Optional"));
    m_field->setAccessibleName(QStringLiteral("What did you work on?"));
    m_field->setAccessibleDescription(QStringLiteral("Optional note saved with this focus session"));
    auto* well = new DarkFieldWell(m_field, darkFieldWellDefaultMinHeight, m_skillColor, this);
    QPalette placeholder = m_field->palette();
    placeholder.setColor(QPalette::PlaceholderText, DarkUI::white(0.38));
    m_field->setPalette(placeholder);
    m_clearAction = m_field->addAction(QIcon(Symbols::pixmap(QStringLiteral("xmark.circle.fill"), 12,
                                           DarkUI::white(0.38), QFont::Normal, devicePixelRatioF())),
        QLineEdit::TrailingPosition);
    m_clearAction->setObjectName(QStringLiteral("clearNote"));
    m_clearAction->setText(QStringLiteral("Clear note"));
    m_clearAction->setToolTip(QStringLiteral("Clear note"));
    // Clearing is a change of the note like any other: it interacts through the change itself.
    connect(m_clearAction, &QAction::triggered, m_field, &QLineEdit::clear);
    connect(m_field, &QLineEdit::textChanged, this, [this] { noteEdited(); });
    // Return in the field reaches the card, which closes on Return wherever it is pressed.
    // Only a click (or the spotlight) puts the keyboard here: a plain card never takes it from the application the
    // user works in.
    m_field->setFocusPolicy(Qt::ClickFocus);
    m_field->installEventFilter(this);
    block->addWidget(well);

    QHBoxLayout* privacy = row(6);
    auto* lock = new SymbolIcon(QStringLiteral("lock.fill"), 8, QFont::DemiBold, DarkUI::white(0.5), this);
    privacy->addWidget(lock, 0, Qt::AlignVCenter);
    m_privacyText = m_content.spotlightNote ? QStringLiteral("Notes save privately with each session, after this one.")
                                            : QStringLiteral("Saved privately with this session.");
    m_privacy = plainLabel(m_privacyText, DarkUI::font(10), DarkUI::white(0.5), this);
    m_privacy->setObjectName(QStringLiteral("privacy"));
    privacy->addWidget(m_privacy, 0, Qt::AlignVCenter);
    privacy->addStretch(1);
    privacy->addSpacing(8);
    m_counter = new TabularLabel(QString(), DarkUI::font(10), DarkUI::white(0.5), this);
    m_counter->setObjectName(QStringLiteral("counter"));
    privacy->addWidget(m_counter, 0, Qt::AlignVCenter);
    block->addLayout(privacy);
    m_problem = plainLabel(QString(), DarkUI::font(11), DarkUI::danger(), this);
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setWordWrap(true);
    m_problem->hide();
    block->addWidget(m_problem);
    contentLayout()->addLayout(block);
}

void StopSummaryView::buildFooter()
{
    QHBoxLayout* footer = row(-1);
    auto* hint = m_content.showHotkeyHint
        ? plainLabel(
            Vocabulary::adapt(QStringLiteral("Next time: press option command B to start and stop from anywhere.")),
            DarkUI::font(10.5), DarkUI::white(0.55), this)
        : plainLabel(QStringLiteral("Press Return to save"), DarkUI::font(10.5), DarkUI::white(0.45), this);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    footer->addWidget(hint, 1, Qt::AlignVCenter);
    m_doneButton = new DarkButton(DarkButtonStyle::Primary, QStringLiteral("Done"), this);
    m_doneButton->setObjectName(QStringLiteral("done"));
    // Return belongs to the card as a whole; the button never holds the keyboard itself.
    m_doneButton->setFocusPolicy(Qt::NoFocus);
    connect(m_doneButton, &QPushButton::clicked, this, [this] { done(); });
    footer->addWidget(m_doneButton, 0, Qt::AlignVCenter);
    contentLayout()->addLayout(footer);
}

QString StopSummaryView::note() const
{
    return m_field->text();
}

QPushButton* StopSummaryView::doneButton() const
{
    return m_doneButton;
}

void StopSummaryView::noteEdited()
{
    if (m_cutting)
        return;
    if (const std::optional<QString> cut = NoteLength::cut(m_field->text())) {
        // A paste past the limit keeps its beginning, cut between whole characters.
        m_cutting = true;
        m_field->setText(*cut);
        m_cutting = false;
    }
    refreshNoteState();
    emit interacted();
}

void StopSummaryView::refreshNoteState()
{
    const QString text = m_field->text();
    // White space is text here: there is something to clear.
    m_clearAction->setVisible(!text.isEmpty());
    const QString counter = NoteLength::counterText(graphemeCount(text));
    m_counter->setText(counter);
    m_counter->setVisible(!counter.isEmpty());
    m_doneButton->setText(text.trimmed().isEmpty() ? QStringLiteral("Done") : QStringLiteral("Save note"));
}

void StopSummaryView::setSaving(bool saving)
{
    m_saving = saving;
    m_field->setReadOnly(saving);
    m_doneButton->setEnabled(!saving);
}

void StopSummaryView::setProblem(const QString& problem, const QString& notSavedLine)
{
    // Never "saved" above a reason it was not.
    m_privacy->setText(problem.isEmpty() ? m_privacyText : notSavedLine);
    if (problem == m_problem->text() && m_problem->isVisible() == !problem.isEmpty())
        return;
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    // Grows or shrinks from its top edge, which stays where it is.
    fitToContent();
}

QString StopSummaryView::problem() const
{
    return m_problem->text();
}

QString StopSummaryView::privacyLine() const
{
    return m_privacy->text();
}

void StopSummaryView::done()
{
    if (m_saving)
        return;
    // The owner may take the card down as it hears this, later deleting it.
    emit doneRequested(m_field->text());
}

CardGlow StopSummaryView::glowAt(const QColor& color, qreal level)
{
    const qreal t = std::clamp(level, qreal(0), qreal(1));
    const auto between = [t](qreal faint, qreal strong) { return faint + (strong - faint) * t; };
    return CardGlow { color, between(0.55, 0.95), between(0.45, 0.85), between(9, 18) };
}

std::optional<qreal> StopSummaryView::glowLevel() const
{
    if (!m_content.spotlightNote)
        return std::nullopt;
    return m_glowLevel;
}

void StopSummaryView::paintOverCard(QPainter& painter, const QRectF& card)
{
    if (m_content.spotlightNote)
        paintCardGlow(painter, card, glowAt(m_skillColor, m_glowLevel));
}

void StopSummaryView::keyPressEvent(QKeyEvent* event)
{
    // Return anywhere on the card is its default action; no other key closes it (Escape included).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        done();
        return;
    }
    TopRightCard::keyPressEvent(event);
}

bool StopSummaryView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::FocusIn: {
            // The keyboard the card takes by itself as it comes up is no touch; the user's click or Tab is.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            const bool byUser = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason
                || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
            m_noteFocused = true;
            if (byUser)
                emit interacted();
            break;
        }
        case QEvent::FocusOut:
            m_noteFocused = false;
            break;
        case QEvent::MouseButtonPress:
            // A click into the field is what makes the card key; a click into a field that already has the keyboard
            // is a touch too.
            takeKeyboardForNote();
            emit interacted();
            break;
        default:
            break;
        }
    }
    return TopRightCard::eventFilter(watched, event);
}

void StopSummaryView::showEvent(QShowEvent* event)
{
    TopRightCard::showEvent(event);
    if (!m_content.spotlightNote || m_spotlightStarted)
        return;
    m_spotlightStarted = true;

    // A plain card leaves the keyboard with the application the user works in (it is shown without activation);
    // it takes the keyboard only when the user clicks into its field. The spotlighted card of the welcome waits for
    // the first note, so its field takes the keyboard on the next turn, once the window is up to receive it, and
    // that counts as a touch.
    QTimer::singleShot(0, this, [this] {
        activateWindow();
        m_field->setFocus(Qt::OtherFocusReason);
        emit interacted();
    });

    if (m_environment.reduceMotion) {
        m_glowLevel = 1;
        update();
        return;
    }
    // One cycle swells for 1.1 s and fades for 1.1 s, easing in and out each way, for as long as the card is up.
    m_glowAnimation = new QVariantAnimation(this);
    m_glowAnimation->setStartValue(0.0);
    m_glowAnimation->setEndValue(1.0);
    m_glowAnimation->setDuration(2 * glowHalfCycleMs);
    m_glowAnimation->setLoopCount(-1);
    connect(m_glowAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal progress = value.toReal();
        const qreal half = progress < 0.5 ? 2 * progress : 2 - 2 * progress;
        // The halo is blurred anew at each frame: a step the eye cannot see is not drawn.
        const qreal level = std::round(QEasingCurve(QEasingCurve::InOutSine).valueForProgress(half) * 60) / 60;
        if (level == m_glowLevel)
            return;
        m_glowLevel = level;
        update();
    });
    m_glowAnimation->start();
}

} // namespace forvale
