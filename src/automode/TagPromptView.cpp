/*
 * Builds the two question cards of Auto mode on top of TopRightCard. Both constructors fix the
 * card's width and inner margin through promptCard and refuse keyboard focus before adding
 * content. TagPromptView picks its wording with texts, then stacks a header (title and close), a
 * subtitle, the chip flow and a footer holding the ignore button. It turns each click into
 * interacted and resolved signals carrying an Outcome. CorrectionPromptView puts the skill's dot
 * beside its title, adds a row with "No" and "Always", and forwards their clicks straight to its
 * own signals.
 */
#include "automode/TagPromptView.h"

#include "automode/TagPromptParts.h"
#include "kit/CircleSymbolButton.h"
#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/LineLimitedLabel.h"
#include "platform/Vocabulary.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace forvale {

namespace {

// Only the width and the margin are overridden; the caller's other options are kept.
TopRightCard::Options promptCard(TopRightCard::Options card)
{
    card.cardWidth = PromptCardLook::cardWidth;
    card.innerMargin = PromptCardLook::innerMargin;
    return card;
}

void refuseFocus(QWidget& card)
{
    // A question never takes the keyboard from the application in front.
    card.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
}

QFont titleFont()
{
    return DarkUI::font(13, QFont::DemiBold);
}

// The row has no margins, so only the spacing separates its items. The caller owns it once it is
// added to a layout.
QHBoxLayout* row(int spacing)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The skill's dot, centred on the first line of the title beside it.
class TitleDot final : public QWidget {
public:
    TitleDot(const QColor& color, qreal lineHeight, QWidget* parent)
        : QWidget(parent)
        , m_color(color)
    {
        // The width matches the 9-wide dot. The height is the title's line height rounded up, so a
        // top-aligned dot centres on the title's first line.
        setFixedSize(9, static_cast<int>(std::ceil(lineHeight)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        // With a line height of 17 the widget is 17 tall, and the dot's top sits at 4.
        painter.drawEllipse(QRectF(0, (height() - 9) / 2.0, 9, 9));
    }

private:
    QColor m_color;
};

} // namespace

// The browser case wins over counting: texts(name, true, true) gives the browser wording.
TagPromptView::Texts TagPromptView::texts(const QString& appName, bool isCounting, bool isBrowser)
{
    if (isBrowser)
        return { QStringLiteral("What is ") + appName + QStringLiteral(" usually?"),
            QStringLiteral("A browser can be anything; pick its usual job or keep it flexible."),
            QStringLiteral("Keep it flexible"),
            Vocabulary::adapt(QStringLiteral(
                "Auto mode never guesses for this browser; switch categories from the notch any time")) };
    // The counting and default wordings share these ignore texts.
    const QString ignoreLabel = QStringLiteral("Ignore this app");
    const QString ignoreToolTip = QStringLiteral("Auto mode never reacts to this app");
    if (isCounting)
        return { QStringLiteral("Counting time in ") + appName, QStringLiteral("Which skill is this?"), ignoreLabel,
            ignoreToolTip };
    return { QStringLiteral("Count ") + appName + QStringLiteral(" toward a skill?"),
        QStringLiteral("Auto mode remembers your choice."), ignoreLabel, ignoreToolTip };
}

TagPromptView::TagPromptView(const QString& appName, const QList<Skill>& skills, bool isCounting, bool isBrowser,
    TopRightCard::Options card, QWidget* parent)
    : TopRightCard(promptCard(std::move(card)), parent)
{
    setObjectName(QStringLiteral("tagPrompt"));
    refuseFocus(*this);
    const Texts wording = texts(appName, isCounting, isBrowser);
    // Header, subtitle, chips and footer are separated by rowSpacing (10).
    contentLayout()->setSpacing(rowSpacing);

    QHBoxLayout* header = row(8);
    m_title = new LineLimitedLabel(wording.title, titleFont(), DarkUI::white(1), titleMaxLines, this);
    m_title->setObjectName(QStringLiteral("title"));
    m_close = new CircleSymbolButton(QStringLiteral("xmark"), this);
    m_close->setObjectName(QStringLiteral("close"));
    m_close->setToolTip(QStringLiteral("Not now"));
    m_close->setAccessibleName(QStringLiteral("Not now"));
    // The title's stretch of 1 takes the remaining width, so the close button keeps its own size
    // at the right.
    header->addWidget(m_title, 1);
    header->addWidget(m_close, 0, Qt::AlignVCenter);
    contentLayout()->addLayout(header);

    // The subtitle may run to 100 lines, while the title is limited to titleMaxLines.
    m_subtitle = new LineLimitedLabel(wording.subtitle, DarkUI::font(12), DarkUI::white(0.7), 100, this);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    contentLayout()->addWidget(m_subtitle);

    // An answer tears the card down, which is deleted only on a later turn, so the rest of a handler still runs.
    m_chips = new TagChipFlow(
        skills,
        [this](const QString& skillId) {
            // interacted goes out before resolved, so listeners see the interaction before the
            // answer.
            emit interacted();
            emit resolved(Outcome::tagged(skillId));
        },
        this);
    contentLayout()->addWidget(m_chips);

    QHBoxLayout* footer = row(8);
    m_ignore = new PromptButton(PromptButton::Look::text, wording.ignoreLabel, this);
    m_ignore->setObjectName(QStringLiteral("ignore"));
    m_ignore->setToolTip(wording.ignoreToolTip);
    footer->addWidget(m_ignore);
    // The stretch after the button keeps the ignore button at the left.
    footer->addStretch(1);
    contentLayout()->addLayout(footer);

    connect(m_ignore, &QPushButton::clicked, this, [this] {
        emit interacted();
        emit resolved(Outcome::ignore());
    });
    // Closing reports only a dismissal, with no interacted signal.
    connect(m_close, &QPushButton::clicked, this, [this] { emit resolved(Outcome::dismiss()); });
}

QString CorrectionPromptView::title(const QString& appName, const Skill& skill)
{
    // For "Editor" and a skill named "Writing" this gives "Always count Editor as Writing?".
    return QStringLiteral("Always count ") + appName + QStringLiteral(" as ") + skill.name() + QStringLiteral("?");
}

QString CorrectionPromptView::alwaysHint(const QString& appName, const Skill& skill)
{
    return QStringLiteral("Auto mode counts ") + appName + QStringLiteral(" as ") + skill.name()
        + QStringLiteral(" from now on");
}

CorrectionPromptView::CorrectionPromptView(
    const QString& appName, const Skill& skill, TopRightCard::Options card, QWidget* parent)
    : TopRightCard(promptCard(std::move(card)), parent)
{
    setObjectName(QStringLiteral("correctionPrompt"));
    refuseFocus(*this);
    contentLayout()->setSpacing(rowSpacing);

    QHBoxLayout* header = row(8);
    m_title = new LineLimitedLabel(title(appName, skill), titleFont(), DarkUI::white(1), titleMaxLines, this);
    m_title->setObjectName(QStringLiteral("title"));
    // The dot gets the title's line height, and both are top-aligned, so the dot lines up with the
    // first line even when the title wraps to three.
    header->addWidget(new TitleDot(colorFromHexRGB(skill.hexRGB()), m_title->lineHeight(), this), 0, Qt::AlignTop);
    header->addWidget(m_title, 1, Qt::AlignTop);
    contentLayout()->addLayout(header);

    QHBoxLayout* buttons = row(8);
    m_no = new PromptButton(PromptButton::Look::quiet, QStringLiteral("No"), this);
    m_no->setObjectName(QStringLiteral("no"));
    m_no->setAccessibleDescription(QStringLiteral("Keeps Auto mode as it is"));
    m_always = new PromptButton(PromptButton::Look::accent, QStringLiteral("Always"), this);
    m_always->setObjectName(QStringLiteral("always"));
    m_always->setAccessibleDescription(alwaysHint(appName, skill));
    // The stretch between the buttons pushes "No" to the left and "Always" to the right.
    buttons->addWidget(m_no, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(m_always, 0, Qt::AlignVCenter);
    contentLayout()->addLayout(buttons);

    // The clicks are forwarded directly to the card's signals, with no interacted signal.
    connect(m_always, &QPushButton::clicked, this, &CorrectionPromptView::alwaysChosen);
    connect(m_no, &QPushButton::clicked, this, &CorrectionPromptView::noChosen);
}

bool CorrectionPromptView::hoveringAlways() const
{
    // This reads the hover flag that the button's enter and leave events keep.
    return m_always->isHovering();
}

bool CorrectionPromptView::hoveringNo() const
{
    return m_no->isHovering();
}

} // namespace forvale
