#include "settings/SettingsValues.h"

#include "automode/AutoSkillMonitor.h"
#include "ceremony/CeremonyPreferences.h"
#include "tracking/DailyGoal.h"
#include "platform/LoginItem.h"
#include "platform/Preferences.h"
#include "tracking/FocusLink.h"
#include "tracking/IdleMonitor.h"

#include <algorithm>
#include <cmath>

namespace forvale {

int SettingsValues::idleMinutesFrom(const QVariant& storedSeconds)
{
    bool isNumber = false;
    double seconds = storedSeconds.toDouble(&isNumber);
    // The same rule as the idle monitor's, so the slider shows the threshold in force.
    if (!isNumber || !std::isfinite(seconds) || seconds < IdleMonitor::minimumThresholdSeconds)
        seconds = IdleMonitor::defaultThresholdSeconds;
    // std::round takes halves away from zero.
    return static_cast<int>(std::clamp(std::round(seconds / 60), 1.0, 10.0));
}

SettingsValues SettingsValues::read(const Preferences& preferences, const LoginItem& loginItem)
{
    SettingsValues values;
    values.idleMinutes = idleMinutesFrom(preferences.value(IdleMonitor::thresholdDefaultsKey));
    values.dailyGoalHours = DailyGoal::hours(preferences);
    values.rippleOn = !CeremonyPreferences::isDisabled(preferences);
    values.ceremonyBlackout = CeremonyPreferences::isBlackout(preferences);
    values.autoModeOn = preferences.value(AutoSkillMonitor::enabledKey, true).toBool();
    values.focusLinked = preferences.boolValue(FocusLink::enabledKey);
    values.focusStartShortcut = preferences.stringValue(FocusLink::startShortcutKey);
    values.focusStopShortcut = preferences.stringValue(FocusLink::stopShortcutKey);
    values.autoStartOn = preferences.boolValue(AutoSkillMonitor::autoStartKey);
    values.launchAtLogin = loginItem.isEnabled();
    values.durationStyle = DurationStyle::current(preferences);
    return values;
}

} // namespace forvale
