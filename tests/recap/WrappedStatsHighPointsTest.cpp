/*
 * Checks WrappedStats::pickSuperlatives, which turns a SuperlativeFacts summary into scored lines
 * of text, each with an icon and a tint. One table feeds each fact alone, on both sides of its
 * threshold, and compares the text and score that come out. A second test checks that only the
 * three best lines are kept, that ties keep the order in which the lines were made, and which icon
 * and tint each line carries. The last test checks that the longest-session line formats its
 * duration in the requested style. The helpers strip each line down to text and score so that the
 * tables can spell out expected results.
 */
#include "recap/WrappedStats.h"

#include "RecapFixtures.h"
#include "tracking/Skill.h"

#include <gtest/gtest.h>

using namespace forvale;
using namespace forvale::test;

namespace {

using Facts = WrappedStats::SuperlativeFacts;

// A session starting at 09:00 on Monday 2 March 2026 that lasts the given seconds, in the first
// default skill unless one is named.
Session longSession(qint64 seconds, const QString& skillId = Skill::defaults().first().id())
{
    return sessionFrom(at(2026, 3, 2, 9), seconds, skillId);
}

struct Line {
    QString text;
    double score;
};

// Drops icon and tint, which only the tie test below inspects.
QList<Line> linesOf(const Facts& facts, DurationStyle style = DurationStyle::natural)
{
    QList<Line> lines;
    for (const SuperlativeLine& line : WrappedStats::pickSuperlatives(facts, style))
        lines.append({ line.text, line.score });
    return lines;
}

void expectLines(const QList<Line>& actual, const QList<Line>& expected)
{
    // ASSERT rather than EXPECT, so the loop below never indexes past a shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].text, expected[i].text) << "line " << i;
        // Uses EXPECT_DOUBLE_EQ because some scores are fractions, such as 40 + 40 * 5 / 7 for
        // five days of seven.
        EXPECT_DOUBLE_EQ(actual[i].score, expected[i].score) << actual[i].text.toStdString();
    }
}

} // namespace

// Each candidate alone, on both sides of its threshold.
TEST(WrappedStats, EachHighPointHoldsOnlyPastItsThreshold)
{
    // Expected texts are built from the catalogue, so they follow whatever the first default skill
    // is called.
    const QString firstSkillName = Skill::defaults().first().name();
    // Worked scores: a week ranked 1, 2 or 3 scores 98, 88 or 78, and a fourth rank gives nothing.
    // A goal hit on n days scores 100 + n. The biggest day needs three active days and 1.5 times
    // the average. Its text shows the real ratio, 9.0x, while the score stops at 98. Hour
    // milestones of 10, 100, 250 and 500 score 46, 55, 70 and 95.
    const struct {
        const char* what;
        Facts facts;
        QList<Line> lines;
    } rows[] = {
        { "nothing stands out", Facts {}, {} },
        { "best week", Facts { .period = WrappedPeriod::week, .weekRank = 1 },
            { { QStringLiteral("Your best week yet."), 98 } } },
        { "second week", Facts { .period = WrappedPeriod::week, .weekRank = 2 },
            { { QStringLiteral("Your 2nd best week."), 88 } } },
        { "third week", Facts { .period = WrappedPeriod::lastWeek, .weekRank = 3 },
            { { QStringLiteral("Your 3rd best week."), 78 } } },
        { "no fourth place", Facts { .period = WrappedPeriod::week, .weekRank = 4 }, {} },
        { "goal once", Facts { .goalHitDays = 1 }, { { QStringLiteral("You hit your daily goal once."), 101 } } },
        { "goal often", Facts { .goalHitDays = 12 }, { { QStringLiteral("You hit your daily goal 12 times."), 112 } } },
        // Three active days, 9 hours: an average of 3; a biggest day of 4.47 is a ratio of 1.49, 4.5 is 1.5.
        { "big day just short", Facts { .totalHours = 9, .activeDays = 3, .biggestDayHours = 4.47 }, {} },
        { "big day", Facts { .totalHours = 9, .activeDays = 3, .biggestDayHours = 4.5 },
            { { QStringLiteral("Your biggest day was 1.5x your average."), 62 } } },
        { "big day capped in score only", Facts { .totalHours = 9, .activeDays = 9, .biggestDayHours = 9 },
            { { QStringLiteral("Your biggest day was 9.0x your average."), 98 } } },
        { "big day needs three days", Facts { .totalHours = 4, .activeDays = 2, .biggestDayHours = 3.5 }, {} },
        { "every single day", Facts { .period = WrappedPeriod::week, .activeDays = 3, .daysElapsed = 3 },
            { { QStringLiteral("You showed up every single day this week."), 90 } } },
        { "too short a period", Facts { .period = WrappedPeriod::week, .activeDays = 2, .daysElapsed = 2 }, {} },
        { "five of seven", Facts { .period = WrappedPeriod::lastWeek, .activeDays = 5, .daysElapsed = 7 },
            { { QStringLiteral("You showed up 5 of 7 days."), 40 + 40 * 5.0 / 7 } } },
        { "four of seven is too few", Facts { .period = WrappedPeriod::lastWeek, .activeDays = 4, .daysElapsed = 7 },
            {} },
        { "all time, nine days", Facts { .period = WrappedPeriod::allTime, .activeDays = 9 }, {} },
        { "all time, ten days", Facts { .period = WrappedPeriod::allTime, .activeDays = 10 },
            { { QStringLiteral("You showed up on 10 different days."), 45 } } },
        { "all time, score capped at a hundred days", Facts { .period = WrappedPeriod::allTime, .activeDays = 150 },
            { { QStringLiteral("You showed up on 150 different days."), 90 } } },
        { "session a second short", Facts { .longest = longSession(5399) }, {} },
        { "ninety minutes", Facts { .longest = longSession(5400) },
            { { QStringLiteral("Longest session: 1 h 30 min of ") + firstSkillName + QStringLiteral("."), 45 } } },
        { "six hours tops the score", Facts { .longest = longSession(8 * 3600) },
            { { QStringLiteral("Longest session: 8 h of ") + firstSkillName + QStringLiteral("."), 90 } } },
        { "a deleted skill keeps a name", Facts { .longest = longSession(7200, QStringLiteral("night_reading")) },
            { { QStringLiteral("Longest session: 2 h of Night Reading."), 50 } } },
        { "just under ten hours", Facts { .period = WrappedPeriod::month, .totalHours = 9.99 }, {} },
        { "ten hours", Facts { .period = WrappedPeriod::month, .totalHours = 10 },
            { { QStringLiteral("You crossed the 10 hour mark this month."), 46 } } },
        { "last week's hundred", Facts { .period = WrappedPeriod::lastWeek, .totalHours = 120 },
            { { QStringLiteral("You crossed the 100 hour mark last week."), 55 } } },
        { "all time's two hundred and fifty", Facts { .period = WrappedPeriod::allTime, .totalHours = 250 },
            { { QStringLiteral("Your total has passed 250 hours."), 70 } } },
        { "five hundred", Facts { .period = WrappedPeriod::allTime, .totalHours = 9000 },
            { { QStringLiteral("Your total has passed 500 hours."), 95 } } },
    };
    // Each row is checked alone, so a row that expects nothing proves that its fact stays under
    // its threshold.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        expectLines(linesOf(row.facts), row.lines);
    }
}

