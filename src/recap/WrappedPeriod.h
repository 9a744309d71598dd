#pragma once

#include "tracking/LocaleCalendar.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <optional>

namespace forvale {

// The five periods a recap can cover, with every text the recap window, the poster and the saved file name use
// for a period, and the period's date range around a moment `now`. A pure value: it stores nothing, and its dates
// follow the calendar: its first weekday (by default the user's locale's) and its time zone (by default the user's
// own).
class WrappedPeriod {
public:
    enum Case {
        today,
        week,
        month,
        allTime,
        lastWeek,
    };

    constexpr WrappedPeriod(Case period) noexcept
        : m_case(period)
    {
    }
    constexpr operator Case() const noexcept { return m_case; }

    // Exactly a case's raw value (case-sensitive), else none.
    static std::optional<WrappedPeriod> fromRawValue(QStringView rawValue);
    // All five, in declared order.
    static const QList<WrappedPeriod>& allCases();
    // The periods the recap's picker offers: all but last week.
    static const QList<WrappedPeriod>& pickerCases();

    QString rawValue() const; // the case name: "today", "week", "month", "allTime", "lastWeek"
    QString id() const { return rawValue(); }

    QString label() const; // the period's title, "This week"
    QString pickerLabel() const; // a picker segment's short title, "Week"
    QString inSentence() const; // the lower-case phrase inside sentences, "this week"
    QString fileSuffix() const; // between "wrapped-" and ".png", "this-week"
    QString summaryTitle() const; // the summary's and the poster's heading, "YOUR WEEK, IN FULL"

    // The inclusive start of the period containing `now`; none for all time (or an invalid `now`). Days are the
    // calendar's, in its time zone unless another zone is given.
    std::optional<QDateTime> start(const QDateTime& now, const LocaleCalendar& calendar = LocaleCalendar()) const;
    std::optional<QDateTime> start(const QDateTime& now, const LocaleCalendar& calendar, const QTimeZone& zone) const;
    // The exclusive end; only last week has one.
    std::optional<QDateTime> end(const QDateTime& now, const LocaleCalendar& calendar = LocaleCalendar()) const;
    std::optional<QDateTime> end(const QDateTime& now, const LocaleCalendar& calendar, const QTimeZone& zone) const;
    // Whether `moment` lies in the half-open range [start, end) of the period around `now`; a missing bound does
    // not limit, so today, this week and this month also take moments after `now`.
    bool contains(
        const QDateTime& moment, const QDateTime& now, const LocaleCalendar& calendar = LocaleCalendar()) const;
    bool contains(
        const QDateTime& moment, const QDateTime& now, const LocaleCalendar& calendar, const QTimeZone& zone) const;

private:
    Case m_case;
};

// Hashes the raw value text, as the period's identity is its name.
size_t qHash(WrappedPeriod period, size_t seed = 0) noexcept;

} // namespace forvale
