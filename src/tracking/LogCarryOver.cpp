#include "tracking/LogCarryOver.h"

#include "tracking/AppPaths.h"
#include "tracking/LogBytes.h"
#include "tracking/LogRewrite.h"
#include "tracking/Logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace forvale {

namespace {

constexpr qsizetype carryPieceBytes = qsizetype(1) << 20;
// The most one carry takes: its line feeds go out in one write, which another writer's append cannot split.
constexpr qint64 mostAtOnce = qint64(64) << 20;
const QByteArray keptMark = QByteArrayLiteral(".replaced-");

const QByteArray& lineFeeds()
{
    static const QByteArray feeds(carryPieceBytes, '\n');
    return feeds;
}

QString folderOf(const QByteArray& path)
{
    return QFileInfo(QFile::decodeName(path)).absolutePath();
}

bool writeAllAt(int fd, const char* bytes, qint64 length, off_t at)
{
    while (length > 0) {
        const ssize_t put = ::pwrite(fd, bytes, static_cast<size_t>(length), at);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        bytes += put;
        at += put;
        length -= put;
    }
    return true;
}

// Line feeds over `length` bytes of `to` at `at`.
bool feedsAt(int to, off_t at, qint64 length)
{
    for (qint64 done = 0; done < length;) {
        const qint64 now = std::min<qint64>(length - done, carryPieceBytes);
        if (!writeAllAt(to, lineFeeds().constData(), now, at + static_cast<off_t>(done)))
            return false;
        done += now;
    }
    return true;
}

// `length` zero bytes at `at` in `to`, over what is there: a hole where the file system can make one.
bool zerosAt(int to, off_t at, qint64 length, QByteArray& buffer)
{
    if (::fallocate(to, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, at, length) == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    buffer.fill('\0');
    for (qint64 done = 0; done < length;) {
        const qint64 now = std::min<qint64>(length - done, buffer.size());
        if (!writeAllAt(to, buffer.constData(), now, at + static_cast<off_t>(done)))
            return false;
        done += now;
    }
    return true;
}

// Where the data of `fd` starts at or after `offset` (before `end`), or `end` when only a hole is left before it.
off_t nextData(int fd, off_t offset, off_t end)
{
    const off_t data = ::lseek(fd, offset, SEEK_DATA);
    if (data < 0)
        return errno == ENXIO ? end : offset; // a hole to the end; or a file system that cannot tell
    return std::min(data, end);
}

off_t nextHole(int fd, off_t offset, off_t end)
{
    const off_t hole = ::lseek(fd, offset, SEEK_HOLE);
    return hole > offset ? std::min(hole, end) : end;
}

// Where the last line feed of `fd` between `from` and `end` is, or -1: only the data is read, a hole holds none.
bool lastLineFeed(int fd, off_t from, off_t end, QByteArray& buffer, off_t& found)
{
    found = -1;
    for (off_t at = nextData(fd, from, end); at < end;) {
        const off_t segmentEnd = nextHole(fd, at, end);
        while (at < segmentEnd) {
            qsizetype got = 0;
            if (!LogBytes::readAt(fd, buffer.data(), std::min<qint64>(segmentEnd - at, buffer.size()), at, got))
                return false;
            if (got == 0)
                return true; // shorter than it was: what is there was looked at
            if (const qsizetype whole = LogBytes::wholeLinesLength(QByteArrayView(buffer.constData(), got)); whole > 0)
                found = at + whole - 1;
            at += got;
        }
        at = nextData(fd, at, end);
    }
    return true;
}

// Writes `length` bytes of `from` from `offset` at `at` in `to`, each hole as a hole.
bool fillFrom(int from, off_t offset, qint64 length, int to, off_t at, QByteArray& buffer)
{
    const off_t end = offset + static_cast<off_t>(length);
    while (offset < end) {
        const off_t data = nextData(from, offset, end);
        if (data > offset) {
            if (!zerosAt(to, at, data - offset, buffer))
                return false;
            at += data - offset;
            offset = data;
            continue;
        }
        const off_t segmentEnd = nextHole(from, offset, end);
        while (offset < segmentEnd) {
            qsizetype got = 0;
            if (!LogBytes::readAt(
                    from, buffer.data(), std::min<qint64>(segmentEnd - offset, buffer.size()), offset, got))
                return false;
            if (got == 0) {
                errno = EIO; // cut short under us
                return false;
            }
            if (!writeAllAt(to, buffer.constData(), got, at))
                return false;
            offset += got;
            at += got;
        }
    }
    return true;
}

// `length` line feeds at the end of `to`, in one write: through its append position where it appends (another
// writer's append lands before or after them, never among them), else at its end. Where they start, or -1.
off_t reserve(int to, bool appends, qint64 length)
{
    off_t at = appends ? 0 : ::lseek(to, 0, SEEK_END);
    if (at < 0)
        return -1;
    std::vector<iovec> parts;
    for (qint64 left = length; left > 0; left -= carryPieceBytes)
        parts.push_back(
            { const_cast<char*>(lineFeeds().constData()), static_cast<size_t>(std::min(left, carryPieceBytes)) });
    ssize_t written = -1;
    do {
        written = appends ? ::writev(to, parts.data(), static_cast<int>(parts.size()))
                          : ::pwritev(to, parts.data(), static_cast<int>(parts.size()), at);
    } while (written < 0 && errno == EINTR);
    if (written != length) {
        // Those written stay: blank lines, which no reader counts.
        if (written >= 0)
            errno = ENOSPC;
        return -1;
    }
    if (appends) {
        const off_t end = ::lseek(to, 0, SEEK_CUR);
        at = end < 0 ? -1 : end - static_cast<off_t>(length);
    }
    return at;
}

// Gives the copy's hidden name the state; false when that failed (warned about), and the name stays as it was.
bool keep(QByteArray& name, const LogCarryOver::KeptState& state)
{
    if (name.isEmpty())
        return true;
    const QByteArray next = LogCarryOver::nameWith(name, state);
    if (next == name)
        return true;
    if (::rename(name.constData(), next.constData()) != 0) {
        qCWarning(lcTracking, "Could not rename %s: %s", name.constData(), qUtf8Printable(qt_error_string(errno)));
        return false;
    }
    name = next;
    (void)PrivateFile::flushFolder(folderOf(name));
    return true;
}

// The log at `file` opened for appending as an append opens it: never through a link to another user's file, never
// waiting on something that is not a regular file; a missing log is made (empty) first.
int openToAppend(const QString& file, std::optional<FileError>& error)
{
    const PrivateFile::WriteTarget target = PrivateFile::resolveWriteTarget(file);
    if (target.error) {
        error = target.error;
        return -1;
    }
    const QByteArray native = QFile::encodeName(target.path);
    if (!target.exists) {
        if ((error = PrivateFile::writeProtected(QByteArray(), file)))
            return -1;
    }
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = errno == ENXIO ? FileError::notRegularFile(file, false) : FileError::fromErrno(errno, file);
        return -1;
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        const int code = errno;
        error = !S_ISREG(info.st_mode)   ? FileError::notRegularFile(file, S_ISDIR(info.st_mode))
            : info.st_uid != ::geteuid() ? FileError::othersFile(file)
                                         : FileError::fromErrno(code, file);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether every name the file `info` has is one of ours in `folder`: the log, a hidden copy's name, a temporary file a
// crash left. A hard link from anywhere else (another user's file, a file of the user's elsewhere) is not ours.
bool isLinkedOnlyHere(const QString& folder, const QString& logName, const QString& prefix, const struct stat& info)
{
    if (info.st_nlink <= 1)
        return true;
    const QStringList temporary = AppPaths::leftoverTemporaryFiles();
    nlink_t found = 0;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System)) {
        struct stat entry { };
        const QString path = folder + QLatin1Char('/') + name;
        if (::lstat(QFile::encodeName(path).constData(), &entry) != 0 || !sameFile(entry, info))
            continue;
        if (name != logName && !name.startsWith(prefix) && !temporary.contains(path))
            return false;
        ++found;
    }
    return found == info.st_nlink;
}

// What stands at a hidden copy's name and whether it is one of ours.
struct Found {
    QString path;
    LogCarryOver::KeptState state;
    int fd = -1;
    struct stat info { };
};

// The names beside the log that look like hidden copies; those that are not ours are warned about and left.
std::vector<Found> copiesBeside(const QString& folder, const QString& logName, const QString& prefix)
{
    std::vector<Found> found;
    for (const QString& name : QDir(folder).entryList(
             { prefix + QLatin1Char('*') }, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        Found copy;
        copy.path = folder + QLatin1Char('/') + name;
        const auto refuse = [&](const QString& why) {
            qCWarning(lcTracking, "Left %s as it is, not a copy of the log Forvale kept: %s", qUtf8Printable(copy.path),
                qUtf8Printable(why));
            if (copy.fd >= 0)
                ::close(copy.fd);
        };
        const QStringView field = QStringView(name).sliced(prefix.size());
        const std::optional<LogCarryOver::KeptState> state
            = LogCarryOver::stateIn(field.left(std::max<qsizetype>(0, field.indexOf(u'-'))));
        if (!state || field.indexOf(u'-') < 0) {
            refuse(QStringLiteral("its name says nothing Forvale writes"));
            continue;
        }
        copy.state = *state;
        // Never through a link, never waiting on a pipe.
        copy.fd = ::open(QFile::encodeName(copy.path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (copy.fd < 0) {
            refuse(errno == ELOOP    ? QStringLiteral("a link")
                    : errno == ENXIO ? QStringLiteral("not a regular file")
                                     : qt_error_string(errno));
            continue;
        }
        if (::fstat(copy.fd, &copy.info) != 0) {
            refuse(qt_error_string(errno));
            continue;
        }
        if (!S_ISREG(copy.info.st_mode)) {
            refuse(S_ISDIR(copy.info.st_mode) ? QStringLiteral("a folder") : QStringLiteral("not a regular file"));
            continue;
        }
        if (copy.info.st_uid != ::geteuid()) {
            refuse(QStringLiteral("another user's file"));
            continue;
        }
        if (!isLinkedOnlyHere(folder, logName, prefix, copy.info)) {
            refuse(QStringLiteral("a file linked from elsewhere"));
            continue;
        }
        found.push_back(copy);
    }
    return found;
}

// A carry a crash cut off (the name still says where its bytes went): done where the log holds them, finished in
// place where the log still holds our line feeds there (a part of them written over), else left to be made again.
// `from` and `name` move past it where it is done.
void settle(int copy, qint64& from, QByteArray& name, const LogCarryOver::KeptState& state, const QString& file)
{
    const PrivateFile::WriteTarget target = PrivateFile::resolveWriteTarget(file);
    const int log = target.error
        ? -1
        : ::open(QFile::encodeName(target.path).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info { };
    const qint64 length = state.length + (state.ended ? 1 : 0);
    const bool usable = log >= 0 && ::fstat(log, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
        && state.at >= 0 && info.st_size >= state.at + length;
    // Compared a carryPieceBytes at a time: equal up to `same`, then (where `feedsAfter`) nothing but line feeds.
    bool equal = usable;
    bool feedsAfter = usable;
    QByteArray expected(carryPieceBytes, Qt::Uninitialized);
    QByteArray there(carryPieceBytes, Qt::Uninitialized);
    for (qint64 done = 0; usable && done < length && feedsAfter;) {
        const qint64 now = std::min<qint64>(length - done, carryPieceBytes);
        qsizetype got = 0;
        qsizetype read = 0;
        const qint64 fromCopy = std::clamp<qint64>(state.length - done, 0, now);
        if (!LogBytes::readAt(copy, expected.data(), fromCopy, static_cast<off_t>(state.from + done), read)
            || read != fromCopy || !LogBytes::readAt(log, there.data(), now, static_cast<off_t>(state.at + done), got)
            || got != now) {
            equal = feedsAfter = false;
            break;
        }
        std::memset(expected.data() + fromCopy, '\n', static_cast<size_t>(now - fromCopy));
        for (qsizetype i = 0; i < now; ++i) {
            if (equal && there[i] != expected[i])
                equal = false;
            if (!equal && there[i] != '\n') {
                feedsAfter = false;
                break;
            }
        }
        done += now;
    }
    bool landed = equal;
    if (!equal && feedsAfter) {
        QByteArray buffer(carryPieceBytes, Qt::Uninitialized);
        landed = fillFrom(copy, static_cast<off_t>(state.from), state.length, log, static_cast<off_t>(state.at), buffer)
            && ::fsync(log) == 0;
        if (landed)
            qCInfo(lcTracking, "Finished a carry-over to %s that a crash cut off", qUtf8Printable(file));
    }
    if (log >= 0)
        ::close(log);
    if (landed)
        from = state.from + state.length;
    (void)keep(name, { from });
}

// What the name of a rewrite's temporary file of the log, ".<log>.<UUID>.tmp", says: the log's name and the UUID.
struct TemporaryName {
    QString log;
    QString uuid;
};

std::optional<TemporaryName> temporaryNameOf(const QString& path)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\.(.+)\\.([0-9A-F]{8}(?:-[0-9A-F]{4}){3}-[0-9A-F]{12})\\.tmp$"));
    const QRegularExpressionMatch match = pattern.match(QFileInfo(path).fileName());
    if (!match.hasMatch())
        return std::nullopt;
    return TemporaryName { match.captured(1), match.captured(2) };
}

// The hidden name of the old file a rewrite that got as far as its exchange of names keeps, found by the name of that
// rewrite's temporary file, and what stands under that temporary name.
struct Pairing {
    QString kept;
    LogCarryOver::KeptState state;
    bool isMovedAside = false; // neither the new file the rewrite made nor the old file
};

std::optional<Pairing> pairingOf(const QString& temporary)
{
    const std::optional<TemporaryName> named = temporaryNameOf(temporary);
    struct stat there { };
    if (!named || ::lstat(QFile::encodeName(temporary).constData(), &there) != 0 || !S_ISREG(there.st_mode))
        return std::nullopt;
    const QString folder = QFileInfo(temporary).absolutePath();
    const QString prefix = QLatin1Char('.') + named->log + QString::fromLatin1(keptMark);
    const QString tail = QLatin1Char('-') + named->uuid + QLatin1Char('.');
    for (const QString& name : QDir(folder).entryList(
             { prefix + QLatin1Char('*') }, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        const QStringView field = QStringView(name).sliced(prefix.size());
        const qsizetype dash = field.indexOf(u'-');
        if (dash < 0 || !field.sliced(dash).startsWith(tail))
            continue;
        bool isNumber = false;
        const qulonglong made = field.sliced(dash + tail.size()).toULongLong(&isNumber);
        const std::optional<LogCarryOver::KeptState> state = LogCarryOver::stateIn(field.left(dash));
        const QString path = folder + QLatin1Char('/') + name;
        struct stat kept { };
        if (!isNumber || !state || ::lstat(QFile::encodeName(path).constData(), &kept) != 0 || !S_ISREG(kept.st_mode))
            continue;
        return Pairing { path, *state, there.st_ino != made && !sameFile(there, kept) };
    }
    return std::nullopt;
}

// How far `copy` holds the bytes `other` holds, from the first on: its whole length where that is all it holds, else
// the end of the last whole line they share. -1 on a failure.
qint64 sharedLength(int copy, int other, QByteArray& mine, QByteArray& theirs)
{
    qint64 lineEnd = 0;
    for (qint64 at = 0;;) {
        qsizetype got = 0;
        qsizetype otherGot = 0;
        if (!LogBytes::readAt(copy, mine.data(), mine.size(), static_cast<off_t>(at), got)
            || !LogBytes::readAt(other, theirs.data(), theirs.size(), static_cast<off_t>(at), otherGot))
            return -1;
        if (got == 0)
            return at;
        const char* first = mine.constData();
        const qsizetype same = std::mismatch(first, first + std::min(got, otherGot), theirs.constData()).first - first;
        if (const qsizetype whole = LogBytes::wholeLinesLength(QByteArrayView(first, same)); whole > 0)
            lineEnd = at + whole;
        if (same < got)
            return lineEnd;
        at += got;
    }
}

// Moves another program's copy out of the way of the temporary files a launch removes, to "<log>.unmerged-<UTC
// time>" beside the log (with "-2", "-3", … where that is taken), and says so.
void setAsideUnmerged(const QByteArray& temporary, const QString& logName, const QString& file)
{
    const QString folder = folderOf(temporary);
    const QString base = folder + QLatin1Char('/') + logName + QStringLiteral(".unmerged-")
        + QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd'T'HHmmss'Z'");
    QString aside = base;
    struct stat info { };
    for (int suffix = 2; ::lstat(QFile::encodeName(aside).constData(), &info) == 0; ++suffix)
        aside = base + QLatin1Char('-') + QString::number(suffix);
    if (::rename(temporary.constData(), QFile::encodeName(aside).constData()) != 0) {
        qCWarning(lcTracking, "Could not move aside %s, a copy of %s another program made: %s", temporary.constData(),
            qUtf8Printable(file), qUtf8Printable(qt_error_string(errno)));
        return;
    }
    (void)PrivateFile::flushFolder(folder);
    qCWarning(lcTracking,
        "Kept %s aside: another program put this copy in the place of %s, and its lines differ from those the log "
        "holds, so they were not taken in",
        qUtf8Printable(aside), qUtf8Printable(file));
}

} // namespace

bool LogCarryOver::isMovedAside(const QString& path)
{
    const std::optional<Pairing> pairing = pairingOf(path);
    return pairing && pairing->isMovedAside;
}

std::optional<LogCarryOver::Copy> LogCarryOver::takeMovedAside(
    const QByteArray& temporary, int old, qint64 copied, const QString& file)
{
    const std::optional<TemporaryName> named = temporaryNameOf(QFile::decodeName(temporary));
    if (!named)
        return std::nullopt;
    const int fd = ::open(temporary.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info { };
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    // Where it parts from the old file past what the log took from that, what follows is theirs alone; where the log
    // holds more of it (a copy of theirs made from it went back), only what follows that.
    QByteArray mine(carryPieceBytes, Qt::Uninitialized);
    QByteArray theirs(carryPieceBytes, Qt::Uninitialized);
    const qint64 withOld = old >= 0 ? sharedLength(fd, old, mine, theirs) : -1;
    qint64 withLog = -1;
    const PrivateFile::WriteTarget target = PrivateFile::resolveWriteTarget(file);
    if (const int log = target.error
            ? -1
            : ::open(QFile::encodeName(target.path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        log >= 0) {
        struct stat logInfo { };
        if (::fstat(log, &logInfo) == 0 && S_ISREG(logInfo.st_mode))
            withLog = sharedLength(fd, log, mine, theirs);
        ::close(log);
    }
    qint64 from = -1;
    if (withOld >= copied)
        from = std::max(withOld, withLog);
    else if (withLog == info.st_size)
        from = withLog;
    if (from < 0) {
        ::close(fd);
        setAsideUnmerged(temporary, named->log, file);
        return std::nullopt;
    }
    const QByteArray name = QFile::encodeName(folderOf(temporary) + QStringLiteral("/.") + named->log) + keptMark
        + QByteArray::number(from) + '-' + QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
    if (::rename(temporary.constData(), name.constData()) != 0) {
        qCWarning(lcTracking, "Could not take %s, a copy of %s another program made: %s", temporary.constData(),
            qUtf8Printable(file), qUtf8Printable(qt_error_string(errno)));
        ::close(fd);
        return std::nullopt;
    }
    (void)PrivateFile::flushFolder(folderOf(name));
    qCInfo(lcTracking, "Took a copy of %s that another program put in its place, to carry over its lines from %lld",
        qUtf8Printable(file), static_cast<long long>(from));
    return Copy { fd, from, name };
}

LogCarryOver::~LogCarryOver()
{
    for (const Held& held : m_held)
        ::close(held.fd);
    if (m_notices >= 0)
        ::close(m_notices);
}

void LogCarryOver::hold(int fd, qint64 from, const QByteArray& name)
{
    if (fd < 0)
        return;
    // Followed by a change notice where the system gives one: nothing wakes while no byte arrives.
    if (m_notices < 0)
        m_notices = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const int watch = m_notices < 0
        ? -1
        : ::inotify_add_watch(
            m_notices, QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), IN_MODIFY | IN_CLOSE_WRITE);
    m_held.push_back({ fd, from, name, watch });
}

void LogCarryOver::takeOver(LogCarryOver& other)
{
    for (Held& held : other.m_held) {
        if (held.watch >= 0)
            ::inotify_rm_watch(other.m_notices, held.watch);
        hold(held.fd, held.from, held.name);
    }
    other.m_held.clear();
}

void LogCarryOver::letGo(const Held& held, bool removeName)
{
    if (held.watch >= 0)
        ::inotify_rm_watch(m_notices, held.watch);
    ::close(held.fd);
    if (removeName && !held.name.isEmpty() && ::unlink(held.name.constData()) == 0)
        (void)PrivateFile::flushFolder(folderOf(held.name));
}

LogCarryOver::Outcome LogCarryOver::carry(const QString& file, bool atQuit)
{
    Outcome outcome;
    for (auto held = m_held.begin(); held != m_held.end();) {
        // Asked before the bytes are read: a writer gone by then has written its last byte already.
        const bool isWritten = LogRewrite::isOpenForWriting(held->fd);
        const Carried carried = carryLines(held->fd, held->from, file, !isWritten, held->name);
        outcome.bytes += carried.bytes;
        if (carried.error && !outcome.error)
            outcome.error = carried.error;
        struct stat info { };
        const bool isDone = !carried.error && !isWritten && ::fstat(held->fd, &info) == 0 && info.st_size <= held->from;
        if (isDone || atQuit) {
            // At quit, one still written to (or not carried over whole) keeps its name for the next launch.
            letGo(*held, isDone);
            held = m_held.erase(held);
        } else {
            ++held;
        }
    }
    return outcome;
}

void LogCarryOver::forget()
{
    for (const Held& held : m_held)
        letGo(held, true);
    m_held.clear();
}

std::optional<LogCarryOver::KeptState> LogCarryOver::stateIn(QStringView field)
{
    // "<from>", or "<from>+<length>[n]@<at>".
    KeptState state;
    const qsizetype plus = field.indexOf(u'+');
    bool ok = false;
    state.from = field.left(plus < 0 ? field.size() : plus).toLongLong(&ok);
    if (!ok || state.from < 0)
        return std::nullopt;
    if (plus < 0)
        return state;
    const qsizetype atSign = field.indexOf(u'@', plus);
    if (atSign < 0)
        return std::nullopt;
    QStringView length = field.sliced(plus + 1, atSign - plus - 1);
    state.ended = length.endsWith(u'n');
    if (state.ended)
        length.chop(1);
    bool lengthOk = false;
    bool atOk = false;
    state.length = length.toLongLong(&lengthOk);
    state.at = field.sliced(atSign + 1).toLongLong(&atOk);
    if (!lengthOk || !atOk || state.length < 0 || state.at < 0)
        return std::nullopt;
    return state;
}

QByteArray LogCarryOver::nameWith(const QByteArray& name, const KeptState& state)
{
    const qsizetype start = name.lastIndexOf(keptMark);
    const qsizetype dash = start < 0 ? -1 : name.indexOf('-', start + keptMark.size());
    if (dash < 0)
        return name;
    QByteArray field = QByteArray::number(state.from);
    if (state.isUnderWay())
        field += '+' + QByteArray::number(state.length) + (state.ended ? "n" : "") + '@' + QByteArray::number(state.at);
    return name.left(start + keptMark.size()) + field + name.mid(dash);
}

qint64 LogCarryOver::carryPiece(
    int old, qint64& from, qint64 upTo, int to, bool toAppends, bool endLast, QByteArray& name, QByteArray& buffer)
{
    if (buffer.size() < carryPieceBytes)
        buffer.resize(carryPieceBytes);
    struct stat info { };
    if (::fstat(old, &info) != 0)
        return -1;
    const qint64 size = std::min<qint64>(info.st_size, upTo);
    if (size <= from)
        return 0;
    const off_t end = static_cast<off_t>(std::min<qint64>(size, from + mostAtOnce));
    off_t feed = -1;
    if (!lastLineFeed(old, static_cast<off_t>(from), end, buffer, feed))
        return -1;
    qint64 took = feed >= 0 ? feed + 1 - from : 0;
    bool ended = false;
    if (endLast && end == info.st_size && took < end - from) {
        // Its writer is gone: what follows the last line feed is its last line, and a line feed of ours ends it.
        took = end - from;
        ended = true;
    } else if (took == 0 && end - from == mostAtOnce) {
        took = mostAtOnce; // a line longer than any goes through in pieces
    }
    if (took == 0)
        return 0;
    const qint64 length = took + (ended ? 1 : 0);
    const off_t at = reserve(to, toAppends, length);
    if (at < 0)
        return -1;
    if (!keep(name, { from, took, ended, at })) {
        errno = EIO;
        return -1;
    }
    // Written in place, over the line feeds: a descriptor opened for appending writes only at the end.
    const int flags = toAppends ? ::fcntl(to, F_GETFL) : 0;
    if (flags < 0 || (toAppends && ::fcntl(to, F_SETFL, flags & ~O_APPEND) != 0))
        return -1;
    const bool written = fillFrom(old, static_cast<off_t>(from), took, to, at, buffer) && ::fsync(to) == 0;
    const int code = errno;
    if (!written) {
        // Nothing of it may stay half there: line feeds again, which no reader counts.
        (void)feedsAt(to, at, took);
        ::fsync(to);
    }
    if (toAppends)
        ::fcntl(to, F_SETFL, flags);
    if (!written) {
        errno = code;
        return -1;
    }
    from += took;
    // Where this fails, the name still says where the bytes went, and a launch finds them there.
    (void)keep(name, { from });
    return took;
}

LogCarryOver::Carried LogCarryOver::carryLines(
    int old, qint64& from, const QString& file, bool endLast, QByteArray& name)
{
    Carried carried;
    // What is there now, not what a writer that never pauses adds while it is carried.
    struct stat info { };
    if (::fstat(old, &info) != 0) {
        carried.error = FileError::fromErrno(errno, file);
        return carried;
    }
    if (info.st_size <= from)
        return carried;
    const int log = openToAppend(file, carried.error);
    if (log < 0) {
        qCWarning(lcTracking, "Could not carry over to %s: %s", qUtf8Printable(file),
            qUtf8Printable(carried.error->description));
        return carried;
    }
    QByteArray buffer;
    for (;;) {
        const qint64 took = carryPiece(old, from, info.st_size, log, true, endLast, name, buffer);
        if (took < 0) {
            carried.error = FileError::fromErrno(errno, file);
            qCWarning(lcTracking, "Could not carry over to %s: %s", qUtf8Printable(file),
                qUtf8Printable(qt_error_string(carried.error->code)));
            break;
        }
        if (took == 0)
            break;
        carried.bytes += took;
    }
    ::close(log);
    return carried;
}

qint64 LogCarryOver::recover(const QString& file, LogCarryOver& stillWritten)
{
    const PrivateFile::WriteTarget target = PrivateFile::resolveWriteTarget(file);
    if (target.error)
        return 0;
    const QFileInfo log(target.path);
    const QString folder = log.absolutePath();
    const QString prefix = QStringLiteral(".") + log.fileName() + QString::fromLatin1(keptMark);
    // A copy of another program's that a crash left under a rewrite's temporary name becomes a hidden copy first, taken
    // below with the others. Where it cannot, the hidden name that tells it apart stays with it for a later launch.
    QStringList pairsKept;
    for (const QString& name : QDir(folder).entryList({ QLatin1Char('.') + log.fileName() + QStringLiteral(".*.tmp") },
             QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        const QString temporary = folder + QLatin1Char('/') + name;
        const std::optional<Pairing> pairing = pairingOf(temporary);
        if (!pairing || !pairing->isMovedAside)
            continue;
        const int old
            = ::open(QFile::encodeName(pairing->kept).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        const std::optional<Copy> taken = takeMovedAside(QFile::encodeName(temporary), old, pairing->state.from, file);
        if (old >= 0)
            ::close(old);
        struct stat left { };
        if (taken)
            ::close(taken->fd);
        else if (::lstat(QFile::encodeName(temporary).constData(), &left) == 0)
            pairsKept.append(pairing->kept);
    }
    std::vector<Found> copies = copiesBeside(folder, log.fileName(), prefix);
    // In the order they were last written: a line another program wrote to an older copy came before those of a newer.
    std::sort(copies.begin(), copies.end(), [](const Found& a, const Found& b) {
        return std::tie(a.info.st_mtim.tv_sec, a.info.st_mtim.tv_nsec, a.path)
            < std::tie(b.info.st_mtim.tv_sec, b.info.st_mtim.tv_nsec, b.path);
    });
    struct stat now { };
    const bool hasLog = ::stat(QFile::encodeName(target.path).constData(), &now) == 0;
    qint64 recovered = 0;
    bool removed = false;
    for (Found& copy : copies) {
        QByteArray name = QFile::encodeName(copy.path);
        if (hasLog && sameFile(copy.info, now)) {
            // A crash before the names were exchanged: the name of the log itself, which only goes.
            ::close(copy.fd);
            removed = ::unlink(name.constData()) == 0 || removed;
            continue;
        }
        qint64 from = copy.state.from;
        if (copy.state.isUnderWay())
            settle(copy.fd, from, name, copy.state, file);
        // A program that held it before may still be writing: its half line waits for the rest.
        const bool isWritten = LogRewrite::isOpenForWriting(copy.fd);
        const Carried carried = carryLines(copy.fd, from, file, !isWritten, name);
        recovered += carried.bytes;
        if (carried.bytes > 0)
            qCInfo(lcTracking, "Carried over %lld bytes another program wrote to a replaced copy of %s",
                static_cast<long long>(carried.bytes), qUtf8Printable(log.fileName()));
        if (carried.error || pairsKept.contains(copy.path)) {
            ::close(copy.fd); // warned about; tried again at the next launch
        } else if (isWritten) {
            stillWritten.hold(copy.fd, from, name);
        } else {
            ::close(copy.fd);
            removed = ::unlink(name.constData()) == 0 || removed;
        }
    }
    if (removed)
        (void)PrivateFile::flushFolder(folder);
    return recovered;
}

QList<FileError> LogCarryOver::removeKept(const QString& file)
{
    QList<FileError> failures;
    const PrivateFile::WriteTarget target = PrivateFile::resolveWriteTarget(file);
    const QFileInfo log(target.error ? file : target.path);
    const QString folder = log.absolutePath();
    const QString prefix = QStringLiteral(".") + log.fileName() + QString::fromLatin1(keptMark);
    bool removed = false;
    for (const Found& copy : copiesBeside(folder, log.fileName(), prefix)) {
        ::close(copy.fd);
        if (::unlink(QFile::encodeName(copy.path).constData()) == 0)
            removed = true;
        else if (errno != ENOENT)
            failures.append(FileError::fromErrno(errno, copy.path));
    }
    if (removed)
        (void)PrivateFile::flushFolder(folder);
    return failures;
}

} // namespace forvale
