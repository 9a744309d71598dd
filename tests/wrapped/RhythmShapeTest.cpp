/*
 * Checks the layout functions behind the rhythm views: week strips, month grids, year grids by
 * week column, year grids by month row, weekday letters and names, and a day's brightness step. A
 * grid is a list of GridWeek rows of optional day slots, where an empty slot pads the period. The
 * shape helper turns rows into text so that a whole layout compares in one assertion. Monday-first
 * and Sunday-first fixture calendars drive most cases.
 */
#include "wrapped/RhythmShape.h"

#include "recap/RecapFixtures.h"

#include <gtest/gtest.h>

using namespace forvale;
using namespace forvale::RhythmShape;

namespace {

// Empty slots as "-", days as their day of the month.
QStringList shape(const QList<GridWeek>& rows)
{
    QStringList out;
    for (const GridWeek& row : rows) {
        QStringList cells;
        for (const auto& slot : row)
            cells << (slot ? QString::number(slot->date.day()) : QStringLiteral("-"));
        out << cells.join(QLatin1Char(' '));
    }
    return out;
}

} // namespace

TEST(RhythmShape, WeekStripsFollowThePeriodAndTheFirstWeekday)
{
    const QDate wednesday(2026, 3, 11);
    const DayHours hours { { QDate(2026, 3, 10), 1.5 } };
    const DayColors colors { { QDate(2026, 3, 10), 0x30D158 } };
    struct Case {
        WrappedPeriod period;
        LocaleCalendar calendar;
        QDate first;
    };
    // today and week give the same strip, the one holding the Wednesday; lastWeek is the strip
    // seven days earlier; each starts on the calendar's first weekday.
    const Case cases[] = {
        { WrappedPeriod::today, test::mondayFirst(), QDate(2026, 3, 9) },
        { WrappedPeriod::week, test::mondayFirst(), QDate(2026, 3, 9) },
        { WrappedPeriod::week, test::sundayFirst(), QDate(2026, 3, 8) },
        { WrappedPeriod::lastWeek, test::mondayFirst(), QDate(2026, 3, 2) },
        { WrappedPeriod::lastWeek, test::sundayFirst(), QDate(2026, 3, 1) },
    };
    for (const Case& c : cases) {
        const QList<GridDay> days = weekDays(c.period, hours, colors, c.calendar, wednesday);
        ASSERT_EQ(days.size(), 7);
        EXPECT_EQ(days.first().date, c.first) << c.period.rawValue().toStdString();
        EXPECT_EQ(days.last().date, c.first.addDays(6));
    }
    // allTime has no week strip and yields an empty list.
    EXPECT_TRUE(weekDays(WrappedPeriod::allTime, hours, colors, test::mondayFirst(), wednesday).isEmpty());

    const QList<GridDay> week = weekDays(WrappedPeriod::week, hours, colors, test::mondayFirst(), wednesday);
    // GridDay fields run date, hours, future flag, colour, today flag: Tuesday carries its hours
    // and colour, Wednesday is today with no hours, and Thursday is already in the future.
    EXPECT_EQ(week.at(1), (GridDay { QDate(2026, 3, 10), 1.5, false, 0x30D158u, false }));
    EXPECT_EQ(week.at(2), (GridDay { wednesday, 0, false, std::nullopt, true }));
    EXPECT_TRUE(week.at(3).isFuture);
    EXPECT_FALSE(week.at(3).isToday);
}

