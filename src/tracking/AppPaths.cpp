#include "tracking/AppPaths.h"

#include "tracking/LogCarryOver.h"
#include "tracking/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace forvale {

namespace {

const QString sessionsName = QStringLiteral("sessions.jsonl");
const QString markerName = QStringLiteral("open-session.json");
const QString skillsName = QStringLiteral("skills.json");
const QString autoRulesName = QStringLiteral("auto-rules.json");
const QString corruptSessionsName = QStringLiteral("corrupt-sessions.jsonl");
const QString keptNotesName = QStringLiteral("kept-notes.json");
const QString orphanedMarkerPrefix = QStringLiteral("orphaned-session");
const QString writeCheckName = QStringLiteral("write-check");

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

bool existsAt(const QString& path)
{
    struct stat info { };
    return ::stat(nativePath(path).constData(), &info) == 0;
}

// The error's own words, without the file name it starts with: the warning names the whole path instead.
QString reasonOf(const FileError& error, const QString& path)
{
    const QString prefix = QFileInfo(path).fileName() + QStringLiteral(": ");
    return error.description.startsWith(prefix) ? error.description.sliced(prefix.size()) : error.description;
}

// Names the path and the failure only, never the bytes: they may hold the user's notes.
void warnFailure(const char* operation, const QString& path, const FileError& error)
{
    qCWarning(
        lcTracking, "Could not %s %s: %s", operation, qUtf8Printable(path), qUtf8Printable(reasonOf(error, path)));
}

// The append and the removal without their warnings, for the public calls that warn once for the whole operation.
AppPaths::AppendResult appendToEnd(
    const QByteArray& bytes, const QString& path, bool overLineFeeds, const AppPaths::AppendCalls& calls);
std::optional<FileError> removeEntry(const QString& path);

} // namespace

QString AppPaths::supportDir()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    QString folder = base + QLatin1Char('/') + folderName;
    if (!existsAt(folder)) {
        const QString oldFolder = base + QLatin1Char('/') + oldFolderName;
        // One move, once: after a failed move the new folder below exists, so this never runs again.
        if (existsAt(oldFolder)) {
            if (::rename(nativePath(oldFolder).constData(), nativePath(folder).constData()) == 0)
                (void)AppPaths::syncFolder(base);
            else
                warnFailure("move the old data folder to", folder, FileError::fromErrno(errno, oldFolder));
        }
    }
    // The base may be shared with other programs and gets the usual modes; our own folder is private.
    QDir().mkpath(base);
    if (::mkdir(nativePath(folder).constData(), 0700) == 0)
        (void)AppPaths::syncFolder(base);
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
QString AppPaths::keptNotesFile()
{
    return supportDir() + QLatin1Char('/') + keptNotesName;
}

QString AppPaths::orphanedSessionMarker(const QUuid& id)
{
    return supportDir() + QLatin1Char('/') + orphanedMarkerPrefix + QLatin1Char('-') + id.toString(QUuid::WithoutBraces)
        + QStringLiteral(".json");
}

QStringList AppPaths::orphanedSessionMarkers()
{
    const QString folder = supportDir();
    QStringList files;
    const QStringList names = QDir(folder).entryList(
        { orphanedMarkerPrefix + QStringLiteral("*.json") }, QDir::Files | QDir::System, QDir::Name);
    for (const QString& name : names)
        files.append(folder + QLatin1Char('/') + name);
    return files;
}

QStringList AppPaths::allDataFiles()
{
    const QString folder = supportDir() + QLatin1Char('/');
    return QStringList { folder + sessionsName, folder + markerName, folder + skillsName, folder + autoRulesName,
        folder + corruptSessionsName, folder + keptNotesName }
    + orphanedSessionMarkers();
}

AppPaths::WriteTarget AppPaths::resolveWriteTarget(const QString& path)
{
    return PrivateFile::resolveWriteTarget(path);
}

std::optional<FileError> AppPaths::writeProtected(const QByteArray& bytes, const QString& target)
{
    std::optional<FileError> error = PrivateFile::writeProtected(bytes, target);
    if (error)
        warnFailure("write", target, *error);
    return error;
}

std::optional<FileError> AppPaths::writeProtected(const PrivateFile::Filler& fill, const QString& target)
{
    std::optional<FileError> error = PrivateFile::writeProtected(fill, target);
    if (error)
        warnFailure("write", target, *error);
    return error;
}

