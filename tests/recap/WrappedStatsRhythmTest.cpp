/*
 * Checks two ways of reading when sessions start, both on the calendar's local wall clock.
 * typicalStartOf takes the upper median start hour of three or more sessions and writes it in the
 * locale's words. startRhythmOf counts starts in twelve two-hour buckets and picks a peak hour,
 * then writes a headline and, when one part of the day leads, a detail line. The helpers make one
 * half-hour session per day at given times, and build the expected bucket counts.
 */
#include "recap/WrappedStats.h"

#include "RecapFixtures.h"

#include <gtest/gtest.h>

using namespace forvale;
using namespace forvale::test;

namespace {

// Half-hour sessions starting at the given local times on consecutive days of March 2026.
QList<Session> startingAt(std::initializer_list<QTime> times, const QTimeZone& zone = utcZone)
{
    QList<Session> sessions;
    // One session per day from 2 March, so every start falls on its own date and only the time of
    // day varies.
    int day = 2;
    for (const QTime& time : times)
        sessions.append(sessionFrom(QDateTime(QDate(2026, 3, day++), time, zone), 1800));
    return sessions;
}

// Builds the twelve expected counts, where bucket i holds the hours 2i and 2i + 1, so 08:30 goes
// in bucket 4 and 23:15 in bucket 11.
QList<int> buckets(std::initializer_list<std::pair<int, int>> filled)
{
    // Starts from zeros, so any bucket not named is expected to be empty.
    QList<int> counts(12, 0);
    for (const auto& [bucket, count] : filled)
        counts[bucket] = count;
    return counts;
}

} // namespace

