#include "recap/WrappedStats.h"

#include "tracking/DashFormat.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace forvale {

namespace {

constexpr qsizetype personaMinimumSessions = 5;
constexpr qsizetype personaMinimumDays = 2;

double hoursOf(qint64 seconds)
{
    return static_cast<double>(seconds) / 3600.0;
}

// Skills as they can always be shown, looked up once per id in the catalogue the recap was asked with: a history
// holds a handful of ids.
class SkillLookup {
public:
    explicit SkillLookup(const QList<Skill>& catalogue)
        : m_catalogue(catalogue)
    {
    }

    Skill display(const QString& id)
    {
        auto it = m_skills.constFind(id);
        if (it == m_skills.cend())
            it = m_skills.insert(id, Skill::display(id, m_catalogue));
        return *it;
    }

private:
    const QList<Skill>& m_catalogue;
    QHash<QString, Skill> m_skills;
};

// What the recap reads of one counted session, read once: the history's dates live apart from the list, and
// every later step walks these instead.
struct Fact {
    const Session* session;
    qsizetype index; // in the history
    qint64 startedAt; // milliseconds since the epoch
    qint64 endedAt;
    QDate day; // the local day of the end
};

struct DayTotal {
    QDate day;
    qint64 seconds = 0;
    QList<std::pair<QString, qint64>> skills; // only where the day's top skill is wanted
};

// Seconds per local day. A history comes in time order, so the day of the previous session is tried first.
class DayTotals {
public:
    explicit DayTotals(bool bySkill)
        : m_bySkill(bySkill)
    {
    }

    void add(const Fact& fact)
    {
        if (m_last < 0 || m_days[m_last].day != fact.day) {
            const auto found = m_index.constFind(fact.day);
            if (found != m_index.cend()) {
                m_last = *found;
            } else {
                m_last = m_days.size();
                m_index.insert(fact.day, m_last);
                m_days.append({ fact.day, 0, {} });
            }
        }
        DayTotal& total = m_days[m_last];
        const qint64 seconds = fact.session->activeSeconds();
        total.seconds += seconds;
        if (!m_bySkill)
            return;
        for (auto& [skillId, skillSeconds] : total.skills) {
            if (skillId == fact.session->skillId()) {
                skillSeconds += seconds;
                return;
            }
        }
        total.skills.append({ fact.session->skillId(), seconds });
    }

    const QList<DayTotal>& days() const { return m_days; }

private:
    bool m_bySkill;
    QList<DayTotal> m_days;
    QHash<QDate, qsizetype> m_index;
    qsizetype m_last = -1;
};

// The sessions of `facts` (in history order): read in place when they lie together in the history, as the
// sessions of a period or a week of a history sorted by end do, else copied into `storage`.
std::span<const Session> sessionsOf(
    const QList<const Fact*>& facts, std::span<const Session> all, std::vector<Session>& storage)
{
    if (facts.isEmpty())
        return {};
    const qsizetype first = facts.first()->index;
    if (facts.last()->index - first + 1 == facts.size())
        return all.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(facts.size()));
    storage.clear();
    storage.reserve(static_cast<std::size_t>(facts.size()));
    for (const Fact* fact : facts)
        storage.push_back(*fact->session);
    return storage;
}

qsizetype distinctDays(const QList<const Fact*>& facts)
{
    QSet<QDate> days;
    for (const Fact* fact : facts) {
        days.insert(fact->day);
        if (days.size() >= personaMinimumDays)
            break;
    }
    return days.size();
}

} // namespace

} // namespace forvale

Q_DECLARE_TYPEINFO(forvale::DayTotal, Q_RELOCATABLE_TYPE);

