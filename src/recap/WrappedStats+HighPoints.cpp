/*
 * Turns the facts of a recap into ranked one-line high points. Each block tests one kind of
 * achievement and, when it qualifies, appends an icon, tint, sentence and score. All blocks score
 * on one shared scale: goal hits score 100 or more and so outrank even a best week (98). A stable
 * sort by score then keeps the three highest.
 */
#include "recap/WrappedStats.h"

#include "tracking/DashFormat.h"
#include "tracking/Skill.h"

#include <algorithm>
#include <array>

namespace forvale {

namespace {

// Tints as 0xRRGGBB, the form `SuperlativeLine::tintHex` holds.
constexpr quint32 gold = 0xFFD60A;
constexpr quint32 green = 0x30D158;
constexpr quint32 orange = 0xFF9F0A;
constexpr quint32 cyan = 0x64D2FF;
constexpr quint32 violet = 0x7A78FF;

QString number(qint64 value)
{
    return QString::number(value);
}

} // namespace

QList<SuperlativeLine> WrappedStats::pickSuperlatives(const SuperlativeFacts& facts, DurationStyle style)
{
    QList<SuperlativeLine> candidates;

    // Only ranks 1 to 3 make a line; rank 2 reads index 1, giving "Your 2nd best week." with score
    // 88.
    if (facts.weekRank && *facts.weekRank >= 1 && *facts.weekRank <= 3) {
        static const std::array<const char16_t*, 3> texts
            = { u"Your best week yet.", u"Your 2nd best week.", u"Your 3rd best week." };
        static constexpr std::array<double, 3> scores = { 98, 88, 78 };
        const auto index = static_cast<std::size_t>(*facts.weekRank - 1);
        candidates.append({ QStringLiteral("trophy.fill"), gold, QString::fromUtf16(texts[index]), scores[index] });
    }

    if (facts.goalHitDays >= 1) {
        const QString text = facts.goalHitDays == 1
            ? QStringLiteral("You hit your daily goal once.")
            : QStringLiteral("You hit your daily goal ") + number(facts.goalHitDays) + QStringLiteral(" times.");
        // The score grows by one per goal day, so 3 days scores 103.
        candidates.append({ QStringLiteral("checkmark.circle.fill"), green, text, 100.0 + facts.goalHitDays });
    }

    if (facts.activeDays >= 3 && facts.totalHours > 0) {
        // The biggest day against the mean hours per active day: 12 hours over 4 days averages 3,
        // so a 6-hour day gives a ratio of 2.0 and a score of 2 × 8 + 50 = 66. At least three
        // active days are required before the ratio is taken.
        const double ratio = facts.biggestDayHours / (facts.totalHours / facts.activeDays);
        if (ratio >= 1.5) {
            candidates.append({ QStringLiteral("bolt.fill"), orange,
                QStringLiteral("Your biggest day was ") + QString::number(ratio, 'f', 1)
                    + QStringLiteral("x your average."),
                std::min(ratio, 6.0) * 8.0 + 50.0 });
        }
    }

    // Days elapsed exist only for periods that have a start, so all time takes the branch further
    // down.
    if (facts.daysElapsed) {
        const int elapsed = *facts.daysElapsed;
        if (elapsed >= 3 && facts.activeDays >= 2) {
            if (facts.activeDays >= elapsed) {
                candidates.append({ QStringLiteral("calendar"), cyan,
                    QStringLiteral("You showed up every single day ") + facts.period.inSentence() + QStringLiteral("."),
                    90.0 });
            } else {
                // Five active days of seven is a share of 0.714, scoring 68.6; below 0.6 no line
                // is made, and since the share stays below 1 here the score stays below 80, under
                // the every-day line's 90.
                const double share = static_cast<double>(facts.activeDays) / elapsed;
                if (share >= 0.6) {
                    candidates.append({ QStringLiteral("calendar"), cyan,
                        QStringLiteral("You showed up ") + number(facts.activeDays) + QStringLiteral(" of ")
                            + number(elapsed) + QStringLiteral(" days."),
                        share * 40.0 + 40.0 });
                }
            }
        }
    } else if (facts.activeDays >= 10) {
        // All time only: half a point per active day, counting at most 100 days, so the score runs
        // from 45 to 90.
        candidates.append({ QStringLiteral("calendar"), cyan,
            QStringLiteral("You showed up on ") + number(facts.activeDays) + QStringLiteral(" different days."),
            std::min(facts.activeDays, 100) * 0.5 + 40.0 });
    }

    // 5400 seconds is 90 minutes.
    if (facts.longest && facts.longest->activeSeconds() >= 5400) {
        const qint64 seconds = facts.longest->activeSeconds();
        // The score is a tenth of a point per second over 360: 90 minutes scores 45, and six hours
        // or more reaches the cap of 90.
        candidates.append({ QStringLiteral("timer"), violet,
            QStringLiteral("Longest session: ") + DashFormat::sessionDuration(seconds, style) + QStringLiteral(" of ")
                + Skill::display(facts.longest->skillId(), facts.skills).name() + QStringLiteral("."),
            std::min(static_cast<double>(seconds) / 360.0 + 30.0, 90.0) });
    }

    if (facts.totalHours >= 10) {
        int milestone = 10;
        // Takes the largest rung the total has reached: 37 hours gives 25, and anything below 25
        // keeps 10.
        for (int rung : { 500, 250, 100, 50, 25 }) {
            if (facts.totalHours >= rung) {
                milestone = rung;
                break;
            }
        }
        const QString text = facts.period == WrappedPeriod::allTime
            ? QStringLiteral("Your total has passed ") + number(milestone) + QStringLiteral(" hours.")
            : QStringLiteral("You crossed the ") + number(milestone) + QStringLiteral(" hour mark ")
                + facts.period.inSentence() + QStringLiteral(".");
        // 25 hours scores 47.5; 500 hours scores 95.
        candidates.append({ QStringLiteral("sparkles"), gold, text, milestone / 10.0 + 45.0 });
    }

    // Stable: equal scores keep the order in which the lines were made.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const SuperlativeLine& a, const SuperlativeLine& b) { return a.score > b.score; });
    // The page shows three lines, so the rest are dropped after sorting.
    if (candidates.size() > 3)
        candidates.resize(3);
    return candidates;
}

} // namespace forvale
