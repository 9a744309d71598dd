/*
 * Tests drive the GENERAL section of the settings view through a SettingsRig, whose fake login
 * item reports a status and can be set to let registration and removal succeed or fail. The login
 * switch must end on the status the login item reports, and it never writes to the settings. The
 * other tests cover the hot key status line, the duration style picker and its effect on the FOCUS
 * goal label, and the welcome replay button.
 */
#include "settings/GeneralSection.h"

#include "kit/BrandToggle.h"
#include "tracking/DailyGoal.h"
#include "kit/DarkButton.h"
#include "kit/DarkMenuPicker.h"
#include "settings/FocusSection.h"
#include "settings/SettingsRig.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

#include <gtest/gtest.h>

using namespace forvale;
using forvale::test::FakeLoginItem;
using forvale::test::SettingsRig;
using Status = forvale::LoginItem::Status;

namespace {

GeneralSection& general(SettingsRig& rig)
{
    // Valid only after `rig.open()` has built the view.
    return *rig.view->generalSection();
}

} // namespace

TEST(GeneralSection, LoginSwitchEndsOnWhatTheSystemReports)
{
    // `afterRegister` is the status the fake reports once registration has been asked for.
    // `registers` and `unregisters` are the call counts expected from one flip, and `shownAfter`
    // is the switch state expected after it.
    struct Case {
        const char* name;
        Status initial;
        bool registerSucceeds;
        Status afterRegister;
        bool unregisterSucceeds;
        int registers;
        int unregisters;
        bool shownAfter;
        const char* line; // beside the switch; none when the login item followed it
    };
    // Shared by the three cases where switching on does not leave the item enabled.
    const char* notAdded = "Couldn\u2019t add Forvale to your desktop\u2019s autostart list.";
    // "Held for approval" registers successfully but the status stays notRegistered, and "refused"
    // fails while the status reads enabled. Both end with the switch off, so the switch needs both
    // a successful call and an enabled status to show on.
    const Case cases[] = {
        { "switched on", Status::notRegistered, true, Status::enabled, true, 1, 0, true, nullptr },
        { "held for the user's approval", Status::notRegistered, true, Status::notRegistered, true, 1, 0, false,
            notAdded },
        { "refused", Status::notRegistered, false, Status::enabled, true, 1, 0, false, notAdded },
        { "no login items on this system", Status::unavailable, false, Status::unavailable, true, 1, 0, false,
            notAdded },
        { "switched off", Status::enabled, true, Status::enabled, true, 0, 1, false, nullptr },
        { "could not be switched off", Status::enabled, true, Status::enabled, false, 0, 1, true,
            "Couldn\u2019t remove Forvale from your desktop\u2019s autostart list." },
    };
    for (const Case& c : cases) {
        SettingsRig rig;
        rig.loginItem.setStatus(c.initial);
        rig.loginItem.registerSucceeds = c.registerSucceeds;
        rig.loginItem.statusAfterRegister = c.afterRegister;
        rig.loginItem.unregisterSucceeds = c.unregisterSucceeds;
        rig.open();
        GeneralSection& section = general(rig);
        // The switch starts from the login item's status, on only when it is enabled.
        EXPECT_EQ(section.launchAtLogin(), c.initial == Status::enabled) << c.name;
        section.loginToggle()->click();
        EXPECT_EQ(rig.loginItem.registerCalls(), c.registers) << c.name;
        EXPECT_EQ(rig.loginItem.unregisterCalls(), c.unregisters) << c.name;
        EXPECT_EQ(section.launchAtLogin(), c.shownAfter) << c.name;
        // `isVisibleTo` the view is used because the view is never shown here.
        EXPECT_EQ(section.loginFailure()->isVisibleTo(rig.view.get()), c.line != nullptr) << c.name;
        if (c.line) {
            EXPECT_EQ(section.loginFailure()->text(), QString::fromUtf8(c.line)) << c.name;
        }
        // The login state lives in the login item, not the settings, so no flip writes anything.
        EXPECT_TRUE(rig.writes.isEmpty()) << c.name;

        // A flip the login item follows takes the line away.
        rig.loginItem.registerSucceeds = rig.loginItem.unregisterSucceeds = true;
        rig.loginItem.statusAfterRegister = Status::enabled;
        if (c.initial != Status::unavailable) {
            section.loginToggle()->click();
            EXPECT_FALSE(section.loginFailure()->isVisibleTo(rig.view.get())) << c.name;
        }
    }
}