AppPaths::AppendResult AppPaths::appendDurably(const QByteArray& bytes, const QString& path, bool overLineFeeds)
{
    return appendDurably(bytes, path, overLineFeeds, AppendCalls {});
}

AppPaths::AppendResult AppPaths::appendDurably(
    const QByteArray& bytes, const QString& path, bool overLineFeeds, const AppendCalls& calls)
{
    AppendResult result = appendToEnd(bytes, path, overLineFeeds, calls);
    if (result.error)
        warnFailure("append to", path, *result.error);
    return result;
}

namespace {

// A run of bytes an append put in the file, from `start` up to `end`.
struct Piece {
    off_t start = 0;
    off_t end = 0;
};

ssize_t writeOnce(const AppPaths::AppendCalls& calls, int fd, const char* data, qsizetype size)
{
    return calls.write ? calls.write(fd, data, static_cast<size_t>(size))
                       : ::write(fd, data, static_cast<size_t>(size));
}

// Writes all the bytes, noting where each write landed: through a descriptor opened for appending, another program's
// append may come between two writes.
bool writePieces(int fd, QByteArrayView bytes, std::vector<Piece>& pieces, const AppPaths::AppendCalls& calls)
{
    while (!bytes.isEmpty()) {
        const ssize_t written = writeOnce(calls, fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A file that takes nothing would be asked again for good.
        if (written == 0) {
            errno = EIO;
            return false;
        }
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (written > 0 && end >= written)
            pieces.push_back({ end - static_cast<off_t>(written), end });
        bytes = bytes.sliced(written);
    }
    return true;
}

// Whether the pieces from `from` on lie one after the other: another program's line between two of them would cut
// ours in two around it, which a reader takes for two damaged lines. Fails with EIO otherwise.
bool isOneRun(const std::vector<Piece>& pieces, size_t from)
{
    for (size_t at = from + 1; at < pieces.size(); ++at) {
        if (pieces[at].start != pieces[at - 1].end) {
            errno = EIO;
            return false;
        }
    }
    return true;
}

// Appends as many line feeds as `bytes` holds, then writes the bytes over them in place (through a descriptor of its
// own, as one opened for appending cannot write anywhere else): others may append after the line feeds meanwhile, and a
// write a crash cuts off still ends its last line. Without a second descriptor, or where another program's bytes came
// between the line feeds, the bytes follow the line feeds.
bool appendOverLineFeeds(
    int fd, const QByteArray& bytes, std::vector<Piece>& pieces, const AppPaths::AppendCalls& calls)
{
    if (!writePieces(fd, QByteArray(bytes.size(), '\n'), pieces, calls))
        return false;
    const bool feedsInOneRun = pieces.size() == 1 && pieces.front().end - pieces.front().start == bytes.size();
    const int inPlace = feedsInOneRun
        ? ::open(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), O_WRONLY | O_CLOEXEC)
        : -1;
    if (inPlace < 0 || ::lseek(inPlace, pieces.front().start, SEEK_SET) < 0) {
        if (inPlace >= 0)
            ::close(inPlace);
        const size_t feeds = pieces.size();
        return writePieces(fd, bytes, pieces, calls) && isOneRun(pieces, feeds);
    }
    QByteArrayView left(bytes);
    bool written = true;
    while (written && !left.isEmpty()) {
        const ssize_t put = writeOnce(calls, inPlace, left.data(), left.size());
        if (put > 0) {
            left = left.sliced(put);
        } else if (put == 0) {
            errno = EIO;
            written = false;
        } else {
            written = errno == EINTR;
        }
    }
    const int code = errno;
    ::close(inPlace);
    errno = code;
    return written;
}

// Takes back what a failed append put in the file, through the descriptor it wrote with: by now the log's name may
// lead to another file. Others may append to the log too, before our bytes, between them or after them, and none of
// theirs may go. So the file is cut back only while nobody else has it open (a write lease, which also holds back
// whoever opens it until it is let go) and it still ends where our bytes end. Otherwise our bytes are written over
// with line feeds where they lie: a blank line is nothing to a reader, where half a line of ours would take in the
// line another program appended after it.
void takeBack(int fd, std::vector<Piece> pieces)
{
    if (pieces.empty())
        return;
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.start < b.start; });
    // A lease's break is told by a signal, SIGIO unless another is named, whose default would end the application;
    // SIGURG's is to ignore it.
    ::fcntl(fd, F_SETSIG, SIGURG);
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        size_t tail = pieces.size() - 1;
        while (tail > 0 && pieces[tail - 1].end == pieces[tail].start)
            --tail;
        struct stat info { };
        if (::fstat(fd, &info) == 0 && info.st_size == pieces.back().end && ::ftruncate(fd, pieces[tail].start) == 0)
            pieces.resize(tail);
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    }
    // Written in place: a descriptor opened for appending writes only at the end, whatever the offset asked.
    const int flags = ::fcntl(fd, F_GETFL);
    if (!pieces.empty() && flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_APPEND) == 0) {
        for (const Piece& piece : pieces) {
            const QByteArray feeds(static_cast<qsizetype>(piece.end - piece.start), '\n');
            qsizetype done = 0;
            while (done < feeds.size()) {
                const ssize_t put = ::pwrite(
                    fd, feeds.constData() + done, static_cast<size_t>(feeds.size() - done), piece.start + done);
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                    break;
                done += put;
            }
        }
    }
    ::fsync(fd);
}

