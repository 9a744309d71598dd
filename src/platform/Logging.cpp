#include "platform/Logging.h"

namespace forvale {

Q_LOGGING_CATEGORY(lcPlatform, "forvale.platform", QtInfoMsg)

} // namespace forvale
