#include "tracking/DayBoundary.h"

#include "support/FakeClock.h"

#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

const QTimeZone berlin("Europe/Berlin");

QDateTime local(QDate date, QTime time)
{
    return QDateTime(date, time, berlin);
}

} // namespace

// A new local day is told once, whatever brought it: midnight, a sleep through it, a clock set back over it; the
// time of day alone, or the wall clock set within the day, tells nothing.
TEST(DayBoundary, TellsEachNewLocalDayOnce)
{
    const QDate sunday(2026, 3, 29); // the night the clocks go forward in Berlin
    const struct {
        const char* what;
        QDateTime to;
        int told;
    } cases[] = {
        { "a minute before midnight", local(sunday, QTime(23, 59)), 0 },
        { "midnight", local(sunday.addDays(1), QTime(0, 0)), 1 },
        { "slept until the morning", local(sunday.addDays(1), QTime(7, 30)), 1 },
        { "two days asleep", local(sunday.addDays(2), QTime(9, 0)), 1 },
        { "the clock set back into yesterday", local(sunday.addDays(-1), QTime(22, 0)), 1 },
        { "the clock set within the day", local(sunday, QTime(3, 30)), 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeClock clock(local(sunday, QTime(23, 58)));
        DayBoundary boundary(clock, LocaleCalendar(QLocale::c(), berlin));
        QSignalSpy told(&boundary, &DayBoundary::dayChanged);
        clock.set(c.to);
        boundary.check();
        EXPECT_EQ(told.count(), c.told);
        boundary.check();
        EXPECT_EQ(told.count(), c.told) << "told again for the same day";
        EXPECT_EQ(boundary.today(), c.to.toTimeZone(berlin).date());
    }
}

// The timer waits for the next local midnight (a 23-hour day too), never longer than a quarter of an hour, so a
// machine that slept through midnight is told soon after it wakes.
TEST(DayBoundary, WaitsForMidnightAQuarterOfAnHourAtMost)
{
    const QDate saturday(2026, 3, 28);
    test::FakeClock clock(local(saturday, QTime(23, 50)));
    DayBoundary boundary(clock, LocaleCalendar(QLocale::c(), berlin));
    EXPECT_EQ(boundary.wait(), std::chrono::milliseconds(10 * 60 * 1000 + 1));
    clock.set(local(saturday, QTime(9, 0)));
    boundary.check();
    EXPECT_EQ(boundary.wait(), DayBoundary::longestWait);
    clock.set(local(saturday.addDays(1), QTime(23, 59, 59)));
    QSignalSpy told(&boundary, &DayBoundary::dayChanged);
    boundary.check();
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(boundary.wait(), std::chrono::milliseconds(1001));
}
