#include "platform/linux/DetachedApplicationLauncher.h"

#include <QDir>
#include <QProcess>

namespace forvale {

bool DetachedApplicationLauncher::startDetached(const QString& program, const QStringList& arguments)
{
    // The working folder of the running copy may be the one it is being moved out of.
    return QProcess::startDetached(program, arguments, QDir::homePath());
}

} // namespace forvale
