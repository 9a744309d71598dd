/*
 * Checks three static helpers of LastWeekRecap, all run in UTC with a Monday-first and a
 * Sunday-first calendar. lastWeekInterval gives the week before the one holding `now`, from
 * midnight of its first day to midnight of the current week's first day. seenWeek names a
 * calendar's week of the year, which is what AppSettings stores as the recap-seen mark.
 * wrappedIsReady combines both: it needs at least two sessions that ended inside last week and no
 * seen mark for that week.
 */
#include "recap/LastWeekRecap.h"

#include "tracking/AppSettings.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

using namespace forvale;

TEST(LastWeekRecap, LastWeekFollowsTheLocaleWeek)
{
    const QTimeZone utc = QTimeZone::utc();
    const LocaleCalendar mondayFirst(2, 4);
    const LocaleCalendar sundayFirst(1, 1);
    // Monday 2 March 2026, 09:00.
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), utc);
    const auto at
        = [&](int month, int day, int hour = 0) { return QDateTime(QDate(2026, month, day), QTime(hour, 0), utc); };

    // On Monday 2 March, the Monday-first last week ends where the current week begins. The
    // Sunday-first one ends a day earlier, on Sunday 1 March.
    EXPECT_EQ(
        LastWeekRecap::lastWeekInterval(now, mondayFirst, utc), (LastWeekRecap::WeekInterval { at(2, 23), at(3, 2) }));
    EXPECT_EQ(
        LastWeekRecap::lastWeekInterval(now, sundayFirst, utc), (LastWeekRecap::WeekInterval { at(2, 22), at(3, 1) }));
    // At the very start of a week, the week before is last week.
    EXPECT_EQ(LastWeekRecap::lastWeekInterval(at(3, 2), mondayFirst, utc),
        (LastWeekRecap::WeekInterval { at(2, 23), at(3, 2) }));
    // An invalid `now` has no week to step back from, so there is no interval.
    EXPECT_EQ(LastWeekRecap::lastWeekInterval(QDateTime(), mondayFirst, utc), std::nullopt);
}

// 1 January 2027 is a Friday. The Monday-first calendar puts it in week 53 of 2026, while the
// Sunday-first one starts week 1 of 2027 with it, so the year comes from the calendar and not from
// the date.
TEST(LastWeekRecap, TheSeenMarkNamesTheCalendarsWeek)
{
    const QTimeZone utc = QTimeZone::utc();
    const LocaleCalendar mondayFirst(2, 4);
    const LocaleCalendar sundayFirst(1, 1);
    const QDateTime newYearsDay(QDate(2027, 1, 1), QTime(12, 0), utc);
    EXPECT_EQ(LastWeekRecap::seenWeek(newYearsDay, mondayFirst, utc), (LocaleCalendar::WeekOfYear { 2026, 53 }));
    EXPECT_EQ(LastWeekRecap::seenWeek(newYearsDay, sundayFirst, utc), (LocaleCalendar::WeekOfYear { 2027, 1 }));
    const QDateTime february(QDate(2025, 2, 12), QTime(12, 0), utc);
    EXPECT_EQ(LastWeekRecap::seenWeek(february, mondayFirst, utc), (LocaleCalendar::WeekOfYear { 2025, 7 }));
}

TEST(LastWeekRecap, WrappedIsReadyWithTwoSessionsEndedLastWeek)
{
    const QTimeZone utc = QTimeZone::utc();
    const LocaleCalendar mondayFirst(2, 4);
    const LocaleCalendar sundayFirst(1, 1);
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), utc);
    // Every session lasts 600 s and is placed by its end. Readiness goes by the end time, so each
    // edge case only has to move the end.
    const auto endingAt = [&](QDate day, QTime time) {
        const QDateTime end(day, time, utc);
        return Session(QUuid::createUuid(), QStringLiteral("building"), end.addSecs(-600), end, 600, QString(),
            Session::sourceMacApp);
    };
    // Saturday 28 February, and the edges: midnight of Monday 23 February and of Monday 2 March (the Monday-first
    // last week's start and end), and of Sunday 22 February and Sunday 1 March (the Sunday-first ones).
    const Session saturday = endingAt(QDate(2026, 2, 28), QTime(12, 0));
    const Session sundayMidnight = endingAt(QDate(2026, 3, 1), QTime(0, 0));
    const Session lastWeekStart = endingAt(QDate(2026, 2, 23), QTime(0, 0));
    const Session thisWeekStart = endingAt(QDate(2026, 3, 2), QTime(0, 0));
    const Session sundayBefore = endingAt(QDate(2026, 2, 22), QTime(0, 0));

    struct Case {
        const char* what;
        QList<Session> sessions;
        bool mondayFirstReady;
        bool sundayFirstReady;
    };
    // The rows show that the interval includes its start and excludes its end. They also show that
    // the same session listed three times counts three times.
    const std::vector<Case> cases {
        { "one session alone", { saturday }, false, false },
        { "the first instant of last week counts", { saturday, lastWeekStart }, true, true },
        { "a Sunday starts a Sunday-first week only", { saturday, sundayBefore }, false, true },
        { "Sunday midnight belongs to the Sunday-first current week", { saturday, sundayMidnight }, true, false },
        { "this week's start is not last week", { saturday, thisWeekStart }, false, false },
        { "three on Saturday", { saturday, saturday, saturday }, true, true },
    };
    // A freshly made AppSettings holds no seen mark for this week, so the rows above test the
    // session rule alone.
    AppSettings settings;
    for (const Case& c : cases) {
        EXPECT_EQ(LastWeekRecap::wrappedIsReady(c.sessions, now, mondayFirst, settings, utc), c.mondayFirstReady)
            << c.what;
        EXPECT_EQ(LastWeekRecap::wrappedIsReady(c.sessions, now, sundayFirst, settings, utc), c.sundayFirstReady)
            << c.what;
    }

    // Seen: no badge for that week any more.
    const QList<Session> two { saturday, lastWeekStart };
    // The mark is taken from last week's first instant, so it names the same week that
    // wrappedIsReady looks up. With it set, two sessions that counted before no longer make the
    // recap ready.
    settings.markRecapSeen(LastWeekRecap::seenWeek(QDateTime(QDate(2026, 2, 23), QTime(0, 0), utc), mondayFirst, utc));
    EXPECT_FALSE(LastWeekRecap::wrappedIsReady(two, now, mondayFirst, settings, utc));
}
