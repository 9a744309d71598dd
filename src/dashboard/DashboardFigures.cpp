#include "dashboard/DashboardFigures.h"

#include "dashboard/DashPalette.h"
#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "tracking/DashFormat.h"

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

std::array<StatBlockState, 3> dashboardStatBlocks(const DashboardFigures& figures, DurationStyle style)
{
    const auto text = [style](double hours) { return DashFormat::inlineHours(hours, style); };
    const double day = figures.goalHours;
    const double week = 7 * day;
    const double milestone = DashFormat::nextMilestone(figures.allTimeHours);
    const QString invitation = QStringLiteral(" goal \u00B7 a session starts the bar");
    return { {
        { QStringLiteral("Today"), figures.todayHours, QStringLiteral("of ") + text(day) + QStringLiteral(" goal"),
            figures.todayHours / day, DashPalette::pink, text(day) + invitation, style },
        { QStringLiteral("This week"), figures.weekHours, QStringLiteral("of ") + text(week), figures.weekHours / week,
            DarkUI::accent(), text(week) + invitation, style },
        { QStringLiteral("All time"), figures.allTimeHours, QStringLiteral("next milestone ") + text(milestone),
            figures.allTimeHours / milestone, DashPalette::sky, QStringLiteral("Your first dot lights at 1 h"), style },
    } };
}

QColor dashboardPartialHourColor(const DashboardFigures& figures, bool isIdle,
    const std::optional<QString>& currentSkillId, const QString& selectedSkillId)
{
    if (!isIdle)
        return colorFromHexRGB(Skill::by(currentSkillId.value_or(selectedSkillId), figures.catalogue).hexRGB());
    if (!figures.lastSkillId)
        return DarkUI::accent();
    return colorFromHexRGB(Skill::display(*figures.lastSkillId, figures.catalogue).hexRGB());
}

} // namespace forvale
