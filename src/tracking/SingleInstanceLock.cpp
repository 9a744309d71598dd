#include "tracking/SingleInstanceLock.h"

#include "tracking/AppPaths.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace forvale {

bool SingleInstanceLock::acquire()
{
    const QByteArray path = QFile::encodeName(AppPaths::supportDir() + QLatin1Char('/') + AppPaths::instanceLockName);
    s_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
