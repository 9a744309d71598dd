/*
 * Checks WrappedPeriod, a five-valued period whose start and end are worked out from a moment
 * "now", a LocaleCalendar and a time zone. The tests cover its half-open contains check, its
 * display texts, exact raw-value parsing, its case lists and its hashing. The period edges are
 * checked in a table across Monday-first and Sunday-first locales, then for zones away from UTC, a
 * daylight-saving change and a day with no midnight. Expected moments are built with periodAt in
 * UTC unless a zone is passed, and the same utc zone is handed to start and end, so both sides
 * name the same instants.
 */
#include "recap/WrappedPeriod.h"

#include <QSet>

#include <gtest/gtest.h>

#include <optional>

using namespace forvale;

namespace {

const QTimeZone utc = QTimeZone::utc();

// Defaults to midnight; with a zone the fields are wall-clock time there, so periodAt(2026, 3, 1,
// 0, 0, 0, newYork) is 05:00 UTC, as New York is on UTC-5 until its clocks change later in March.
QDateTime periodAt(int y, int m, int d, int h = 0, int min = 0, int s = 0, const QTimeZone& zone = utc)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), zone);
}

std::string describe(const std::optional<QDateTime>& t)
{
    // Prints "none" for an empty bound, so a failure message shows whether a bound was missing or
    // wrong.
    return t ? t->toString(Qt::ISODate).toStdString() : std::string("none");
}

} // namespace

// Week and month edges in both first-weekday conventions. 2026-03-01 is a Sunday.
TEST(WrappedPeriod, RangesAtWeekAndMonthEdges)
{
    // An empty start or end means the period has no bound on that side: the open-ended periods
    // have no end, and all time has neither.
    struct Case {
        const char* what;
        const char* locale;
        QDateTime now;
        WrappedPeriod period;
        std::optional<QDateTime> start;
        std::optional<QDateTime> end;
    };
    // Worked example: on Sunday 1 March at 20:00, a Monday-first week began on Monday 23 February,
    // while a Sunday-first week began that same day. Last week runs up to the start of this week,
    // so its end is always this week's start.
    const Case cases[] = {
        { "Sunday evening, Monday-first", "de_DE", periodAt(2026, 3, 1, 20), WrappedPeriod::week, periodAt(2026, 2, 23),
            {} },
        { "Sunday evening, Monday-first (en_GB)", "en_GB", periodAt(2026, 3, 1, 20), WrappedPeriod::week,
            periodAt(2026, 2, 23), {} },
        { "Sunday evening, Sunday-first", "en_US", periodAt(2026, 3, 1, 20), WrappedPeriod::week, periodAt(2026, 3, 1),
            {} },
        { "Monday midnight, Monday-first", "de_DE", periodAt(2026, 3, 2), WrappedPeriod::week, periodAt(2026, 3, 2),
            {} },
        { "Monday midnight, Sunday-first", "en_US", periodAt(2026, 3, 2), WrappedPeriod::week, periodAt(2026, 3, 1),
            {} },
        { "Saturday's last second, Monday-first", "de_DE", periodAt(2026, 2, 28, 23, 59, 59), WrappedPeriod::week,
            periodAt(2026, 2, 23), {} },
        { "Saturday's last second, Sunday-first", "en_US", periodAt(2026, 2, 28, 23, 59, 59), WrappedPeriod::week,
            periodAt(2026, 2, 22), {} },
        { "week across the new year, Monday-first", "de_DE", periodAt(2026, 1, 1, 10), WrappedPeriod::week,
            periodAt(2025, 12, 29), {} },
        { "week across the new year, Sunday-first", "en_US", periodAt(2026, 1, 1, 10), WrappedPeriod::week,
            periodAt(2025, 12, 28), {} },
        { "last week on Sunday, Monday-first", "de_DE", periodAt(2026, 3, 1, 20), WrappedPeriod::lastWeek,
            periodAt(2026, 2, 16), periodAt(2026, 2, 23) },
        { "last week on Sunday, Sunday-first", "en_US", periodAt(2026, 3, 1, 20), WrappedPeriod::lastWeek,
            periodAt(2026, 2, 22), periodAt(2026, 3, 1) },
        { "last week across the new year, Monday-first", "de_DE", periodAt(2026, 1, 1, 10), WrappedPeriod::lastWeek,
            periodAt(2025, 12, 22), periodAt(2025, 12, 29) },
        { "last week across the new year, Sunday-first", "en_US", periodAt(2026, 1, 3, 10), WrappedPeriod::lastWeek,
            periodAt(2025, 12, 21), periodAt(2025, 12, 28) },
        { "first day of a month", "de_DE", periodAt(2026, 3, 1, 0, 0, 1), WrappedPeriod::month, periodAt(2026, 3, 1),
            {} },
        { "last second of February", "en_US", periodAt(2026, 2, 28, 23, 59, 59), WrappedPeriod::month,
            periodAt(2026, 2, 1), {} },
        { "leap day", "en_US", periodAt(2024, 2, 29, 12), WrappedPeriod::month, periodAt(2024, 2, 1), {} },
        { "last day of the year", "de_DE", periodAt(2025, 12, 31, 23), WrappedPeriod::month, periodAt(2025, 12, 1),
            {} },
        { "just after midnight", "en_US", periodAt(2026, 3, 2, 0, 0, 1), WrappedPeriod::today, periodAt(2026, 3, 2),
            {} },
        { "just before midnight", "de_DE", periodAt(2026, 3, 2, 23, 59, 59), WrappedPeriod::today, periodAt(2026, 3, 2),
            {} },
        { "all time", "de_DE", periodAt(2026, 3, 1, 20), WrappedPeriod::allTime, {}, {} },
    };
    for (const Case& c : cases) {
        // Names the case, its locale and raw value in any failure, since the table has many rows
        // of one shape.
        SCOPED_TRACE(std::string(c.what) + " (" + c.locale + ", " + c.period.rawValue().toStdString() + ")");
        // The calendar is given no zone of its own here; the zone is passed to start and end
        // explicitly.
        const LocaleCalendar calendar(QLocale(QString::fromLatin1(c.locale)));
        const std::optional<QDateTime> start = c.period.start(c.now, calendar, utc);
        const std::optional<QDateTime> end = c.period.end(c.now, calendar, utc);
        EXPECT_EQ(start, c.start) << describe(start);
        EXPECT_EQ(end, c.end) << describe(end);
    }
}

