/*
 * Pins the strings CommandCenterText builds from a CommandCenterState: the header's title and
 * subtitle, the start/stop control's title, the backfill chips and the fixed labels. Each test
 * walks a table through one static function and compares exact text, including the middle dots and
 * typographic apostrophes. The stateOf helper sets only the tracker, skill name and active
 * seconds, and leaves every other field at its default.
 */
#include "panel/CommandCenterText.h"

#include <gtest/gtest.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

using Tracker = CommandCenterState::Tracker;
using NoteKind = CommandCenterState::NoteKind;

// The defaults give a Design skill at zero seconds, so a row names only what it changes.
CommandCenterState stateOf(Tracker tracker, const QString& skill = QStringLiteral("Design"), qint64 seconds = 0)
{
    CommandCenterState state;
    state.tracker = tracker;
    state.skillName = skill;
    state.activeSeconds = seconds;
    return state;
}

} // namespace

TEST(CommandCenterText, HeaderTitleFollowsTheTrackerState)
{
    struct Case {
        CommandCenterState state;
        QString title;
    };
    // welcomeBack replaces the running title whole. The paused copy below carries the same field
    // to show that a paused tracker ignores it.
    CommandCenterState welcome = stateOf(Tracker::running, QStringLiteral("Design"), 1500);
    welcome.welcomeBack = QStringLiteral("Welcome back · 25 min so far");
    CommandCenterState pausedWithWelcome = stateOf(Tracker::paused, QStringLiteral("Design"), 1500);
    pausedWithWelcome.welcomeBack = QStringLiteral("Welcome back");
    // In the clock style, 3725 seconds is 1 h, 2 min and 5 s, so the title ends 1:02:05.
    CommandCenterState clockStyle = stateOf(Tracker::running, QStringLiteral("Design"), 3725);
    clockStyle.durationStyle = DurationStyle::clock;
    // Worked numbers: 1500 s is 25 min, 59 s stays in seconds, and 3660 s is 1 h 1 min. A count of
    // −40 is shown as 0 sec. A name already ending in Mode gets no second Mode, and Build is shown
    // as Forvale.
    const Case cases[] = {
        { stateOf(Tracker::idle), QStringLiteral("Ready to focus") },
        { stateOf(Tracker::running, QStringLiteral("Design"), 1500), QStringLiteral("In Design mode · 25 min") },
        { stateOf(Tracker::running, QStringLiteral("Deep Mode"), 59), QStringLiteral("In Deep Mode · 59 sec") },
        { stateOf(Tracker::running, QStringLiteral("Build"), 3660), QStringLiteral("In Forvale · 1 h 1 min") },
        { stateOf(Tracker::running, QStringLiteral("Design"), -40), QStringLiteral("In Design mode · 0 sec") },
        { welcome, QStringLiteral("Welcome back · 25 min so far") },
        { stateOf(Tracker::paused, QStringLiteral("Design"), 1500), QStringLiteral("Paused (away) · Design · 25 min") },
        // The welcome-back text belongs to a running session only.
        { pausedWithWelcome, QStringLiteral("Paused (away) · Design · 25 min") },
        { clockStyle, QStringLiteral("In Design mode · 1:02:05") },
    };
    // The expected title goes into the failure message so a failing row can be found.
    for (const Case& c : cases)
        EXPECT_EQ(CommandCenterText::headerTitle(c.state), c.title) << c.title.toStdString();
}

TEST(CommandCenterText, SubtitleShowsFailuresAndHidesSuccesses)
{
    struct Case {
        Tracker tracker;
        std::optional<QString> note;
        NoteKind kind;
        QString subtitle;
    };
    // These are the resting lines, one per tracker state, shown when no note is to be shown.
    const QString idleLine = QStringLiteral("Choose where your effort should go.");
    const QString runningLine = QStringLiteral("Only active time counts.");
    const QString pausedLine = QStringLiteral("Time is paused while you\u2019re away.");
    // Across these rows, a note shows only when it is non-empty and judged a failure. An explicit
    // failure kind shows and an explicit success kind hides. With no kind, the note's start is
    // matched against the success prefixes.
    const Case cases[] = {
        { Tracker::idle, std::nullopt, NoteKind::unspecified, idleLine },
        { Tracker::running, std::nullopt, NoteKind::unspecified, runningLine },
        { Tracker::paused, std::nullopt, NoteKind::unspecified, pausedLine },
        { Tracker::idle, QString(), NoteKind::failure, idleLine },
        // Notes without a kind: the success prefixes hide them.
        { Tracker::idle, QStringLiteral("Added Writing"), NoteKind::unspecified, idleLine },
        { Tracker::idle, QStringLiteral("Discarded the recovered session"), NoteKind::unspecified, idleLine },
        { Tracker::idle, QStringLiteral("Recovered 25 min from the previous run"), NoteKind::unspecified, idleLine },
        { Tracker::idle, QStringLiteral("Saved Writing"), NoteKind::unspecified, idleLine },
        { Tracker::idle, QStringLiteral("Deleted Writing"), NoteKind::unspecified, idleLine },
        { Tracker::running, QStringLiteral("Moved the session start back 10 min"), NoteKind::unspecified, runningLine },
        { Tracker::idle, QStringLiteral("Logged 30 min manually (stays on this computer)"), NoteKind::unspecified,
            idleLine },
        { Tracker::idle, QStringLiteral("All local Forvale data was erased"), NoteKind::unspecified, idleLine },
        { Tracker::idle, QStringLiteral("Writing already exists"), NoteKind::unspecified,
            QStringLiteral("Writing already exists") },
        { Tracker::running, QStringLiteral("Couldn\u2019t save this session"), NoteKind::unspecified,
            QStringLiteral("Couldn\u2019t save this session") },
        // The prefixes are case-sensitive and include their space.
        { Tracker::idle, QStringLiteral("added Writing"), NoteKind::unspecified, QStringLiteral("added Writing") },
        { Tracker::idle, QStringLiteral("Savedgame already exists"), NoteKind::unspecified,
            QStringLiteral("Savedgame already exists") },
        // With a kind, the kind decides: this failure begins like a success and is still shown.
        { Tracker::idle, QStringLiteral("Saved the previous session but couldn\u2019t start the new one"),
            NoteKind::failure, QStringLiteral("Saved the previous session but couldn\u2019t start the new one") },
        { Tracker::idle, QStringLiteral("Saved the previous session but couldn\u2019t start the new one"),
            NoteKind::unspecified, idleLine },
        { Tracker::paused, QStringLiteral("Couldn\u2019t start forvale"), NoteKind::success, pausedLine },
    };
    for (const Case& c : cases) {
        CommandCenterState state = stateOf(c.tracker);
        state.lastActionNote = c.note;
        state.lastActionNoteKind = c.kind;
        // value_or labels a row that has no note with a dash.
        EXPECT_EQ(CommandCenterText::headerSubtitle(state), c.subtitle) << c.note.value_or(u"-"_s).toStdString();
    }
}