TEST(RhythmShape, MonthGridsStartOnTheCalendarsFirstWeekday)
{
    struct Case {
        const char* name;
        LocaleCalendar calendar;
        QDate today;
        std::vector<const char*> rows;
    };
    const Case cases[] = {
        // April 2026 starts on a Wednesday.
        { "Wednesday start, Sunday first", test::sundayFirst(), QDate(2026, 4, 15),
            { "- - - 1 2 3 4", "5 6 7 8 9 10 11", "12 13 14 15 16 17 18", "19 20 21 22 23 24 25",
                "26 27 28 29 30 - -" } },
        { "Wednesday start, Monday first", test::mondayFirst(), QDate(2026, 4, 15),
            { "- - 1 2 3 4 5", "6 7 8 9 10 11 12", "13 14 15 16 17 18 19", "20 21 22 23 24 25 26",
                "27 28 29 30 - - -" } },
        // March 2026 starts on a Sunday.
        { "Sunday start, Monday first", test::mondayFirst(), QDate(2026, 3, 11),
            { "- - - - - - 1", "2 3 4 5 6 7 8", "9 10 11 12 13 14 15", "16 17 18 19 20 21 22", "23 24 25 26 27 28 29",
                "30 31 - - - - -" } },
        // February 2026 starts on a Sunday and has 28 days: four full rows.
        { "February filling four rows", test::sundayFirst(), QDate(2026, 2, 3),
            { "1 2 3 4 5 6 7", "8 9 10 11 12 13 14", "15 16 17 18 19 20 21", "22 23 24 25 26 27 28" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList expected;
        for (const char* row : c.rows)
            expected << QString::fromLatin1(row);
        // The month comes from today, with no hours or colours. Blanks pad the first row before
        // the 1st and the last row after the final day. A month that fills whole rows gets no
        // padding.
        EXPECT_EQ(shape(monthWeeks({}, {}, c.calendar, c.today)), expected);
    }
}

TEST(RhythmShape, YearGridsSpanWholeWeeksAndMarkMonthStarts)
{
    struct Case {
        int year;
        LocaleCalendar calendar;
        qsizetype columns;
        int leadingBlanks; // days of the year before in the first column
    };
    // Columns are ceil((leading blanks + days) / 7): 2028 Sunday first is 6 + 366 = 372, so 54;
    // 2033 is 6 + 365 = 371, exactly 53; 2026 Monday first is 3 + 365 = 368, so 53.
    const Case cases[] = {
        { 2026, test::mondayFirst(), 53, 3 }, // 1 Jan 2026 is a Thursday
        { 2026, test::sundayFirst(), 53, 4 },
        // A leap year from a Saturday to a Sunday takes 54 columns; a common year from a Saturday ends on one.
        { 2028, test::sundayFirst(), 54, 6 },
        { 2033, test::sundayFirst(), 53, 6 },
        { 2028, test::mondayFirst(), 53, 5 },
        { 2000, test::sundayFirst(), 54, 6 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        const YearWeeks grid = yearWeeks(c.year, {}, {}, c.calendar, QDate(c.year, 6, 1));
        EXPECT_EQ(grid.weeks.size(), c.columns);
        int blanks = 0;
        // Counts empty slots at the head of the first column, stopping at 1 January.
        while (!grid.weeks.first().at(blanks))
            ++blanks;
        EXPECT_EQ(blanks, c.leadingBlanks);
        // monthStarts maps each of the 12 months to its first column, with January at column 0.
        EXPECT_EQ(grid.monthStarts.size(), 12);
        EXPECT_EQ(grid.monthStarts.value(1), 0);
        // Filled slots across all columns must equal the year's days, so no day is lost or
        // doubled.
        int days = 0;
        for (const GridWeek& week : grid.weeks)
            for (const auto& slot : week)
                days += slot ? 1 : 0;
        EXPECT_EQ(days, QDate(c.year, 1, 1).daysInYear());
    }
}

TEST(RhythmShape, YearMonthsPadShortMonths)
{
    // One row per month, each 31 slots long, with short months padded: February 2028 holds 29
    // days, April 30, and February 2027 28.
    const QList<GridWeek> leap = yearMonths(2028, {}, {}, QDate(2028, 1, 1));
    ASSERT_EQ(leap.size(), 12);
    const auto filled = [](const GridWeek& row) {
        return std::count_if(row.begin(), row.end(), [](const auto& slot) { return slot.has_value(); });
    };
    EXPECT_EQ(filled(leap.at(1)), 29);
    EXPECT_EQ(leap.at(1).size(), 31);
    EXPECT_EQ(filled(leap.at(3)), 30);
    EXPECT_EQ(filled(yearMonths(2027, {}, {}, QDate(2027, 1, 1)).at(1)), 28);
}

TEST(RhythmShape, HeaderLettersStartOnTheFirstWeekday)
{
    // The Monday-first fixture is compared against German narrow names, running from Monday's
    // letter to Sunday's; the Sunday-first one reads S, M, and so on.
    const QStringList monday = headerLetters(test::mondayFirst());
    const QStringList sunday = headerLetters(test::sundayFirst());
    ASSERT_EQ(monday.size(), 7);
    EXPECT_EQ(monday.first(), QLocale(QLocale::German).dayName(Qt::Monday, QLocale::NarrowFormat));
    EXPECT_EQ(monday.last(), QLocale(QLocale::German).dayName(Qt::Sunday, QLocale::NarrowFormat));
    EXPECT_EQ(sunday.first(), QStringLiteral("S"));
    EXPECT_EQ(sunday.at(1), QStringLiteral("M"));
}

TEST(RhythmShape, WeekdaysFallBackToEnglishWhereTheLocaleHasNoDayNames)
{
    // The C locale (a C.UTF-8 system) numbers its days; the letters and short names read in English instead.
    const QLocale plain = QLocale::c();
    // The C locale's seven letters come out in English, Monday first.
    EXPECT_EQ(headerLetters(LocaleCalendar(plain)).join(QString()), QStringLiteral("MTWTFSS"));
    struct Case {
        QLocale locale;
        Qt::DayOfWeek day;
        QLocale::FormatType format;
        QString name;
    };
    // In these cases, locales with their own names keep them (German short Wednesday, French
    // narrow Thursday "J"), and only the C locale falls back.
    const Case cases[] = {
        { plain, Qt::Monday, QLocale::NarrowFormat, QStringLiteral("M") },
        { plain, Qt::Sunday, QLocale::NarrowFormat, QStringLiteral("S") },
        { plain, Qt::Wednesday, QLocale::ShortFormat, QStringLiteral("Wed") },
        { QLocale(QLocale::German, QLocale::Germany), Qt::Wednesday, QLocale::ShortFormat,
            QLocale(QLocale::German, QLocale::Germany).dayName(Qt::Wednesday, QLocale::ShortFormat) },
        { QLocale(QLocale::French, QLocale::France), Qt::Thursday, QLocale::NarrowFormat, QStringLiteral("J") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(weekdayName(c.locale, c.day, c.format), c.name);
    }
}

TEST(RhythmShape, BrightnessSteps)
{
    struct Case {
        double hours;
        bool future;
        double expected;
    };
    // Under 30 seconds is 0; from 30 seconds to under half an hour, 0.35; then 0.55 to under 1 h,
    // 0.78 to under 2 h, and 1.0 from 2 h. A future day is 0 whatever its hours.
    const Case cases[] = {
        { 0, false, 0 },
        { 20.0 / 3600, false, 0 },
        { 30.0 / 3600, false, 0.35 },
        { 0.49, false, 0.35 },
        { 0.5, false, 0.55 },
        { 1, false, 0.78 },
        { 1.99, false, 0.78 },
        { 2, false, 1.0 },
        { 5, true, 0 },
    };
    for (const Case& c : cases) {
        GridDay day;
        day.hours = c.hours;
        day.isFuture = c.future;
        EXPECT_DOUBLE_EQ(brightness(day), c.expected) << c.hours;
    }
}
