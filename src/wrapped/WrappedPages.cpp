/*
 * Holds the shared helpers of the recap pages and builds the opening hero page and the empty page.
 * The accent and tint come from the colour of the first entry in the stats' skill hours, with
 * DarkUI's accent as the fallback; kickers and cards use that colour for their chrome. centredCard
 * gives the content all of a card's height, so paired stretches centre each page. The pages are
 * created with their animations tied to the environment's motion clock, and they return the card
 * widget for the caller to place.
 */
#include "wrapped/WrappedPages.h"

#include "kit/Color.h"
#include "kit/DarkButton.h"
#include "kit/DarkUI.h"
#include "kit/PlainLabel.h"
#include "kit/Shapes.h"
#include "kit/WrappedFonts.h"
#include "recap/WrappedStats.h"
#include "wrapped/CountUpHeroNumber.h"
#include "wrapped/EmptyWall.h"
#include "kit/Entrance.h"
#include "wrapped/WrappedCardChrome.h"
#include "wrapped/WrappedDeck.h"
#include "wrapped/WrappedPageTexts.h"
#include "wrapped/WrappedTintedChip.h"

#include <QLabel>
#include <QVBoxLayout>

namespace forvale::WrappedPages {

// Returns the colour of the first entry in skillHours, or nothing when the list is empty.
std::optional<QColor> topSkillColor(const WrappedStats& stats)
{
    if (stats.skillHours.isEmpty())
        return std::nullopt;
    return colorFromHexRGB(stats.skillHours.first().skill.hexRGB());
}

QColor accent(const WrappedStats& stats)
{
    return topSkillColor(stats).value_or(DarkUI::accent());
}

// A tint is lightened by 0.35 and shown at 95 % opacity; without a tint the colour is plain white
// at 60 %.
QColor kickerColor(const std::optional<QColor>& tint)
{
    if (tint)
        return withOpacity(glassLightened(*tint, 0.35), 0.95);
    return DarkUI::white(0.60);
}

QLabel* kicker(const QString& text, const std::optional<QColor>& tint)
{
    QFont font = DarkUI::font(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.3);
    QLabel* label = plainLabel(text, font, kickerColor(tint));
    label->setObjectName(QStringLiteral("kicker"));
    return label;
}

QLabel* quietLine(const QString& text)
{
    QLabel* label = plainLabel(text, DarkUI::font(11.5), DarkUI::white(0.55));
    label->setObjectName(QStringLiteral("quietLine"));
    return label;
}

// Creates a card and returns its content layout through the out-parameter. Giving stretch 1 to
// item 0 and 0 to item 1 makes the content take all spare height, as the existing note says.
WrappedCardChrome* centredCard(const std::optional<QColor>& tint, QVBoxLayout*& content)
{
    auto* card = new WrappedCardChrome(tint);
    // The content takes the card's whole height, so its own spacers can centre it.
    if (auto* frame = qobject_cast<QBoxLayout*>(card->layout())) {
        frame->setStretch(0, 1);
        frame->setStretch(1, 0);
    }
    content = card->contentLayout();
    return card;
}

namespace {

QLabel* centred(QLabel* label)
{
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

// Builds the opening page: the kicker, the count-up total hours, the period, a session-count chip
// and up to three quiet fact lines. Two stretches centre them. The card's tint is topSkillColor,
// which may be empty, while the text uses accent; with no skills the card stays untinted and the
// text falls back to the default accent.
QWidget* hero(const WrappedStats& stats, const WrappedPageEnvironment& environment)
{
    MotionClock& clock = environment.clock;
    const QColor tone = accent(stats);
    QVBoxLayout* content = nullptr;
    WrappedCardChrome* card = centredCard(topSkillColor(stats), content);
    card->setObjectName(QStringLiteral("heroPage"));
    content->setSpacing(6);
    content->addStretch(1);

    QLabel* heading = kicker(QStringLiteral("WRAPPED"), tone);
    content->addWidget(heading, 0, Qt::AlignHCenter);
    cascade(heading, 0, clock);

    QLabel* lead = plainLabel(QStringLiteral("You built for"), DarkUI::font(15, QFont::Medium), DarkUI::white(0.75));
    content->addWidget(lead, 0, Qt::AlignHCenter);
    cascade(lead, 1, clock);

    auto* figure = new CountUpHeroNumber(stats.totalHours, 88, tone, environment.style, clock);
    figure->setObjectName(QStringLiteral("heroFigure"));
    content->addWidget(figure, 0, Qt::AlignHCenter);
    cascade(figure, 2, clock, true);

    QLabel* span = plainLabel(stats.period.inSentence(), DarkUI::font(15, QFont::Medium), DarkUI::white(0.75));
    span->setObjectName(QStringLiteral("heroPeriod"));
    content->addWidget(span, 0, Qt::AlignHCenter);
    cascade(span, 3, clock);

    content->addSpacing(10);
    auto* chip = new WrappedTintedChip(WrappedPageTexts::sessionCount(stats.sessionCount), tone);
    chip->setObjectName(QStringLiteral("sessionChip"));
    content->addWidget(chip, 0, Qt::AlignHCenter);
    popIn(chip, 0, 0.4, 0.8, clock);

    auto* facts = new QWidget;
    facts->setObjectName(QStringLiteral("heroFacts"));
    auto* factRows = new QVBoxLayout(facts);
    factRows->setContentsMargins(0, 0, 0, 0);
    factRows->setSpacing(4);
    // Each fact is optional and adds a line only when present; the facts widget is added even when
    // all three are missing.
    for (const std::optional<QString>& line : { WrappedPageTexts::heroLastWeek(stats, environment.style),
             WrappedPageTexts::heroRecording(stats.verifiedHours, stats.manualHours, environment.style),
             WrappedPageTexts::heroNotes(stats.notedSessionCount) }) {
        if (line)
            factRows->addWidget(centred(quietLine(*line)), 0, Qt::AlignHCenter);
    }
    content->addSpacing(12);
    content->addWidget(facts, 0, Qt::AlignHCenter);
    cascade(facts, 5, clock);
    content->addStretch(1);
    return card;
}

// Builds the empty-history page: an empty wall, a title and subtitle chosen from historyIsEmpty
// and the period, and an Enter Forvale button only when startForvale holds a function. The card is
// always tinted with DarkUI's accent.
QWidget* empty(bool historyIsEmpty, WrappedPeriod period, std::function<void()> startForvale,
    const WrappedPageEnvironment& environment)
{
    MotionClock& clock = environment.clock;
    QVBoxLayout* content = nullptr;
    WrappedCardChrome* card = centredCard(DarkUI::accent(), content);
    card->setObjectName(QStringLiteral("emptyPage"));
    content->setSpacing(12);
    content->addStretch(1);

    auto* wall = new EmptyWall;
    content->addWidget(wall, 0, Qt::AlignHCenter);
    popIn(wall, 0, 0, 0.85, clock);

    QLabel* title = centred(plainLabel(emptyTitle(historyIsEmpty, period), WrappedFonts::hero(32), Qt::white));
    title->setObjectName(QStringLiteral("emptyTitle"));
    title->setWordWrap(true);
    content->addSpacing(6);
    content->addWidget(title);
    cascade(title, 1, clock, true);

    QLabel* subtitle = centred(
        plainLabel(emptySubtitle(historyIsEmpty, period), DarkUI::font(13, QFont::Medium), DarkUI::white(0.72)));
    subtitle->setObjectName(QStringLiteral("emptySubtitle"));
    subtitle->setWordWrap(true);
    content->addWidget(subtitle);
    cascade(subtitle, 2, clock);

    if (startForvale) {
        auto* button = new DarkButton(DarkButtonStyle::Primary, QStringLiteral("Enter Forvale"));
        button->setObjectName(QStringLiteral("enterForvale"));
        // The function is moved into the lambda, so the local startForvale is no longer used after
        // this line.
        QObject::connect(button, &QPushButton::clicked, button, [startForvale = std::move(startForvale)] {
            // A copy: starting closes the window, and the button with it.
            const std::function<void()> start = startForvale;
            start();
        });
        content->addSpacing(6);
        content->addWidget(button, 0, Qt::AlignHCenter);
        popIn(button, 0, 0.35, 0.8, clock);
    }
    content->addStretch(1);
    return card;
}

} // namespace forvale::WrappedPages
