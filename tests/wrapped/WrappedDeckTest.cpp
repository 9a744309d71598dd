/*
 * Checks the recap deck's logic without widgets. It covers which cards a period's stats call for
 * and in what order, and how a WrappedDeck keeps its page index and turning direction when its
 * cards or period change. It also checks which period the deck opens on and the texts of the empty
 * page and the hero card. Card lists are compared through cardName, so a failure prints names
 * rather than enum values.
 */
#include "recap/WrappedStats.h"
#include "wrapped/WrappedDeck.h"
#include "wrapped/WrappedPageTexts.h"

#include "recap/RecapFixtures.h"

#include <gtest/gtest.h>

using namespace forvale;
using Card = WrappedCard;

namespace {

// Stats with only a period and a session count; each case then changes them further.
WrappedStats statsOf(WrappedPeriod period, int sessions)
{
    WrappedStats stats;
    stats.period = period;
    stats.sessionCount = sessions;
    return stats;
}

QStringList names(const QList<WrappedCard>& cards)
{
    QStringList out;
    for (WrappedCard card : cards)
        out << cardName(card);
    return out;
}

} // namespace

TEST(WrappedDeck, CardsFollowWhatThePeriodHasToSay)
{
    // The line's content is never inspected; the cases vary only how many lines there are.
    const SuperlativeLine line { QStringLiteral("a"), 0x112233, QStringLiteral("c"), 1 };
    struct Case {
        const char* name;
        std::function<void(WrappedStats&)> change;
        WrappedPeriod period;
        WrappedNarrative narrative;
        QList<Card> expected;
    };
    // A sentence tagged with the week period, given to a month deck and to a week deck.
    const WrappedNarrative weekSentence { QStringLiteral("You shipped it."), WrappedPeriod(WrappedPeriod::week) };
    // No sessions gives no cards, and today leaves out persona and rhythm. One high point adds the
    // superlatives card only with a goal day; two add it either way. A sentence shows only when
    // its period matches. Notes, milestones and a start rhythm ("when") each add their card, and
    // the order stays fixed.
    const QList<Case> cases {
        { "no sessions", [](WrappedStats& s) { s.sessionCount = 0; }, WrappedPeriod::week, {}, {} },
        { "today with nothing else", [](WrappedStats&) {}, WrappedPeriod::today, {},
            { Card::hero, Card::skills, Card::summary } },
        { "a week with nothing else", [](WrappedStats&) {}, WrappedPeriod::week, {},
            { Card::hero, Card::skills, Card::persona, Card::rhythm, Card::summary } },
        { "one high point and no goal day", [&](WrappedStats& s) { s.superlatives = { line }; }, WrappedPeriod::week,
            {}, { Card::hero, Card::skills, Card::persona, Card::rhythm, Card::summary } },
        { "one high point and a goal day",
            [&](WrappedStats& s) {
                s.superlatives = { line };
                s.goalHitDays = 1;
            },
            WrappedPeriod::week, {},
            { Card::hero, Card::skills, Card::persona, Card::rhythm, Card::superlatives, Card::summary } },
        { "two high points",
            [&](WrappedStats& s) {
                s.superlatives = { line, line };
            },
            WrappedPeriod::today, {}, { Card::hero, Card::skills, Card::superlatives, Card::summary } },
        { "a sentence of another period", [](WrappedStats& s) { s.noteDigest = WrappedNoteDigest {}; },
            WrappedPeriod::month, weekSentence,
            { Card::hero, Card::skills, Card::persona, Card::rhythm, Card::notes, Card::summary } },
        { "everything",
            [&](WrappedStats& s) {
                s.startRhythm = WrappedStats::StartRhythm {};
                s.superlatives = { line, line };
                s.milestones = { Totals::Badge {} };
                s.noteDigest = WrappedNoteDigest {};
            },
            WrappedPeriod::week, weekSentence,
            { Card::hero, Card::skills, Card::persona, Card::rhythm, Card::when, Card::superlatives, Card::milestones,
                Card::narrative, Card::notes, Card::summary } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from three sessions, so only the no-sessions case empties the deck.
        WrappedStats stats = statsOf(c.period, 3);
        c.change(stats);
        EXPECT_EQ(names(cardsFor(stats, c.period, c.narrative)), names(c.expected));
    }
}

TEST(WrappedDeck, AReloadKeepsThePageNumberClampedIntoTheNewList)
{
    WrappedDeck deck;
    // Three turns forward from page 0 land on page 3, the notes card.
    deck.open(WrappedPeriod::week, { Card::hero, Card::skills, Card::persona, Card::notes, Card::summary });
    for (int i = 0; i < 3; ++i)
        deck.turn(1);
    ASSERT_EQ(deck.currentCard(), Card::notes);

    // The sentence came in before the notes: page 3 now holds the sentence.
    deck.setCards({ Card::hero, Card::skills, Card::persona, Card::narrative, Card::notes, Card::summary });
    // setCards keeps the index rather than the card, so page 3 now shows the narrative; identity
    // joins the period and the current card's name.
    EXPECT_EQ(deck.index(), 3);
    EXPECT_EQ(deck.currentCard(), Card::narrative);
    EXPECT_EQ(deck.identity(), QStringLiteral("week-narrative"));

    // A page before it went away: the number stays.
    deck.setCards({ Card::hero, Card::skills, Card::narrative, Card::notes, Card::summary });
    EXPECT_EQ(deck.index(), 3);
    EXPECT_EQ(deck.currentCard(), Card::notes);

    // The list got shorter than the number: the last page.
    deck.setCards({ Card::hero, Card::skills, Card::summary });
    // Index 3 is past a three-card list, so it clamps to the last index, 2.
    EXPECT_EQ(deck.index(), 2);
    EXPECT_EQ(deck.currentCard(), Card::summary);

    // An empty list resets the index to 0 with no current card, and identity reports empty.
    deck.setCards({});
    EXPECT_EQ(deck.index(), 0);
    EXPECT_EQ(deck.currentCard(), std::nullopt);
    EXPECT_EQ(deck.identity(), QStringLiteral("week-empty"));
}

TEST(WrappedDeck, APeriodChangeKeepsThePositionClampedAndTurnsForward)
{
    const QList<Card> week { Card::hero, Card::skills, Card::persona, Card::rhythm, Card::when, Card::superlatives,
        Card::milestones, Card::summary };
    const QList<Card> today { Card::hero, Card::skills, Card::when, Card::summary };
    WrappedDeck deck;
    deck.open(WrappedPeriod::week, week);
    // Six turns forward and one back leave index 5 with a backward direction.
    for (int i = 0; i < 6; ++i)
        deck.turn(1);
    deck.turn(-1);
    ASSERT_EQ(deck.index(), 5);
    ASSERT_EQ(deck.direction(), -1);

    // Asking for the period already open changes nothing and returns false, even when a different
    // list is passed.
    EXPECT_FALSE(deck.changePeriod(WrappedPeriod::week, today));
    EXPECT_EQ(deck.cards(), week);

    // A new period takes the new list, clamps 5 to 3, the last index of four cards, and sets the
    // direction forward.
    EXPECT_TRUE(deck.changePeriod(WrappedPeriod::today, today));
    EXPECT_EQ(deck.index(), 3);
    EXPECT_EQ(deck.direction(), 1);
    // Returning to the week keeps index 3 rather than restoring 5.
    EXPECT_TRUE(deck.changePeriod(WrappedPeriod::week, week));
    EXPECT_EQ(deck.index(), 3);
}

TEST(WrappedDeck, TurningStopsAtEitherEnd)
{
    WrappedDeck deck;
    deck.open(WrappedPeriod::today, { Card::hero, Card::skills, Card::summary });
    // Turning clamps at both ends instead of wrapping: -1 from page 0 stays there, and five turns
    // on three cards stop at 2.
    deck.turn(-1);
    EXPECT_EQ(deck.index(), 0);
    for (int i = 0; i < 5; ++i)
        deck.turn(1);
    EXPECT_EQ(deck.index(), 2);
}

TEST(WrappedDeck, OpensOnLastWeekOnlyWhenThisWeekIsEmptyAndNothingWasAsked)
{
    struct Case {
        std::optional<WrappedPeriod> requested;
        int week;
        int lastWeek;
        WrappedPeriod expected;
    };
    // With no request, last week is chosen only when this week's count is 0 and last week's is
    // not; a request always wins, even allTime with nothing last week.
    const QList<Case> cases {
        { std::nullopt, 0, 4, WrappedPeriod::lastWeek },
        { std::nullopt, 0, 0, WrappedPeriod::week },
        { std::nullopt, 2, 4, WrappedPeriod::week },
        { WrappedPeriod(WrappedPeriod::week), 0, 4, WrappedPeriod::week },
        { WrappedPeriod(WrappedPeriod::allTime), 3, 0, WrappedPeriod::allTime },
    };
    for (const Case& c : cases)
        EXPECT_EQ(openingPeriod(c.requested, c.week, c.lastWeek), c.expected) << c.week << " " << c.lastWeek;
}

TEST(WrappedDeck, EmptyPageTexts)
{
    struct Case {
        bool historyEmpty;
        WrappedPeriod period;
        QString title;
        QString subtitle;
    };
    // An empty history overrides the period with the first-run text; otherwise the title names the
    // period, and last week's subtitle points to this week.
    const QList<Case> cases {
        { true, WrappedPeriod::lastWeek, QStringLiteral("Ready when you are"),
            QStringLiteral("Track your first session and this fills in.") },
        { false, WrappedPeriod::lastWeek, QStringLiteral("Nothing tracked last week"),
            QStringLiteral("Start a session and this week's page fills in.") },
        { false, WrappedPeriod::week, QStringLiteral("Nothing this week yet"),
            QStringLiteral("Start a session and this page fills in.") },
        { false, WrappedPeriod::allTime, QStringLiteral("Nothing all time yet"),
            QStringLiteral("Start a session and this page fills in.") },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(emptyTitle(c.historyEmpty, c.period), c.title);
        EXPECT_EQ(emptySubtitle(c.historyEmpty, c.period), c.subtitle);
    }
}

TEST(WrappedPageTexts, HeroFacts)
{
    using namespace WrappedPageTexts;
    // Singular only for exactly 1; 0 takes the plural.
    EXPECT_EQ(sessionCount(1), QStringLiteral("1 session"));
    EXPECT_EQ(sessionCount(0), QStringLiteral("0 sessions"));
    EXPECT_EQ(sessionCount(12), QStringLiteral("12 sessions"));

    // No notes line at all for zero.
    EXPECT_EQ(heroNotes(0), std::nullopt);
    EXPECT_EQ(heroNotes(1), QStringLiteral("1 session has a note"));
    EXPECT_EQ(heroNotes(3), QStringLiteral("3 sessions have notes"));

    const DurationStyle clock = DurationStyle::clock;
    // Arguments are hours tracked live, then hours logged by hand. Neither gives no line, one kind
    // alone gives an "All of it" line, and both give a split in clock style: 1.5 h as 1:30:00 and
    // 0.25 h as 15:00.
    EXPECT_EQ(heroRecording(0, 0, clock), std::nullopt);
    EXPECT_EQ(heroRecording(0, 2, clock), QStringLiteral("All of it logged by hand"));
    EXPECT_EQ(heroRecording(1.5, 0, clock), QStringLiteral("All of it tracked live"));
    EXPECT_EQ(heroRecording(1.5, 0.25, clock), QStringLiteral("1:30:00 tracked live \u00B7 15:00 logged by hand"));

    WrappedStats stats;
    stats.period = WrappedPeriod::week;
    // No line before lastWeekHours is set; once it is, a week deck calls it last week and a
    // last-week deck calls it the week before.
    EXPECT_EQ(heroLastWeek(stats, clock), std::nullopt);
    stats.lastWeekHours = 2;
    EXPECT_EQ(heroLastWeek(stats, clock), QStringLiteral("Last week: 2:00:00"));
    stats.period = WrappedPeriod::lastWeek;
    EXPECT_EQ(heroLastWeek(stats, clock), QStringLiteral("The week before: 2:00:00"));
}
