/*
 * Defines the ceremony web log category, showing info messages and above by default.
 */
#include "ceremony/web/Logging.h"

namespace forvale {

Q_LOGGING_CATEGORY(lcCeremonyWeb, "forvale.ceremony.web", QtInfoMsg)

} // namespace forvale