namespace forvale {

std::optional<WrappedStats::SkillHours> WrappedStats::topSkill() const
{
    if (skillHours.isEmpty())
        return std::nullopt;
    return skillHours.first();
}

QString WrappedStats::closingLine(DurationStyle style) const
{
    QString line = DashFormat::inlineHours(totalHours, style) + QStringLiteral(" across ");
    line += sessionCount == 1 ? QStringLiteral("one session")
                              : QString::number(sessionCount) + QStringLiteral(" sessions");
    if (const std::optional<SkillHours> top = topSkill())
        line += QStringLiteral(", led by ") + top->skill.name();
    return line + QStringLiteral(".");
}

WrappedStats WrappedStats::compute(WrappedPeriod period, std::span<const Session> allSessions, const Context& context)
{
    const QDateTime& now = context.now;
    const LocaleCalendar& calendar = context.calendar;
    LocalTimeReader local = calendar.reader();
    SkillLookup skills(context.skills);

    // The range, then the counted sessions (those that count in totals as of now) with everything later steps
    // read of them, and the period's among them.
    const std::optional<QDateTime> start = period.start(now, calendar);
    const std::optional<QDateTime> end = period.end(now, calendar);
    const qint64 startMs = start ? start->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    const qint64 endMs = end ? end->toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    const qint64 latestCountedStart = now.toMSecsSinceEpoch() + Totals::futureStartTolerance * 1000;
    QList<Fact> counted;
    counted.reserve(static_cast<qsizetype>(allSessions.size()));
    for (qsizetype i = 0; i < static_cast<qsizetype>(allSessions.size()); ++i) {
        const Session& session = allSessions[static_cast<std::size_t>(i)];
        const qint64 startedAt = session.startedAtMSecs();
        if (startedAt > latestCountedStart)
            continue;
        const qint64 endedAt = session.endedAtMSecs();
        counted.append({ &session, i, startedAt, endedAt, local.date(endedAt) });
    }
    const auto inPeriod = [&](const Fact& fact) { return fact.endedAt >= startMs && fact.endedAt < endMs; };
    QList<const Fact*> periodFacts;
    for (const Fact& fact : std::as_const(counted)) {
        if (inPeriod(fact))
            periodFacts.append(&fact);
    }
    std::vector<Session> periodCopy;
    const std::span<const Session> sessions = sessionsOf(periodFacts, allSessions, periodCopy);

    WrappedStats stats;
    stats.period = period;
    stats.sessionCount = static_cast<int>(periodFacts.size());

    // One pass over the period.
    QList<std::pair<QString, qint64>> skillSeconds;
    DayTotals periodDays(false);
    QList<int> startMinutes;
    startMinutes.reserve(periodFacts.size());
    qint64 manualSeconds = 0;
    qint64 verifiedSeconds = 0;
    qint64 totalSeconds = 0;
    for (const Fact* fact : std::as_const(periodFacts)) {
        const Session& session = *fact->session;
        auto skill = std::find_if(skillSeconds.begin(), skillSeconds.end(),
            [&](const auto& entry) { return entry.first == session.skillId(); });
        if (skill == skillSeconds.end())
            skillSeconds.append({ session.skillId(), session.activeSeconds() });
        else
            skill->second += session.activeSeconds();
        periodDays.add(*fact);
        startMinutes.append(local.minuteOfDay(fact->startedAt));
        (session.source() == Session::sourceManual ? manualSeconds : verifiedSeconds) += session.activeSeconds();
        totalSeconds += session.activeSeconds();
        if (session.hasNote())
            ++stats.notedSessionCount;
    }

    // One pass over every counted day, for the rhythm pictures.
    DayTotals allDays(true);
    for (const Fact& fact : std::as_const(counted))
        allDays.add(fact);
    QSet<int> years;
    stats.dayHours.reserve(allDays.days().size());
    stats.dayColors.reserve(allDays.days().size());
    for (const DayTotal& day : allDays.days()) {
        stats.dayHours.insert(day.day, hoursOf(day.seconds));
        // The day's top skill; equal seconds go to the smaller id.
        const auto top = std::min_element(day.skills.cbegin(), day.skills.cend(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        if (top != day.skills.cend())
            stats.dayColors.insert(day.day, skills.display(top->first).hexRGB());
        if (day.seconds >= 1)
            years.insert(day.day.year());
    }
    stats.activeYears = QList<int>(years.cbegin(), years.cend());
    std::sort(stats.activeYears.begin(), stats.activeYears.end(), std::greater<int>());

    for (const auto& [skillId, seconds] : std::as_const(skillSeconds)) {
        if (seconds > 0)
            stats.skillHours.append({ skills.display(skillId), hoursOf(seconds) });
    }
    std::stable_sort(stats.skillHours.begin(), stats.skillHours.end(), [](const SkillHours& a, const SkillHours& b) {
        return a.hours != b.hours ? a.hours > b.hours : a.skill.id() < b.skill.id();
    });

    // The badge ladder runs over all time; only the rungs reached within the period are its milestones.
    for (const Totals::Badge& badge : Totals::badges(allSessions, now)) {
        const qint64 earnedAt = badge.earnedAt.toMSecsSinceEpoch();
        if (earnedAt >= startMs && earnedAt < endMs)
            stats.milestones.append(badge);
    }

    // Days of the period.
    const qint64 goalSeconds = std::max<qint64>(60, std::llround(context.dailyGoalHours * 3600.0));
    const DayTotal* biggest = nullptr;
    for (const DayTotal& day : periodDays.days()) {
        if (!biggest || day.seconds > biggest->seconds || (day.seconds == biggest->seconds && day.day > biggest->day))
            biggest = &day;
        if (day.seconds >= goalSeconds)
            ++stats.goalHitDays;
        if (day.seconds >= 1)
            ++stats.activeDays;
    }
    if (biggest)
        stats.biggestDay = DayHours { biggest->day, hoursOf(biggest->seconds) };
    for (const Fact* fact : std::as_const(periodFacts)) {
        if (!stats.longest || fact->session->activeSeconds() > stats.longest->activeSeconds())
            stats.longest = *fact->session;
    }
    if (stats.longest)
        stats.longestSkill = skills.display(stats.longest->skillId());

    std::optional<int> daysElapsed;
    if (start) {
        const QDate first = local.date(*start);
        const QDate last = end ? local.date(end->addSecs(-1)) : local.date(now);
        daysElapsed = static_cast<int>(std::max<qint64>(1, first.daysTo(last) + 1));
    }

    stats.totalHours = hoursOf(totalSeconds);

    // This week and last week against the weeks before them.
    const bool isWeek = period == WrappedPeriod::week || period == WrappedPeriod::lastWeek;
    std::optional<int> weekRank;
    if (isWeek && start) {
        const qint64 previousMs = calendar.startOfDate(local.date(*start).addDays(-7)).toMSecsSinceEpoch();
        qint64 previousSeconds = 0;
        QHash<QDate, qint64> earlierWeeks;
        QDate lastDay;
        QDate lastWeekStart;
        for (const Fact& fact : std::as_const(counted)) {
            if (fact.endedAt >= startMs)
                continue;
            const qint64 seconds = fact.session->activeSeconds();
            if (fact.endedAt >= previousMs)
                previousSeconds += seconds;
            if (fact.day != lastDay) {
                lastDay = fact.day;
                lastWeekStart = calendar.weekStart(fact.day);
            }
            earlierWeeks[lastWeekStart] += seconds;
        }
        if (previousSeconds > 0)
            stats.lastWeekHours = hoursOf(previousSeconds);
        if (totalSeconds > 0) {
            int weeksWithTime = 0;
            int weeksAhead = 0;
            for (qint64 seconds : std::as_const(earlierWeeks)) {
                if (seconds < 1)
                    continue;
                ++weeksWithTime;
                // A week tied with the period does not push it down.
                if (seconds > totalSeconds)
                    ++weeksAhead;
            }
            if (weeksWithTime >= 2 && weeksAhead <= 2)
                weekRank = weeksAhead + 1;
        }
    }

    // The persona describes this week when it holds five sessions, else last week when that does, else the period;
    // the span so chosen must then hold them on two days or more, or there is no persona: a week of five sessions on
    // one day does not hand over to another span. Spans count counted sessions only.
    struct Scope {
        QList<const Fact*> facts;
        QString phrase;
        bool isPeriod = false;
    };
    QList<Scope> scopes;
    if (!isWeek) {
        const QDate thisWeek = calendar.weekStart(local.date(now));
        for (int weeksBack : { 0, 1 }) {
            const QDate first = thisWeek.addDays(-7 * weeksBack);
            const qint64 from = calendar.startOfDate(first).toMSecsSinceEpoch();
            const qint64 until = calendar.startOfDate(first.addDays(7)).toMSecsSinceEpoch();
            Scope scope { {}, weeksBack == 0 ? QStringLiteral("this week") : QStringLiteral("last week"), false };
            for (const Fact& fact : std::as_const(counted)) {
                if (fact.endedAt >= from && fact.endedAt < until)
                    scope.facts.append(&fact);
            }
            scopes.append(scope);
        }
    }
    scopes.append({ periodFacts, period.inSentence(), true });
    const Scope& scope = *std::find_if(scopes.cbegin(), scopes.cend(),
        [](const Scope& candidate) { return candidate.isPeriod || candidate.facts.size() >= personaMinimumSessions; });
    stats.personaSessionCount = static_cast<int>(scope.facts.size());
    stats.personaScope = scope.phrase;
    if (scope.facts.size() >= personaMinimumSessions && distinctDays(scope.facts) >= personaMinimumDays) {
        std::vector<Session> scopeCopy;
        const std::span<const Session> scopeSessions
            = scope.isPeriod ? sessions : sessionsOf(scope.facts, allSessions, scopeCopy);
        stats.persona = BuilderPersona::compute(scopeSessions, calendar, context.durationStyle);
    }

    stats.typicalStart = typicalStartOfMinutes(startMinutes, calendar);
    stats.startRhythm = startRhythmOfMinutes(startMinutes);
    stats.noteDigest = WrappedNoteDigest::compute(sessions, context.skills);
    stats.hourDots = Totals::hourDots(
        sessions, [&](const QString& skillId) { return static_cast<int>(skills.display(skillId).hexRGB()); }, now);

    stats.superlatives = pickSuperlatives(
        SuperlativeFacts {
            .period = period,
            .totalHours = stats.totalHours,
            .activeDays = stats.activeDays,
            .daysElapsed = daysElapsed,
            .goalHitDays = stats.goalHitDays,
            .biggestDayHours = stats.biggestDay ? stats.biggestDay->hours : 0,
            .longest = stats.longest,
            .weekRank = weekRank,
            .skills = context.skills,
        },
        context.durationStyle);

    stats.verifiedHours = hoursOf(verifiedSeconds);
    stats.manualHours = hoursOf(manualSeconds);
    return stats;
}

} // namespace forvale
