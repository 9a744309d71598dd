#include "platform/linux/DetachedApplicationLauncher.h"

#include "platform/linux/Logging.h"

#include <QDir>
#include <QProcess>

namespace forvale {

bool DetachedApplicationLauncher::startDetached(const QString& program, const QStringList& arguments)
{
    // The working folder of the running copy may be the one it is being moved out of.
    if (QProcess::startDetached(program, arguments, QDir::homePath()))
        return true;
    qCWarning(lcPlatformLinux, "Could not start %s", qUtf8Printable(program));
    return false;
}

} // namespace forvale
