/*
 * Defines the notch logging category, with info and above enabled by default.
 */
#include "notch/Logging.h"

namespace forvale {

Q_LOGGING_CATEGORY(lcNotch, "forvale.notch", QtInfoMsg)

} // namespace forvale
