/*
 * Defines the closing code's logging category, "forvale.closing".
 */
#include "closing/Logging.h"

namespace forvale {

// By default it shows info and above and drops debug messages.
Q_LOGGING_CATEGORY(lcClosing, "forvale.closing", QtInfoMsg)

} // namespace forvale
