/*
 * Checks WrappedStats::compute from start to finish. It takes a period, a list of sessions and a
 * context made of now, a calendar, the daily goal in hours and a duration style. From these it
 * fills per-day hours and colours, goal days, the biggest day, the longest session, hours per
 * skill, week rank, the days the period has run, the persona scope, milestones, notes and the
 * closing line. Sessions are placed by the local day on which they end, in the calendar's zone.
 * The helpers build sessions from their end time and pick one superlative line by the words it
 * starts with.
 */
#include "recap/WrappedStats.h"

#include "RecapFixtures.h"

#include <gtest/gtest.h>

using namespace forvale;
using namespace forvale::test;

namespace {

// Skill ids used throughout; the colours noted beside them are what the dayColors checks expect.
const QString build = QStringLiteral("building"); // catalogue colour 0x7A78FF
const QString marketing = QStringLiteral("marketing"); // 0xFF375F

// The default goal of 24 hours is never reached by the short days below, so goal days appear only
// where a test passes a smaller goal.
WrappedStats recap(WrappedPeriod period, const QList<Session>& sessions, const QDateTime& now,
    const LocaleCalendar& calendar = sundayFirst(), double goalHours = 24)
{
    return WrappedStats::compute(period, sessions, { now, calendar, goalHours, DurationStyle::natural });
}

// A session of `seconds` ending at `end`.
Session endingAt(const QDateTime& end, qint64 seconds, const QString& skillId = build, const QString& note = {},
    const QString& source = Session::sourceMacApp)
{
    // The start is found by going back from the end, so a session can be placed by the moment it
    // finishes.
    return sessionFrom(end.addSecs(-seconds), seconds, skillId, seconds, note, source);
}

// Half an hour at 10:00 UTC on each of the given days of March 2026.
QList<Session> onDays(std::initializer_list<int> days)
{
    // Each session runs from 10:00 to 10:30, so the day it counts for is the same in either
    // convention.
    QList<Session> sessions;
    for (int day : days)
        sessions.append(endingAt(at(2026, 3, day, 10, 30), 1800));
    return sessions;
}

// Returns the first match, or nothing, so one line can be checked without fixing the rest of the
// list.
std::optional<QString> lineStartingWith(const WrappedStats& stats, const QString& start)
{
    for (const SuperlativeLine& line : stats.superlatives) {
        if (line.text.startsWith(start))
            return line.text;
    }
    return std::nullopt;
}

} // namespace

// Wednesday 4 March 2026. A session belongs to the local day of its end, also when it started the evening before.
TEST(WrappedStats, SessionsBelongToTheLocalDayOfTheirEnd)
{
    const QDateTime now = at(2026, 3, 4, 12, 0, 0, berlinZone);
    const QList<Session> sessions {
        endingAt(at(2026, 3, 3, 0, 30, 0, berlinZone), 3600), // 23:30 to 00:30, Berlin
        endingAt(at(2026, 3, 3, 10, 30, 0, berlinZone), 1800),
    };
    // In Berlin both sessions end on Tuesday 3 March: 1 h plus 0.5 h gives 1.5 h, which meets the
    // 1.5 h goal exactly.
    const WrappedStats berlin = recap(WrappedPeriod::week, sessions, now, mondayFirst(berlinZone), 1.5);
    EXPECT_EQ(berlin.dayHours, (QHash<QDate, double> { { QDate(2026, 3, 3), 1.5 } }));
    EXPECT_EQ(berlin.activeDays, 1);
    EXPECT_EQ(berlin.goalHitDays, 1);
    EXPECT_EQ(berlin.biggestDay, (WrappedStats::DayHours { QDate(2026, 3, 3), 1.5 }));

    // In UTC the first session ends at 23:30 on Monday.
    const WrappedStats inUtc = recap(WrappedPeriod::week, sessions, now, mondayFirst(), 1.5);
    // In UTC the hour falls on Monday and only half an hour on Tuesday, so neither day reaches the
    // goal.
    EXPECT_EQ(inUtc.dayHours, (QHash<QDate, double> { { QDate(2026, 3, 2), 1.0 }, { QDate(2026, 3, 3), 0.5 } }));
    EXPECT_EQ(inUtc.activeDays, 2);
    EXPECT_EQ(inUtc.goalHitDays, 0);
}

