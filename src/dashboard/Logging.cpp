/*
 * Defines the dashboard's logging category, with info messages and above enabled by default.
 */
#include "dashboard/Logging.h"

namespace forvale {

Q_LOGGING_CATEGORY(lcDashboard, "forvale.dashboard", QtInfoMsg)

} // namespace forvale
