#include "platform/PrivateFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QUuid>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace forvale {

namespace {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

bool isDirectory(const QString& path)
{
    struct stat info { };
    return ::stat(nativePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether the resolved path lies in the folder (or below it) that the link at `linkPath` stands in.
bool staysInItsFolder(const QString& linkPath, const QString& resolved)
{
    char* folder = ::realpath(nativePath(QFileInfo(linkPath).absolutePath()).constData(), nullptr);
    if (!folder)
        return false;
    QString prefix = QFile::decodeName(folder);
    std::free(folder);
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    return resolved.startsWith(prefix);
}

} // namespace

FileError FileError::fromErrno(int code, const QString& path)
{
    // A folder where a file belongs is told as any other thing that is not a file, whichever call met it.
    return FileError { code, QFileInfo(path).fileName() + QStringLiteral(": ") + qt_error_string(code),
        code == EISDIR ? Cause::notRegularFile : Cause::other };
}

FileError FileError::notRegularFile(const QString& path, bool isDirectory)
{
    if (isDirectory)
        return fromErrno(EISDIR, path);
    return FileError { EINVAL, QFileInfo(path).fileName() + QStringLiteral(": Not a regular file"),
        FileError::Cause::notRegularFile };
}

FileError FileError::linkToOthersFile(const QString& path)
{
    return FileError { EPERM, QFileInfo(path).fileName() + QStringLiteral(": Links to a file of another user"),
        Cause::linkToOthersFile };
}

FileError FileError::linkOutOfItsFolder(const QString& path)
{
    return FileError { EPERM,
        QFileInfo(path).fileName() + QStringLiteral(": Links out of its folder, which is not followed as root"),
        Cause::linkOutOfItsFolder };
}

FileError FileError::othersFile(const QString& path)
{
    return FileError { EPERM, QFileInfo(path).fileName() + QStringLiteral(": A file of another user"),
        Cause::othersFile };
}

QString FileError::fileName() const
{
    return description.section(QStringLiteral(": "), 0, 0);
}

namespace PrivateFile {

Read read(const QString& path, qint64 limit)
{
    // O_NONBLOCK: opening a pipe would otherwise wait for a writer for good; a regular file ignores the flag.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT) {
            // A link that leads nowhere is there all the same, and not ours to replace.
            struct stat info { };
            if (::lstat(nativePath(path).constData(), &info) != 0)
                return { Read::Status::missing, {}, std::nullopt };
        }
        // A socket cannot be opened at all.
        if (code == ENXIO)
            return { Read::Status::unreadable, {}, FileError::notRegularFile(path, false), true };
        return { Read::Status::unreadable, {}, FileError::fromErrno(code, path) };
    }
    auto fail = [&](const FileError& error, bool misplaced) {
        ::close(fd);
        return Read { Read::Status::unreadable, {}, error, misplaced };
    };
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return fail(FileError::fromErrno(errno, path), false);
    if (!S_ISREG(info.st_mode))
        return fail(FileError::notRegularFile(path, S_ISDIR(info.st_mode)), true);
    // Read whole, a file larger than any we write would hold the caller up and fill the memory for nothing.
    if (info.st_size > limit)
        return fail(FileError::fromErrno(EFBIG, path), true);
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(FileError::fromErrno(errno, path), false);
        }
        bytes.append(buffer, static_cast<qsizetype>(count));
        // Still growing while being read.
        if (bytes.size() > limit)
            return fail(FileError::fromErrno(EFBIG, path), true);
    }
    ::close(fd);
    return { Read::Status::read, std::move(bytes), std::nullopt };
}

WriteTarget resolveWriteTarget(const QString& path)
{
    struct stat info { };
    if (::lstat(nativePath(path).constData(), &info) != 0) {
        if (errno == ENOENT)
            return { path, false, std::nullopt };
        return { path, false, FileError::fromErrno(errno, path) };
    }
    QString resolved = path;
    if (S_ISLNK(info.st_mode)) {
        // Resolved once, here: every step of the write then works on the file the link leads to.
        char* real = ::realpath(nativePath(path).constData(), nullptr);
        if (!real)
            return { path, false, FileError::fromErrno(errno, path) };
        resolved = QFile::decodeName(real);
        std::free(real);
        if (::stat(nativePath(resolved).constData(), &info) != 0)
            return { path, false, FileError::fromErrno(errno, path) };
        // The user's own link, into a synced folder say, is followed; a link to someone else's file is not. Root
        // owns every file of the system, so its links lead nowhere out of the folder they stand in.
        if (S_ISREG(info.st_mode) && info.st_uid != ::geteuid())
            return { path, true, FileError::linkToOthersFile(path) };
        if (::geteuid() == 0 && !staysInItsFolder(path, resolved))
            return { path, true, FileError::linkOutOfItsFolder(path) };
    }
    if (!S_ISREG(info.st_mode))
        return { path, true, FileError::notRegularFile(path, S_ISDIR(info.st_mode)) };
    // A file reached through a link keeps its mode: the user chose where it lives, and who may read it there.
    return { resolved, true, std::nullopt,
        resolved == path ? static_cast<mode_t>(0600) : static_cast<mode_t>(info.st_mode & 0777) };
}

std::optional<FileError> writeProtected(const QByteArray& bytes, const QString& target)
{
    return writeProtected(
        [&bytes, &target](int fd) -> Filled {
            if (!writeAll(fd, bytes))
                return { false, FileError::fromErrno(errno, target) };
            return {};
        },
        target);
}

std::optional<FileError> writeProtected(const Filler& fill, const QString& target)
{
    if (auto error = makeFolders(QFileInfo(target).absolutePath(), 0700))
        return error;
    const WriteTarget destination = resolveWriteTarget(target);
    if (destination.error)
        return destination.error;
    const QFileInfo destinationInfo(destination.path);
    const QString folder = destinationInfo.absolutePath();

    const QString temporary = folder + QStringLiteral("/.") + destinationInfo.fileName() + QLatin1Char('.')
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
    // The mode is set on the new file itself, before it takes the name: a mode change by name after the rename
    // could land on whatever a link there leads to by then.
    if (::fchmod(fd, destination.mode) != 0)
        return failAndClean(errno, true);
    const Filled filled = fill(fd);
    if (filled.error || !filled.write) {
        ::close(fd);
        ::unlink(temporaryPath.constData());
        return filled.error;
    }
    if (::fsync(fd) != 0)
        return failAndClean(errno, true);
    if (::close(fd) != 0)
        return failAndClean(errno, false);
    if (::rename(temporaryPath.constData(), nativePath(destination.path).constData()) != 0)
        return failAndClean(errno != 0 ? errno : EIO, false);
    if (auto error = flushFolder(folder))
        return FileError { error->code, FileError::fromErrno(error->code, target).description };
    return std::nullopt;
}

SetAside setAside(const QString& path, const QDateTime& now)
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
    // Kept private like every stored file; the bytes are safe even if this fails. Never through a link.
    if (::lstat(nativePath(aside).constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
        ::chmod(nativePath(aside).constData(), 0600);
    (void)flushFolder(QFileInfo(path).absolutePath());
    return { aside, std::nullopt };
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

std::optional<FileError> flushFolder(const QString& folder)
{
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return FileError::fromErrno(errno, folder);
    int code = 0;
    // A file system that cannot flush a folder (EINVAL) has nothing more to offer; that is no failure.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        code = errno;
    ::close(fd);
    if (code != 0)
        return FileError::fromErrno(code, folder);
    return std::nullopt;
}

} // namespace PrivateFile

} // namespace forvale