TEST(CommandCenterText, PrimaryTitleNamesTheModeOrTheRunningDuration)
{
    struct Case {
        Tracker tracker;
        QString skill;
        qint64 seconds;
        QString title;
    };
    // A trailing mode is matched in any case and written as Mode, while the rest of the name keeps
    // its case. A name that is only Mode gets Mode appended. Build, building and an empty name all
    // give Enter Forvale.
    const Case cases[] = {
        { Tracker::idle, QStringLiteral("Design"), 0, QStringLiteral("Enter Design Mode") },
        { Tracker::idle, QStringLiteral("Deep Mode"), 0, QStringLiteral("Enter Deep Mode") },
        { Tracker::idle, QStringLiteral("deep mode"), 0, QStringLiteral("Enter deep Mode") },
        { Tracker::idle, QStringLiteral("DEEP MODE"), 0, QStringLiteral("Enter DEEP Mode") },
        { Tracker::idle, QStringLiteral("Build"), 0, QStringLiteral("Enter Forvale") },
        { Tracker::idle, QStringLiteral("building"), 0, QStringLiteral("Enter Forvale") },
        { Tracker::idle, QString(), 0, QStringLiteral("Enter Forvale") },
        { Tracker::idle, QStringLiteral("Mode"), 0, QStringLiteral("Enter Mode Mode") },
        { Tracker::running, QStringLiteral("Design"), 3660, QStringLiteral("Stop · 1 h 1 min") },
        { Tracker::running, QStringLiteral("Design"), 42, QStringLiteral("Stop · 42 sec") },
        { Tracker::running, QStringLiteral("Design"), -5, QStringLiteral("Stop · 0 sec") },
        { Tracker::paused, QStringLiteral("Design"), 3660, QStringLiteral("Stop · 1 h 1 min · paused") },
    };
    for (const Case& c : cases) {
        // stateOf leaves activeSeconds at zero, so the duration comes only from the seconds
        // argument.
        const CommandCenterState state = stateOf(c.tracker, c.skill);
        EXPECT_EQ(CommandCenterText::primaryTitle(state, c.seconds), c.title) << c.title.toStdString();
    }
}

TEST(CommandCenterText, BackfillChoicesAreTheAmountsTheCoverageReaches)
{
    const QList<int> none;
    const QList<int> five = { 5 };
    const QList<int> ten = { 5, 10 };
    const QList<int> fifteen = { 5, 10, 15 };
    const QList<int> all = { 5, 10, 15, 30 };
    // Each of 5, 10, 15 and 30 minutes is offered once the coverage reaches it. So 9 gives only 5,
    // 29 gives up to 15, and zero or negative coverage gives none.
    const std::pair<int, QList<int>> cases[] = {
        { -3, none },
        { 0, none },
        { 4, none },
        { 5, five },
        { 9, five },
        { 10, ten },
        { 14, ten },
        { 15, fifteen },
        { 20, fifteen },
        { 29, fifteen },
        { 30, all },
        { 31, all },
        { 600, all },
    };
    for (const auto& [coverage, expected] : cases)
        EXPECT_EQ(CommandCenterText::backfillChoices(coverage), expected) << coverage;
    // A chip's title is its minute count followed by m.
    EXPECT_EQ(CommandCenterText::backfillChipTitle(5), QStringLiteral("5m"));
    EXPECT_EQ(CommandCenterText::backfillChipTitle(30), QStringLiteral("30m"));
}

// These functions take no input, so each is compared once against its exact wording, including the
// key names and the angle quote after two spaces.
TEST(CommandCenterText, FixedTextsUseThePlatformWords)
{
    EXPECT_EQ(CommandCenterText::footerText(), QStringLiteral("Your focus history stays private on this computer"));
    EXPECT_EQ(CommandCenterText::backfillToolTip(),
        QStringLiteral("Credit time back, only if this computer was really active."));
    EXPECT_EQ(CommandCenterText::quitToolTip(), QStringLiteral("Quit Forvale (Ctrl+Q)"));
    EXPECT_EQ(CommandCenterText::hotKeyHint(), QStringLiteral("Alt+Super+B"));
    EXPECT_EQ(CommandCenterText::wrappedReadyLink(), QStringLiteral("View it  \u203A"));
    EXPECT_EQ(CommandCenterText::wrappedReadyToolTip(), QStringLiteral("Opens last week's Wrapped"));
}