TEST(WrappedPeriod, DaysAreTakenInTheUsersTimeZone)
{
    const QTimeZone newYork("America/New_York");
    // Stops the test if the time zone database lacks the zone, since every expectation below
    // depends on it.
    ASSERT_TRUE(newYork.isValid());
    const LocaleCalendar usa(QLocale(QStringLiteral("en_US")));
    // Monday 03:00 UTC is still Sunday evening in New York.
    const QDateTime now = periodAt(2026, 3, 2, 3);
    // Monday 03:00 UTC is Sunday 22:00 in New York, so today, the Sunday-first week and March all
    // begin at Sunday midnight there.
    EXPECT_EQ(WrappedPeriod(WrappedPeriod::today).start(now, usa, newYork), periodAt(2026, 3, 1, 0, 0, 0, newYork));
    EXPECT_EQ(WrappedPeriod(WrappedPeriod::week).start(now, usa, newYork), periodAt(2026, 3, 1, 0, 0, 0, newYork));
    EXPECT_EQ(WrappedPeriod(WrappedPeriod::month).start(now, usa, newYork), periodAt(2026, 3, 1, 0, 0, 0, newYork));
    // The same instant read in UTC is already Monday, yet the Sunday-first week still began on
    // Sunday 1 March, now at midnight UTC.
    EXPECT_EQ(WrappedPeriod(WrappedPeriod::week).start(now, usa, utc), periodAt(2026, 3, 1));
    // A calendar bound to a zone counts its days there.
    const LocaleCalendar usaInNewYork(QLocale(QStringLiteral("en_US")), newYork);
    // This overload takes no zone and uses the one bound to the calendar.
    EXPECT_EQ(WrappedPeriod(WrappedPeriod::today).start(now, usaInNewYork), periodAt(2026, 3, 1, 0, 0, 0, newYork));
    // 05:00 UTC is exactly midnight in New York, so this checks that the start of today is inside
    // today.
    EXPECT_TRUE(WrappedPeriod(WrappedPeriod::today).contains(periodAt(2026, 3, 1, 5), now, usaInNewYork));
}