TEST(GeneralSection, LoginSwitchFollowsChangesMadeOutsideWithoutRegistering)
{
    SettingsRig rig;
    rig.open();
    GeneralSection& section = general(rig);
    ASSERT_FALSE(section.launchAtLogin());
    // Switched on elsewhere while the window is open; the user then flips the switch to what is already so.
    rig.loginItem.setStatus(Status::enabled);
    // The item is already enabled, so asking for on registers nothing and the switch simply shows
    // on.
    section.setLaunchAtLogin(true);
    EXPECT_EQ(rig.loginItem.registerCalls(), 0);
    EXPECT_TRUE(section.launchAtLogin());

    // Switched off elsewhere; showing the window again reads the real state.
    rig.loginItem.setStatus(Status::notRegistered);
    // Showing the view rereads the status without registering or removing anything.
    rig.view->show();
    EXPECT_FALSE(section.launchAtLogin());
    EXPECT_EQ(rig.loginItem.registerCalls() + rig.loginItem.unregisterCalls(), 0);
}

TEST(GeneralSection, HotKeyStatusShowsActiveOrWhyNot)
{
    SettingsRig rig;
    rig.open();
    GeneralSection& section = general(rig);
    EXPECT_EQ(section.hotKeyRow()->toolTip(),
        QStringLiteral("Starts or stops forvale from inside any app. Fixed in this version."));

    // Active with no message shows the active row and hides the error.
    rig.view->setHotKeyStatus(true, std::nullopt);
    EXPECT_FALSE(section.hotKeyActive()->isHidden());
    EXPECT_TRUE(section.hotKeyError()->isHidden());
    EXPECT_EQ(section.hotKeyActiveLabel()->text(), QStringLiteral("Alt+Super+B \u00B7 active"));

    // Inactive with no message shows the section's own "unavailable" line.
    rig.view->setHotKeyStatus(false, std::nullopt);
    EXPECT_TRUE(section.hotKeyActive()->isHidden());
    EXPECT_FALSE(section.hotKeyError()->isHidden());
    EXPECT_EQ(section.hotKeyError()->text(), QStringLiteral("Alt+Super+B unavailable"));

    const QString taken = QStringLiteral("Alt+Super+B is already used by another app.");
    // A given reason replaces that line word for word and is right-aligned.
    rig.view->setHotKeyStatus(false, taken);
    EXPECT_EQ(section.hotKeyError()->text(), taken);
    EXPECT_TRUE(section.hotKeyError()->alignment() & Qt::AlignRight);
}

TEST(GeneralSection, PickingAnotherStyleStoresItAndTellsTheWindowsOnce)
{
    SettingsRig rig;
    int posts = 0;
    // `posts` counts the tracker's `sessionsChanged` signal, which is how the windows hear of a
    // new style.
    QObject::connect(&rig.tracker, &TrackerCore::sessionsChanged, [&posts] { ++posts; });
    rig.open();
    GeneralSection& section = general(rig);
    DarkMenuPicker* picker = section.stylePicker();
    EXPECT_EQ(picker->title(), QStringLiteral("Natural \u00B7 3.5 h"));
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("How durations are written"));
    QStringList items;
    for (const QAction* action : picker->itemMenu()->actions())
        items.append(action->text());
    EXPECT_EQ(items,
        (QStringList { QStringLiteral("Natural   3.5 h"), QStringLiteral("Hours and minutes   3 h 30 min"),
            QStringLiteral("Minutes only   210 min"), QStringLiteral("Clock   3:30:12") }));

    // Item 0 is the style already in force, so choosing it writes nothing and tells no window.
    picker->itemMenu()->actions().at(0)->trigger();
    EXPECT_TRUE(rig.writes.isEmpty());
    EXPECT_EQ(posts, 0);

    // Item 3 stores the clock style, with one write and one post, and the title shows its own
    // sample.
    picker->itemMenu()->actions().at(3)->trigger();
    EXPECT_EQ(rig.writes, QStringList { test::changed(&AppSettings::durationStyleChanged) });
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(rig.settings.durationStyle(), DurationStyle::clock);
    EXPECT_EQ(picker->title(), QStringLiteral("Clock \u00B7 3:30:12"));
    // The goal in the FOCUS card reads in the new style too.
    EXPECT_EQ(rig.view->focusSection()->goalLabel()->text(), DailyGoal::label(rig.settings, 2));
    EXPECT_NE(rig.view->focusSection()->goalLabel()->text(), QStringLiteral("2 h"));
}

TEST(GeneralSection, ShowingTheWelcomeAgainStaysArmedUntilTheNextOpening)
{
    SettingsRig rig;
    rig.open();
    GeneralSection& section = general(rig);
    EXPECT_EQ(section.welcomeCaption()->text(),
        QStringLiteral("Opens the welcome again, right away. Your log is untouched."));
    // Each click asks the rig to replay the welcome and changes the caption. The button stays
    // enabled, so a second click replays again.
    section.welcomeButton()->click();
    EXPECT_EQ(rig.welcomeReplays, 1);
    EXPECT_EQ(section.welcomeCaption()->text(), QStringLiteral("The welcome window is open."));
    section.welcomeButton()->click();
    EXPECT_EQ(rig.welcomeReplays, 2);
    EXPECT_TRUE(section.welcomeButton()->isEnabled());

    // After the view is opened again, the replay no longer shows as armed.
    rig.open();
    EXPECT_FALSE(general(rig).isWelcomeReplayArmed());
}
