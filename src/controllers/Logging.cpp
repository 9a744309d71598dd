/*
 * Defines the controllers' logging category; its debug messages are off by default.
 */
#include "controllers/Logging.h"

namespace forvale {

Q_LOGGING_CATEGORY(lcControllers, "forvale.controllers", QtInfoMsg)

} // namespace forvale
