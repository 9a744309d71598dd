#include "tracking/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUuid>

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace forvale {

namespace {

const QString sessionsName = QStringLiteral("sessions.jsonl");
const QString markerName = QStringLiteral("open-session.json");
const QString skillsName = QStringLiteral("skills.json");
const QString autoRulesName = QStringLiteral("auto-rules.json");
const QString corruptSessionsName = QStringLiteral("corrupt-sessions.jsonl");
const QString orphanedMarkerName = QStringLiteral("orphaned-session.json");
const QString nextOrphanedMarkerName = QStringLiteral("orphaned-session-next.json");

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

bool existsAt(const QString& path)
{
    struct stat info { };
    return ::stat(nativePath(path).constData(), &info) == 0;
}

bool isDirectory(const QString& path)
{
    struct stat info { };
    return ::stat(nativePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates the folder and any missing parents, each new one with the given mode.
std::optional<FileError> makeFolders(const QString& folder, mode_t mode)
{
    if (isDirectory(folder))
        return std::nullopt;
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder) {
        if (auto error = makeFolders(parent, mode))
            return error;
    }
    if (::mkdir(nativePath(folder).constData(), mode) != 0) {
        const int code = errno;
        if (code == EEXIST && isDirectory(folder))
            return std::nullopt; // made by someone else meanwhile
        return FileError::fromErrno(code == EEXIST ? ENOTDIR : code, folder);
    }
    return std::nullopt;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

FileError FileError::fromErrno(int code, const QString& path)
{
    return FileError { code, QFileInfo(path).fileName() + QStringLiteral(": ") + qt_error_string(code) };
}

QString AppPaths::supportDir()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = base + QLatin1Char('/') + folderName;
    if (!existsAt(folder)) {
        const QString oldFolder = base + QLatin1Char('/') + oldFolderName;
        // One move, once: after a failed move the new folder below exists, so this never runs again.
        if (existsAt(oldFolder))
            ::rename(nativePath(oldFolder).constData(), nativePath(folder).constData());
    }
    // The base may be shared with other programs and gets the usual modes; our own folder is private.
    QDir().mkpath(base);
    ::mkdir(nativePath(folder).constData(), 0700);
    return folder;
}

QString AppPaths::sessionsFile()
{
    return supportDir() + QLatin1Char('/') + sessionsName;
}
QString AppPaths::openSessionMarker()
{
    return supportDir() + QLatin1Char('/') + markerName;
}
QString AppPaths::skillsFile()
{
    return supportDir() + QLatin1Char('/') + skillsName;
}
QString AppPaths::autoRulesFile()
{
    return supportDir() + QLatin1Char('/') + autoRulesName;
}
QString AppPaths::corruptSessionsFile()
{
    return supportDir() + QLatin1Char('/') + corruptSessionsName;
}

QString AppPaths::orphanedSessionMarker()
{
    return supportDir() + QLatin1Char('/') + orphanedMarkerName;
}
QString AppPaths::nextOrphanedSessionMarker()
{
    return supportDir() + QLatin1Char('/') + nextOrphanedMarkerName;
}

QStringList AppPaths::allDataFiles()
{
    const QString folder = supportDir() + QLatin1Char('/');
    return { folder + sessionsName, folder + markerName, folder + skillsName, folder + autoRulesName,
        folder + corruptSessionsName, folder + orphanedMarkerName, folder + nextOrphanedMarkerName };
}

std::optional<FileError> AppPaths::writeProtected(const QByteArray& bytes, const QString& target)
{
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    if (auto error = makeFolders(folder, 0700))
        return error;

    const QString temporary = folder + QStringLiteral("/.") + targetInfo.fileName() + QLatin1Char('.')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".tmp");
    const QByteArray temporaryPath = nativePath(temporary);
    const int fd = ::open(temporaryPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return FileError::fromErrno(errno, target);

    auto failAndClean = [&](int code, bool closeFirst) {
        if (closeFirst)
            ::close(fd);
        ::unlink(temporaryPath.constData());
        return FileError::fromErrno(code, target);
    };
    if (!writeAll(fd, bytes))
        return failAndClean(errno, true);
    if (::fsync(fd) != 0)
        return failAndClean(errno, true);
    if (::close(fd) != 0)
        return failAndClean(errno, false);
    if (::rename(temporaryPath.constData(), nativePath(target).constData()) != 0)
        return failAndClean(errno != 0 ? errno : EIO, false);
    if (::chmod(nativePath(target).constData(), 0600) != 0)
        return FileError::fromErrno(errno, target);
    return std::nullopt;
}

AppPaths::AppendResult AppPaths::appendDurably(const QByteArray& bytes, const QString& path)
{
    const QByteArray native = nativePath(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return { -1, FileError::fromErrno(errno, path) };
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        const int code = errno;
        ::close(fd);
        return { -1, FileError::fromErrno(code, path) };
    }
    const qint64 lengthBefore = info.st_size;
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        const int code = errno;
        // Nothing of a failed append may stay: a partial line would also spoil the next one.
        if (::ftruncate(fd, lengthBefore) == 0)
            ::fsync(fd);
        ::close(fd);
        return { lengthBefore, FileError::fromErrno(code, path) };
    }
    if (::close(fd) != 0) {
        const int code = errno;
        if (::truncate(native.constData(), lengthBefore) != 0) {
            // The failure reported below already says the session was not saved.
        }
        return { lengthBefore, FileError::fromErrno(code, path) };
    }
    return { lengthBefore, std::nullopt };
}

std::optional<QByteArray> AppPaths::readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

std::optional<FileError> AppPaths::removeIfPresent(const QString& path)
{
    const QByteArray nativeName = nativePath(path);
    struct stat info { };
    if (::lstat(nativeName.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? std::nullopt : std::optional(FileError::fromErrno(errno, path));
    std::error_code status;
    std::filesystem::remove_all(std::filesystem::path(nativeName.toStdString()), status);
    if (status)
        return FileError::fromErrno(status.value(), path);
    return std::nullopt;
}

AppPaths::SetAside AppPaths::setAsideUnreadable(const QString& path, const QDateTime& now)
{
    const QString base
        = path + QStringLiteral(".unreadable-") + now.toTimeZone(QTimeZone::utc()).toString(u"yyyyMMdd'T'HHmmss'Z'");
    QString aside = base;
    struct stat info { };
    for (int suffix = 2; ::lstat(nativePath(aside).constData(), &info) == 0; ++suffix)
        aside = base + QLatin1Char('-') + QString::number(suffix);
    if (::rename(nativePath(path).constData(), nativePath(aside).constData()) != 0) {
        if (errno == ENOENT)
            return {}; // gone meanwhile: nothing left to protect
        return { {}, FileError::fromErrno(errno, path) };
    }
    // Kept private like every data file; the bytes are safe even if this fails.
    if (::lstat(nativePath(aside).constData(), &info) == 0 && S_ISREG(info.st_mode))
        ::chmod(nativePath(aside).constData(), 0600);
    return { aside, std::nullopt };
}

void AppPaths::enforcePrivatePermissions()
{
    const QString folder = supportDir();
    // Through a descriptor of the folder itself: a file standing at the folder's path keeps its mode.
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fchmod(fd, 0700);
        ::close(fd);
    }
    for (const QString& file : allDataFiles()) {
        struct stat info { };
        // Only our own regular files: a link would hand the mode change to whatever it points at.
        if (::lstat(nativePath(file).constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::chmod(nativePath(file).constData(), 0600);
    }
    (void)removeIfPresent(folder + QLatin1Char('/') + syncQueueName);
}

std::optional<FileError> AppPaths::dataFolderProblem()
{
    const QString folder = supportDir();
    if (auto error = makeFolders(folder, 0700))
        return error;
    const QByteArray probe = nativePath(folder + QStringLiteral("/.write-check.")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".tmp"));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return FileError::fromErrno(errno, folder);
    ::close(fd);
    ::unlink(probe.constData());
    return std::nullopt;
}

} // namespace forvale