AppPaths::AppendResult appendToEnd(
    const QByteArray& bytes, const QString& path, bool overLineFeeds, const AppPaths::AppendCalls& calls)
{
    // Through a link only where a rewrite would go too: to a regular file of the user's own (and, as root, in the
    // link's own folder).
    const PrivateFile::WriteTarget target = PrivateFile::resolveWriteTarget(path);
    if (target.error)
        return { -1, target.error };
    const QByteArray native = nativePath(target.path);
    // Never blocks: a pipe in the log's place meanwhile would otherwise wait for a reader for good.
    const int fd
        = target.exists ? ::open(native.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW) : -1;
    if (fd < 0) {
        const int code = target.exists ? errno : ENOENT;
        if (code == ENOENT) {
            // Made whole in one step: a crash or a full disk never leaves an empty log behind.
            if (auto error = PrivateFile::writeProtected(bytes, path))
                return { -1, error };
            return { 0, std::nullopt };
        }
        // A pipe with nobody reading it.
        if (code == ENXIO)
            return { -1, FileError::notRegularFile(path, false) };
        return { -1, FileError::fromErrno(code, path) };
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        const int code = errno;
        ::close(fd);
        return { -1, FileError::fromErrno(code, path) };
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return { -1, FileError::notRegularFile(path, S_ISDIR(info.st_mode)) };
    }
    // However it is reached (by its own name, a hard link, a process running as root, which may write anything), a
    // file of another user is never written to.
    if (info.st_uid != ::geteuid()) {
        ::close(fd);
        return { -1, FileError::othersFile(path) };
    }
    const qint64 lengthBefore = info.st_size;
    // Kept open past the close, so that a failed close can still take back what went in, from the same file. Without
    // it nothing is written: a failed close could then take nothing back.
    const int spare = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (spare < 0) {
        const int code = errno;
        ::close(fd);
        return { -1, FileError::fromErrno(code, path) };
    }
    std::vector<Piece> pieces;
    if (!(overLineFeeds ? appendOverLineFeeds(fd, bytes, pieces, calls)
                        : writePieces(fd, bytes, pieces, calls) && isOneRun(pieces, 0))
        || (calls.fsync ? calls.fsync(fd) : ::fsync(fd)) != 0) {
        const int code = errno;
        // Nothing of a failed append may stay: a partial line would also spoil the next one.
        takeBack(fd, std::move(pieces));
        ::close(fd);
        ::close(spare);
        return { lengthBefore, FileError::fromErrno(code, path) };
    }
    if ((calls.close ? calls.close(fd) : ::close(fd)) != 0) {
        const int code = errno;
        takeBack(spare, std::move(pieces));
        ::close(spare);
        return { lengthBefore, FileError::fromErrno(code, path) };
    }
    ::close(spare);
    return { lengthBefore, std::nullopt };
}

} // namespace

AppPaths::FileRead AppPaths::readDataFile(const QString& path)
{
    FileRead read = PrivateFile::read(path);
    if (read.error)
        warnFailure("read", path, *read.error);
    return read;
}

