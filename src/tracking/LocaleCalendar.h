#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace forvale {

// Weeks as the user's locale sees them: on which weekday they begin, how week numbers run through the year, and
// where the current day and week begin in local time. Weekdays are numbered 1 = Sunday … 7 = Saturday here,
// converted once from Qt's 1 = Monday … 7 = Sunday. Dates are Gregorian; day boundaries are local calendar
// midnights, so a day across a daylight-saving change is 23 or 25 hours long.
class LocaleCalendar {
public:
    struct WeekOfYear {
        int yearForWeekOfYear = 0; // the year the week belongs to, which differs from the date's near New Year
        int week = 0; // 1 …  52 or 53
        friend bool operator==(const WeekOfYear&, const WeekOfYear&) = default;
    };

    // The user's current locale.
    LocaleCalendar();
    explicit LocaleCalendar(const QLocale& locale);
    // An explicit convention; out-of-range values are clamped to 1 … 7.
    LocaleCalendar(int firstWeekday, int minimumDaysInFirstWeek);

    static int weekdayFromQt(Qt::DayOfWeek day); // Monday 1 → 2, Sunday 7 → 1
    static Qt::DayOfWeek qtFromWeekday(int weekday);
    // The least number of days of the new year that the first week of that year holds (1 or 4 by region).
    static int minimumDaysInFirstWeek(QLocale::Territory territory);

    int firstWeekday() const { return m_firstWeekday; } // 1 = Sunday … 7 = Saturday
    Qt::DayOfWeek firstDayOfWeek() const { return qtFromWeekday(m_firstWeekday); }
    int minimumDaysInFirstWeek() const { return m_minimumDaysInFirstWeek; }
    int weekday(QDate date) const { return weekdayFromQt(Qt::DayOfWeek(date.dayOfWeek())); }

    // The first day of the week holding `date`.
    QDate weekStart(QDate date) const;
    WeekOfYear weekOfYear(QDate date) const;

    // Local midnight (or the first moment of the day where midnight is skipped) of the local day holding `instant`.
    static QDateTime startOfDay(const QDateTime& instant);
    // The start of the first local day of the week holding `instant`.
    QDateTime startOfWeek(const QDateTime& instant) const;

private:
    QDate firstWeekStart(int year) const;

    int m_firstWeekday = 1;
    int m_minimumDaysInFirstWeek = 1;
};

} // namespace forvale
