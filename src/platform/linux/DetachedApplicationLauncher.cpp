#include "platform/linux/DetachedApplicationLauncher.h"

#include "platform/linux/Logging.h"

#include <QDir>
#include <QProcess>

namespace forvale {

DetachedApplicationLauncher::DetachedApplicationLauncher(const QProcessEnvironment& environment)
    : m_environment(environment)
{
}

bool DetachedApplicationLauncher::startDetached(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The working folder of the running copy may be the one it is being moved out of.
    process.setWorkingDirectory(QDir::homePath());
    process.setProcessEnvironment(m_environment);
    if (process.startDetached())
        return true;
    qCWarning(lcPlatformLinux, "Could not start %s", qUtf8Printable(program));
    return false;
}

} // namespace forvale
