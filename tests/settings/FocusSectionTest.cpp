/*
 * Tests drive the FOCUS section of the settings view through a SettingsRig. The rig opens the
 * view, records in `writes` each settings change signal that fires, and fakes the Shortcuts
 * runner. Each test builds its own rig, stores any starting values before `open()`, and reaches
 * the section through `focus()`. The section covers the auto-pause slider, the daily goal chips,
 * and the link switch with its two shortcut pickers. Shortcut listings stay pending until the test
 * answers them with `rig.runner.answer` or `rig.answerListing`, so the pickers fill only after
 * that step.
 */
#include "settings/FocusSection.h"

#include "kit/BrandToggle.h"
#include "tracking/DailyGoal.h"
#include "kit/DarkButton.h"
#include "kit/DarkMenuPicker.h"
#include "kit/StepChip.h"
#include "settings/AccentSlider.h"
#include "settings/SettingsRig.h"
#include "support/FakeClock.h"
#include "support/FakeIdleSource.h"
#include "support/FakeWorkspace.h"
#include "support/TestEnvironment.h"
#include "tracking/IdleMonitor.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace forvale;
using forvale::test::SettingsRig;

namespace {

// Dereferences the view's section, so it may only be called after `rig.open()` has built the view.
FocusSection& focus(SettingsRig& rig)
{
    return *rig.view->focusSection();
}

// The picker's menu as the user reads it; a separator is "—".
QStringList menuTexts(const DarkMenuPicker* picker)
{
    // Folds "&&" back to "&" because Qt action text doubles an ampersand to keep it from being
    // read as a mnemonic. A listed "Tea & Quiet" then compares equal to its menu item.
    QStringList texts;
    for (const QAction* action : picker->itemMenu()->actions())
        texts.append(action->isSeparator() ? QStringLiteral("—")
                                           : action->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
    return texts;
}

// Matches items the same way `menuTexts` reads them and triggers the first match, which runs the
// picker's handler as a menu click would.
void choose(const DarkMenuPicker* picker, const QString& text)
{
    for (QAction* action : picker->itemMenu()->actions()) {
        if (!action->isSeparator() && action->text().replace(QStringLiteral("&&"), QStringLiteral("&")) == text) {
            action->trigger();
            return;
        }
    }
    // A nonfatal failure, so the test goes on and its later checks report too.
    ADD_FAILURE() << "no item " << text.toStdString();
}

} // namespace

// Each value the slider takes is stored as minutes times 60 seconds, with exactly one write per
// change.
TEST(FocusSection, SliderStoresWholeMinutesAsSecondsOncePerStep)
{
    SettingsRig rig;
    rig.open();
    FocusSection& section = focus(rig);
    // Stops the test early if the default is not 3, since the expected writes below depend on it.
    ASSERT_EQ(section.idleMinutes(), 3);

    section.idleSlider()->setValue(4);
    EXPECT_EQ(rig.writes, QStringList { test::changed(&AppSettings::idleThresholdChanged) });
    EXPECT_EQ(rig.settings.idleThresholdSeconds(), 240);
    EXPECT_EQ(section.idleHeader()->text(), QStringLiteral("Auto-pause after 4 min"));
    EXPECT_EQ(section.idleCaption()->text(),
        QStringLiteral("No input for 4 minutes pauses the clock, backdated to your last keystroke or click so away "
                       "time is never counted. Default is 3."));

    // At one minute the caption switches to the singular "minute".
    section.idleSlider()->setValue(1);
    EXPECT_EQ(section.idleHeader()->text(), QStringLiteral("Auto-pause after 1 min"));
    EXPECT_TRUE(section.idleCaption()->text().startsWith(QStringLiteral("No input for 1 minute pauses")));

    section.idleSlider()->setValue(10);
    EXPECT_EQ(rig.settings.idleThresholdSeconds(), 600);
    // The range holds the slider at its ends.
    section.idleSlider()->setValue(11);
    EXPECT_EQ(section.idleMinutes(), 10);
    // Three writes come from the values 4, 1 and 10. Asking for 11 clamps to 10, which is already
    // held, so it adds no fourth write.
    EXPECT_EQ(rig.writes.size(), 3);
}

// The slider is given a known 200 by 22 size, and every point sits on the vertical middle, y = 11,
// so press positions map to known values.
TEST(FocusSection, DraggingTheKnobMovesInWholeSteps)
{
    SettingsRig rig;
    rig.open();
    AccentSlider* slider = focus(rig).idleSlider();
    slider->resize(200, 22);
    // Clicks at the far ends of the track, then a drag back to its middle.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(199, 11));
    EXPECT_EQ(slider->value(), 10);
    QTest::mouseMove(slider, QPoint(100, 11));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(100, 11));
    // Releasing halfway along the track, at x = 100, lands on 6 minutes.
    EXPECT_EQ(slider->value(), 6);
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(0, 11));
    EXPECT_EQ(slider->value(), 1);
    // The click at the left end gives 1 minute, stored as 60 seconds.
    EXPECT_EQ(rig.settings.idleThresholdSeconds(), 60);
}

