#pragma once

#include "tracking/DurationStyle.h"

#include <QString>
#include <QVariant>

namespace forvale {

class LoginItem;
class AppSettings;

// What the Settings window shows when it opens, read once from the preferences and the login item. Pure logic: the
// window seeds its controls from it before connecting them, so opening it writes nothing.
struct SettingsValues {
    int idleMinutes = 3;
    double dailyGoalHours = 2;
    bool rippleOn = true;
    bool ceremonyBlackout = true;
    bool autoModeOn = true;
    bool focusLinked = false;
    QString focusStartShortcut;
    QString focusStopShortcut;
    bool autoStartOn = false;
    bool launchAtLogin = false;
    DurationStyle durationStyle = DurationStyle::natural;

    static SettingsValues read(const AppSettings& settings, const LoginItem& loginItem);

    // The idle threshold in force (`AppSettings::idleThresholdSeconds`) as whole minutes 1…10: divided by 60,
    // rounded half away from zero.
    static int idleMinutesFrom(double thresholdSeconds);
};

} // namespace forvale