TEST(WrappedPeriod, WeeksKeepMidnightAcrossDaylightSavingChanges)
{
    // Berlin moved its clocks forward on Sunday 29 March 2026, so last week is an hour short of seven days.
    const QTimeZone berlin("Europe/Berlin");
    // Needs the Berlin rules to place the clock change.
    ASSERT_TRUE(berlin.isValid());
    const LocaleCalendar germany(QLocale(QStringLiteral("de_DE")));
    const QDateTime now = periodAt(2026, 3, 30, 10, 0, 0, berlin);
    const WrappedPeriod lastWeek = WrappedPeriod::lastWeek;
    EXPECT_EQ(lastWeek.start(now, germany, berlin), periodAt(2026, 3, 23, 0, 0, 0, berlin));
    EXPECT_EQ(lastWeek.end(now, germany, berlin), periodAt(2026, 3, 30, 0, 0, 0, berlin));
    // The same bounds in UTC: 00:00 CET on the 23rd is 23:00 UTC the day before, and 00:00 CEST on
    // the 30th is 22:00 UTC on the 29th, 167 hours later.
    EXPECT_EQ(lastWeek.start(now, germany, berlin), periodAt(2026, 3, 22, 23));
    EXPECT_EQ(lastWeek.end(now, germany, berlin), periodAt(2026, 3, 29, 22));
}

TEST(WrappedPeriod, DayWithoutMidnightStartsAtItsFirstMoment)
{
    // Santiago skipped from 00:00 to 01:00 on Sunday 7 September 2025.
    const QTimeZone santiago("America/Santiago");
    ASSERT_TRUE(santiago.isValid());
    const LocaleCalendar usa(QLocale(QStringLiteral("en_US")));
    // Santiago went from UTC-4 to UTC-3 that night, so the first moment of the day is 01:00 at
    // UTC-3.
    const QDateTime firstMoment = periodAt(2025, 9, 7, 4); // 01:00 local
    EXPECT_EQ(WrappedPeriod(WrappedPeriod::today).start(periodAt(2025, 9, 7, 15), usa, santiago), firstMoment);
    // Wednesday 10 September in a Sunday-first week: the week began on the 7th, the day with no
    // midnight.
    EXPECT_EQ(WrappedPeriod(WrappedPeriod::week).start(periodAt(2025, 9, 10, 15), usa, santiago), firstMoment);
    // Last week ends where this week starts, so its end falls on the same first moment.
    EXPECT_EQ(WrappedPeriod(WrappedPeriod::lastWeek).end(periodAt(2025, 9, 10, 15), usa, santiago), firstMoment);
}

TEST(WrappedPeriod, RangeIsHalfOpenAroundThisWeeksStart)
{
    struct Case {
        const char* locale;
        QDateTime weekStart;
    };
    // Now is Wednesday 4 March at noon: the Monday-first week began on the 2nd and the
    // Sunday-first week on the 1st.
    const Case cases[] = { { "de_DE", periodAt(2026, 3, 2) }, { "en_US", periodAt(2026, 3, 1) } };
    const QDateTime now = periodAt(2026, 3, 4, 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const LocaleCalendar calendar(QLocale(QString::fromLatin1(c.locale)));
        // The last second of the previous week, which must fall in last week and not in this week.
        const QDateTime secondBefore = c.weekStart.addSecs(-1);
        // The start moment belongs to this week only, so the two adjacent periods never both hold
        // it.
        EXPECT_TRUE(WrappedPeriod(WrappedPeriod::week).contains(c.weekStart, now, calendar, utc));
        EXPECT_FALSE(WrappedPeriod(WrappedPeriod::lastWeek).contains(c.weekStart, now, calendar, utc));
        EXPECT_FALSE(WrappedPeriod(WrappedPeriod::week).contains(secondBefore, now, calendar, utc));
        EXPECT_TRUE(WrappedPeriod(WrappedPeriod::lastWeek).contains(secondBefore, now, calendar, utc));
        // Last week's own start is inside it, and the second before it is not.
        EXPECT_TRUE(WrappedPeriod(WrappedPeriod::lastWeek).contains(c.weekStart.addDays(-7), now, calendar, utc));
        EXPECT_FALSE(
            WrappedPeriod(WrappedPeriod::lastWeek).contains(c.weekStart.addDays(-7).addSecs(-1), now, calendar, utc));
        // Open-ended periods also take moments after now; all time takes everything.
        EXPECT_TRUE(WrappedPeriod(WrappedPeriod::week).contains(now.addDays(30), now, calendar, utc));
        EXPECT_TRUE(WrappedPeriod(WrappedPeriod::allTime).contains(periodAt(1999, 1, 1), now, calendar, utc));
        // No moment can be placed against an unknown now, except in all time.
        EXPECT_FALSE(WrappedPeriod(WrappedPeriod::today).contains(now, QDateTime(), calendar, utc));
        EXPECT_TRUE(WrappedPeriod(WrappedPeriod::allTime).contains(now, QDateTime(), calendar, utc));
    }
}

