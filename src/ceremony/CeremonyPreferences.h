#pragma once

#include "controllers/AbstractRippleOverlayController.h"

#include <QString>

namespace forvale {

class Preferences;

// The two switches of the start ceremony, as Settings writes them and the ceremony reads them each time it plays.
namespace CeremonyPreferences {

// Bool: no ceremony and no collapse ripple (absent means false: the ceremony plays). The model reads it too.
inline const QString disabledKey = AbstractRippleOverlayController::disabledDefaultsKey;
// Bool: the ceremony plays on a black screen rather than over the dimmed desktop. Registered true by the ceremony,
// so absent means true.
inline const QString blackoutKey = QStringLiteral("ceremony.blackout");

bool isDisabled(const Preferences& preferences);
// The stored choice; true when absent, whether or not the default was registered yet.
bool isBlackout(const Preferences& preferences);

} // namespace CeremonyPreferences
} // namespace forvale
