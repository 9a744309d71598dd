#include "dashboard/DashboardFigures.h"

#include <QTimeZone>
#include <QVarLengthArray>

#include <algorithm>
#include <array>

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
    std::span<const Session> sessions, const QDateTime& now, const LocaleCalendar& calendar, qsizetype apart)
{
    DashboardTally tally;
    tally.m_apart = std::max<qsizetype>(1, apart);
    Sums& sums = tally.m_settled;
    const Period period = Period::at(now, calendar);
    sums.now = now;
    sums.dayStartMs = period.dayStartMs;
    sums.weekStartMs = period.weekStartMs;
    sums.day = period.day;
    // The next local midnight, or sooner the start of a session dated ahead of the clock (found as they are summed).
    sums.staleAtMs = period.day.addDays(1).startOfDay().toMSecsSinceEpoch();
    const auto settled = static_cast<std::size_t>(std::max<qsizetype>(0, qsizetype(sessions.size()) - tally.m_apart));
    sums.add(sessions.first(settled), now);
    tally.m_all = sums;
    tally.m_all.add(sessions, now);
    return tally;
}

bool DashboardTally::holdsAt(const QDateTime& now, const LocaleCalendar& calendar) const
{
    // A clock gone back may leave out a session that counted; one gone past the stale moment counts one more.
    if (!m_all.now.isValid() || now < m_all.now || now.toMSecsSinceEpoch() >= m_all.staleAtMs)
        return false;
    // The same day may begin elsewhere in another time zone.
    const Period period = Period::at(now, calendar);
    return period.dayStartMs == m_all.dayStartMs && period.weekStartMs == m_all.weekStartMs && period.day == m_all.day;
}

void DashboardTally::takeIn(std::span<const Session> sessions, const QDateTime& now)
{
    m_all.add(sessions, now);
    settle(sessions, now);
}

void DashboardTally::sumNewestAgain(std::span<const Session> sessions, const QDateTime& now)
{
    m_all = m_settled;
    m_all.add(sessions, now);
    settle(sessions, now);
}

void DashboardTally::settle(std::span<const Session> sessions, const QDateTime& now)
{
    if (m_all.sessionCount - m_settled.sessionCount <= 2 * m_apart)
        return;
    m_settled.add(sessions.first(static_cast<std::size_t>(m_all.sessionCount - m_apart)), now);
}

void DashboardTally::Sums::add(std::span<const Session> sessions, const QDateTime& at)
{
    const std::size_t from = std::min(static_cast<std::size_t>(sessionCount), sessions.size());
    const std::span<const Session> added = sessions.subspan(from);
    now = at;
    sessionCount = static_cast<qsizetype>(sessions.size());
    if (added.empty())
        return;

    const qint64 latestCountedStart = at.toMSecsSinceEpoch() + Totals::futureStartTolerance * 1000;
    constexpr qsizetype dotCapacity = HourWallState::capacity;
    // A history holds a handful of skills: a scan of the few met here beats hashing every session's id, and
    // consecutive sessions mostly share one, so the last is tried first. The hash takes them once at the end, and
    // takes at once the skills past the first few (a file of many made-up ids).
    struct SkillSum {
        const QString* id;
        qint64 seconds;
    };
    constexpr qsizetype scannedSkills = 16;
    QVarLengthArray<SkillSum, scannedSkills> skills;
    qsizetype lastSkill = -1;
    // The counted seconds past the last whole hour, and the latest sessions that passed one, each with the dots it
    // made: the newest dots are made once at the end from them, however many sessions were added.
    qint64 carry = loggedSeconds % secondsPerHour;
    struct DotRun {
        const QString* skill;
        qint64 count;
    };
    std::array<DotRun, dotCapacity> dotRuns {};
    qsizetype runsPassed = 0;
    for (const Session& session : added) {
        if (session.startedAtMSecs() > latestCountedStart) {
            // Dated ahead of the clock: it joins the sums once the clock is within the tolerance of its start.
            staleAtMs = std::min(staleAtMs, session.startedAtMSecs() - Totals::futureStartTolerance * 1000);
            continue;
        }
        const qint64 seconds = session.activeSeconds();
        // A session belongs whole to the period in which it ended.
        if (session.endedAtMSecs() >= dayStartMs)
            todaySeconds += seconds;
        if (session.endedAtMSecs() >= weekStartMs)
            weekSeconds += seconds;
        if (lastSkill < 0 || *skills[lastSkill].id != session.skillId()) {
            lastSkill = 0;
            while (lastSkill < skills.size() && *skills[lastSkill].id != session.skillId())
                ++lastSkill;
            if (lastSkill == scannedSkills)
                lastSkill = -1;
            else if (lastSkill == skills.size())
                skills.append({ &session.skillId(), 0 });
        }
        if (lastSkill < 0)
            skillSeconds[session.skillId()] += seconds;
        else
            skills[lastSkill].seconds += seconds;
        // A dot for each whole hour the sum passes, in the skill of the session that passed it; the seconds left
        // over carry into the next session whatever its skill.
        loggedSeconds += seconds;
        carry += seconds;
        if (carry < secondsPerHour)
            continue;
        // Each run holds a dot at least, so the last `dotCapacity` runs hold every dot the wall shows.
        dotRuns[static_cast<std::size_t>(runsPassed++ % dotCapacity)]
            = { &session.skillId(), std::min<qint64>(carry / secondsPerHour, dotCapacity) };
        carry %= secondsPerHour;
    }
    if (runsPassed > 0) {
        // The dots before these only where the runs kept reach back to them.
        if (runsPassed > dotCapacity)
            newestDots.clear();
        for (qsizetype i = std::max<qsizetype>(0, runsPassed - dotCapacity); i < runsPassed; ++i) {
            const DotRun& run = dotRuns[static_cast<std::size_t>(i % dotCapacity)];
            newestDots.insert(newestDots.size(), run.count, *run.skill);
        }
        if (newestDots.size() > dotCapacity)
            newestDots.remove(0, newestDots.size() - dotCapacity);
    }
    for (const SkillSum& skill : skills)
        skillSeconds[*skill.id] += skill.seconds;

    lastSkillId = sessions.back().skillId();
    // The newest runs of the added sessions, and one more to tell whether the walk reached the first of them, whose
    // run may go on from the newest run summed before.
    constexpr qsizetype runCount = DashboardFigures::recentRunCount;
    QList<SessionGroup> runs = SessionGroup::newest(added, runCount + 1);
    if (runs.size() > runCount) {
        runs.resize(runCount);
    } else {
        qsizetype older = 0;
        if (from > 0 && !recentRuns.isEmpty() && SessionGroup::continues(sessions[from - 1], sessions[from])) {
            SessionGroup& joined = runs.last();
            const SessionGroup& before = recentRuns.first();
            joined.id = before.id;
            joined.seconds += before.seconds;
            joined.allManual = joined.allManual && before.allManual;
            older = 1;
        }
        for (; older < recentRuns.size() && runs.size() < runCount; ++older)
            runs.append(recentRuns.at(older));
    }
    recentRuns = std::move(runs);
}

