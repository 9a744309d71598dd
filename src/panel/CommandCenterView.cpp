#include "panel/CommandCenterView.h"

#include "kit/Color.h"
#include "kit/DarkDivider.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "kit/TabularText.h"
#include "panel/BackfillRow.h"
#include "panel/CommandCenterText.h"
#include "kit/ElidedLabel.h"
#include "kit/MenuBarIcon.h"
#include "panel/KeptNotesSection.h"
#include "panel/NavRow.h"
#include "panel/PanelButton.h"
#include "panel/PanelStyle.h"
#include "panel/PrimaryControl.h"
#include "panel/WrappedReadyRow.h"
#include "platform/Vocabulary.h"

#include <QFontMetricsF>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace forvale {

namespace {

constexpr int outerMargin = 8;
constexpr int cardPadding = 16;
constexpr int sectionSpacing = 10;
constexpr qreal cardCornerRadius = 20;
// The header: the icon, the texts and the hot-key hint, 10 apart, the texts at least 8 from the hint.
constexpr int headerWidth = CommandCenterView::panelWidth - 2 * outerMargin - 2 * cardPadding;
constexpr int headerIconSize = 30;
constexpr int headerSpacing = 10;
constexpr int headerHintGap = 8;

// The application's icon at 30 × 30; a drawn mark stands in while the application has none.
class AppIconView : public QWidget {
public:
    explicit AppIconView(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("appIcon"));
        setFixedSize(headerIconSize, headerIconSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        MenuBarIcon::applicationIcon().paint(&painter, rect());
    }
};

// The hot-key hint in the header: fixed-pitch text on a faint capsule.
class KeyCapsule : public QLabel {
public:
    KeyCapsule(const QString& text, QWidget* parent)
        : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        setFont(PanelStyle::monospaced(9.5, QFont::Medium));
        setAlignment(Qt::AlignCenter);
        setContentsMargins(9, 5, 9, 5);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.fillPath(capsule(QRectF(rect())), DarkUI::white(0.055));
        painter.setFont(font());
        painter.setPen(DarkUI::white(0.48));
        painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

// The footer's "Quit": a text with no capsule and no hover look.
class FooterTextButton : public PanelButton {
public:
    FooterTextButton(const QString& title, QWidget* parent)
        : PanelButton(parent)
        , m_title(title)
    {
        setText(title);
        setAccessibleName(title);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Room around the text for the focus ring.
    static constexpr qreal horizontalPadding = 7;
    static constexpr qreal verticalPadding = 3;

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(titleFont());
        return { int(std::ceil(metrics.horizontalAdvance(m_title) + 2 * horizontalPadding)),
            int(std::ceil(metrics.height() + 2 * verticalPadding)) };
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
    QPainterPath hitShape() const override { return capsule(QRectF(rect())); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(titleFont());
        painter.setPen(DarkUI::white(0.38));
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, m_title);
    }

private:
    static QFont titleFont() { return PanelStyle::font(9.5, QFont::Medium); }
    QString m_title;
};

} // namespace

void paintCommandCenterCard(QPainter& painter, const QRectF& card)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(card, cardCornerRadius);
    // X11 blurs nothing behind windows, so the glass is its fill alone, all but opaque: over a light window a
    // thinner fill let the text beneath compete with the panel's own across its rows.
    painter.fillPath(shape, withOpacity(DarkUI::base(), 0.97));
    QLinearGradient border(card.topLeft(), card.bottomLeft());
    border.setColorAt(0, DarkUI::white(0.32));
    border.setColorAt(1, DarkUI::white(0.07));
    strokePath(painter, innerStrokeRoundedRect(card, cardCornerRadius, 1), border, 1);
    painter.restore();
}

QPainterPath commandCenterCardShape(const QSizeF& panel)
{
    const QRectF card = QRectF(QPointF(0, 0), panel).adjusted(outerMargin, outerMargin, -outerMargin, -outerMargin);
    return continuousRoundedRect(card, cardCornerRadius);
}

