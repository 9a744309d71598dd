/*
 * Works out last week's bounds from WrappedPeriod::lastWeek and names its seen mark by the week of
 * the start. The recap is ready when it is unseen and at least two sessions ended within [start,
 * end).
 */
#include "recap/LastWeekRecap.h"

#include "recap/WrappedPeriod.h"

#include <algorithm>

namespace forvale {

std::optional<LastWeekRecap::WeekInterval> LastWeekRecap::lastWeekInterval(
    const QDateTime& now, const LocaleCalendar& calendar, const QTimeZone& zone)
{
    const WrappedPeriod lastWeek = WrappedPeriod::lastWeek;
    const std::optional<QDateTime> start = lastWeek.start(now, calendar, zone);
    const std::optional<QDateTime> end = lastWeek.end(now, calendar, zone);
    // A missing or invalid bound gives no interval, and wrappedIsReady then reports the recap as
    // not ready.
    if (!start || !end || !start->isValid() || !end->isValid())
        return std::nullopt;
    return WeekInterval { *start, *end };
}

AppSettings::Week LastWeekRecap::seenWeek(
    const QDateTime& weekContaining, const LocaleCalendar& calendar, const QTimeZone& zone)
{
    // The time is converted to the zone before its date is taken, so the week follows the local
    // calendar date.
    return calendar.weekOfYear(weekContaining.toTimeZone(zone).date());
}

bool LastWeekRecap::wrappedIsReady(std::span<const Session> sessions, const QDateTime& now,
    const LocaleCalendar& calendar, const AppSettings& settings, const QTimeZone& zone)
{
    const std::optional<WeekInterval> week = lastWeekInterval(now, calendar, zone);
    if (!week)
        return false;
    // The mark is keyed by the week of the interval's start, not by the week of now.
    if (settings.isRecapSeen(seenWeek(week->start, calendar, zone)))
        return false;
    // One session alone makes no recap.
    const qint64 from = week->start.toMSecsSinceEpoch();
    const qint64 to = week->end.toMSecsSinceEpoch();
    // Only the end time counts: a session that began before the start but ended inside the week is
    // included.
    const auto inWeek = std::count_if(sessions.begin(), sessions.end(),
        [&](const Session& session) { return session.endedAtMSecs() >= from && session.endedAtMSecs() < to; });
    return inWeek >= 2;
}

} // namespace forvale