// The moves pass through several values while the button is held, and only the header and caption
// follow them.
TEST(FocusSection, ADragStoresTheMinutesItEndsOnOnceWhenTheKnobIsLetGo)
{
    SettingsRig rig;
    rig.open();
    FocusSection& section = focus(rig);
    AccentSlider* slider = section.idleSlider();
    slider->resize(200, 22);

    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(199, 11));
    for (const int x : { 180, 150, 120, 100 })
        QTest::mouseMove(slider, QPoint(x, 11));
    EXPECT_EQ(section.idleHeader()->text(), QStringLiteral("Auto-pause after 6 min")) << "the texts follow the knob";
    EXPECT_TRUE(rig.writes.isEmpty()) << "nothing stored while the knob is held";
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(100, 11));
    // The release produces exactly one write, for the 6 minutes the knob ends on: 6 × 60 = 360.
    EXPECT_EQ(rig.writes, QStringList { test::changed(&AppSettings::idleThresholdChanged) });
    EXPECT_EQ(rig.settings.idleThresholdSeconds(), 360);

    // A drag that comes back to where it started stores nothing.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(100, 11));
    QTest::mouseMove(slider, QPoint(10, 11));
    QTest::mouseMove(slider, QPoint(100, 11));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(100, 11));
    EXPECT_EQ(rig.writes.size(), 1);
}

// A window that goes while the knob is held ends the drag there: the minutes it shows are stored, once, and the
// slider is not left held for the next opening.
TEST(FocusSection, AWindowThatGoesMidDragStoresTheMinutesShown)
{
    // Each way a window can go is a captureless lambda, so it fits the plain function pointer.
    const struct {
        const char* name;
        void (*go)(QWidget& window);
    } ways[] = {
        { "closed", [](QWidget& window) { window.close(); } },
        { "hidden", [](QWidget& window) { window.hide(); } },
    };
    // Each way gets a fresh rig, so writes and slider state from one run never reach the next.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        SettingsRig rig;
        SettingsView& view = rig.open();
        // The view is sized and shown, and events are processed, so the slider has real geometry
        // before its width and height are read.
        view.resize(480, 620);
        view.show();
        test::processEvents();
        FocusSection& section = focus(rig);
        AccentSlider* slider = section.idleSlider();
        const int y = slider->height() / 2;

        // The press jumps the knob to the right end, and the move drags it to the middle without
        // releasing.
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() - 1, y));
        QTest::mouseMove(slider, QPoint(slider->width() / 2, y));
        const int shown = section.idleMinutes();
        // A drag that ended on the stored 3 minutes (180 seconds) would rightly store nothing,
        // which would hide the write this test expects.
        ASSERT_NE(shown * 60, 180) << "the drag moved off the stored 3 min";
        EXPECT_EQ(section.idleHeader()->text(), FocusSection::idleHeaderText(shown));
        ASSERT_TRUE(rig.writes.isEmpty());

        way.go(view);
        // Closing or hiding the window stores the shown minutes exactly once.
        EXPECT_EQ(rig.writes, QStringList { test::changed(&AppSettings::idleThresholdChanged) });
        EXPECT_EQ(rig.settings.idleThresholdSeconds(), shown * 60);
        // The drag ends with the window, so the slider is not still down when it shows again.
        EXPECT_FALSE(slider->isSliderDown());

        // Shown again, a click stores as ever.
        view.show();
        test::processEvents();
        // The click at x = 0 gives 1 minute, which is 60 seconds and the second write.
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(0, y));
        EXPECT_EQ(rig.settings.idleThresholdSeconds(), 60);
        EXPECT_EQ(rig.writes.size(), 2);
    }
}