TEST(WrappedStats, TiesGoToTheLaterDayTheEarlierSessionAndTheSmallerSkillId)
{
    const QDateTime now = at(2026, 3, 4, 18);
    // Three sessions tie at one hour; this one ends first, so it is the expected longest.
    const Session first = endingAt(at(2026, 3, 2, 11), 3600, marketing);
    const QList<Session> sessions {
        first,
        endingAt(at(2026, 3, 2, 13), 1800, build),
        endingAt(at(2026, 3, 2, 15), 1800, build),
        endingAt(at(2026, 3, 3, 11), 3600, marketing),
        endingAt(at(2026, 3, 3, 15), 3600, build),
    };
    const WrappedStats stats = recap(WrappedPeriod::week, sessions, now);
    // Both days total 2 h, with 1 h of marketing and 1 h of building each, so the later day, the
    // 3rd, is the biggest.
    EXPECT_EQ(stats.biggestDay, (WrappedStats::DayHours { QDate(2026, 3, 3), 2.0 }));
    EXPECT_EQ(stats.longest->id(), first.id());
    ASSERT_EQ(stats.skillHours.size(), 2);
    // Each skill has 2 h; "building" sorts before "marketing" and comes first.
    EXPECT_EQ(stats.skillHours[0].id(), build);
    EXPECT_EQ(stats.skillHours[0].skill.name(), QStringLiteral("Build"));
    EXPECT_EQ(stats.skillHours[1].id(), marketing);
    EXPECT_EQ(stats.topSkill()->id(), build);
    // Both days split evenly between the two skills: the smaller id colours them.
    EXPECT_EQ(stats.dayColors.value(QDate(2026, 3, 2)), 0x7A78FFu);
    EXPECT_EQ(stats.dayColors.value(QDate(2026, 3, 3)), 0x7A78FFu);
}

TEST(WrappedStats, DailyGoalIsRoundedToSecondsAndNeverUnderAMinute)
{
    const QDateTime now = at(2026, 3, 4, 18);
    const struct {
        double goalHours;
        qint64 daySeconds;
        int hit;
    } rows[] = {
        { 0.01, 59, 0 }, // 36 seconds would count; the goal is at least a minute
        { 0.01, 60, 1 }, { 2, 7199, 0 }, { 2, 7200, 1 },
        { 1.0 / 7200, 60, 1 }, // half a second rounds away from zero, then up to the minute
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.goalHours) + " h against " + std::to_string(row.daySeconds) + " s");
        // A single session on Tuesday that brings the day to exactly daySeconds.
        const QList<Session> sessions { endingAt(at(2026, 3, 3, 12), row.daySeconds) };
        EXPECT_EQ(recap(WrappedPeriod::week, sessions, now, sundayFirst(), row.goalHours).goalHitDays, row.hit);
    }
}