TEST(WrappedPeriod, TextsOfEveryPeriod)
{
    struct Case {
        WrappedPeriod period;
        const char* rawValue;
        const char* label;
        const char* pickerLabel;
        const char* inSentence;
        const char* fileSuffix;
        const char* summaryTitle;
    };
    const Case cases[] = {
        { WrappedPeriod::today, "today", "Today", "Today", "today", "today", "YOUR DAY, IN FULL" },
        { WrappedPeriod::week, "week", "This week", "Week", "this week", "this-week", "YOUR WEEK, IN FULL" },
        { WrappedPeriod::month, "month", "This month", "Month", "this month", "this-month", "YOUR MONTH, IN FULL" },
        { WrappedPeriod::allTime, "allTime", "All time", "All time", "all time", "all-time", "YOUR WORK, IN FULL" },
        { WrappedPeriod::lastWeek, "lastWeek", "Last week", "Last week", "last week", "last-week",
            "YOUR WEEK, IN FULL" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rawValue);
        EXPECT_EQ(c.period.rawValue(), QLatin1String(c.rawValue));
        // The id is the raw value itself.
        EXPECT_EQ(c.period.id(), QLatin1String(c.rawValue));
        EXPECT_EQ(c.period.label(), QLatin1String(c.label));
        EXPECT_EQ(c.period.pickerLabel(), QLatin1String(c.pickerLabel));
        EXPECT_EQ(c.period.inSentence(), QLatin1String(c.inSentence));
        EXPECT_EQ(c.period.fileSuffix(), QLatin1String(c.fileSuffix));
        EXPECT_EQ(c.period.summaryTitle(), QLatin1String(c.summaryTitle));
        // Each raw value parses back to the same period.
        EXPECT_EQ(WrappedPeriod::fromRawValue(c.period.rawValue()), c.period);
    }
}

TEST(WrappedPeriod, RawValuesMatchExactly)
{
    // Matching is exact: case, separators and trailing spaces all count, and the empty string
    // matches nothing.
    EXPECT_EQ(WrappedPeriod::fromRawValue(u"allTime"), WrappedPeriod::allTime);
    EXPECT_EQ(WrappedPeriod::fromRawValue(u"lastWeek"), WrappedPeriod::lastWeek);
    for (const char16_t* raw : { u"alltime", u"Week", u"all-time", u"", u"today " }) {
        EXPECT_EQ(WrappedPeriod::fromRawValue(raw), std::nullopt) << QString::fromUtf16(raw).toStdString();
    }
}

TEST(WrappedPeriod, PickerOffersFourOfTheFivePeriods)
{
    const QList<WrappedPeriod> all { WrappedPeriod::today, WrappedPeriod::week, WrappedPeriod::month,
        WrappedPeriod::allTime, WrappedPeriod::lastWeek };
    // allCases lists lastWeek last, after the four that the picker offers.
    EXPECT_EQ(WrappedPeriod::allCases(), all);
    const QList<WrappedPeriod> picker { WrappedPeriod::today, WrappedPeriod::week, WrappedPeriod::month,
        WrappedPeriod::allTime };
    EXPECT_EQ(WrappedPeriod::pickerCases(), picker);

    // Periods key sets and maps by their name.
    QSet<WrappedPeriod> keys(all.begin(), all.end());
    // Inserting a duplicate leaves the size at five, so equality follows the period value.
    keys.insert(WrappedPeriod::week);
    EXPECT_EQ(keys.size(), 5);
    // With the same seed, a period hashes like its raw-value string.
    EXPECT_EQ(qHash(WrappedPeriod(WrappedPeriod::week), 7), qHash(QStringLiteral("week"), 7));
}
