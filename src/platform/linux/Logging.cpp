#include "platform/linux/Logging.h"

namespace forvale {

Q_LOGGING_CATEGORY(lcPlatformLinux, "forvale.platform.linux", QtInfoMsg)

} // namespace forvale
