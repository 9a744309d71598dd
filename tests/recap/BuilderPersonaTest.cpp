/*
 * Checks how BuilderPersona::compute turns sessions, a locale calendar and a duration style into
 * an optional persona that has a name, a when-fact, a line, a pace fact and gradient colours. The
 * helpers build sessions at UTC clock times on 2 March 2026 and call compute with a Sunday-first
 * UTC calendar and natural durations unless a test says otherwise. Table rows cover several
 * things: every persona built from a tiny history, the static name rule over day part, style and
 * focus, the static gradient lookup, each threshold from both sides, the local-clock midpoint
 * across a clock change, and the pace text.
 */
#include "recap/BuilderPersona.h"

#include "RecapFixtures.h"

#include <gtest/gtest.h>

using namespace forvale;
using namespace forvale::test;

namespace {

// A session starting at a UTC wall-clock time on 2 March 2026 (or a later day), `minutes` long, all active.
Session work(int hour, int minute, qint64 minutes, const char* skill = "deep", int day = 2)
{
    // The active seconds are left at -1, so sessionFrom counts the whole span as active. For
    // example, work(23, 0, 120) runs from 23:00 to 01:00 on 3 March, so its midpoint is exactly
    // midnight and it weighs 7200 s.
    return sessionFrom(at(2026, 3, day, hour, minute), minutes * 60, QString::fromLatin1(skill));
}

// A session whose midpoint is at 14:00 UTC with exactly `activeSeconds` of weight.
Session weighing(qint64 activeSeconds, const char* skill = "deep", int hour = 14)
{
    // The span is always 3600 s and starts half an hour before `hour`, so the midpoint lands on
    // the hour: hour 14 runs 13:30 to 14:30. The weight comes only from `activeSeconds`, so
    // thresholds can be hit exactly without moving the session on the clock.
    return sessionFrom(at(2026, 3, 2, hour - 1, 30), 3600, QString::fromLatin1(skill), activeSeconds);
}

// The defaults let most rows vary only the sessions. The calendar decides the local clock that
// midpoints are read on, and the style decides how the pace fact prints.
std::optional<BuilderPersona> personaOf(const QList<Session>& sessions, const LocaleCalendar& calendar = sundayFirst(),
    DurationStyle style = DurationStyle::natural)
{
    return BuilderPersona::compute(sessions, calendar, style);
}

} // namespace

// Each row is the smallest history that yields its persona. For example, Night Owl is a midnight
// midpoint with a 7200 s average, which makes it a marathon, while the same midnight at 1800 s is
// steady and gives Night Shift. Quick Hitter appears three times because its when-fact and line
// change with the day part.
TEST(BuilderPersona, EveryPersonaFromASmallHistory)
{
    const struct {
        const char* name;
        QList<Session> sessions;
        const char* whenFact;
        const char* line;
    } rows[] = {
        { "Early Bird", { work(9, 0, 60) }, "Before noon",
            "Your clearest pattern is showing up and moving the work forward before noon." },
        { "Night Owl", { work(23, 0, 120) }, "Late night",
            "Your deepest stretches of focused work tend to happen late at night." },
        { "Night Shift", { work(23, 0, 30) }, "Late night", "You build momentum in compact late-night sessions." },
        { "Deep Diver", { work(13, 0, 120) }, "Noon to 6 PM",
            "You make progress by staying with one part of the work for long stretches." },
        { "Busy Bee", { work(14, 0, 20, "a"), work(15, 0, 20, "b"), work(16, 0, 20, "c") }, "Noon to 6 PM",
            "You keep several parts of the work moving through quick bursts." },
        { "Quick Hitter", { work(14, 0, 20) }, "Noon to 6 PM",
            "You tend to move work forward in quick daytime bursts." },
        { "Quick Hitter", { work(19, 0, 20) }, "After 6 PM", "You tend to move work forward in short evening bursts." },
        { "Quick Hitter", { work(14, 0, 20), work(19, 0, 20), work(23, 30, 20) }, "Across the day",
            "You make progress in quick bursts throughout the day." },
        { "Multi Builder", { work(13, 0, 120, "a"), work(14, 0, 120, "b"), work(15, 0, 120, "c") }, "Noon to 6 PM",
            "You keep several parts of the work moving without losing your rhythm." },
        { "Long Hauler", { work(13, 0, 120, "a"), work(15, 0, 120, "b") }, "Noon to 6 PM",
            "You move meaningful work forward through long, committed sessions." },
        { "Steady Hand", { work(14, 0, 40) }, "Noon to 6 PM",
            "You make progress through a calm, repeatable daytime rhythm." },
        { "After Hours", { work(19, 0, 40) }, "After 6 PM",
            "Your momentum tends to arrive after the rest of the day is done." },
        { "All Rounder", { work(14, 0, 40), work(19, 0, 40), work(23, 30, 40) }, "Across the day",
            "You make progress through a flexible rhythm that works across the day." },
    };
    // Names repeat across rows, so the trace adds the when-fact to tell the failing row apart.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ", " + row.whenFact);
        const auto persona = personaOf(row.sessions);
        ASSERT_TRUE(persona.has_value());
        EXPECT_EQ(persona->name(), QString::fromUtf8(row.name));
        EXPECT_EQ(persona->whenFact(), QString::fromUtf8(row.whenFact));
        EXPECT_EQ(persona->line(), QString::fromUtf8(row.line));
        // The expected colours come from gradient(name) and not from literals. This ties compute
        // to the same lookup that GradientOfEveryName pins down.
        const BuilderPersona::Gradient colours = BuilderPersona::gradient(persona->name());
        EXPECT_EQ(persona->startHex(), colours.start);
        EXPECT_EQ(persona->endHex(), colours.end);
    }
    // An empty history has nothing to weigh, so there is no persona at all.
    EXPECT_EQ(personaOf({}), std::nullopt);
}

