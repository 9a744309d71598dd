#pragma once

#include "tracking/LocaleCalendar.h"
#include "tracking/Session.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <span>

namespace forvale {

// The figures the dashboard, the stop card and the recap show, computed from a run of sessions (normally the
// tracker's history, sorted by end; a QList or a SessionHistory passes as it is). Pure: nothing here reads a file or a
// clock, the caller passes "now". Every figure leaves out sessions that start too far in the future and measures time
// by active seconds, never by end minus start.
namespace Totals {

// Hours.
inline constexpr std::array<int, 10> milestoneLadder = { 10, 25, 50, 100, 250, 500, 1000, 2500, 5000, 10000 };
// Seconds a session may start after "now" and still count; a start further ahead only comes from a clock change
// or an edited file.
inline constexpr qint64 futureStartTolerance = 300;

struct SkillHours {
    QString skillId;
    double hours = 0;
    friend bool operator==(const SkillHours&, const SkillHours&) = default;
};

struct Badge {
    int hours = 0; // the rung reached
    QDateTime earnedAt;
    friend bool operator==(const Badge&, const Badge&) = default;
};

// One dot of the hour wall: the skill during whose session the hour was completed, and its colour.
struct HourDot {
    QString skillId;
    int hexRGB = 0;
    friend bool operator==(const HourDot&, const HourDot&) = default;
};

// The colour the catalogue gives a skill id (a deleted skill's fallback look included), as 0xRRGGBB.
using SkillColour = std::function<int(const QString& skillId)>;

bool countsInTotals(const Session& session, const QDateTime& asOf);

// The hours of the counted sessions that ended at or after `since`: a session belongs whole to the period in
// which it ended.
double hours(std::span<const Session> sessions, const QDateTime& since, const QDateTime& now);
// Since local midnight of today.
double hoursToday(std::span<const Session> sessions, const QDateTime& now);
// Since the start of the local day on which the calendar's current week began.
double hoursThisWeek(std::span<const Session> sessions, const QDateTime& now, const LocaleCalendar& calendar);
double hoursAllTime(std::span<const Session> sessions, const QDateTime& now);

// One row per catalogue skill, in catalogue order, 0 hours for a skill without time; then one row per other skill id
// with time (a deleted skill, one from an older catalogue), by id. The rows add up to the counted time.
QList<SkillHours> perSkillTotals(
    std::span<const Session> sessions, const QStringList& catalogueSkillIds, const QDateTime& now);

// The rungs of the ladder reached by the running sum of counted time, in order, each dated at the end of the
// session that reached it.
QList<Badge> badges(std::span<const Session> sessions, const QDateTime& now);

// One dot per whole hour of counted time, in the order the hours were completed. Leftover seconds carry over into
// the next session whatever its skill.
QList<HourDot> hourDots(std::span<const Session> sessions, const SkillColour& colourOf, const QDateTime& now);
// The last `newest` dots of `hourDots`, oldest first, without the list of them all (a long history completes
// hundreds of thousands of hours).
QList<HourDot> newestHourDots(
    std::span<const Session> sessions, const SkillColour& colourOf, const QDateTime& now, qsizetype newest);
// How many dots `hourDots` gives, optionally as if the session with the id `leftOut` were not there, without
// building the dots or a second list.
qsizetype hourDotCount(
    std::span<const Session> sessions, const QDateTime& now, const std::optional<QUuid>& leftOut = std::nullopt);

// What the stop card shows once a session has ended and been logged: the hour-wall dots completed because of it (none
// when it is not in `sessions`, as for a practice session already removed), and the counted seconds that wait
// towards the next dot.
struct StopCardFigures {
    int newHours = 0;
    int carrySeconds = 0;
};
StopCardFigures stopCardFigures(std::span<const Session> sessions, const QUuid& endedSessionId, const QDateTime& now);

} // namespace Totals

} // namespace forvale

// A long history's hour wall grows to tens of thousands of dots: they move in memory as plain bytes.
Q_DECLARE_TYPEINFO(forvale::Totals::HourDot, Q_RELOCATABLE_TYPE);
