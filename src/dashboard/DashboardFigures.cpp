#include "dashboard/DashboardFigures.h"

#include <QTimeZone>

#include <algorithm>

namespace forvale {

namespace {

constexpr qint64 secondsPerHour = 3600;

double toHours(qint64 seconds)
{
    return static_cast<double>(seconds) / secondsPerHour;
}

// Where "today" and "this week" begin at a moment, and the day they speak of: what the sums depend on besides the
// sessions and which of them count.
struct Period {
    qint64 dayStartMs = 0;
    qint64 weekStartMs = 0;
    QDate day;

    static Period at(const QDateTime& now, const LocaleCalendar& calendar)
    {
        const QDateTime dayStart = LocaleCalendar::startOfDay(now);
        QDateTime weekStart = calendar.startOfWeek(now);
        if (!weekStart.isValid())
            weekStart = dayStart;
        return { dayStart.toMSecsSinceEpoch(), weekStart.toMSecsSinceEpoch(), now.toLocalTime().date() };
    }
};

} // namespace

DashboardTally DashboardTally::of(
    std::span<const Session> sessions, const QDateTime& now, const LocaleCalendar& calendar)
{
    DashboardTally tally;
    const Period period = Period::at(now, calendar);
    tally.m_now = now;
    tally.m_dayStartMs = period.dayStartMs;
    tally.m_weekStartMs = period.weekStartMs;
    tally.m_day = period.day;
    // The next local midnight, or sooner the start of a session dated ahead of the clock (found as they are summed).
    tally.m_staleAtMs = period.day.addDays(1).startOfDay().toMSecsSinceEpoch();
    tally.takeIn(sessions, now);
    return tally;
}

bool DashboardTally::holdsAt(const QDateTime& now, const LocaleCalendar& calendar) const
{
    // A clock gone back may leave out a session that counted; one gone past the stale moment counts one more.
    if (!m_now.isValid() || now < m_now || now.toMSecsSinceEpoch() >= m_staleAtMs)
        return false;
    // The same day may begin elsewhere in another time zone.
    const Period period = Period::at(now, calendar);
    return period.dayStartMs == m_dayStartMs && period.weekStartMs == m_weekStartMs && period.day == m_day;
}

void DashboardTally::takeIn(std::span<const Session> sessions, const QDateTime& now)
{
    const std::size_t from = std::min(static_cast<std::size_t>(m_sessionCount), sessions.size());
    const std::span<const Session> added = sessions.subspan(from);
    m_now = now;
    m_sessionCount = static_cast<qsizetype>(sessions.size());
    if (added.empty())
        return;

    const qint64 latestCountedStart = now.toMSecsSinceEpoch() + Totals::futureStartTolerance * 1000;
    constexpr qsizetype dotCapacity = HourWallState::capacity;
    // Consecutive sessions mostly share a skill: its sum is looked up again only when the skill changes.
    const QString* lastSkill = nullptr;
    qint64* lastSkillSeconds = nullptr;
    for (const Session& session : added) {
        if (session.startedAtMSecs() > latestCountedStart) {
            // Dated ahead of the clock: it joins the sums once the clock is within the tolerance of its start.
            m_staleAtMs = std::min(m_staleAtMs, session.startedAtMSecs() - Totals::futureStartTolerance * 1000);
            continue;
        }
        const qint64 seconds = session.activeSeconds();
        // A session belongs whole to the period in which it ended.
        if (session.endedAtMSecs() >= m_dayStartMs)
            m_todaySeconds += seconds;
        if (session.endedAtMSecs() >= m_weekStartMs)
            m_weekSeconds += seconds;
        if (!lastSkill || *lastSkill != session.skillId()) {
            lastSkill = &session.skillId();
            lastSkillSeconds = &m_skillSeconds[*lastSkill];
        }
        *lastSkillSeconds += seconds;
        // A dot for each whole hour the sum passes, in the skill of the session that passed it; the seconds left
        // over carry into the next session whatever its skill.
        const qint64 hoursBefore = m_loggedSeconds / secondsPerHour;
        m_loggedSeconds += seconds;
        const qint64 dots = std::min<qint64>(m_loggedSeconds / secondsPerHour - hoursBefore, dotCapacity);
        if (dots > 0) {
            m_newestDots.insert(m_newestDots.size(), dots, session.skillId());
            if (m_newestDots.size() > 2 * dotCapacity)
                m_newestDots.remove(0, m_newestDots.size() - dotCapacity);
        }
    }
    if (m_newestDots.size() > dotCapacity)
        m_newestDots.remove(0, m_newestDots.size() - dotCapacity);

    m_lastSkillId = sessions.back().skillId();
    // The newest runs of the added sessions, and one more to tell whether the walk reached the first of them, whose
    // run may go on from the newest run summed before.
    constexpr qsizetype runCount = DashboardFigures::recentRunCount;
    QList<SessionGroup> runs = SessionGroup::newest(added, runCount + 1);
    if (runs.size() > runCount) {
        runs.resize(runCount);
    } else {
        qsizetype older = 0;
        if (from > 0 && !m_recentRuns.isEmpty() && SessionGroup::continues(sessions[from - 1], sessions[from])) {
            SessionGroup& joined = runs.last();
            const SessionGroup& before = m_recentRuns.first();
            joined.id = before.id;
            joined.seconds += before.seconds;
            joined.allManual = joined.allManual && before.allManual;
            older = 1;
        }
        for (; older < m_recentRuns.size() && runs.size() < runCount; ++older)
            runs.append(m_recentRuns.at(older));
    }
    m_recentRuns = std::move(runs);
}

DashboardFigures DashboardFigures::compute(std::span<const Session> sessions, const QDateTime& now,
    const LocaleCalendar& calendar, double goalHours, const QList<Skill>& catalogue)
{
    return of(DashboardTally::of(sessions, now, calendar), goalHours, catalogue);
}

DashboardFigures DashboardFigures::of(const DashboardTally& tally, double goalHours, const QList<Skill>& catalogue)
{
    DashboardFigures figures;
    figures.goalHours = goalHours;
    figures.catalogue = catalogue;
    figures.todayHours = toHours(tally.m_todaySeconds);
    figures.weekHours = toHours(tally.m_weekSeconds);
    figures.allTimeHours = toHours(tally.m_loggedSeconds);

    // The catalogue's skills (one that repeats an id gets the same total twice), then the others with time, by id,
    // named and coloured as every window names them.
    figures.skillTotals.reserve(catalogue.size());
    for (const Skill& skill : catalogue)
        figures.skillTotals.append({ skill, toHours(tally.m_skillSeconds.value(skill.id())) });
    QStringList others;
    for (auto it = tally.m_skillSeconds.cbegin(); it != tally.m_skillSeconds.cend(); ++it) {
        const bool listed = std::any_of(
            catalogue.cbegin(), catalogue.cend(), [&it](const Skill& skill) { return skill.id() == it.key(); });
        if (!listed && it.value() > 0)
            others.append(it.key());
    }
    std::sort(others.begin(), others.end());
    for (const QString& id : std::as_const(others))
        figures.skillTotals.append({ Skill::display(id, catalogue), toHours(tally.m_skillSeconds.value(id)) });

    figures.dotCount = static_cast<qsizetype>(tally.m_loggedSeconds / secondsPerHour);
    figures.newestDots.reserve(tally.m_newestDots.size());
    // The wall's dots come in a handful of skills, mostly in runs of one.
    QString lastSkill;
    int lastColour = 0;
    for (const QString& skillId : tally.m_newestDots) {
        if (figures.newestDots.isEmpty() || skillId != lastSkill) {
            lastSkill = skillId;
            lastColour = static_cast<int>(Skill::display(skillId, catalogue).hexRGB());
        }
        figures.newestDots.append({ skillId, lastColour });
    }

    figures.loggedSeconds = tally.m_loggedSeconds;
    figures.lastSkillId = tally.m_lastSkillId;
    figures.recentRuns = tally.m_recentRuns;
    figures.sessionCount = tally.m_sessionCount;
    // Sums not made yet are of no moment, and go stale at none.
    if (tally.m_now.isValid())
        figures.staleAt = QDateTime::fromMSecsSinceEpoch(tally.m_staleAtMs, QTimeZone::utc());
    figures.day = tally.m_day;
    return figures;
}

} // namespace forvale