// The table shows that morning is Early Bird whatever the style or focus. Night is Night Owl only
// for a marathon and Night Shift otherwise. A multi focus outside morning and night gives Multi
// Builder or Busy Bee before the day part matters. Steady histories that are not multi split into
// Steady Hand, After Hours and All Rounder by day part.
TEST(BuilderPersona, NamesFollowTheFirstMatchingRule)
{
    using D = BuilderPersona::DayPart;
    using S = BuilderPersona::Style;
    using F = BuilderPersona::Focus;
    // Rows style and focus, columns morning, daylight, evening, night, anytime.
    const struct {
        S style;
        F focus;
        const char* names[5];
    } rows[] = {
        { S::marathon, F::focused, { "Early Bird", "Deep Diver", "Deep Diver", "Night Owl", "Deep Diver" } },
        { S::marathon, F::multi, { "Early Bird", "Multi Builder", "Multi Builder", "Night Owl", "Multi Builder" } },
        { S::marathon, F::balanced, { "Early Bird", "Long Hauler", "Long Hauler", "Night Owl", "Long Hauler" } },
        { S::steady, F::focused, { "Early Bird", "Steady Hand", "After Hours", "Night Shift", "All Rounder" } },
        { S::steady, F::multi, { "Early Bird", "Multi Builder", "Multi Builder", "Night Shift", "Multi Builder" } },
        { S::steady, F::balanced, { "Early Bird", "Steady Hand", "After Hours", "Night Shift", "All Rounder" } },
        { S::sprint, F::focused, { "Early Bird", "Quick Hitter", "Quick Hitter", "Night Shift", "Quick Hitter" } },
        { S::sprint, F::multi, { "Early Bird", "Busy Bee", "Busy Bee", "Night Shift", "Busy Bee" } },
        { S::sprint, F::balanced, { "Early Bird", "Quick Hitter", "Quick Hitter", "Night Shift", "Quick Hitter" } },
    };
    // The order matches the five name columns, so index i pairs each day part with its expected
    // name.
    const D parts[] = { D::morning, D::daylight, D::evening, D::night, D::anytime };
    for (const auto& row : rows) {
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(row.names[i]);
            EXPECT_EQ(BuilderPersona::name(parts[i], row.style, row.focus), QString::fromUtf8(row.names[i]));
        }
    }
}

