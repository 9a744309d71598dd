/*
 * Defines the tracking log category, which shows info messages and above by default.
 */
#include "tracking/Logging.h"

namespace forvale {

Q_LOGGING_CATEGORY(lcTracking, "forvale.tracking", QtInfoMsg)

} // namespace forvale
