#include "settings/SettingsValues.h"

#include "automode/AutoSkillMonitor.h"
#include "ceremony/CeremonyPreferences.h"
#include "tracking/DailyGoal.h"
#include "platform/Preferences.h"
#include "support/FakeLoginItem.h"
#include "tracking/FocusLink.h"
#include "tracking/IdleMonitor.h"

#include <gtest/gtest.h>

#include <limits>

using namespace forvale;

TEST(SettingsValues, IdleMinutesFollowTheThresholdInForce)
{
    struct Case {
        const char* name;
        QVariant stored;
        int minutes;
    };
    const Case cases[] = {
        { "absent", QVariant(), 3 },
        { "under ten seconds is the default", 9, 3 },
        { "ten seconds rounds to 0 and is clamped to 1", 10, 1 },
        { "89 seconds", 89, 1 },
        { "90 seconds rounds half away from zero", 90, 2 },
        { "150 seconds", 150, 3 },
        { "600 seconds", 600, 10 },
        { "an hour is clamped to 10", 3600, 10 },
        { "not a number", QStringLiteral("soon"), 3 },
        { "endless", std::numeric_limits<double>::infinity(), 3 },
        { "NaN", std::numeric_limits<double>::quiet_NaN(), 3 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsValues::idleMinutesFrom(c.stored), c.minutes) << c.name;
}

TEST(SettingsValues, NothingStoredOpensWithTheDefaults)
{
    Preferences preferences;
    for (const auto status : { LoginItem::Status::enabled, LoginItem::Status::notRegistered }) {
        const test::FakeLoginItem loginItem(status);
        const SettingsValues values = SettingsValues::read(preferences, loginItem);
        EXPECT_EQ(values.idleMinutes, 3);
        EXPECT_EQ(values.dailyGoalHours, 2.0);
        EXPECT_TRUE(values.rippleOn);
        EXPECT_TRUE(values.ceremonyBlackout);
        EXPECT_TRUE(values.autoModeOn);
        EXPECT_FALSE(values.autoStartOn);
        EXPECT_FALSE(values.focusLinked);
        EXPECT_TRUE(values.focusStartShortcut.isEmpty());
        EXPECT_TRUE(values.focusStopShortcut.isEmpty());
        EXPECT_EQ(values.durationStyle, DurationStyle::natural);
        EXPECT_EQ(values.launchAtLogin, status == LoginItem::Status::enabled);
    }
}

TEST(SettingsValues, StoredChoicesAreReadAsStored)
{
    Preferences preferences;
    preferences.setValue(IdleMonitor::thresholdDefaultsKey, 240);
    DailyGoal::setHours(preferences, 20);
    preferences.setValue(CeremonyPreferences::disabledKey, true);
    // The registered default is true, so a stored false must not read as absent.
    preferences.setValue(CeremonyPreferences::blackoutKey, false);
    preferences.setValue(AutoSkillMonitor::enabledKey, false);
    preferences.setValue(AutoSkillMonitor::autoStartKey, true);
    preferences.setValue(FocusLink::enabledKey, true);
    preferences.setValue(FocusLink::startShortcutKey, QStringLiteral("Deep Work"));
    preferences.setValue(DurationStyle::defaultsKey, QStringLiteral("clock"));

    const SettingsValues values = SettingsValues::read(preferences, test::FakeLoginItem());
    EXPECT_EQ(values.idleMinutes, 4);
    EXPECT_EQ(values.dailyGoalHours, 20.0);
    EXPECT_FALSE(values.rippleOn);
    EXPECT_FALSE(values.ceremonyBlackout);
    EXPECT_FALSE(values.autoModeOn);
    EXPECT_TRUE(values.autoStartOn);
    EXPECT_TRUE(values.focusLinked);
    EXPECT_EQ(values.focusStartShortcut, QStringLiteral("Deep Work"));
    EXPECT_TRUE(values.focusStopShortcut.isEmpty());
    EXPECT_EQ(values.durationStyle, DurationStyle::clock);
}