CommandCenterView::CommandCenterView(CommandCenterActions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_liveTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("commandCenterView"));
    setFixedWidth(panelWidth);
    setAttribute(Qt::WA_TranslucentBackground);

    m_liveTimer->setObjectName(QStringLiteral("liveDurationTimer"));
    m_liveTimer->setInterval(1000);
    m_liveTimer->setTimerType(Qt::PreciseTimer);
    connect(m_liveTimer, &QTimer::timeout, this, &CommandCenterView::refreshLiveDuration);

    auto* sections = new QVBoxLayout(this);
    const int inset = outerMargin + cardPadding;
    sections->setContentsMargins(inset, inset, inset, inset);
    sections->setSpacing(sectionSpacing);

    sections->addWidget(buildHeader());

    m_keptNotes = new KeptNotesSection([this](quint64 key) { invokeAction(m_actions.replaceWithKeptNote, key); },
        [this](quint64 key) { invokeAction(m_actions.letKeptNoteGo, key); }, this);
    sections->addWidget(m_keptNotes);

    m_wrappedReadyRow = new WrappedReadyRow(this);
    connect(m_wrappedReadyRow, &QAbstractButton::clicked, this,
        [this] { invokeAction(m_actions.openWrapped, std::optional<WrappedPeriod>(WrappedPeriod::lastWeek)); });
    sections->addWidget(m_wrappedReadyRow);

    m_skillSection = new QWidget(this);
    m_skillSection->setObjectName(QStringLiteral("skillSection"));
    m_skillSectionLayout = new QVBoxLayout(m_skillSection);
    m_skillSectionLayout->setContentsMargins(0, 2, 0, 0);
    m_skillSectionLayout->setSpacing(sectionSpacing);
    m_skillSection->hide();
    sections->addWidget(m_skillSection);

    m_primary = new PrimaryControl(this);
    m_primary->setObjectName(QStringLiteral("primaryControl"));
    connect(m_primary, &QAbstractButton::clicked, this, &CommandCenterView::triggerPrimaryAction);
    sections->addWidget(m_primary);
    // The last kept note's row went with the keyboard on it: the panel's own control takes it, not the first one.
    connect(
        m_keptNotes, &KeptNotesSection::keyboardLeft, m_primary, [this] { m_primary->setFocus(Qt::OtherFocusReason); });

    m_backfillRow = new BackfillRow([this](int minutes) { invokeAction(m_actions.backfill, minutes); }, this);
    sections->addWidget(m_backfillRow);

    auto* hairline = new DarkDivider(this);
    hairline->setObjectName(QStringLiteral("hairline"));
    sections->addWidget(hairline);

    sections->addSpacing(2);
    QLabel* review = sectionLabel(CommandCenterText::reviewCaption(), this);
    review->setObjectName(QStringLiteral("reviewCaption"));
    sections->addWidget(review);

    sections->addWidget(buildNavRows());
    sections->addWidget(buildFooter());

    auto* quit = new QShortcut(QKeySequence(Vocabulary::quitShortcut()), this);
    quit->setObjectName(QStringLiteral("quitShortcut"));
    quit->setContext(Qt::WindowShortcut);
    connect(quit, &QShortcut::activated, this, [this] { invokeAction(m_actions.quit); });

    setState(m_state);
}

