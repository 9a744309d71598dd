/*
 * Defines the "forvale.automode" category, with debug output off by default.
 */
#include "automode/Logging.h"

namespace forvale {

Q_LOGGING_CATEGORY(lcAutomode, "forvale.automode", QtInfoMsg)

} // namespace forvale
