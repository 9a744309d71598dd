#pragma once

#include "recap/BuilderPersona.h"
#include "recap/SuperlativeLine.h"
#include "recap/WrappedNoteDigest.h"
#include "recap/WrappedPeriod.h"
#include "tracking/DurationStyle.h"
#include "tracking/LocaleCalendar.h"
#include "tracking/Session.h"
#include "tracking/Skill.h"
#include "tracking/Totals.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <span>

namespace forvale {

// The model of one recap: every figure, list and text the recap pages and the poster show for one period,
// computed from the session history by pure functions of the sessions, the calendar, the moment "now" and the
// user's settings passed in. Days are local calendar dates in the calendar's zone; a session belongs to the day
// and the week of its end.
struct WrappedStats {
    struct SkillHours {
        Skill skill; // as it can always be shown, also after it was deleted
        double hours = 0;

        const QString& id() const { return skill.id(); }
        friend bool operator==(const SkillHours&, const SkillHours&) = default;
    };

    struct DayHours {
        QDate day;
        double hours = 0;
        friend bool operator==(const DayHours&, const DayHours&) = default;
    };

    // When in the day sessions start: starts per two-hour bucket, the busiest hour, and a sentence about it.
    struct StartRhythm {
        QList<int> counts; // 12 buckets: entry i holds the starts in the hours 2i and 2i + 1
        int peakHour = 0; // 0 … 23, the earliest of the hours with the most starts
        QString headline;
        std::optional<QString> detail; // none when starts are spread across the day

        friend bool operator==(const StartRhythm&, const StartRhythm&) = default;
    };

    // What the high points are chosen from.
    struct SuperlativeFacts {
        WrappedPeriod period = WrappedPeriod::today;
        double totalHours = 0;
        int activeDays = 0; // days of the period with time
        // The period's first day to its last day (or today), inclusive; none for all time.
        std::optional<int> daysElapsed = std::nullopt;
        int goalHitDays = 0;
        double biggestDayHours = 0; // 0 without a biggest day
        std::optional<Session> longest = std::nullopt;
        std::optional<int> weekRank = std::nullopt; // 1 … 3 against earlier weeks, for this week and last week only
        QList<Skill> skills = Skill::defaults(); // the catalogue the longest session's skill is named from
    };

    // Everything besides the sessions that a recap depends on.
    struct Context {
        QDateTime now;
        LocaleCalendar calendar;
        double dailyGoalHours = 2;
        DurationStyle durationStyle = DurationStyle::natural;
        // The skills catalogue to name and colour skills from, as it stood when the recap was asked for: the recap
        // is computed off the main thread, where the live catalogue, which the user may edit meanwhile, is never
        // read. The window's owner copies it on the main thread.
        QList<Skill> skills = Skill::defaults();
    };

    // Sessions are the counted sessions (those that count in totals as of now) that end within the period.
    WrappedPeriod period = WrappedPeriod::today;
    int sessionCount = 0;
    double totalHours = 0;
    QList<SkillHours> skillHours; // most hours first, equal hours by skill id
    std::optional<Session> longest; // the first of the most active seconds
    Skill longestSkill; // the longest session's skill, as it can always be shown
    std::optional<DayHours> biggestDay; // the later of equal days
    std::optional<QString> typicalStart;
    std::optional<StartRhythm> startRhythm;
    // Over every counted session, not only the period's, so the rhythm pictures can show days around it.
    QHash<QDate, double> dayHours;
    QHash<QDate, quint32> dayColors; // the colour of each day's top skill, 0xRRGGBB
    QList<int> activeYears; // years with time, newest first
    QList<Totals::Badge> milestones; // reached within the period, in ladder order
    double verifiedHours = 0; // timed sessions
    double manualHours = 0; // sessions typed in by hand
    int notedSessionCount = 0;
    int activeDays = 0;
    std::optional<WrappedNoteDigest> noteDigest;
    QList<Totals::HourDot> hourDots; // one per completed hour of the period, in order
    std::optional<BuilderPersona> persona;
    int personaSessionCount = 0; // sessions of the span the persona was looked for in
    QString personaScope; // that span: "this week", "last week" or the period's own phrase
    QList<SuperlativeLine> superlatives;
    int goalHitDays = 0;
    std::optional<double> lastWeekHours; // the week before the period, for this week and last week only

    std::optional<SkillHours> topSkill() const;
    // The poster's sentence: "12.5 h across 9 sessions, led by Design."
    QString closingLine(DurationStyle style) const;

    // The recap of `period` from the whole history (sorted by end, as the tracker hands it out). Never fails.
    // Sessions of one span that lie together in the history are read in place, not copied.
    static WrappedStats compute(WrappedPeriod period, std::span<const Session> allSessions, const Context& context);

    // ---- Start rhythm and typical start: over the sessions' local start times; none for fewer than 3 sessions.

    // The median start as the locale writes an hour alone ("2 PM", "14"); of an even count, the later middle one.
    static std::optional<QString> typicalStartOf(std::span<const Session> sessions, const LocaleCalendar& calendar);
    static std::optional<StartRhythm> startRhythmOf(std::span<const Session> sessions, const LocaleCalendar& calendar);

    // ---- High points: every line whose condition holds, best three by score (ties keep the order made).
    static QList<SuperlativeLine> pickSuperlatives(const SuperlativeFacts& facts, DurationStyle style);

private:
    // The same from the sessions' start times in minutes after local midnight, read once by `compute`.
    static std::optional<QString> typicalStartOfMinutes(QList<int> minutes, const LocaleCalendar& calendar);
    static std::optional<StartRhythm> startRhythmOfMinutes(const QList<int>& minutes);
};

} // namespace forvale