QWidget* CommandCenterView::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(headerSpacing);

    row->addWidget(new AppIconView(header), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new ElidedLabel({}, header);
    m_title->setObjectName(QStringLiteral("headerTitle"));
    m_title->setFont(PanelStyle::font(13.5, QFont::DemiBold));
    m_title->setColor(DarkUI::white(1));
    m_title->setTabularDigits(true);
    // One line, as the title (`fitHeader` makes room for it); only a note too long for the whole row wraps, over as
    // many lines as it needs, and the panel grows: a failure is read whole.
    m_subtitle = PanelStyle::plainLabel({}, PanelStyle::font(10.5), DarkUI::white(0.55), header);
    m_subtitle->setObjectName(QStringLiteral("headerSubtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);

    // The texts take what the hint leaves, at least 8 away from it: the row's spacing is the icon's alone.
    auto* textsAndHint = new QHBoxLayout;
    textsAndHint->setSpacing(0);
    textsAndHint->addLayout(texts, 1);
    textsAndHint->addSpacerItem(new QSpacerItem(headerHintGap, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* hint = new KeyCapsule(CommandCenterText::hotKeyHint(), header);
    hint->setObjectName(QStringLiteral("hotKeyHint"));
    textsAndHint->addWidget(hint, 0, Qt::AlignVCenter);
    row->addLayout(textsAndHint, 1);
    m_hotKeyHint = hint;
    return header;
}

QWidget* CommandCenterView::buildNavRows()
{
    auto* grid = new QWidget(this);
    grid->setObjectName(QStringLiteral("navRows"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(8);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);

    const QString dashboardHint = Vocabulary::adapt(QStringLiteral("\u2318D"));
    const QString settingsHint = Vocabulary::adapt(QStringLiteral("\u2318,"));
    // The hint is only drawn and the key only bound; both name the same key.
    layout->addWidget(new NavRow(
                          QStringLiteral("Dashboard"), dashboardHint, QKeySequence(dashboardHint),
                          [this] { invokeAction(m_actions.openDashboard); }, grid),
        0, 0);
    layout->addWidget(new NavRow(
                          QStringLiteral("Wrapped"), {}, {},
                          [this] { invokeAction(m_actions.openWrapped, std::optional<WrappedPeriod>()); }, grid),
        0, 1);
    layout->addWidget(new NavRow(
                          QStringLiteral("Notes"), {}, {}, [this] { invokeAction(m_actions.openNotes); }, grid),
        1, 0);
    layout->addWidget(new NavRow(
                          QStringLiteral("Settings"), settingsHint, QKeySequence(settingsHint),
                          [this] { invokeAction(m_actions.openSettings); }, grid),
        1, 1);
    return grid;
}

QWidget* CommandCenterView::buildFooter()
{
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(2, 2, 2, 0);
    row->setSpacing(8);

    auto* privacy = new ElidedLabel(CommandCenterText::footerText(), footer);
    privacy->setObjectName(QStringLiteral("footerText"));
    privacy->setFont(PanelStyle::font(8.5, QFont::Medium));
    privacy->setColor(DarkUI::white(0.32));
    row->addWidget(privacy, 1, Qt::AlignVCenter);

    row->addSpacing(6);
    auto* quit = new FooterTextButton(CommandCenterText::quitTitle(), footer);
    quit->setObjectName(QStringLiteral("quitButton"));
    quit->setToolTip(CommandCenterText::quitToolTip());
    connect(quit, &QAbstractButton::clicked, this, [this] { invokeAction(m_actions.quit); });
    row->addWidget(quit, 0, Qt::AlignVCenter);
    return footer;
}

QLabel* CommandCenterView::sectionLabel(const QString& text, QWidget* parent)
{
    QFont font = PanelStyle::font(10.5, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return PanelStyle::plainLabel(text, font, DarkUI::white(0.62), parent);
}

QList<int> CommandCenterView::backfillChoices(int coverageMinutes)
{
    return CommandCenterText::backfillChoices(coverageMinutes);
}

void CommandCenterView::setState(const CommandCenterState& state)
{
    const bool heightMayChange = state.wrappedReady != m_state.wrappedReady
        || state.backfillCoverageMinutes != m_state.backfillCoverageMinutes || state.keptNotes != m_state.keptNotes;
    m_state = state;

    m_subtitle->setText(CommandCenterText::headerSubtitle(state));
    m_keptNotes->setNotes(state.keptNotes);
    m_wrappedReadyRow->setHidden(!state.wrappedReady);
    m_primary->setLook(state.isActive(), colorFromHexRGB(state.skillHexRGB));
    refreshLiveDuration();

    const QList<int> choices = backfillChoices(state.backfillCoverageMinutes);
    m_backfillRow->setChoices(choices);
    m_backfillRow->setHidden(choices.isEmpty());

    updateLiveTimer();
    if (heightMayChange)
        scheduleRelayout();
}

void CommandCenterView::setLiveSecondsSource(std::function<qint64()> source)
{
    m_liveSeconds = std::move(source);
    refreshLiveDuration();
}

void CommandCenterView::refreshLiveDuration()
{
    qint64 seconds = m_state.activeSeconds;
    if (m_state.isActive() && m_liveSeconds)
        seconds = m_liveSeconds();
    // The header and the control read the same count, so they never disagree.
    const CommandCenterText::Title title = CommandCenterText::headerTitle(m_state, seconds);
    m_title->setText(title.text, title.nameStart, title.nameLength);
    fitHeader();
    m_primary->setTitle(CommandCenterText::primaryTitleParts(m_state, seconds));
}

void CommandCenterView::fitHeader()
{
    // Both texts are single lines read whole wherever they can be: the hint gives way to them rather than push the
    // skill's name out or break the state line. Only a title too long for the whole row is cut, in its name, never
    // in its duration; only a note too long for the whole row wraps.
    const int besideHint
        = headerWidth - headerIconSize - headerSpacing - headerHintGap - m_hotKeyHint->sizeHint().width();
    const bool fits = TabularText::advance(m_title->font(), m_title->text()) <= besideHint
        && QFontMetricsF(m_subtitle->font()).horizontalAdvance(m_subtitle->text()) <= besideHint;
    if (m_hotKeyHint->isHidden() == fits)
        m_hotKeyHint->setVisible(fits);
}

bool CommandCenterView::isLiveTicking() const
{
    return m_liveTimer->isActive();
}

void CommandCenterView::updateLiveTimer()
{
    // The count moves only while a session runs, and nobody sees it while the panel is hidden.
    const bool wanted = isVisible() && m_state.tracker == CommandCenterState::Tracker::running;
    if (wanted && !m_liveTimer->isActive())
        m_liveTimer->start();
    else if (!wanted)
        m_liveTimer->stop();
}

void CommandCenterView::triggerPrimaryAction()
{
    invokeAction(m_actions.toggleForvale);
}

void CommandCenterView::scheduleRelayout()
{
    // Several reasons in one turn of the event loop make one relayout.
    if (std::exchange(m_relayoutPending, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_relayoutPending = false;
        invokeAction(m_actions.relayout);
    });
}

QSize CommandCenterView::sizeHint() const
{
    // The width is fixed, so the height is the one that width needs (the subtitle wraps).
    if (const QLayout* sections = layout(); sections && sections->hasHeightForWidth())
        return { panelWidth, sections->totalHeightForWidth(panelWidth) };
    return { panelWidth, QWidget::sizeHint().height() };
}

bool CommandCenterView::event(QEvent* event)
{
    // The content's height changed once its layout ran (a wrapped line more or less, chips measured for real): the
    // panel follows, whatever caused it.
    if (event->type() == QEvent::LayoutRequest && isVisible()) {
        const bool handled = QWidget::event(event);
        if (sizeHint().height() != height())
            scheduleRelayout();
        return handled;
    }
    return QWidget::event(event);
}

void CommandCenterView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCommandCenterCard(painter, QRectF(rect()).adjusted(outerMargin, outerMargin, -outerMargin, -outerMargin));
}

void CommandCenterView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshLiveDuration();
    updateLiveTimer();
}

void CommandCenterView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_liveTimer->stop();
}

} // namespace forvale
