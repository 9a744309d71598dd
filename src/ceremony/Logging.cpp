/*
 * Defines the ceremony's logging category, which reports info messages and above by default.
 */
#include "ceremony/Logging.h"

namespace forvale {

Q_LOGGING_CATEGORY(lcCeremony, "forvale.ceremony", QtInfoMsg)

} // namespace forvale
