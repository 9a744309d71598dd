#include "tracking/Totals.h"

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
    return session.startedAt().toMSecsSinceEpoch() <= latestStart;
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

double hours(const QList<Session>& sessions, const QDateTime& since, const QDateTime& now)
{
    const qint64 latestStart = latestCountedStart(now);
    const qint64 sinceMs = since.toMSecsSinceEpoch();
    qint64 seconds = 0;
    for (const Session& session : sessions) {
        if (counts(session, latestStart) && session.endedAt().toMSecsSinceEpoch() >= sinceMs)
            seconds += session.activeSeconds();
    }
    return toHours(seconds);
}

double hoursToday(const QList<Session>& sessions, const QDateTime& now)
{
    return hours(sessions, LocaleCalendar::startOfDay(now), now);
}

double hoursThisWeek(const QList<Session>& sessions, const QDateTime& now, const LocaleCalendar& calendar)
{
    QDateTime since = calendar.startOfWeek(now);
    if (!since.isValid())
        since = LocaleCalendar::startOfDay(now);
    return hours(sessions, since, now);
}

double hoursAllTime(const QList<Session>& sessions, const QDateTime& now)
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
    const QList<Session>& sessions, const QStringList& catalogueSkillIds, const QDateTime& now)
{
    const qint64 latestStart = latestCountedStart(now);
    // The catalogue holds a handful of skills, so a scan beats hashing every session's id; consecutive sessions
    // mostly share a skill, so the last match is tried first.
    QList<qint64> seconds(catalogueSkillIds.size(), 0);
    qsizetype last = -1;
    for (const Session& session : sessions) {
        if (!counts(session, latestStart))
            continue;
        const QString& id = session.skillId();
        if (last < 0 || catalogueSkillIds[last] != id)
            last = catalogueSkillIds.indexOf(id);
        // Time of ids outside the catalogue belongs to no row.
        if (last >= 0)
            seconds[last] += session.activeSeconds();
    }
    QList<SkillHours> rows;
    rows.reserve(catalogueSkillIds.size());
    for (qsizetype i = 0; i < catalogueSkillIds.size(); ++i) {
        // A catalogue that repeats an id gives every copy the same total.
        const qsizetype first = catalogueSkillIds.indexOf(catalogueSkillIds[i]);
        rows.append({ catalogueSkillIds[i], toHours(seconds[first]) });
    }
    return rows;
}

QList<Badge> badges(const QList<Session>& sessions, const QDateTime& now)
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

QList<HourDot> hourDots(const QList<Session>& sessions, const SkillColour& colourOf, const QDateTime& now)
{
    const qint64 latestStart = latestCountedStart(now);
    QList<HourDot> dots;
    qint64 carry = 0;
    for (const Session& session : sessions) {
        if (!counts(session, latestStart))
            continue;
        carry += session.activeSeconds();
        if (carry < secondsPerHour)
            continue;
        const HourDot dot { session.skillId(), colourOf ? colourOf(session.skillId()) : 0 };
        for (; carry >= secondsPerHour; carry -= secondsPerHour)
            dots.append(dot);
    }
    return dots;
}

} // namespace forvale::Totals
