/*
 * Maps each period to its fixed texts through one static table indexed by the case value, and
 * works out the period's bounds around a moment `now`. The overloads without a zone pass the
 * calendar's own zone to the zone-taking versions. `contains` joins `start` and `end` into a
 * half-open range in which a missing bound sets no limit. Hashing goes through the raw value,
 * which differs for each case.
 */
#include "recap/WrappedPeriod.h"

#include <QHash>

namespace forvale {
namespace {

// One row of texts per case; the fields match the header's accessors one for one.
struct PeriodTexts {
    QString rawValue;
    QString label;
    QString pickerLabel;
    QString inSentence;
    QString fileSuffix;
    QString summaryTitle;
};

const PeriodTexts& textsOf(WrappedPeriod::Case period)
{
    // The rows must stay in the enum's declared order (today, week, month, allTime, lastWeek),
    // because `textsOf` indexes this array by the case value; a new case needs its row at the same
    // position.
    static const PeriodTexts texts[] = {
        { QStringLiteral("today"), QStringLiteral("Today"), QStringLiteral("Today"), QStringLiteral("today"),
            QStringLiteral("today"), QStringLiteral("YOUR DAY, IN FULL") },
        { QStringLiteral("week"), QStringLiteral("This week"), QStringLiteral("Week"), QStringLiteral("this week"),
            QStringLiteral("this-week"), QStringLiteral("YOUR WEEK, IN FULL") },
        { QStringLiteral("month"), QStringLiteral("This month"), QStringLiteral("Month"), QStringLiteral("this month"),
            QStringLiteral("this-month"), QStringLiteral("YOUR MONTH, IN FULL") },
        { QStringLiteral("allTime"), QStringLiteral("All time"), QStringLiteral("All time"), QStringLiteral("all time"),
            QStringLiteral("all-time"), QStringLiteral("YOUR WORK, IN FULL") },
        { QStringLiteral("lastWeek"), QStringLiteral("Last week"), QStringLiteral("Last week"),
            QStringLiteral("last week"), QStringLiteral("last-week"), QStringLiteral("YOUR WEEK, IN FULL") },
    };
    // The case converts to its enum value, so `month` (2) reads the third row.
    return texts[period];
}

} // namespace

std::optional<WrappedPeriod> WrappedPeriod::fromRawValue(QStringView rawValue)
{
    // A linear search over the five cases with an exact, case-sensitive match: "Week" or
    // "all-time" gives none.
    for (WrappedPeriod period : allCases()) {
        if (rawValue == textsOf(period).rawValue)
            return period;
    }
    return std::nullopt;
}

const QList<WrappedPeriod>& WrappedPeriod::allCases()
{
    // Same order as the enum, so iterating these agrees with the text table.
    static const QList<WrappedPeriod> cases { today, week, month, allTime, lastWeek };
    return cases;
}

const QList<WrappedPeriod>& WrappedPeriod::pickerCases()
{
    // Last week is left out here but is still reachable through `fromRawValue` and `allCases`.
    static const QList<WrappedPeriod> cases { today, week, month, allTime };
    return cases;
}

QString WrappedPeriod::rawValue() const
{
    return textsOf(m_case).rawValue;
}
QString WrappedPeriod::label() const
{
    return textsOf(m_case).label;
}
QString WrappedPeriod::pickerLabel() const
{
    return textsOf(m_case).pickerLabel;
}
QString WrappedPeriod::inSentence() const
{
    return textsOf(m_case).inSentence;
}
QString WrappedPeriod::fileSuffix() const
{
    return textsOf(m_case).fileSuffix;
}
QString WrappedPeriod::summaryTitle() const
{
    return textsOf(m_case).summaryTitle;
}

// Boundaries are the first moment of a calendar day in the zone (not a fixed number of seconds back), so weeks and
// months keep midnight across daylight-saving changes, and a day whose midnight is skipped starts when it begins.
std::optional<QDateTime> WrappedPeriod::start(const QDateTime& now, const LocaleCalendar& calendar) const
{
    // The calendar supplies both the first weekday and the zone.
    return start(now, calendar, calendar.timeZone());
}

std::optional<QDateTime> WrappedPeriod::end(const QDateTime& now, const LocaleCalendar& calendar) const
{
    return end(now, calendar, calendar.timeZone());
}

bool WrappedPeriod::contains(const QDateTime& moment, const QDateTime& now, const LocaleCalendar& calendar) const
{
    return contains(moment, now, calendar, calendar.timeZone());
}

std::optional<QDateTime> WrappedPeriod::start(
    const QDateTime& now, const LocaleCalendar& calendar, const QTimeZone& zone) const
{
    // All time has no start, and an invalid `now` gives none for every case.
    if (!now.isValid() || m_case == allTime)
        return std::nullopt;
    // The day is read in `zone`, so the same instant can fall on different calendar days in
    // different zones.
    const QDate day = now.toTimeZone(zone).date();
    switch (m_case) {
    case today:
        return day.startOfDay(zone);
    case week:
        // The calendar decides the first weekday.
        return calendar.weekStart(day).startOfDay(zone);
    case month:
        return QDate(day.year(), day.month(), 1).startOfDay(zone);
    case lastWeek:
        // Seven days before this week's start; `end` then closes the range at this week's start,
        // so last week covers exactly seven calendar days.
        return calendar.weekStart(day).addDays(-7).startOfDay(zone);
    case allTime:
        break;
    }
    // All time already returned above, so this is reached by no listed case.
    return std::nullopt;
}

std::optional<QDateTime> WrappedPeriod::end(
    const QDateTime& now, const LocaleCalendar& calendar, const QTimeZone& zone) const
{
    // Only last week is closed; every other period runs on past `now`.
    if (!now.isValid() || m_case != lastWeek)
        return std::nullopt;
    // The same week start that `start` uses for last week, so the two bounds always agree.
    return calendar.weekStart(now.toTimeZone(zone).date()).startOfDay(zone);
}

bool WrappedPeriod::contains(
    const QDateTime& moment, const QDateTime& now, const LocaleCalendar& calendar, const QTimeZone& zone) const
{
    // Without a valid now only all time can say anything.
    if (!now.isValid())
        return m_case == allTime;
    const std::optional<QDateTime> from = start(now, calendar, zone);
    const std::optional<QDateTime> until = end(now, calendar, zone);
    // For last week on a Wednesday, with weeks starting on Monday, this is [previous Monday 00:00,
    // this Monday 00:00); for all time both bounds are missing and every moment is inside.
    return (!from || moment >= *from) && (!until || moment < *until);
}

size_t qHash(WrappedPeriod period, size_t seed) noexcept
{
    // Equal periods have equal raw values and so hash equally.
    return qHash(period.rawValue(), seed);
}

} // namespace forvale
