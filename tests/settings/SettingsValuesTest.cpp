/*
 * Checks how SettingsValues::read turns what the preferences store holds, together with a login
 * item's status, into the values the Settings window opens with. The first test writes raw values
 * straight into the store under the idle key, including malformed ones, and compares the whole
 * minutes that come out. The other two tests read with nothing stored, or after writing through
 * the AppSettings setters. Each case builds its own AppSettings and login item.
 */
#include "settings/SettingsValues.h"

#include "tracking/AppSettings.h"
#include "support/FakeLoginItem.h"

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
    // As stored (a hand-edited file may hold anything), through the threshold in force.
    for (const Case& c : cases) {
        AppSettings settings;
        // The key is removed before each case, so the absent case reads no value whatever the
        // store held before.
        settings.store().remove(QStringLiteral("idle.thresholdSeconds"));
        if (c.stored.isValid())
            settings.store().setValue(QStringLiteral("idle.thresholdSeconds"), c.stored);
        // For example, 150 seconds is 2.5 minutes and rounds to 3; 3600 seconds is 60 minutes and
        // is clamped down to 10.
        EXPECT_EQ(SettingsValues::read(settings, test::FakeLoginItem()).idleMinutes, c.minutes) << c.name;
    }
}

TEST(SettingsValues, NothingStoredOpensWithTheDefaults)
{
    AppSettings settings;
    for (const auto status : { LoginItem::Status::enabled, LoginItem::Status::notRegistered }) {
        const test::FakeLoginItem loginItem(status);
        const SettingsValues values = SettingsValues::read(settings, loginItem);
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
        // The login value comes from the login item's status, not from the preferences: only the
        // enabled status reads as on.
        EXPECT_EQ(values.launchAtLogin, status == LoginItem::Status::enabled);
    }
}

TEST(SettingsValues, StoredChoicesAreReadAsStored)
{
    AppSettings settings;
    settings.setIdleThresholdSeconds(240);
    settings.setDailyGoalHours(20);
    settings.setCeremonyDisabled(true);
    // Absent reads true, so a stored false must not read as absent.
    settings.setCeremonyBlackout(false);
    settings.setAutoModeEnabled(false);
    settings.setAutoStartEnabled(true);
    settings.setFocusLinked(true);
    settings.setFocusStartShortcut(QStringLiteral("Deep Work"));
    settings.setDurationStyle(DurationStyle::clock);

    const SettingsValues values = SettingsValues::read(settings, test::FakeLoginItem());
    // 240 seconds is four whole minutes, already inside the 1 to 10 range, so it reads as 4
    // unchanged.
    EXPECT_EQ(values.idleMinutes, 4);
    EXPECT_EQ(values.dailyGoalHours, 20.0);
    // The ripple switch reads as the inverse of the disabled flag, so true stored reads as off.
    EXPECT_FALSE(values.rippleOn);
    EXPECT_FALSE(values.ceremonyBlackout);
    EXPECT_FALSE(values.autoModeOn);
    EXPECT_TRUE(values.autoStartOn);
    EXPECT_TRUE(values.focusLinked);
    EXPECT_EQ(values.focusStartShortcut, QStringLiteral("Deep Work"));
    EXPECT_TRUE(values.focusStopShortcut.isEmpty());
    EXPECT_EQ(values.durationStyle, DurationStyle::clock);
}
