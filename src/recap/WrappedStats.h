#pragma once

#include "recap/SuperlativeLine.h"
#include "recap/WrappedPeriod.h"
#include "tracking/DurationStyle.h"
#include "tracking/LocaleCalendar.h"
#include "tracking/Session.h"

#include <QList>
#include <QString>

#include <optional>

namespace forvale {

// The model of one recap: every figure, list and text the recap pages and the poster show for one period,
// computed from the session history by pure functions of the sessions, the calendar, the moment "now" and the
// user's settings passed in.
class WrappedStats {
public:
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
    };

    // ---- Start rhythm and typical start: over the sessions' local start times; none for fewer than 3 sessions.

    // The median start as the locale writes an hour alone ("2 PM", "14"); of an even count, the later middle one.
    static std::optional<QString> typicalStart(const QList<Session>& sessions, const LocaleCalendar& calendar);
    static std::optional<StartRhythm> startRhythm(const QList<Session>& sessions, const LocaleCalendar& calendar);

    // ---- High points: every line whose condition holds, best three by score (ties keep the order made).
    static QList<SuperlativeLine> pickSuperlatives(const SuperlativeFacts& facts, DurationStyle style);
};

} // namespace forvale