// Sunday-first weeks; now is Wednesday 4 March 2026, so this week began on Sunday 1 March. Hours of earlier weeks
// are given newest first (the weeks of 22, 15, 8 and 1 February); this week holds 7 hours in one-hour sessions.
TEST(WrappedStats, WeekRankCountsOnlyEarlierWeeksThatDidMore)
{
    const QDateTime now = at(2026, 3, 4, 18);
    const struct {
        const char* what;
        QList<int> earlierHours;
        std::optional<QString> rankLine;
        std::optional<double> lastWeekHours;
    } rows[] = {
        { "10, 8, 6 against 7: third", { 10, 8, 6 }, QStringLiteral("Your 3rd best week."), 10 },
        { "10, 9, 8, 6 against 7: no rank", { 10, 9, 8, 6 }, std::nullopt, 10 },
        { "one earlier week: no rank", { 10 }, std::nullopt, 10 },
        { "a tie does not push it down", { 7, 5 }, QStringLiteral("Your best week yet."), 7 },
        { "8 and 5: second", { 8, 5 }, QStringLiteral("Your 2nd best week."), 8 },
        { "an empty last week", { 0, 9, 5 }, QStringLiteral("Your 2nd best week."), std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QList<Session> sessions;
        // Counts down from the oldest week, so sessions are appended in time order.
        for (qsizetype week = row.earlierHours.size() - 1; week >= 0; --week) {
            // Week 0 is Monday 23 February, and each further index goes one week back.
            const QDateTime monday = at(2026, 2, 23 - 7 * static_cast<int>(week), 9);
            // One-hour sessions ending on the hour from 10:00 on, so a week of n hours holds n
            // sessions on its Monday.
            for (int hour = 0; hour < row.earlierHours[week]; ++hour)
                sessions.append(endingAt(monday.addSecs(3600 * (hour + 1)), 3600));
        }
        // This week's 7 hours, all on Monday 2 March from 09:00 to 16:00.
        for (int hour = 0; hour < 7; ++hour)
            sessions.append(endingAt(at(2026, 3, 2, 9 + hour, 0).addSecs(3600), 3600));
        const WrappedStats stats = recap(WrappedPeriod::week, sessions, now);
        EXPECT_DOUBLE_EQ(stats.totalHours, 7);
        EXPECT_EQ(lineStartingWith(stats, QStringLiteral("Your ")), row.rankLine);
        EXPECT_EQ(stats.lastWeekHours, row.lastWeekHours);
    }

    // Last week is ranked against the weeks before it, and compared with the week before it.
    QList<Session> sessions;
    // Sunday-first weeks of 8, 15 and 22 February with 3, 2 and 4 hours. Last week is the one with
    // 4, so it beats both weeks before it, and the week before it held 2.
    for (int hour = 0; hour < 3; ++hour)
        sessions.append(endingAt(at(2026, 2, 9, 10 + hour), 3600));
    for (int hour = 0; hour < 2; ++hour)
        sessions.append(endingAt(at(2026, 2, 16, 10 + hour), 3600));
    for (int hour = 0; hour < 4; ++hour)
        sessions.append(endingAt(at(2026, 2, 23, 10 + hour), 3600));
    const WrappedStats lastWeek = recap(WrappedPeriod::lastWeek, sessions, now);
    EXPECT_EQ(lineStartingWith(lastWeek, QStringLiteral("Your ")), QStringLiteral("Your best week yet."));
    EXPECT_EQ(lastWeek.lastWeekHours, 2.0);
    // Other periods have neither.
    EXPECT_EQ(recap(WrappedPeriod::month, sessions, now).lastWeekHours, std::nullopt);
}

// The days a period has run so far, as the showing-up line states them.
TEST(WrappedStats, DaysElapsedOfEachPeriod)
{
    // Worked days: on Tuesday 3 March a Sunday-first week has run 3 days, while a Monday-first
    // week has run only 2, which is too short for the line. On 25 March the month has run 25 days.
    const struct {
        const char* what;
        WrappedPeriod period;
        QDateTime now;
        LocaleCalendar calendar;
        QList<Session> sessions;
        std::optional<QString> line;
    } rows[] = {
        { "this week on its third day", WrappedPeriod::week, at(2026, 3, 3, 18), sundayFirst(), onDays({ 1, 3 }),
            QStringLiteral("You showed up 2 of 3 days.") },
        { "the same Tuesday is the second day of a Monday week", WrappedPeriod::week, at(2026, 3, 3, 18), mondayFirst(),
            onDays({ 2, 3 }), std::nullopt },
        { "last week has seven days", WrappedPeriod::lastWeek, at(2026, 3, 10, 18), sundayFirst(),
            onDays({ 1, 2, 3, 5, 7 }), QStringLiteral("You showed up 5 of 7 days.") },
        { "also the week the clocks change", WrappedPeriod::lastWeek, at(2026, 4, 1, 12, 0, 0, berlinZone),
            mondayFirst(berlinZone),
            { endingAt(at(2026, 3, 23, 12), 1800), endingAt(at(2026, 3, 24, 12), 1800),
                endingAt(at(2026, 3, 26, 12), 1800), endingAt(at(2026, 3, 28, 12), 1800),
                endingAt(at(2026, 3, 29, 12), 1800) },
            QStringLiteral("You showed up 5 of 7 days.") },
        { "this month on the 25th", WrappedPeriod::month, at(2026, 3, 25, 18), sundayFirst(),
            onDays({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 }),
            QStringLiteral("You showed up 15 of 25 days.") },
        { "today is a single day", WrappedPeriod::today, at(2026, 3, 25, 18), sundayFirst(), onDays({ 25 }),
            std::nullopt },
        { "all time counts days instead", WrappedPeriod::allTime, at(2026, 3, 25, 18), sundayFirst(),
            onDays({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }), QStringLiteral("You showed up on 10 different days.") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const WrappedStats stats = recap(row.period, row.sessions, row.now, row.calendar);
        EXPECT_EQ(lineStartingWith(stats, QStringLiteral("You showed up")), row.line);
    }
}

TEST(WrappedStats, PersonaScopeIsChosenByItsCountAndThenNeedsTwoDays)
{
    // Wednesday 25 March 2026; this week (Sunday-first) began on the 22nd, last week on the 15th.
    const QDateTime now = at(2026, 3, 25, 18);
    // Gives each session an hour later end than the one before, so several sessions on one day
    // never overlap.
    const auto fiveOn = [](std::initializer_list<int> days) {
        QList<Session> sessions;
        int i = 0;
        for (int day : days)
            sessions.append(endingAt(at(2026, 3, day, 10 + i++), 1800));
        return sessions;
    };
    const auto joined = [](QList<Session> a, const QList<Session>& b) {
        a.append(b);
        return a;
    };
    // The scope is the first one, taken in the order this week, last week, then the period, that
    // holds enough sessions; five is enough here. A persona then needs those sessions on at least
    // two days. A single-day week keeps its scope without a persona rather than handing over to
    // last week.
    const struct {
        const char* what;
        WrappedPeriod period;
        QList<Session> sessions;
        const char* scope;
        int count;
        bool hasPersona;
    } rows[] = {
        { "six sessions on one day of the month", WrappedPeriod::month, fiveOn({ 2, 2, 2, 2, 2, 2 }), "this month", 6,
            false },
        { "today, with this week ready", WrappedPeriod::today, fiveOn({ 22, 22, 23, 23, 24 }), "this week", 5, true },
        { "this week on a single day does not give way to last week", WrappedPeriod::today,
            joined(fiveOn({ 16, 16, 17, 17, 17 }), fiveOn({ 23, 23, 23, 23, 23 })), "this week", 5, false },
        { "the month with five today and last week ready", WrappedPeriod::month,
            joined(fiveOn({ 16, 17, 18, 18, 19 }), fiveOn({ 25, 25, 25, 25, 25 })), "this week", 5, false },
        { "this week short, last week ready", WrappedPeriod::month,
            joined(fiveOn({ 16, 16, 17, 18, 19 }), fiveOn({ 23, 24 })), "last week", 5, true },
        { "this week short, last week on a single day", WrappedPeriod::month,
            joined(fiveOn({ 3, 4, 5 }), joined(fiveOn({ 16, 16, 16, 16, 16 }), fiveOn({ 23, 24 }))), "last week", 5,
            false },
        { "nothing ready: the period", WrappedPeriod::month, joined(fiveOn({ 3, 4 }), fiveOn({ 23, 24, 25 })),
            "this month", 5, true },
        { "nothing at all ready", WrappedPeriod::today, fiveOn({ 23, 24, 25 }), "today", 1, false },
        { "this week's own recap", WrappedPeriod::week, fiveOn({ 22, 22, 23, 23, 24 }), "this week", 5, true },
        { "last week's own recap, one day short", WrappedPeriod::lastWeek, fiveOn({ 16, 16, 16, 16, 16 }), "last week",
            5, false },
        // A session starting far in the future is not counted, so this week holds four.
        { "future sessions are not counted", WrappedPeriod::today,
            joined(fiveOn({ 22, 23, 23, 24 }), { endingAt(at(2026, 3, 27, 12), 1800) }), "today", 0, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const WrappedStats stats = recap(row.period, row.sessions, now);
        // The scope is compared as text, in the words the persona card uses.
        EXPECT_EQ(stats.personaScope, QString::fromUtf8(row.scope));
        EXPECT_EQ(stats.personaSessionCount, row.count);
        EXPECT_EQ(stats.persona.has_value(), row.hasPersona);
    }
}

TEST(WrappedStats, CountsWhatTheHistoryHolds)
{
    const QDateTime now = at(2026, 3, 4, 18);
    // Now is 18:00 on Wednesday 4 March. The 2024 session gives the first 10 hours, and the
    // 16-hour session takes the running total from 12 to 28 hours, past 25. The last session
    // starts after now and is left out.
    const QList<Session> sessions {
        endingAt(at(2024, 6, 1, 20), 10 * 3600), // reaches the 10-hour badge in 2024
        endingAt(at(2026, 3, 1, 12), 1800, marketing),
        endingAt(at(2026, 3, 4, 9), 5400, build, QStringLiteral("  "), QStringLiteral("Manual")),
        endingAt(at(2026, 3, 4, 14), 16 * 3600, build, QStringLiteral("long haul"), Session::sourceManual),
        sessionFrom(at(2026, 3, 4, 18, 6), 600), // starts six minutes from now
    };
    const WrappedStats today = recap(WrappedPeriod::today, sessions, now);
    EXPECT_EQ(today.sessionCount, 2);
    EXPECT_DOUBLE_EQ(today.totalHours, 17.5);
    // Only the session whose source equals Session::sourceManual counts as manual; the rest of
    // today is verified.
    EXPECT_DOUBLE_EQ(today.verifiedHours, 1.5); // "Manual" is not the manual source
    EXPECT_DOUBLE_EQ(today.manualHours, 16);
    EXPECT_EQ(today.notedSessionCount, 2); // a note of blanks is a note here
    // The blank note counts as a noted session but is not collected as a note.
    EXPECT_EQ(today.noteDigest->allNotes, QStringList { QStringLiteral("long haul") });
    // 17.5 hours give 17 dots.
    EXPECT_EQ(today.hourDots.size(), 17);
    // The ladder runs over all time: 10 hours were reached in 2024, 25 today.
    EXPECT_EQ(today.milestones, (QList<Totals::Badge> { { 25, at(2026, 3, 4, 14) } }));
    // Over all time both badges fall in the period, the one of 2024 and the one of today.
    EXPECT_EQ(recap(WrappedPeriod::allTime, sessions, now).milestones.size(), 2);
    // Every counted day, also outside the period; the future session is nowhere.
    EXPECT_EQ(today.dayHours,
        (QHash<QDate, double> { { QDate(2024, 6, 1), 10 }, { QDate(2026, 3, 1), 0.5 }, { QDate(2026, 3, 4), 17.5 } }));
    EXPECT_EQ(today.dayColors.value(QDate(2026, 3, 1)), 0xFF375Fu);
    // Years are listed newest first.
    EXPECT_EQ(today.activeYears, (QList<int> { 2026, 2024 }));
    EXPECT_EQ(today.closingLine(DurationStyle::natural), QStringLiteral("17.5 h across 2 sessions, led by Build."));
}

// The recap is computed off the main thread, so it names and colours skills from the catalogue it was asked with,
// never from the live one the user may be editing meanwhile.
TEST(WrappedStats, SkillsComeFromTheCatalogueItWasAskedWith)
{
    const QDateTime now = at(2026, 3, 4, 18);
    const QString cooking = QStringLiteral("cooking");
    const QList<Session> sessions {
        endingAt(at(2026, 3, 4, 9), 2 * 3600, build, QStringLiteral("shipped the beta")),
        endingAt(at(2026, 3, 4, 12), 1800, cooking, QStringLiteral("soup")),
    };
    WrappedStats::Context context { now, sundayFirst(), 24, DurationStyle::natural };
    // Sessions whose ids are not in this list would be named from elsewhere; both ids used here
    // are in it, so every name and colour below must come from it.
    context.skills = { Skill(build, QStringLiteral("Shipping"), 0x123456, true),
        Skill(cooking, QStringLiteral("Cooking"), 0x30D158) };
    const WrappedStats stats = WrappedStats::compute(WrappedPeriod::today, sessions, context);

    ASSERT_EQ(stats.skillHours.size(), 2);
    EXPECT_EQ(stats.skillHours[0].skill, context.skills[0]);
    EXPECT_EQ(stats.skillHours[1].skill, context.skills[1]);
    // Building has 2 of the day's 2.5 hours, so its overridden colour tints the day.
    EXPECT_EQ(stats.dayColors.value(QDate(2026, 3, 4)), 0x123456u);
    ASSERT_FALSE(stats.hourDots.isEmpty());
    EXPECT_EQ(stats.hourDots.first().hexRGB, 0x123456);
    ASSERT_TRUE(stats.noteDigest);
    ASSERT_EQ(stats.noteDigest->highlights.size(), 2);
    EXPECT_EQ(stats.noteDigest->highlights[0].skill.name(), QStringLiteral("Cooking"));
    EXPECT_EQ(stats.noteDigest->highlights[1].skill.name(), QStringLiteral("Shipping"));
    EXPECT_EQ(lineStartingWith(stats, QStringLiteral("Longest session")),
        QStringLiteral("Longest session: 2 h of Shipping."));
    EXPECT_EQ(stats.closingLine(DurationStyle::natural), QStringLiteral("2.5 h across 2 sessions, led by Shipping."));

    // Without a catalogue given, the built-in one names the skills; an unknown id is made readable in grey.
    const WrappedStats plain = recap(WrappedPeriod::today, sessions, now);
    EXPECT_EQ(plain.skillHours[0].skill.name(), QStringLiteral("Build"));
    // "cooking" is not in the built-in catalogue, so its name is made from the id and its colour
    // is the grey unknown colour.
    EXPECT_EQ(plain.skillHours[1].skill, Skill(cooking, QStringLiteral("Cooking"), Skill::unknownHexRGB));
}

TEST(WrappedStats, AnEmptyPeriodStillShowsTheDaysAround)
{
    const QDateTime now = at(2026, 3, 4, 18);
    const QList<Session> yesterday { endingAt(at(2026, 3, 3, 12), 1800, marketing) };
    const WrappedStats stats = recap(WrappedPeriod::today, yesterday, now);
    EXPECT_EQ(stats.sessionCount, 0);
    EXPECT_EQ(stats.totalHours, 0);
    EXPECT_TRUE(stats.skillHours.isEmpty());
    EXPECT_TRUE(stats.milestones.isEmpty());
    EXPECT_TRUE(stats.hourDots.isEmpty());
    EXPECT_TRUE(stats.superlatives.isEmpty());
    EXPECT_FALSE(stats.longest || stats.biggestDay || stats.typicalStart || stats.startRhythm || stats.noteDigest
        || stats.persona);
    EXPECT_EQ(stats.goalHitDays + stats.activeDays, 0);
    // Yesterday still shows in the day map, though today has no sessions.
    EXPECT_EQ(stats.dayHours.size(), 1);
    // With no skill, the closing line has no "led by" part.
    EXPECT_EQ(stats.closingLine(DurationStyle::natural), QStringLiteral("0 min across 0 sessions."));

    const WrappedStats nothing = recap(WrappedPeriod::allTime, {}, now);
    EXPECT_TRUE(nothing.dayHours.isEmpty() && nothing.activeYears.isEmpty());
    // Even with no sessions at all, all time names its own scope.
    EXPECT_EQ(nothing.personaScope, QStringLiteral("all time"));

    const WrappedStats one = recap(WrappedPeriod::week, yesterday, now);
    // A single session is written as "one session".
    EXPECT_EQ(one.closingLine(DurationStyle::natural), QStringLiteral("30 min across one session, led by Marketing."));
}

// The week's sessions depend on the locale's first weekday. Sunday 8 March 2026, evening.
TEST(WrappedStats, ThisWeekFollowsTheLocalesFirstWeekday)
{
    const QDateTime now = at(2026, 3, 8, 20);
    // Sessions on Monday the 2nd, Saturday the 7th and Sunday the 8th. A Monday-first week from
    // the 2nd to the 8th holds all three. A Sunday-first week holds only the 8th, and its last
    // week, from the 1st to the 7th, holds the other two.
    const QList<Session> sessions = onDays({ 2, 7, 8 });
    EXPECT_EQ(recap(WrappedPeriod::week, sessions, now, mondayFirst()).sessionCount, 3);
    EXPECT_EQ(recap(WrappedPeriod::week, sessions, now, sundayFirst()).sessionCount, 1);
    EXPECT_EQ(recap(WrappedPeriod::lastWeek, sessions, now, sundayFirst()).sessionCount, 2);
    EXPECT_EQ(recap(WrappedPeriod::lastWeek, sessions, now, mondayFirst()).sessionCount, 0);
}