// Every persona name maps to a start and end colour as 24-bit RGB. Any other string, including a
// different case or an empty one, falls back to All Rounder's pair.
TEST(BuilderPersona, GradientOfEveryName)
{
    const struct {
        const char* name;
        quint32 start;
        quint32 end;
    } rows[] = {
        { "Early Bird", 0xFFD60A, 0xFF9F0A },
        { "Night Owl", 0x7A78FF, 0xBF5AF2 },
        { "Night Shift", 0x64D2FF, 0x7A78FF },
        { "Deep Diver", 0x40C8E0, 0x7A78FF },
        { "Busy Bee", 0xFFD60A, 0xACF35C },
        { "Quick Hitter", 0xFF375F, 0xFF9F0A },
        { "Multi Builder", 0xFF375F, 0x7A78FF },
        { "Long Hauler", 0xFF9F0A, 0xFF6482 },
        { "Steady Hand", 0x30D158, 0x40C8E0 },
        { "After Hours", 0xFF6482, 0xBF5AF2 },
        { "All Rounder", 0xACF35C, 0x30D158 },
        { "early bird", 0xACF35C, 0x30D158 }, // the comparison is exact
        { "", 0xACF35C, 0x30D158 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The Gradient is built in parentheses so its brace list is one macro argument.
        EXPECT_EQ(
            BuilderPersona::gradient(QString::fromUtf8(row.name)), (BuilderPersona::Gradient { row.start, row.end }));
    }
}

// Each threshold from both sides. The names tell the traits apart: in the daytime a focused marathon is a Deep
// Diver, a balanced one a Long Hauler, a multi one a Multi Builder; a steady focused day a Steady Hand, a sprint a
// Quick Hitter.
TEST(BuilderPersona, ThresholdsOfDayPartPaceAndFocus)
{
    // Weights are active seconds. A day part leads with at least 45 % of all weight: 4500 of 4500
    // + 2750 + 2750 = 10000 is 45 %, while 4490 of 10000 is 44.9 % and falls to anytime ("Across
    // the day"). A morning and evening tie goes to morning. An average of at least 4500 s is a
    // marathon and at most 1500 s is a sprint. A skill with at least 70 % of the weight is
    // focused. Three skills each holding at least 15 % (1500 of 10000) are multi.
    const struct {
        const char* what;
        QList<Session> sessions;
        const char* name;
        const char* whenFact;
    } rows[] = {
        { "midpoint at midnight is night", { work(22, 0, 240) }, "Night Owl", "Late night" },
        { "midpoint at 05:00 is morning", { work(4, 30, 60) }, "Early Bird", "Before noon" },
        { "leader at exactly 45 %", { weighing(4500), weighing(2750, "deep", 19), weighing(2750, "deep", 0) },
            "Steady Hand", "Noon to 6 PM" },
        { "leader at 44.9 %", { weighing(4490), weighing(2755, "deep", 19), weighing(2755, "deep", 0) }, "All Rounder",
            "Across the day" },
        { "morning and evening tied", { weighing(3000, "deep", 9), weighing(3000, "deep", 20) }, "Early Bird",
            "Before noon" },
        { "average 4500 s is a marathon", { weighing(4500) }, "Deep Diver", "Noon to 6 PM" },
        { "average 4499 s is steady", { weighing(4499) }, "Steady Hand", "Noon to 6 PM" },
        { "average 1501 s is steady", { weighing(1501) }, "Steady Hand", "Noon to 6 PM" },
        { "average 1500 s is a sprint", { weighing(1500) }, "Quick Hitter", "Noon to 6 PM" },
        { "top skill at 70 % is focused", { weighing(7000, "a"), weighing(3000, "b") }, "Deep Diver", "Noon to 6 PM" },
        { "top skill at 69 % with two skills is balanced", { weighing(6900, "a"), weighing(3100, "b") }, "Long Hauler",
            "Noon to 6 PM" },
        { "three skills at 15 % or more are multi", { weighing(6000, "a"), weighing(2500, "b"), weighing(1500, "c") },
            "Multi Builder", "Noon to 6 PM" },
        { "a third skill under 15 % is balanced", { weighing(6000, "a"), weighing(2600, "b"), weighing(1400, "c") },
            "Steady Hand", "Noon to 6 PM" },
        // Weight 1 and an average of (1 + 2999) / 2 = 1500: a sprint, where 3000 alone would be steady.
        { "no active time weighs one second", { weighing(0), weighing(2999) }, "Quick Hitter", "Noon to 6 PM" },
    };
    // Only name and when-fact are compared here, since the line follows from them as the first
    // test shows.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto persona = personaOf(row.sessions);
        ASSERT_TRUE(persona.has_value());
        EXPECT_EQ(persona->name(), QString::fromUtf8(row.name));
        EXPECT_EQ(persona->whenFact(), QString::fromUtf8(row.whenFact));
    }
}

// The two calls differ only in time zone, so any change in name comes from reading the same
// instant on another clock.
TEST(BuilderPersona, MidpointIsReadOnTheLocalClockAcrossAClockChange)
{
    // Sunday 29 March 2026 in Berlin: 01:30 CET (00:30 UTC) to 07:30 CEST (05:30 UTC). Halfway in time is 03:00
    // UTC, 05:00 on the local clock: morning, although halfway between the two clock readings would be 04:30.
    const QList<Session> sessions { sessionFrom(at(2026, 3, 29, 0, 30), 5 * 3600, QStringLiteral("deep"), 1800) };
    // The 1800 active seconds make the session steady, so the Berlin morning reading gives Early
    // Bird.
    EXPECT_EQ(personaOf(sessions, mondayFirst(berlinZone))->name(), QStringLiteral("Early Bird"));
    // In UTC the midpoint is 03:00, which is night, and a steady night is Night Shift rather than
    // Night Owl.
    EXPECT_EQ(personaOf(sessions, mondayFirst())->name(), QStringLiteral("Night Shift")); // 03:00 in UTC
}

// Two sessions are enough to get an average that is not a whole second, so the rounding shows.
TEST(BuilderPersona, PaceFactIsTheRoundedAverageInTheUsersStyle)
{
    // 1500 and 1531 seconds average 1515.5, rounded up to 1516: 25 minutes, or 0:25:16 on a clock.
    const QList<Session> sessions { weighing(1500), weighing(1531) };
    // Natural style drops the seconds and prints whole minutes.
    EXPECT_EQ(personaOf(sessions, sundayFirst(), DurationStyle::natural)->paceFact(), QStringLiteral("25 min average"));
    // Clock style prints minutes and seconds, with no hour field for an average under an hour.
    EXPECT_EQ(personaOf(sessions, sundayFirst(), DurationStyle::clock)->paceFact(), QStringLiteral("25:16 average"));
}
