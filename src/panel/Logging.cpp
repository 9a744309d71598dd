#include "panel/Logging.h"

namespace forvale {

Q_LOGGING_CATEGORY(lcPanel, "forvale.panel", QtInfoMsg)

} // namespace forvale