std::optional<QByteArray> AppPaths::readWhole(const QString& path)
{
    FileRead read = readDataFile(path);
    if (read.status != FileRead::Status::read)
        return std::nullopt;
    return std::move(read.bytes);
}

std::optional<FileError> AppPaths::removeIfPresent(const QString& path)
{
    std::optional<FileError> error = removeEntry(path);
    if (error)
        warnFailure("remove", path, *error);
    return error;
}

namespace {

std::optional<FileError> removeEntry(const QString& path)
{
    const QByteArray nativeName = nativePath(path);
    struct stat info { };
    if (::lstat(nativeName.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? std::nullopt : std::optional(FileError::fromErrno(errno, path));
    // A folder or a pipe where a data file belongs is not ours: it stays, with everything in it.
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
        return FileError::notRegularFile(path, S_ISDIR(info.st_mode));
    if (::unlink(nativeName.constData()) != 0)
        return errno == ENOENT ? std::nullopt : std::optional(FileError::fromErrno(errno, path));
    if (auto error = PrivateFile::flushFolder(QFileInfo(path).absolutePath()))
        return FileError { error->code, FileError::fromErrno(error->code, path).description };
    return std::nullopt;
}

} // namespace

AppPaths::SetAside AppPaths::setAsideUnreadable(const QString& path, const QDateTime& now)
{
    SetAside aside = PrivateFile::setAside(path, now);
    if (aside.error)
        warnFailure("set aside the unreadable", path, *aside.error);
    else if (!aside.path.isEmpty())
        qCWarning(lcTracking, "Set the unreadable %s aside as %s", qUtf8Printable(path), qUtf8Printable(aside.path));
    return aside;
}

std::optional<FileError> AppPaths::rename(const QString& from, const QString& to)
{
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) != 0) {
        const FileError error = FileError::fromErrno(errno, to);
        warnFailure("move into place", to, error);
        return error;
    }
    (void)syncFolder(QFileInfo(to).absolutePath());
    return std::nullopt;
}

std::optional<FileError> AppPaths::syncFolder(const QString& folder)
{
    std::optional<FileError> error = PrivateFile::flushFolder(folder);
    if (error)
        warnFailure("flush the folder", folder, *error);
    return error;
}

namespace {

// The files of `folder` whose names match `pattern` and that are this user's own regular files: another user's file
// by such a name (met as root), a link or anything but a file is not ours.
QStringList ownFilesNamed(const QString& folder, const QRegularExpression& pattern)
{
    QStringList files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        const QString path = folder + QLatin1Char('/') + name;
        struct stat info { };
        if (pattern.match(name).hasMatch() && ::lstat(nativePath(path).constData(), &info) == 0 && S_ISREG(info.st_mode)
            && info.st_uid == ::geteuid())
            files.append(path);
    }
    return files;
}

} // namespace

QStringList AppPaths::leftoverTemporaryFiles()
{
    const QString folder = supportDir();
    // ".<file name>.<UUID>.tmp", as the protected write names them, for the files it writes here: the data files,
    // whatever a link among them leads to in this folder, a set-aside session's file and the folder's write check.
    // Anything else by a similar name is some other program's, or the user's.
    QStringList written { QRegularExpression::escape(writeCheckName),
        QRegularExpression::escape(orphanedMarkerPrefix)
            + QStringLiteral("-[0-9a-f]{8}(?:-[0-9a-f]{4}){3}-[0-9a-f]{12}\\.json") };
    for (const QString& name :
        { sessionsName, markerName, skillsName, autoRulesName, corruptSessionsName, keptNotesName }) {
        written.append(QRegularExpression::escape(name));
        const PrivateFile::WriteTarget target = PrivateFile::resolveWriteTarget(folder + QLatin1Char('/') + name);
        const QFileInfo resolved(target.path);
        if (!target.error && resolved.fileName() != name
            && resolved.absolutePath() == QFileInfo(folder).absoluteFilePath())
            written.append(QRegularExpression::escape(resolved.fileName()));
    }
    return ownFilesNamed(folder,
        QRegularExpression(QStringLiteral("^\\.(?:%1)\\.[0-9A-F]{8}(?:-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.tmp$")
                               .arg(written.join(QLatin1Char('|')))));
}

