#include "tracking/SingleInstanceLock.h"

#include "platform/Preferences.h"
#include "platform/PrivateFile.h"
#include "tracking/AppPaths.h"
#include "tracking/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace forvale {

namespace {

enum class Outcome { held, heldElsewhere, unopenable };

// Opens the lock file (made 0600 when missing) and takes its lock without waiting. Never blocks and never follows a
// link, whatever sits at the path: only a regular file serves as the lock.
Outcome take(const QString& path, int& fd)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info { };
    const bool existed = ::lstat(native.constData(), &info) == 0;
    fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qCWarning(lcTracking, "Could not open the instance lock %s: %s", native.constData(),
            qUtf8Printable(qt_error_string(errno)));
        return Outcome::unopenable;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        qCWarning(lcTracking, "Could not use the instance lock %s: not a regular file", native.constData());
        ::close(fd);
        fd = -1;
        return Outcome::unopenable;
    }
    if (!existed)
        (void)AppPaths::syncFolder(QFileInfo(path).absolutePath());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fd = -1;
        return Outcome::heldElsewhere;
    }
    return Outcome::held;
}

QString dataLockPath()
{
    return AppPaths::supportDir() + QLatin1Char('/') + AppPaths::instanceLockName;
}

// The whole of a small file of /proc (whose size reads as 0), or nothing.
QByteArray readProcFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray contents;
    char buffer[1024];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && contents.size() < 65536)
        contents.append(buffer, got);
    ::close(fd);
    return contents;
}

} // namespace

QString SingleInstanceLock::configLockPath()
{
    return QFileInfo(Preferences::defaultFilePath()).absolutePath() + QLatin1Char('/') + AppPaths::instanceLockName;
}

bool SingleInstanceLock::acquire()
{
    // The data folder's lock first: an earlier version's copy holds that one alone.
    if (take(dataLockPath(), s_fd) == Outcome::heldElsewhere)
        return false;
    // The configuration folder's stands when the data folder does not (a file in its place, no permission), so a
    // copy that started then and one that starts once the folder is back still meet there.
    const QString configLock = configLockPath();
    (void)PrivateFile::makeFolders(QFileInfo(configLock).absolutePath(), 0700);
    if (take(configLock, s_configFd) == Outcome::heldElsewhere) {
        if (s_fd >= 0)
            ::close(s_fd);
        s_fd = -1;
        return false;
    }
    return true;
}

std::optional<FileError> SingleInstanceLock::lockDataFolderLate()
{
    if (s_fd >= 0 || s_configFd < 0)
        return std::nullopt;
    const QString path = dataLockPath();
    if (take(path, s_fd) != Outcome::heldElsewhere)
        return std::nullopt;
    return FileError { EBUSY, AppPaths::folderName + QStringLiteral(": In use by another copy of Forvale"),
        FileError::Cause::inUseByAnotherCopy };
}

int SingleInstanceLock::fd()
{
    return s_fd;
}

bool SingleInstanceLock::isHeld()
{
    return s_fd >= 0 || s_configFd >= 0;
}

bool SingleInstanceLock::isHeldBy(qint64 pid)
{
    if (pid <= 0)
        return false;
    std::vector<std::pair<dev_t, ino_t>> lockFiles;
    for (const QString& path : { dataLockPath(), configLockPath() }) {
        struct stat info { };
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode))
            lockFiles.emplace_back(info.st_dev, info.st_ino);
    }
    if (lockFiles.empty())
        return false;
    const QString process = QStringLiteral("/proc/%1").arg(pid);
    const QStringList descriptors
        = QDir(process + QStringLiteral("/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(descriptors.cbegin(), descriptors.cend(), [&](const QString& descriptor) {
        struct stat info { };
        if (::stat(QFile::encodeName(process + QStringLiteral("/fd/") + descriptor).constData(), &info) != 0
            || std::find(lockFiles.cbegin(), lockFiles.cend(), std::pair(info.st_dev, info.st_ino))
                == lockFiles.cend()) {
            return false;
        }
        // Open is not enough: the lock itself, exclusive, is listed with the descriptor that took it.
        const QList<QByteArray> lines
            = readProcFile(QFile::encodeName(process + QStringLiteral("/fdinfo/") + descriptor)).split('\n');
        return std::any_of(lines.cbegin(), lines.cend(), [](const QByteArray& line) {
            return line.startsWith("lock:") && line.contains(" FLOCK ") && line.contains(" WRITE ");
        });
    });
}

} // namespace forvale
