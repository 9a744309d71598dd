/*
 * Reads what the Settings window shows at opening into one value struct: `read` copies each
 * preference from `AppSettings` and the login item's state once, turning the idle threshold into
 * minutes through `idleMinutesFrom`.
 */
#include "settings/SettingsValues.h"

#include "platform/LoginItem.h"
#include "tracking/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace forvale {

// 150 s gives 2.5, rounded to 3; 89 s gives 1; 0 or a negative threshold is clamped to 1; 900 s
// gives 15, clamped to 10.
int SettingsValues::idleMinutesFrom(double thresholdSeconds)
{
    // std::round takes halves away from zero.
    return static_cast<int>(std::clamp(std::round(thresholdSeconds / 60), 1.0, 10.0));
}

SettingsValues SettingsValues::read(const AppSettings& settings, const LoginItem& loginItem)
{
    SettingsValues values;
    // The threshold in force, as the idle monitor reads it.
    values.idleMinutes = idleMinutesFrom(settings.idleThresholdSeconds());
    values.dailyGoalHours = settings.dailyGoalHours();
    // The stored flag says the ceremony is off, so the ripple switch shows its inverse.
    values.rippleOn = !settings.isCeremonyDisabled();
    values.ceremonyBlackout = settings.isCeremonyBlackout();
    values.autoModeOn = settings.isAutoModeEnabled();
    values.focusLinked = settings.isFocusLinked();
    values.focusStartShortcut = settings.focusStartShortcut();
    values.focusStopShortcut = settings.focusStopShortcut();
    values.autoStartOn = settings.isAutoStartEnabled();
    values.launchAtLogin = loginItem.isEnabled();
    values.durationStyle = settings.durationStyle();
    return values;
}

} // namespace forvale