QList<FileError> AppPaths::removeLeftoverTemporaryFiles()
{
    QList<FileError> failures;
    for (const QString& path : leftoverTemporaryFiles()) {
        // A copy of another program's that a crash left with the name of the log's rewrite is theirs: the launch's
        // first read takes it (`LogCarryOver::recover`).
        if (LogCarryOver::isMovedAside(path))
            continue;
        if (auto error = removeIfPresent(path))
            failures.append(*error);
    }
    return failures;
}

QStringList AppPaths::setAsideFiles()
{
    const QString folder = supportDir();
    QStringList names;
    for (const QString& name :
        { sessionsName, markerName, skillsName, autoRulesName, corruptSessionsName, keptNotesName })
        names.append(QRegularExpression::escape(name));
    names.append(QRegularExpression::escape(orphanedMarkerPrefix)
        + QStringLiteral("-[0-9a-f]{8}(?:-[0-9a-f]{4}){3}-[0-9a-f]{12}\\.json"));
    // As the set-aside names them: the file's name, the UTC time, and a number where that name was taken; and a copy
    // of the log another program made that could not be merged (`LogCarryOver::takeMovedAside`).
    return ownFilesNamed(folder,
        QRegularExpression(QStringLiteral("^(?:(?:%1)\\.unreadable|%2\\.unmerged)-[0-9]{8}T[0-9]{6}Z(?:-[0-9]+)?$")
                               .arg(names.join(QLatin1Char('|')), QRegularExpression::escape(sessionsName))));
}

QList<FileError> AppPaths::removeFilesMadeBeside()
{
    QList<FileError> failures;
    // Every one, another program's copy of the log among them: the log it stood in for is erased too.
    for (const QString& path : leftoverTemporaryFiles() + setAsideFiles()) {
        if (auto error = removeIfPresent(path))
            failures.append(*error);
    }
    failures.append(LogCarryOver::removeKept(sessionsFile()));
    return failures;
}

void AppPaths::enforcePrivatePermissions()
{
    const QString folder = supportDir();
    // Through a descriptor of the folder itself: a file standing at the folder's path keeps its mode.
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat info { };
        // Never another user's folder, which a process running as root could change too.
        if (::fstat(fd, &info) == 0 && info.st_uid != ::geteuid())
            warnFailure("make private the folder", folder, FileError::othersFile(folder));
        else if (::fchmod(fd, 0700) != 0)
            warnFailure("make private the folder", folder, FileError::fromErrno(errno, folder));
        ::close(fd);
    }
    for (const QString& file : allDataFiles()) {
        struct stat info { };
        // Only our own regular files: a link would hand the mode change to whatever it points at, and a file of
        // another user (a hard link into it, met as root) is not ours to change.
        if (::lstat(nativePath(file).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (info.st_uid != ::geteuid())
            warnFailure("make private", file, FileError::othersFile(file));
        else if (::chmod(nativePath(file).constData(), 0600) != 0)
            warnFailure("make private", file, FileError::fromErrno(errno, file));
    }
    (void)removeIfPresent(folder + QLatin1Char('/') + syncQueueName);
}

std::optional<FileError> AppPaths::readProblem(const QString& path)
{
    // Not blocking: a pipe with no writer would otherwise hold the caller for good.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return std::nullopt;
        // A socket cannot be opened at all.
        if (code == ENXIO)
            return FileError::notRegularFile(path, false);
        return FileError::fromErrno(code, path);
    }
    struct stat info { };
    const bool isStated = ::fstat(fd, &info) == 0;
    const int code = errno;
    ::close(fd);
    if (!isStated)
        return FileError::fromErrno(code, path);
    if (!S_ISREG(info.st_mode))
        return FileError::notRegularFile(path, S_ISDIR(info.st_mode));
    return std::nullopt;
}

std::optional<FileError> AppPaths::dataFolderProblem()
{
    const QString folder = supportDir();
    if (auto error = PrivateFile::makeFolders(folder, 0700)) {
        warnFailure("make the data folder", folder, *error);
        if (error->code == ENOTDIR)
            error->cause = FileError::Cause::folderIsAFile;
        return error;
    }
    const QByteArray probe = nativePath(folder + QStringLiteral("/.") + writeCheckName + QLatin1Char('.')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".tmp"));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const FileError error = FileError::fromErrno(errno, folder);
        warnFailure("create a file in", folder, error);
        return error;
    }
    ::close(fd);
    ::unlink(probe.constData());
    return std::nullopt;
}

} // namespace forvale
