#include "dashboard/DashboardFigures.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <limits>

namespace forvale {

DashboardFigures DashboardFigures::compute(std::span<const Session> sessions, const QDateTime& now,
    const LocaleCalendar& calendar, double goalHours, const QList<Skill>& catalogue)
{
    DashboardFigures figures;
    figures.goalHours = goalHours;
    figures.catalogue = catalogue;
    figures.todayHours = Totals::hoursToday(sessions, now);
    figures.weekHours = Totals::hoursThisWeek(sessions, now, calendar);
    figures.allTimeHours = Totals::hoursAllTime(sessions, now);

    QStringList ids;
    ids.reserve(catalogue.size());
    for (const Skill& skill : catalogue)
        ids.append(skill.id());
    const QList<Totals::SkillHours> hours = Totals::perSkillTotals(sessions, ids, now);
    figures.skillTotals.reserve(hours.size());
    // The catalogue's skills, then the others with time, named and coloured as every window names them.
    for (qsizetype i = 0; i < hours.size(); ++i) {
        const Totals::SkillHours& row = hours.at(i);
        figures.skillTotals.append(
            { i < catalogue.size() ? catalogue.at(i) : Skill::display(row.skillId, catalogue), row.hours });
    }

    // A history holds a handful of skill ids, so each is looked up once.
    QHash<QString, int> colours;
    const auto colourOf = [&colours, &catalogue](const QString& skillId) {
        auto found = colours.constFind(skillId);
        if (found == colours.constEnd())
            found = colours.insert(skillId, static_cast<int>(Skill::display(skillId, catalogue).hexRGB()));
        return *found;
    };
    figures.dotCount = Totals::hourDotCount(sessions, now);
    figures.newestDots = Totals::newestHourDots(sessions, colourOf, now, HourWallState::capacity);

    // The day these figures speak of, and the moment they stop being true.
    const QDateTime localNow = now.toLocalTime();
    figures.day = localNow.date();
    qint64 staleAtMs = figures.day.addDays(1).startOfDay().toMSecsSinceEpoch();
    const qint64 latestCountedStart = now.toMSecsSinceEpoch() + Totals::futureStartTolerance * 1000;
    for (const Session& session : sessions) {
        if (session.startedAtMSecs() <= latestCountedStart)
            figures.loggedSeconds += session.activeSeconds();
        else
            // Dated ahead of the clock: it joins the totals once the clock is within the tolerance of its start.
            staleAtMs = std::min(staleAtMs, session.startedAtMSecs() - Totals::futureStartTolerance * 1000);
    }
    figures.staleAt = QDateTime::fromMSecsSinceEpoch(staleAtMs, QTimeZone::utc());

    if (!sessions.empty())
        figures.lastSkillId = sessions.back().skillId();
    figures.recentRuns = SessionGroup::newest(sessions, recentRunCount);
    figures.sessionCount = static_cast<qsizetype>(sessions.size());
    return figures;
}

} // namespace forvale