TEST(WrappedStats, HighPointsKeepTheBestThreeWithTiesInTheOrderMade)
{
    // A first-ranked week with two goal days: the goal line (102) leads the best week (98); a six-hour session
    // (90) ties with showing up every day (90), which was made earlier; the milestone (46) drops out.
    const Facts facts {
        .period = WrappedPeriod::week,
        .totalHours = 14,
        .activeDays = 4,
        .daysElapsed = 4,
        .goalHitDays = 2,
        .biggestDayHours = 4,
        .longest = longSession(6 * 3600),
        .weekRank = 1,
    };
    expectLines(linesOf(facts),
        {
            { QStringLiteral("You hit your daily goal 2 times."), 102 },
            { QStringLiteral("Your best week yet."), 98 },
            { QStringLiteral("You showed up every single day this week."), 90 },
        });

    // Without the goal and the rank, the long session follows the tie it lost.
    Facts fewer = facts;
    // Dropping the two top lines lets the every-day line, the long session and the milestone that
    // was cut before fill the three places.
    fewer.goalHitDays = 0;
    fewer.weekRank = std::nullopt;
    // Called directly because linesOf discards the icon and tint checked here.
    const QList<SuperlativeLine> lines = WrappedStats::pickSuperlatives(fewer, DurationStyle::natural);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].icon, QStringLiteral("calendar"));
    EXPECT_EQ(lines[0].tintHex, 0x64D2FFu);
    EXPECT_EQ(lines[1].icon, QStringLiteral("timer"));
    EXPECT_EQ(lines[1].tintHex, 0x7A78FFu);
    EXPECT_EQ(lines[2].icon, QStringLiteral("sparkles"));
    EXPECT_EQ(lines[2].tintHex, 0xFFD60Au);
}

TEST(WrappedStats, LongSessionLineFollowsTheDurationStyle)
{
    // 2 h 15 min is 8100 seconds, which the clock style writes as 2:15:00.
    const Facts facts { .longest = longSession(2 * 3600 + 15 * 60) };
    const QString skill = Skill::defaults().first().name();
    // QList::value returns a default line when the list is empty, so a missing line fails on its
    // text instead of crashing.
    EXPECT_EQ(WrappedStats::pickSuperlatives(facts, DurationStyle::clock).value(0).text,
        QStringLiteral("Longest session: 2:15:00 of ") + skill + QStringLiteral("."));
    EXPECT_EQ(WrappedStats::pickSuperlatives(facts, DurationStyle::natural).value(0).text,
        QStringLiteral("Longest session: 2 h 15 min of ") + skill + QStringLiteral("."));
}
