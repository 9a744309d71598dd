#include "tracking/SingleInstanceLock.h"

#include "tracking/AppPaths.h"
#include "tracking/Logging.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace forvale {

bool SingleInstanceLock::acquire()
{
    const QString folder = AppPaths::supportDir();
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + AppPaths::instanceLockName);
    const bool existed = ::access(path.constData(), F_OK) == 0;
    // Never blocks, whatever sits at the path; only a regular file serves as the lock.
    s_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
    if (s_fd < 0)
        qCWarning(lcTracking, "Could not open the instance lock %s: %s", path.constData(),
            qUtf8Printable(qt_error_string(errno)));
    struct stat info { };
    if (s_fd >= 0 && (::fstat(s_fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        qCWarning(lcTracking, "Could not use the instance lock %s: not a regular file", path.constData());
        ::close(s_fd);
        s_fd = -1;
    }
    if (s_fd >= 0 && !existed)
        (void)AppPaths::syncFolder(folder);
    if (s_fd >= 0 && ::flock(s_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(s_fd);
        s_fd = -1;
        return false;
    }
    return true;
}

int SingleInstanceLock::fd()
{
    return s_fd;
}

} // namespace forvale
