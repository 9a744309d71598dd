/*
 * Reads the ceremony's two switches from the preferences each time they are asked, keeping no
 * copy.
 */
#include "ceremony/CeremonyPreferences.h"

#include "platform/Preferences.h"

namespace forvale::CeremonyPreferences {

bool isDisabled(const Preferences& preferences)
{
    return preferences.boolValue(disabledKey);
}

bool isBlackout(const Preferences& preferences)
{
    return preferences.value(blackoutKey, true).toBool();
}

} // namespace forvale::CeremonyPreferences
