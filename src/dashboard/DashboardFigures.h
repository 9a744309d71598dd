#pragma once

#include "dashboard/HourWallCard.h"
#include "dashboard/SessionGroup.h"
#include "dashboard/SkillTotalsCard.h"
#include "dashboard/StatBlock.h"
#include "tracking/DurationStyle.h"
#include "tracking/LocaleCalendar.h"
#include "tracking/Session.h"
#include "tracking/Skill.h"
#include "tracking/Totals.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <span>

namespace forvale {

// Everything the dashboard shows that depends on the history, computed once per read of the history (and again at
// the next local midnight, when "today" and "this week" move on), so that the per-second refresh of the hour in
// progress costs the same whatever the history's length.
struct DashboardFigures {
    // The recent sessions card lists this many runs.
    static constexpr qsizetype recentRunCount = 6;

    double todayHours = 0;
    double weekHours = 0;
    double allTimeHours = 0;
    double goalHours = 2; // the daily goal; the week's is seven times it
    QList<Skill> catalogue = Skill::defaults(); // the skills these figures were computed with
    QList<SkillTotal> skillTotals; // one per catalogue skill, in catalogue order, then one per other skill with time
    qsizetype dotCount = 0; // every completed hour
    QList<Totals::HourDot> newestDots; // the newest the wall can show, oldest first
    qint64 loggedSeconds = 0; // of the sessions that count in totals
    std::optional<QString> lastSkillId; // of the session that ended last
    QList<SessionGroup> recentRuns; // newest first
    qsizetype sessionCount = 0; // counted or not
    // When these figures go stale without any change of the history: the next local midnight (a new day, perhaps a
    // new week), or earlier, the moment a session dated ahead of the clock starts counting.
    QDateTime staleAt;
    // What "today" meant for these figures.
    QDate day;

    friend bool operator==(const DashboardFigures&, const DashboardFigures&) = default;

    static DashboardFigures compute(std::span<const Session> sessions, const QDateTime& now,
        const LocaleCalendar& calendar, double goalHours, const QList<Skill>& catalogue);
};

// The three tiles of the top row: today against the daily goal, this week against seven times it, all time against
// the next milestone.
std::array<StatBlockState, 3> dashboardStatBlocks(const DashboardFigures& figures, DurationStyle style);

// The colour of the hour in progress: the running (or paused) session's skill, else the selected one; while idle,
// the skill of the session that ended last, or violet before the first session.
QColor dashboardPartialHourColor(const DashboardFigures& figures, bool isIdle,
    const std::optional<QString>& currentSkillId, const QString& selectedSkillId);

} // namespace forvale