TEST(FocusSection, ANewThresholdReachesTheRunningIdleMonitor)
{
    SettingsRig rig;
    test::FakeClock clock;
    test::FakeIdleSource idleSource;
    test::FakeWorkspace workspace;
    // The monitor reads the same `rig.settings` the section writes to, so a new threshold needs no
    // rebuild of the monitor.
    IdleMonitor monitor(clock, clock, rig.settings, idleSource, workspace);
    QSignalSpy began(&monitor, &IdleMonitor::idleBegan);
    rig.open();

    // 70 idle seconds is under the default three-minute threshold of 180 seconds, so no idle
    // period begins.
    idleSource.setIdleSeconds(70);
    monitor.poll();
    EXPECT_EQ(began.size(), 0) << "three minutes by default";

    // One minute sets a 60-second threshold. The next poll sees 80 idle seconds, which is over it,
    // so `idleBegan` fires once and carries those 80 seconds.
    focus(rig).setIdleMinutes(1);
    clock.advance(10);
    idleSource.setIdleSeconds(80);
    monitor.poll();
    ASSERT_EQ(began.size(), 1);
    EXPECT_EQ(began.first().first().toDouble(), 80.0);
}

TEST(FocusSection, GoalStepsByHalfHoursWithinItsBounds)
{
    struct Case {
        const char* name;
        double stored;
        bool downEnabled;
        bool upEnabled;
        int step; // -1 for "−", +1 for "+"
        double after;
    };
    // The floor is 0.5 hours, the ceiling 12, and each step half an hour. A stored goal outside
    // the bounds is not clamped: 20 steps down to 19.5, and 0.25 steps up to 0.75.
    const Case cases[] = {
        { "the default steps up", 2, true, true, +1, 2.5 },
        { "half an hour is the floor", 0.5, false, true, +1, 1 },
        { "twelve is the ceiling", 12, true, false, -1, 11.5 },
        { "up to the ceiling", 11.5, true, true, +1, 12 },
        { "a goal above the ceiling steps down from itself", 20, true, false, -1, 19.5 },
        { "a goal under the floor steps up from itself", 0.25, false, true, +1, 0.75 },
    };
    for (const Case& c : cases) {
        SettingsRig rig;
        // The goal is stored before `open()`, so the section reads it as it builds and sets its
        // chips from it.
        rig.store([&](AppSettings& s) { s.setDailyGoalHours(c.stored); });
        rig.open();
        FocusSection& section = focus(rig);
        EXPECT_EQ(section.goalDownChip()->isEnabled(), c.downEnabled) << c.name;
        EXPECT_EQ(section.goalUpChip()->isEnabled(), c.upEnabled) << c.name;
        (c.step < 0 ? section.goalDownChip() : section.goalUpChip())->click();
        EXPECT_EQ(section.dailyGoalHours(), c.after) << c.name;
        EXPECT_EQ(rig.settings.dailyGoalHours(), c.after) << c.name;
        // The label is built by `DailyGoal::label` from the settings, so it follows the stored
        // duration style rather than a fixed format.
        EXPECT_EQ(section.goalLabel()->text(), DailyGoal::label(rig.settings, c.after)) << c.name;
    }
}

TEST(FocusSection, DisabledGoalChipsChangeNothing)
{
    SettingsRig rig;
    rig.store([&](AppSettings& s) { s.setDailyGoalHours(12); });
    rig.open();
    FocusSection& section = focus(rig);
    // A disabled button ignores `click()`. The direct `stepGoalUp()` call after it shows the
    // section also holds the ceiling on its own.
    section.goalUpChip()->click();
    section.stepGoalUp();
    EXPECT_EQ(section.dailyGoalHours(), 12.0);
    EXPECT_TRUE(rig.writes.isEmpty());
    // The down chip shows the Unicode minus sign, not a hyphen.
    EXPECT_EQ(section.goalDownChip()->text(), QStringLiteral("\u2212"));
    EXPECT_EQ(section.goalDownChip()->toolTip(), QStringLiteral("Half an hour less"));
    EXPECT_EQ(section.goalUpChip()->toolTip(), QStringLiteral("Half an hour more"));
}

