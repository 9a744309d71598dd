#include "settings/Logging.h"

namespace forvale {

// Messages in the "forvale.settings" category are enabled from info severity up.
Q_LOGGING_CATEGORY(lcSettings, "forvale.settings", QtInfoMsg)

} // namespace forvale