TEST(WrappedStats, TypicalStartIsTheUpperMedianHourInTheLocalesWords)
{
    // Worked medians: the hours 22, 9, 14 and 9 sort to 9, 9, 14, 22, and the later of the two
    // middle values is 14, giving "2 PM" in English and "14" in German. For 8, 23 and 8 the middle
    // is 8, written "08", with the minutes dropped.
    const struct {
        const char* what;
        QList<Session> sessions;
        std::optional<QString> american;
        std::optional<QString> german;
    } rows[] = {
        { "two sessions are too few", startingAt({ QTime(9, 0), QTime(10, 0) }), std::nullopt, std::nullopt },
        { "even count takes the later middle", startingAt({ QTime(22, 30), QTime(9, 10), QTime(14, 0), QTime(9, 50) }),
            QStringLiteral("2 PM"), QStringLiteral("14") },
        { "odd count, minutes never show", startingAt({ QTime(8, 0), QTime(23, 15), QTime(8, 30) }),
            QStringLiteral("8 AM"), QStringLiteral("08") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(WrappedStats::typicalStartOf(row.sessions, sundayFirst()), row.american);
        EXPECT_EQ(WrappedStats::typicalStartOf(row.sessions, mondayFirst()), row.german);
    }
}

TEST(WrappedStats, StartRhythmBucketsPeakAndHeadline)
{
    // The peak is the single most common start hour, and the earlier hour wins a tie: 9 and 14
    // both appear twice, so the peak is 9. Starts at 03:00 are not counted as before noon. When no
    // part of the day leads, as in the 3, 3, 2, 2 split of ten, there is no detail line.
    const struct {
        const char* what;
        QList<Session> sessions;
        QList<int> counts;
        int peakHour;
        const char* headline;
        std::optional<QString> detail;
    } rows[] = {
        { "morning leads", startingAt({ QTime(8, 0), QTime(8, 30), QTime(23, 15) }), buckets({ { 4, 2 }, { 11, 1 } }),
            8, "Most sessions started before noon.", QStringLiteral("2 of 3 sessions started before noon.") },
        { "early-hours starts are not before noon",
            startingAt({ QTime(3, 0), QTime(3, 0), QTime(9, 0), QTime(10, 0), QTime(11, 59) }),
            buckets({ { 1, 2 }, { 4, 1 }, { 5, 2 } }), 3, "Most sessions started before noon.",
            QStringLiteral("3 of 5 sessions started before noon.") },
        { "afternoon leads", startingAt({ QTime(12, 0), QTime(17, 59), QTime(9, 0) }),
            buckets({ { 6, 1 }, { 8, 1 }, { 4, 1 } }), 9, "Most sessions started in the afternoon.",
            QStringLiteral("2 of 3 sessions started between noon and 6 PM.") },
        { "evening wins its tie with night", startingAt({ QTime(22, 10), QTime(22, 40), QTime(23, 20), QTime(1, 0) }),
            buckets({ { 11, 3 }, { 0, 1 } }), 22, "Most sessions started after dark.",
            QStringLiteral("2 of 4 sessions started after 6 PM.") },
        { "night counts the 22 o'clock hour too",
            startingAt({ QTime(23, 0), QTime(0, 30), QTime(2, 0), QTime(22, 15) }),
            buckets({ { 11, 2 }, { 0, 1 }, { 1, 1 } }), 0, "Most sessions started late at night.",
            QStringLiteral("4 of 4 sessions started after 10 PM.") },
        { "spread out: 3, 3, 2, 2 of ten",
            startingAt({ QTime(6, 0), QTime(7, 0), QTime(8, 0), QTime(13, 0), QTime(14, 0), QTime(15, 0), QTime(19, 0),
                QTime(20, 0), QTime(23, 30), QTime(4, 59) }),
            buckets({ { 2, 1 }, { 3, 2 }, { 4, 1 }, { 6, 1 }, { 7, 2 }, { 9, 1 }, { 10, 1 }, { 11, 1 } }), 4,
            "Your starts are spread across the whole day.", std::nullopt },
        { "equal hours: the earlier is the peak", startingAt({ QTime(14, 0), QTime(9, 0), QTime(9, 30), QTime(14, 5) }),
            buckets({ { 4, 2 }, { 7, 2 } }), 9, "Most sessions started before noon.",
            QStringLiteral("2 of 4 sessions started before noon.") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto rhythm = WrappedStats::startRhythmOf(row.sessions, sundayFirst());
        ASSERT_TRUE(rhythm.has_value());
        EXPECT_EQ(rhythm->counts, row.counts);
        EXPECT_EQ(rhythm->peakHour, row.peakHour);
        EXPECT_EQ(rhythm->headline, QString::fromUtf8(row.headline));
        EXPECT_EQ(rhythm->detail, row.detail);
    }
    // Two sessions are too few for a rhythm, as they are for a typical start.
    EXPECT_EQ(WrappedStats::startRhythmOf(startingAt({ QTime(9, 0), QTime(9, 0) }), sundayFirst()), std::nullopt);
}

// Starts are read on the local wall clock, also on the days the clocks change.
TEST(WrappedStats, StartHoursAreLocalAcrossAClockChange)
{
    // Sunday 29 March 2026, Berlin: 01:30 CET is 00:30 UTC, then clocks skip from 02:00 to 03:00. 10:30 CEST on
    // the same day is 08:30 UTC; on 25 October 02:30 happens twice, and 07:30 CET is 06:30 UTC.
    const QList<Session> sessions {
        sessionFrom(at(2026, 3, 29, 0, 30), 1800),
        sessionFrom(at(2026, 3, 29, 8, 30), 1800),
        sessionFrom(at(2026, 10, 25, 6, 30), 1800),
    };
    // In Berlin the three starts are 01:30, 10:30 and 07:30 local, so they fall in buckets 0, 5
    // and 3. Each hour occurs once, so the earliest hour, 1, is the peak.
    const auto rhythm = WrappedStats::startRhythmOf(sessions, mondayFirst(berlinZone));
    ASSERT_TRUE(rhythm.has_value());
    EXPECT_EQ(rhythm->counts, buckets({ { 0, 1 }, { 5, 1 }, { 3, 1 } }));
    EXPECT_EQ(rhythm->peakHour, 1);
    // The local start hours 1, 7 and 10 have 7 as their median.
    EXPECT_EQ(WrappedStats::typicalStartOf(sessions, mondayFirst(berlinZone)), QStringLiteral("07"));
    // The same instants in UTC tell another story.
    EXPECT_EQ(WrappedStats::startRhythmOf(sessions, mondayFirst())->counts, buckets({ { 0, 1 }, { 4, 1 }, { 3, 1 } }));
}
