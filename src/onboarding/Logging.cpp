/*
 * Onboarding's logging category: info and above show by default, debug does not.
 */
#include "onboarding/Logging.h"

namespace forvale {

Q_LOGGING_CATEGORY(lcOnboarding, "forvale.onboarding", QtInfoMsg)

} // namespace forvale
