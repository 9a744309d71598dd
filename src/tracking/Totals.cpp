#include "tracking/Totals.h"

#include <algorithm>

namespace forvale::Totals {

namespace {

constexpr qint64 secondsPerHour = 3600;

// The latest start, in milliseconds since the epoch, that still counts as of `asOf`; computed once per list.
qint64 latestCountedStart(const QDateTime& asOf)
{
    return asOf.toMSecsSinceEpoch() + futureStartTolerance * 1000;
}

bool counts(const Session& session, qint64 latestStart)
{
    return session.startedAtMSecs() <= latestStart;
}

double toHours(qint64 seconds)
{
    return static_cast<double>(seconds) / secondsPerHour;
}

} // namespace

bool countsInTotals(const Session& session, const QDateTime& asOf)
{
    return counts(session, latestCountedStart(asOf));
}

double hours(std::span<const Session> sessions, const QDateTime& since, const QDateTime& now)
{
    const qint64 latestStart = latestCountedStart(now);
    const qint64 sinceMs = since.toMSecsSinceEpoch();
    qint64 seconds = 0;
    for (const Session& session : sessions) {
        if (counts(session, latestStart) && session.endedAtMSecs() >= sinceMs)
            seconds += session.activeSeconds();
    }
    return toHours(seconds);
}

double hoursToday(std::span<const Session> sessions, const QDateTime& now)
{
    return hours(sessions, LocaleCalendar::startOfDay(now), now);
}

double hoursThisWeek(std::span<const Session> sessions, const QDateTime& now, const LocaleCalendar& calendar)
{
    QDateTime since = calendar.startOfWeek(now);
    if (!since.isValid())
        since = LocaleCalendar::startOfDay(now);
    return hours(sessions, since, now);
}

double hoursAllTime(std::span<const Session> sessions, const QDateTime& now)
{
    const qint64 latestStart = latestCountedStart(now);
    qint64 seconds = 0;
    for (const Session& session : sessions) {
        if (counts(session, latestStart))
            seconds += session.activeSeconds();
    }
    return toHours(seconds);
}

QList<SkillHours> perSkillTotals(
    std::span<const Session> sessions, const QStringList& catalogueSkillIds, const QDateTime& now)
{
    const qint64 latestStart = latestCountedStart(now);
    // A history holds a handful of skill ids, so a scan beats hashing every session's id; consecutive sessions
    // mostly share a skill, so the last match is tried first. Ids outside the catalogue join the list as they come.
    QStringList ids = catalogueSkillIds;
    QList<qint64> seconds(ids.size(), 0);
    qsizetype last = -1;
    for (const Session& session : sessions) {
        if (!counts(session, latestStart))
            continue;
        const QString& id = session.skillId();
        if (last < 0 || ids[last] != id) {
            last = ids.indexOf(id);
            if (last < 0) {
                last = ids.size();
                ids.append(id);
                seconds.append(0);
            }
        }
        seconds[last] += session.activeSeconds();
    }
    QList<SkillHours> rows;
    rows.reserve(ids.size());
    for (qsizetype i = 0; i < catalogueSkillIds.size(); ++i) {
        // A catalogue that repeats an id gives every copy the same total.
        const qsizetype first = ids.indexOf(ids[i]);
        rows.append({ ids[i], toHours(seconds[first]) });
    }
    // Then the ids the catalogue no longer (or never) held, by id, so that every counted hour is in some row.
    QList<SkillHours> others;
    for (qsizetype i = catalogueSkillIds.size(); i < ids.size(); ++i) {
        if (seconds[i] > 0)
            others.append({ ids[i], toHours(seconds[i]) });
    }
    std::sort(
        others.begin(), others.end(), [](const SkillHours& a, const SkillHours& b) { return a.skillId < b.skillId; });
    rows.append(others);
    return rows;
}

QList<Badge> badges(std::span<const Session> sessions, const QDateTime& now)
{
    const qint64 latestStart = latestCountedStart(now);
    QList<Badge> earned;
    qint64 seconds = 0;
    std::size_t next = 0;
    for (const Session& session : sessions) {
        if (next == milestoneLadder.size())
            break;
        if (!counts(session, latestStart))
            continue;
        seconds += session.activeSeconds();
        while (next < milestoneLadder.size() && seconds >= milestoneLadder[next] * secondsPerHour) {
            earned.append({ milestoneLadder[next], session.endedAt() });
            ++next;
        }
    }
    return earned;
}

namespace {

// The dots of every finished hour of counted time, in order, less the first `skipped`.
QList<HourDot> hourDotsAfter(
    std::span<const Session> sessions, const SkillColour& colourOf, const QDateTime& now, qsizetype skipped)
{
    const qint64 latestStart = latestCountedStart(now);
    QList<HourDot> dots;
    qsizetype made = 0;
    qint64 carry = 0;
    for (const Session& session : sessions) {
        if (!counts(session, latestStart))
            continue;
        carry += session.activeSeconds();
        if (carry < secondsPerHour)
            continue;
        const auto hours = static_cast<qsizetype>(carry / secondsPerHour);
        carry %= secondsPerHour;
        const qsizetype kept = std::min(hours, made + hours - skipped);
        made += hours;
        if (kept <= 0)
            continue;
        const HourDot dot { session.skillId(), colourOf ? colourOf(session.skillId()) : 0 };
        dots.insert(dots.size(), kept, dot);
    }
    return dots;
}

} // namespace

QList<HourDot> hourDots(std::span<const Session> sessions, const SkillColour& colourOf, const QDateTime& now)
{
    return hourDotsAfter(sessions, colourOf, now, 0);
}

QList<HourDot> newestHourDots(
    std::span<const Session> sessions, const SkillColour& colourOf, const QDateTime& now, qsizetype newest)
{
    // The newest dots come from the last sessions, but what the earlier ones carry decides where their hours fall:
    // one pass counts, the next keeps only the dots past the count less `newest`.
    return hourDotsAfter(sessions, colourOf, now, std::max<qsizetype>(0, hourDotCount(sessions, now) - newest));
}

qsizetype hourDotCount(std::span<const Session> sessions, const QDateTime& now, const std::optional<QUuid>& leftOut)
{
    const qint64 latestStart = latestCountedStart(now);
    qsizetype dots = 0;
    qint64 carry = 0;
    for (const Session& session : sessions) {
        if (!counts(session, latestStart) || (leftOut && session.id() == *leftOut))
            continue;
        carry += session.activeSeconds();
        if (carry >= secondsPerHour) {
            dots += static_cast<qsizetype>(carry / secondsPerHour);
            carry %= secondsPerHour;
        }
    }
    return dots;
}

StopCardFigures stopCardFigures(std::span<const Session> sessions, const QUuid& endedSessionId, const QDateTime& now)
{
    // Counting with and without the session, rather than dividing its own seconds, gives it the hours its time
    // completes on top of what earlier sessions carried. The dots are the counted seconds' whole hours whatever their
    // order, so both counts and the carry come from one pass: each pass over a million sessions held the stop
    // some 5-10 ms.
    const qint64 latestStart = latestCountedStart(now);
    qint64 all = 0;
    qint64 ended = 0;
    for (const Session& session : sessions) {
        if (!counts(session, latestStart))
            continue;
        all += session.activeSeconds();
        if (session.id() == endedSessionId)
            ended += session.activeSeconds();
    }
    return { static_cast<int>(std::max<qint64>(0, all / secondsPerHour - (all - ended) / secondsPerHour)),
        static_cast<int>(all % secondsPerHour) };
}

} // namespace forvale::Totals
