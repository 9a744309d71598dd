/*
 * Describes when sessions start, working on minutes after local midnight, one per session. The
 * session-taking entry points read those minutes through the calendar's local-time reader and pass
 * them on to the minute-taking versions, which can also be called directly with minutes already
 * gathered. One version gives the hour of the median start; the other counts starts per two-hour
 * bucket, hour and part of the day and phrases the leading part. Fewer than three starts give
 * none.
 */
#include "recap/WrappedStats.h"

#include <algorithm>
#include <array>

namespace forvale {

namespace {

// Fewer starts than this give no typical start and no rhythm.
constexpr qsizetype minimumStarts = 3;

// The parts of the day starts are grouped into, in the order ties are decided.
enum StartPart { morning, afternoon, evening, night };

// Hours 5–11 are morning, 12–17 afternoon, 18–22 evening; 23 and 0–4 are night.
StartPart startPartOf(int hour)
{
    if (hour >= 5 && hour <= 11)
        return morning;
    if (hour >= 12 && hour <= 17)
        return afternoon;
    if (hour >= 18 && hour <= 22)
        return evening;
    return night;
}

// Minutes after local midnight at which the sessions started.
QList<int> startMinutes(std::span<const Session> sessions, const LocaleCalendar& calendar)
{
    LocalTimeReader local = calendar.reader();
    QList<int> minutes;
    minutes.reserve(static_cast<qsizetype>(sessions.size()));
    for (const Session& session : sessions)
        minutes.append(local.minuteOfDay(session.startedAtMSecs()));
    return minutes;
}

} // namespace

std::optional<QString> WrappedStats::typicalStartOf(std::span<const Session> sessions, const LocaleCalendar& calendar)
{
    if (static_cast<qsizetype>(sessions.size()) < minimumStarts)
        return std::nullopt;
    return typicalStartOfMinutes(startMinutes(sessions, calendar), calendar);
}

std::optional<WrappedStats::StartRhythm> WrappedStats::startRhythmOf(
    std::span<const Session> sessions, const LocaleCalendar& calendar)
{
    if (static_cast<qsizetype>(sessions.size()) < minimumStarts)
        return std::nullopt;
    return startRhythmOfMinutes(startMinutes(sessions, calendar));
}

std::optional<QString> WrappedStats::typicalStartOfMinutes(QList<int> minutes, const LocaleCalendar& calendar)
{
    if (minutes.size() < minimumStarts)
        return std::nullopt;
    // The list is taken by value, so reordering it leaves the caller's list untouched; with an
    // even count this picks the upper middle, so [540, 600, 1200, 1260] gives 1200.
    const auto middle = minutes.begin() + minutes.size() / 2;
    std::nth_element(minutes.begin(), middle, minutes.end());
    // 1200 minutes is hour 20, labelled by the calendar.
    return calendar.hourLabel(*middle / 60);
}

std::optional<WrappedStats::StartRhythm> WrappedStats::startRhythmOfMinutes(const QList<int>& minutes)
{
    const qsizetype total = minutes.size();
    if (total < minimumStarts)
        return std::nullopt;
    // Twelve two-hour buckets: hour 13 counts in bucket 6.
    QList<int> buckets(12, 0);
    std::array<int, 24> hours {};
    std::array<int, 4> parts {};
    for (int minute : minutes) {
        // Clamping keeps a minute outside one day from indexing past the arrays.
        const int hour = std::clamp(minute / 60, 0, 23);
        ++buckets[hour / 2];
        ++hours[static_cast<std::size_t>(hour)];
        ++parts[startPartOf(hour)];
    }

    int peakHour = 0;
    // A strict comparison, so among tied hours the earliest stays the peak.
    for (int hour = 1; hour < 24; ++hour) {
        if (hours[static_cast<std::size_t>(hour)] > hours[static_cast<std::size_t>(peakHour)])
            peakHour = hour;
    }
    int leader = morning;
    // Ties between parts go to the earlier part: morning, then afternoon, then evening.
    for (int part = afternoon; part <= night; ++part) {
        if (parts[static_cast<std::size_t>(part)] > parts[static_cast<std::size_t>(leader)])
            leader = part;
    }

    const double share = static_cast<double>(parts[static_cast<std::size_t>(leader)]) / static_cast<double>(total);
    // When the leading part holds under 45% of starts, say 4 of 10, no part is named and the
    // detail stays empty.
    if (share < 0.45)
        return StartRhythm { buckets, peakHour, QStringLiteral("Your starts are spread across the whole day."), {} };

    QString headline;
    int shown = 0;
    QString ending;
    switch (leader) {
    case morning:
        headline = QStringLiteral("Most sessions started before noon.");
        shown = parts[morning];
        ending = QStringLiteral(" sessions started before noon.");
        break;
    case afternoon:
        headline = QStringLiteral("Most sessions started in the afternoon.");
        shown = parts[afternoon];
        ending = QStringLiteral(" sessions started between noon and 6 PM.");
        break;
    case evening:
        headline = QStringLiteral("Most sessions started after dark.");
        shown = parts[evening];
        ending = QStringLiteral(" sessions started after 6 PM.");
        break;
    default:
        headline = QStringLiteral("Most sessions started late at night.");
        // "After 10 PM" takes in the 22 o'clock hour, which the evening part otherwise holds.
        shown = parts[night] + hours[22];
        ending = QStringLiteral(" sessions started after 10 PM.");
        break;
    }
    // For example "6 of 10 sessions started before noon."
    const QString detail = QString::number(shown) + QStringLiteral(" of ") + QString::number(total) + ending;
    return StartRhythm { buckets, peakHour, headline, detail };
}

} // namespace forvale
