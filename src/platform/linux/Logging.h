#pragma once

#include <QLoggingCategory>

namespace forvale {

// "forvale.platform.linux": warnings when a service turns out unavailable or a file operation fails; debug output is
// off unless QT_LOGGING_RULES turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcPlatformLinux)

} // namespace forvale