TEST(FocusSection, LinkingWithNoShortcutsLeavesOnlyNone)
{
    SettingsRig rig;
    rig.open();
    FocusSection& section = focus(rig);
    EXPECT_TRUE(section.shortcutRows()->isHidden());
    EXPECT_EQ(section.linkCaption()->text(), FocusSection::linkCaptionText());

    // Switching the link on stores it and starts one run of the Shortcuts tool with the single
    // argument "list".
    section.linkToggle()->click();
    EXPECT_TRUE(rig.settings.isFocusLinked());
    ASSERT_EQ(rig.runner.runs.size(), 1);
    EXPECT_EQ(rig.runner.runs.first().arguments, QStringList { QStringLiteral("list") });
    // An empty listing leaves each picker with only "None", a title asking for a choice, and the
    // caption saying none were found.
    rig.runner.answer({});

    EXPECT_FALSE(section.shortcutRows()->isHidden());
    EXPECT_EQ(menuTexts(section.startPicker()), QStringList { QStringLiteral("None") });
    EXPECT_EQ(menuTexts(section.stopPicker()), QStringList { QStringLiteral("None") });
    EXPECT_EQ(section.startPicker()->title(), QStringLiteral("Choose a Shortcut"));
    EXPECT_FALSE(section.noShortcutsCaption()->isHidden());
    EXPECT_EQ(section.noShortcutsCaption()->text(),
        QStringLiteral("No Shortcuts found yet. Make one, then flip this off and on."));
    // Nothing here can open a Shortcuts application.
    EXPECT_TRUE(section.openShortcutsButton()->isHidden());
}

// Without the Shortcuts tool the block says why it cannot work, dimmed and out of reach, instead of offering a
// switch and pickers that do nothing; a link stored on earlier is shown off and left as it was.
TEST(FocusSection, WithoutTheShortcutsToolTheBlockIsUnavailable)
{
    // Both stored states are tried, to show that a stored link is displayed off and kept
    // unchanged.
    for (const bool storedOn : { false, true }) {
        SCOPED_TRACE(storedOn ? "stored on" : "stored off");
        SettingsRig rig;
        // The tool is marked missing before `open()`, so the section is built in its unavailable
        // form.
        rig.runner.available = false;
        rig.store([&](AppSettings& s) { s.setFocusLinked(storedOn); });
        rig.open();
        // The view is sized and shown so a real mouse click can reach the switch below.
        rig.view->resize(rig.view->sizeHint());
        rig.view->show();
        test::processEvents();
        FocusSection& section = focus(rig);

        EXPECT_FALSE(section.linkToggle()->isEnabled());
        EXPECT_FALSE(section.isFocusLinked());
        EXPECT_NE(section.linkToggle()->graphicsEffect(), nullptr) << "dimmed";
        EXPECT_TRUE(section.shortcutRows()->isHidden());
        EXPECT_EQ(section.linkCaption()->text(),
            QStringLiteral("Not available on Linux: there is no Shortcuts app here for Forvale to run when a session "
                           "starts or stops."));
        EXPECT_FALSE(section.linkCaption()->isHidden());

        // A click reaches nothing: no listing, no write.
        QTest::mouseClick(section.linkToggle(), Qt::LeftButton);
        EXPECT_TRUE(rig.runner.runs.isEmpty());
        // Only the link's change signal is ruled out; other writes do not matter to this check.
        EXPECT_FALSE(rig.writes.contains(test::changed(&AppSettings::focusLinkedChanged)));
        // The stored value stays as it was set before opening.
        EXPECT_EQ(rig.settings.isFocusLinked(), storedOn);
    }
}

