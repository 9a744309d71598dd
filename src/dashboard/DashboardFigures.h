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
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <span>

namespace forvale {

// What the dashboard's figures are summed from, as of one moment: the counted seconds of today, this week, all time
// and each skill, the skills of the newest hour dots, the newest runs and when the sums go stale. The newest sessions
// (between `newestApart` and twice as many) are also kept apart from the settled ones before them: sessions appended
// after every other are added by themselves, a change that reaches no further back than the newest (a session taken
// in among them, one taken out) sums the newest again, and only a change among the settled ones sums the whole history
// again. Pure, so it can be made on any thread.
class DashboardTally {
public:
    // Sessions taken in among others are mostly among the newest: another computer's lines synced, a stop logged
    // before a session dated ahead of the clock.
    static constexpr qsizetype newestApart = 4096;

    DashboardTally() = default;
    // The sums of a whole history as of `now`.
    static DashboardTally of(std::span<const Session> sessions, const QDateTime& now, const LocaleCalendar& calendar,
        qsizetype apart = newestApart);

    // Whether the sums made at their moment are what `now` gives them: the same local day and week, the clock not
    // gone back, and no session dated ahead of the clock counting yet. Never for sums not made.
    bool holdsAt(const QDateTime& now, const LocaleCalendar& calendar) const;
    // Adds the sessions of `sessions` past the first `sessionCount()`, which are the ones already summed, as of `now`,
    // at which the sums must hold.
    void takeIn(std::span<const Session> sessions, const QDateTime& now);
    // Sums the sessions of `sessions` past the first `settledCount()`, which are the settled ones, again as of `now`,
    // at which the sums must hold.
    void sumNewestAgain(std::span<const Session> sessions, const QDateTime& now);

    // How many sessions the sums were made from.
    qsizetype sessionCount() const { return m_all.sessionCount; }
    // How many of the oldest sessions the settled sums hold.
    qsizetype settledCount() const { return m_settled.sessionCount; }

private:
    friend struct DashboardFigures;

    // The sums of a run of sessions from the history's first on.
    struct Sums {
        QDateTime now;
        qint64 dayStartMs = 0;
        qint64 weekStartMs = 0;
        QDate day;
        qint64 staleAtMs = 0;
        qint64 todaySeconds = 0;
        qint64 weekSeconds = 0;
        qint64 loggedSeconds = 0;
        QHash<QString, qint64> skillSeconds; // every skill with counted sessions
        QList<QString> newestDots; // the skills of the newest dots the wall shows, oldest first
        std::optional<QString> lastSkillId;
        QList<SessionGroup> recentRuns;
        qsizetype sessionCount = 0;

        // Adds the sessions past the first `sessionCount`.
        void add(std::span<const Session> sessions, const QDateTime& at);
    };
    // Moves the older of the newest into the settled sums once the newest are twice as many as kept apart.
    void settle(std::span<const Session> sessions, const QDateTime& now);

    Sums m_settled;
    Sums m_all;
    qsizetype m_apart = newestApart;
};

// Everything the dashboard shows that depends on the history, made from its sums (`DashboardTally`) whenever they or
// the catalogue or the goal change, so that the per-second refresh of the hour in progress costs the same whatever
// the history's length.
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
    // The same from sums already made: named and coloured after the catalogue, the goal as given.
    static DashboardFigures of(const DashboardTally& tally, double goalHours, const QList<Skill>& catalogue);
};

// The three tiles of the top row: today against the daily goal, this week against seven times it, all time against
// the next milestone.
std::array<StatBlockState, 3> dashboardStatBlocks(const DashboardFigures& figures, DurationStyle style);

// The colour of the hour in progress: the running (or paused) session's skill, else the selected one; while idle,
// the skill of the session that ended last, or violet before the first session.
QColor dashboardPartialHourColor(const DashboardFigures& figures, bool isIdle,
    const std::optional<QString>& currentSkillId, const QString& selectedSkillId);

} // namespace forvale
