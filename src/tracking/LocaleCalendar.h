#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <limits>
#include <optional>

namespace forvale {

class LocalTimeReader;

// Days, weeks and hours as the user's locale and time zone see them: on which weekday weeks begin, how week
// numbers run through the year, on which local day a moment falls and how the locale writes an hour. Weekdays are
// numbered 1 = Sunday … 7 = Saturday here, converted once from Qt's 1 = Monday … 7 = Sunday. Dates are Gregorian;
// day boundaries are local calendar midnights, so a day across a daylight-saving change is 23 or 25 hours long.
// Every figure that groups time by day or week (totals, the recap, the model's seen key) goes through one of these,
// so they agree on where a day ends.
class LocaleCalendar {
public:
    struct WeekOfYear {
        int yearForWeekOfYear = 0; // the year the week belongs to, which differs from the date's near New Year
        int week = 0; // 1 …  52 or 53
        friend bool operator==(const WeekOfYear&, const WeekOfYear&) = default;
    };

    // The user's current locale, in the system's time zone.
    LocaleCalendar();
    // Without a zone, days follow the system's time zone as it is at each call.
    explicit LocaleCalendar(const QLocale& locale, std::optional<QTimeZone> zone = std::nullopt);
    // An explicit convention; out-of-range values are clamped to 1 … 7.
    LocaleCalendar(int firstWeekday, int minimumDaysInFirstWeek, std::optional<QTimeZone> zone = std::nullopt);

    static int weekdayFromQt(Qt::DayOfWeek day); // Monday 1 → 2, Sunday 7 → 1
    static Qt::DayOfWeek qtFromWeekday(int weekday);
    // The least number of days of the new year that the first week of that year holds (1 or 4 by region).
    static int minimumDaysInFirstWeek(QLocale::Territory territory);

    int firstWeekday() const { return m_firstWeekday; } // 1 = Sunday … 7 = Saturday
    Qt::DayOfWeek firstDayOfWeek() const { return qtFromWeekday(m_firstWeekday); }
    int minimumDaysInFirstWeek() const { return m_minimumDaysInFirstWeek; }
    int weekday(QDate date) const { return weekdayFromQt(Qt::DayOfWeek(date.dayOfWeek())); }
    const QLocale& locale() const { return m_locale; }
    // The zone days are counted in: the one given, else the system's as it is now.
    QTimeZone timeZone() const;

    // The first day of the week holding `date`.
    QDate weekStart(QDate date) const;
    WeekOfYear weekOfYear(QDate date) const;

    // Local midnight (or the first moment of the day where midnight is skipped) of the local day holding `instant`.
    static QDateTime startOfDay(const QDateTime& instant);
    // The start of the first local day of the week holding `instant`.
    QDateTime startOfWeek(const QDateTime& instant) const;

    // The local calendar day of `instant` in the calendar's zone: the key under which the recap and the
    // dashboard file a session (by its end).
    QDate localDate(const QDateTime& instant) const;
    // The first moment of `date` in the calendar's zone (its midnight, or later where midnight is skipped).
    QDateTime startOfDate(QDate date) const;
    // Reads many instants' local days and hours quickly; see `LocalTimeReader`.
    LocalTimeReader reader() const;

    // An hour of the day (0 … 23) as the locale writes an hour alone: "9 PM" in American English, "21" in German,
    // "21 h" in Canadian French. Minutes never show. An hour outside the day is written as a plain number.
    QString hourLabel(int hour) const;
    // A time pattern without its minutes and seconds ("h:mm AP" → "h AP", "HH 'h' mm" → "HH 'h'").
    static QString hourPattern(const QString& timePattern);
    // What stands between the parts of a date the locale writes (its day and its time, its day and its hours): " · ",
    // but "، " (the Arabic comma) where the locale writes its digits in Arabic-Indic or Eastern Arabic-Indic, whose
    // zero is a dot the middle dot reads as.
    static QString datePartSeparator(const QLocale& locale);
    // A date with its year, as the application writes one of another year: "Mar 10, 2026"; but with the Arabic comma
    // between the day and the year where the locale's digits are Arabic-Indic or Eastern Arabic-Indic, whose own
    // thousands separator the ASCII comma looks like.
    static QString dateWithYear(const QLocale& locale, QDate date);

private:
    QDate firstWeekStart(int year) const;

    QLocale m_locale;
    std::optional<QTimeZone> m_zone;
    QString m_hourPattern;
    int m_firstWeekday = 1;
    int m_minimumDaysInFirstWeek = 1;
};

// The local dates and clock times of many instants in one time zone. Looking an offset up in a zone costs far more
// than the arithmetic, so the reader remembers the stretch between the two offset changes around the last instant
// it read; a history read in time order then costs one look-up per daylight-saving change. Made for one
// computation on one thread and dropped after it, so a zone change between two computations is never missed.
class LocalTimeReader {
public:
    explicit LocalTimeReader(QTimeZone zone);

    // Seconds the zone is ahead of UTC at `msecsSinceEpoch`.
    int offsetSeconds(qint64 msecsSinceEpoch);
    QDate date(const QDateTime& instant);
    QDate date(qint64 msecsSinceEpoch);
    // Minutes since local midnight by the wall clock (0 … 1439); a day that skips an hour just has no such minutes.
    int minuteOfDay(const QDateTime& instant);
    int minuteOfDay(qint64 msecsSinceEpoch);
    int hour(const QDateTime& instant) { return minuteOfDay(instant) / 60; }

    QTimeZone m_zone;
    qint64 m_spanStart = std::numeric_limits<qint64>::max(); // the cached offset holds in [start, end)
    qint64 m_spanEnd = std::numeric_limits<qint64>::min();
    int m_spanOffset = 0;
};

} // namespace forvale
