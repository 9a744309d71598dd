/*
 * Defines the wrapped log category; messages below info are off by default.
 */
#include "wrapped/Logging.h"

namespace forvale {

Q_LOGGING_CATEGORY(lcWrapped, "forvale.wrapped", QtInfoMsg)

} // namespace forvale