TEST(FocusSection, PickersOfferTheListedNamesAndStoreEachChoiceUnderItsKey)
{
    SettingsRig rig;
    rig.store([&](AppSettings& s) { s.setFocusLinked(true); });
    // The stop shortcut holds a name the later listing does not contain.
    rig.store([&](AppSettings& s) { s.setFocusStopShortcut(QStringLiteral("Renamed since")); });
    rig.open();
    FocusSection& section = focus(rig);
    rig.view->show();
    test::processEvents();
    ASSERT_EQ(rig.runner.pendingCount(), 1) << "listed once when the section shows with the link on";
    // The empty name in the listing is dropped. The menus show "None", a separator, then the
    // listed names in order.
    rig.answerListing({ QStringLiteral("Deep Work"), QString(), QStringLiteral("Tea & Quiet") });

    const QStringList expected { QStringLiteral("None"), QStringLiteral("—"), QStringLiteral("Deep Work"),
        QStringLiteral("Tea & Quiet") };
    EXPECT_EQ(menuTexts(section.startPicker()), expected);
    EXPECT_EQ(menuTexts(section.stopPicker()), expected);
    EXPECT_TRUE(section.noShortcutsCaption()->isHidden());
    // A stored name no longer listed still titles its picker.
    EXPECT_EQ(section.stopPicker()->title(), QStringLiteral("Renamed since"));
    EXPECT_EQ(section.startPicker()->accessibleName(), QStringLiteral("Shortcut to run when a session starts"));

    // Choosing in the stop picker writes only the stop key. The stop title follows the choice, and
    // the start picker keeps its prompt.
    choose(section.stopPicker(), QStringLiteral("Tea & Quiet"));
    EXPECT_EQ(rig.writes, QStringList { test::changed(&AppSettings::focusStopShortcutChanged) });
    EXPECT_EQ(rig.settings.focusStopShortcut(), QStringLiteral("Tea & Quiet"));
    EXPECT_EQ(section.stopPicker()->title(), QStringLiteral("Tea & Quiet"));
    EXPECT_EQ(section.startPicker()->title(), QStringLiteral("Choose a Shortcut"));
    EXPECT_EQ(section.stopPicker()->accessibleName(), QStringLiteral("Shortcut to run when a session stops"));

    // "None" is stored as empty text; the key stays.
    choose(section.stopPicker(), QStringLiteral("None"));
    // The stop key was written once before, so choosing "None" leaves it present holding empty
    // text. The start key was never written and stays absent.
    EXPECT_TRUE(rig.settings.store().contains(QStringLiteral("focus.shortcut.stop")));
    EXPECT_EQ(rig.settings.focusStopShortcut(), QString());
    EXPECT_EQ(section.stopPicker()->title(), QStringLiteral("Choose a Shortcut"));
    EXPECT_FALSE(rig.settings.store().contains(QStringLiteral("focus.shortcut.start")));
}

TEST(FocusSection, EverySwitchOnListsAgainAndTheLastAnswerStays)
{
    SettingsRig rig;
    rig.open();
    FocusSection& section = focus(rig);
    rig.view->show();
    test::processEvents();
    EXPECT_EQ(rig.runner.pendingCount(), 0) << "the link is off";

    // On, off, then on again: each switch-on starts its own listing, so two are pending.
    section.linkToggle()->click();
    section.linkToggle()->click();
    EXPECT_FALSE(rig.settings.isFocusLinked());
    EXPECT_TRUE(section.shortcutRows()->isHidden());
    section.linkToggle()->click();
    ASSERT_EQ(rig.runner.pendingCount(), 2);

    // The answers arrive in the order the listings started, and the later one replaces the names.
    rig.answerListing({ QStringLiteral("Older") });
    rig.answerListing({ QStringLiteral("Newer") });
    EXPECT_EQ(section.shortcutNames(), QStringList { QStringLiteral("Newer") });

    // Switched off, the choices and the names stay as they are.
    choose(section.startPicker(), QStringLiteral("Newer"));
    // Switching off neither clears the listed names nor the stored start choice.
    section.linkToggle()->click();
    EXPECT_EQ(section.shortcutNames(), QStringList { QStringLiteral("Newer") });
    EXPECT_EQ(rig.settings.focusStartShortcut(), QStringLiteral("Newer"));
}

TEST(FocusSection, OpenShortcutsShowsWhereSomethingOpensIt)
{
    SettingsRig rig;
    int opened = 0;
    // With `openShortcutsApp` set, the button is shown and each click calls it.
    rig.openShortcutsApp = [&opened] { ++opened; };
    rig.store([&](AppSettings& s) { s.setFocusLinked(true); });
    rig.open();
    DarkButton* button = focus(rig).openShortcutsButton();
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->text(), QStringLiteral("Open Shortcuts"));
    button->click();
    EXPECT_EQ(opened, 1);
}