DashboardFigures DashboardFigures::compute(std::span<const Session> sessions, const QDateTime& now,
    const LocaleCalendar& calendar, double goalHours, const QList<Skill>& catalogue)
{
    return of(DashboardTally::of(sessions, now, calendar), goalHours, catalogue);
}

DashboardFigures DashboardFigures::of(const DashboardTally& tally, double goalHours, const QList<Skill>& catalogue)
{
    const DashboardTally::Sums& sums = tally.m_all;
    DashboardFigures figures;
    figures.goalHours = goalHours;
    figures.catalogue = catalogue;
    figures.todayHours = toHours(sums.todaySeconds);
    figures.weekHours = toHours(sums.weekSeconds);
    figures.allTimeHours = toHours(sums.loggedSeconds);

    // The catalogue's skills (one that repeats an id gets the same total twice), then the others with time, by id,
    // named and coloured as every window names them.
    figures.skillTotals.reserve(catalogue.size());
    for (const Skill& skill : catalogue)
        figures.skillTotals.append({ skill, toHours(sums.skillSeconds.value(skill.id())) });
    QStringList others;
    for (auto it = sums.skillSeconds.cbegin(); it != sums.skillSeconds.cend(); ++it) {
        const bool listed = std::any_of(
            catalogue.cbegin(), catalogue.cend(), [&it](const Skill& skill) { return skill.id() == it.key(); });
        if (!listed && it.value() > 0)
            others.append(it.key());
    }
    std::sort(others.begin(), others.end());
    for (const QString& id : std::as_const(others))
        figures.skillTotals.append({ Skill::display(id, catalogue), toHours(sums.skillSeconds.value(id)) });

    figures.dotCount = static_cast<qsizetype>(sums.loggedSeconds / secondsPerHour);
    figures.newestDots.reserve(sums.newestDots.size());
    // The wall's dots come in a handful of skills, mostly in runs of one.
    QString lastSkill;
    int lastColour = 0;
    for (const QString& skillId : sums.newestDots) {
        if (figures.newestDots.isEmpty() || skillId != lastSkill) {
            lastSkill = skillId;
            lastColour = static_cast<int>(Skill::display(skillId, catalogue).hexRGB());
        }
        figures.newestDots.append({ skillId, lastColour });
    }

    figures.loggedSeconds = sums.loggedSeconds;
    figures.lastSkillId = sums.lastSkillId;
    figures.recentRuns = sums.recentRuns;
    figures.sessionCount = sums.sessionCount;
    // Sums not made yet are of no moment, and go stale at none.
    if (sums.now.isValid())
        figures.staleAt = QDateTime::fromMSecsSinceEpoch(sums.staleAtMs, QTimeZone::utc());
    figures.day = sums.day;
    return figures;
}

} // namespace forvale
