#include "kit/Logging.h"

namespace forvale {

Q_LOGGING_CATEGORY(lcKit, "forvale.kit", QtInfoMsg)

} // namespace forvale
