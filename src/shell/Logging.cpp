#include "shell/Logging.h"

namespace forvale {

Q_LOGGING_CATEGORY(lcShell, "forvale.shell", QtInfoMsg)

} // namespace forvale
