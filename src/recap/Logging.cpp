/*
 * Defines the recap logging category, enabled from info messages up.
 */
#include "recap/Logging.h"

namespace forvale {

Q_LOGGING_CATEGORY(lcRecap, "forvale.recap", QtInfoMsg)

} // namespace forvale
