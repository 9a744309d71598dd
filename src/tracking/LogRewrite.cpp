#include "tracking/LogRewrite.h"

#include "tracking/AppPaths.h"
#include "tracking/LogBytes.h"
#include "tracking/LogCarryOver.h"
#include "tracking/LogLineFilter.h"
#include "tracking/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace forvale {

namespace {

constexpr qsizetype readPiece = qsizetype(1) << 20;
// A catch-up goes on while the old file grows, but not for ever: a writer that never pauses is carried over after.
constexpr auto catchUpTime = std::chrono::milliseconds(10);
constexpr int catchUpPasses = 64;

FileError invalidRewrittenSessionError()
{
    return { EINVAL, QStringLiteral("sessions.jsonl: The changed session record is not valid") };
}

FileError unencodableSessionError()
{
    return { EINVAL, QStringLiteral("sessions.jsonl: The session record could not be encoded") };
}

FileError sharedIdError()
{
    return { EINVAL, QStringLiteral("sessions.jsonl: More than one session has this id"), FileError::Cause::sharedId };
}

// Names the log and what went wrong, never a line of it.
void warnFailure(const char* what, const QString& path, int code)
{
    qCWarning(lcTracking, "Could not %s %s: %s", what, qUtf8Printable(path), qUtf8Printable(qt_error_string(code)));
}

bool writeBytes(int fd, QByteArrayView bytes)
{
    return PrivateFile::writeAll(fd, QByteArray::fromRawData(bytes.data(), bytes.size()));
}

// Writes `bytes` at the file position of `to` over as many line feeds written there first: a write a crash cuts off
// in the log then still ends its last line, so that the line another program appends next is not joined to it.
bool writeOverLineFeeds(int to, QByteArrayView bytes)
{
    const off_t at = ::lseek(to, 0, SEEK_CUR);
    return at >= 0 && writeBytes(to, QByteArray(bytes.size(), '\n')) && ::lseek(to, at, SEEK_SET) == at
        && writeBytes(to, bytes);
}

// Copies plain data (no hole in it) from `offset` to the file position of `to`.
bool copyData(int from, off_t offset, qint64 length, int to, QByteArray& buffer, qint64* copiedInAll)
{
    bool kernelCopies = true;
    while (length > 0) {
        if (kernelCopies) {
            loff_t at = offset;
            // At most a piece of a gigabyte a call: the kernel refuses a length that would take the offsets past
            // their range.
            const ssize_t copied
                = ::copy_file_range(from, &at, to, nullptr, static_cast<size_t>(std::min<qint64>(length, 1 << 30)), 0);
            if (copied > 0) {
                offset += copied;
                length -= copied;
                if (copiedInAll)
                    *copiedInAll += copied;
                continue;
            }
            if (copied == 0) {
                errno = 0;
                return false;
            }
            if (errno == EINTR)
                continue;
            // Not between these files (another file system, a kernel without it): the plain way.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF)
                return false;
            kernelCopies = false;
        }
        if (buffer.size() < readPiece)
            buffer.resize(readPiece);
        qsizetype got = 0;
        if (!LogBytes::readAt(from, buffer.data(), std::min<qint64>(length, buffer.size()), offset, got))
            return false;
        if (got == 0) {
            errno = 0;
            return false;
        }
        if (!writeBytes(to, QByteArrayView(buffer.constData(), got)))
            return false;
        offset += got;
        length -= got;
        if (copiedInAll)
            *copiedInAll += got;
    }
    return true;
}

// Moves the file position of `to` on by `length` bytes, leaving a hole, and makes the file that long.
bool skipHole(int to, qint64 length)
{
    const off_t at = ::lseek(to, static_cast<off_t>(length), SEEK_CUR);
    return at >= 0 && ::ftruncate(to, at) == 0;
}

// Whether a process of the user's (this one too) has the file `info` describes open for writing, from /proc: each
// open descriptor's target and the flags it was opened with. Only `skip` of this process is left out.
bool openForWritingInProc(const struct stat& info, int skip)
{
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return false;
    const long self = static_cast<long>(::getpid());
    bool found = false;
    // readdir shares nothing between streams, and each stream here is this call's own.
    while (const dirent* process = ::readdir(processes)) { // NOLINT(concurrency-mt-unsafe)
        char* end = nullptr;
        const long pid = std::strtol(process->d_name, &end, 10);
        if (end == process->d_name || *end != '\0')
            continue;
        char folder[64];
        std::snprintf(folder, sizeof folder, "/proc/%ld/fd", pid);
        DIR* descriptors = ::opendir(folder); // only the user's own processes open
        if (!descriptors)
            continue;
        while (const dirent* descriptor = ::readdir(descriptors)) { // NOLINT(concurrency-mt-unsafe)
            const long number = std::strtol(descriptor->d_name, &end, 10);
            if (end == descriptor->d_name || *end != '\0' || (pid == self && number == skip))
                continue;
            struct stat target { };
            if (::fstatat(::dirfd(descriptors), descriptor->d_name, &target, 0) != 0 || target.st_dev != info.st_dev
                || target.st_ino != info.st_ino)
                continue;
            char infoPath[96];
            std::snprintf(infoPath, sizeof infoPath, "/proc/%ld/fdinfo/%ld", pid, number);
            FILE* details = std::fopen(infoPath, "re");
            if (!details)
                continue;
            char line[128];
            unsigned long flags = 0;
            bool hasFlags = false;
            while (std::fgets(line, sizeof line, details)) {
                if (std::sscanf(line, "flags: %lo", &flags) == 1) {
                    hasFlags = true;
                    break;
                }
            }
            std::fclose(details);
            if (hasFlags && (flags & O_ACCMODE) != O_RDONLY) {
                found = true;
                break;
            }
        }
        ::closedir(descriptors);
        if (found)
            break;
    }
    ::closedir(processes);
    return found;
}

} // namespace

LogRewrite::LogRewrite(QString file, SessionRef which, Transform transform, qsizetype longest)
    : m_file(std::move(file))
    , m_which(std::move(which))
    , m_transform(std::move(transform))
    , m_longest(longest)
{
}

LogRewrite::~LogRewrite()
{
    if (!m_keptName.isEmpty())
        ::unlink(m_keptName.constData());
    if (m_new >= 0)
        ::close(m_new);
    if (!m_committed && !m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    // Another program's copy nobody took from us keeps its hidden name, for the next launch.
    if (m_theirs)
        ::close(m_theirs->fd);
    if (m_old >= 0)
        ::close(m_old);
}

bool LogRewrite::fail(int code)
{
    if (!m_error)
        m_error = FileError::fromErrno(code != 0 ? code : EIO, m_file);
    return false;
}

LogRewrite::Opened LogRewrite::open()
{
    // Without waiting on anything that is not a plain file (a FIFO would block an ordinary open).
    m_old = ::open(QFile::encodeName(m_file).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_old < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return Opened::missing;
        warnFailure("read", m_file, code);
        fail(code);
        return Opened::failed;
    }
    if (::fstat(m_old, &m_info) != 0) {
        const int code = errno;
        warnFailure("read", m_file, code);
        fail(code);
        return Opened::failed;
    }
    if (!S_ISREG(m_info.st_mode)) {
        qCWarning(lcTracking, "Could not read %s: not a regular file", qUtf8Printable(m_file));
        m_error = FileError::notRegularFile(m_file, false);
        return Opened::failed;
    }
    // A linked log stays one file: removing the link would leave its target behind, still holding the session.
    m_isLink = QFileInfo(m_file).isSymLink();
    m_writtenAtOpen = isOpenForWriting(m_old);
    return Opened::ready;
}

bool LogRewrite::describeAgain()
{
    return m_old >= 0 && ::fstat(m_old, &m_info) == 0;
}

bool LogRewrite::copy(const std::optional<Located>& located)
{
    // The temporary file goes beside the file the name leads to, with that file's mode (0600 for the log itself).
    const PrivateFile::WriteTarget target = PrivateFile::resolveWriteTarget(m_file);
    if (target.error) {
        m_error = target.error;
        qCWarning(
            lcTracking, "Could not write %s: %s", qUtf8Printable(m_file), qUtf8Printable(target.error->description));
        return false;
    }
    const QFileInfo destination(target.path);
    m_destination = QFile::encodeName(target.path);
    m_uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_temporary = QFile::encodeName(destination.absolutePath() + QStringLiteral("/.") + destination.fileName()
        + QLatin1Char('.') + m_uuid + QStringLiteral(".tmp"));
    m_new = ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_new < 0) {
        const int code = errno;
        m_temporary.clear();
        warnFailure("write", m_file, code);
        return fail(code);
    }
    if (::fchmod(m_new, target.mode) != 0)
        return fail(errno);

    bool copied = false;
    if (located) {
        copied = copyAround(*located);
        if (!copied && !m_error) {
            // The file changed under the copy: start again from its first byte.
            m_change.reset();
            if (::ftruncate(m_new, 0) != 0 || ::lseek(m_new, 0, SEEK_SET) != 0)
                return fail(errno);
            copied = filter();
        }
    } else {
        copied = filter();
    }
    if (!copied || !m_change)
        return false;
    // What others appended meanwhile, and the bytes to disk, here, off the queue: the catch-up then has little left.
    const qint64 took = appendWholeLines(m_old, static_cast<off_t>(m_copiedUpTo), m_new, m_buffer, false);
    if (took < 0)
        return fail(errno);
    m_copiedUpTo += took;
    if (::fsync(m_new) != 0)
        return fail(errno);
    m_unsynced = false;
    return true;
}

bool LogRewrite::copyAround(const Located& located)
{
    const Session::LinePlace place = located.place;
    QByteArray line;
    if (!replace(located.session, place, line))
        return false;
    const off_t restFrom = static_cast<off_t>(place.offset + place.length + 1);
    if (!copyRange(m_old, 0, place.offset, m_new, m_buffer) || !writeBytes(m_new, line)
        || !copyRange(m_old, restFrom, m_info.st_size - restFrom, m_new, m_buffer)) {
        if (errno == 0)
            return false; // shorter than it was a moment ago: read through below
        warnFailure("rewrite", m_file, errno);
        return fail(errno);
    }
    m_copiedUpTo = m_info.st_size;
    return true;
}

bool LogRewrite::filter()
{
    LogLineFilter lines(
        m_which, m_longest,
        [this](const Session& session, Session::LinePlace place, QByteArray& into) {
            return replace(session, place, into);
        },
        LogLineFilter::Sink { [this](QByteArrayView bytes) { return writeBytes(m_new, bytes); },
            [this](qint64 zeros) { return skipHole(m_new, zeros); } });
    const auto failed = [&] {
        if (!m_error)
            m_error = lines.sharedId() ? sharedIdError() : FileError::fromErrno(errno != 0 ? errno : EIO, m_file);
        return false;
    };
    if (m_buffer.size() < readPiece)
        m_buffer.resize(readPiece);
    off_t at = 0;
    for (;;) {
        // A hole too long to be a line goes by unread: reading it would take as long as reading so many zero bytes.
        off_t data = ::lseek(m_old, at, SEEK_DATA);
        if (data < 0) {
            struct stat now { };
            data = errno == ENXIO && ::fstat(m_old, &now) == 0 ? std::max(at, now.st_size) : at;
        }
        if (data - at > m_longest) {
            if (!lines.takeZeros(data - at))
                return failed();
            at = data;
        }
        qsizetype got = 0;
        if (!LogBytes::readAt(m_old, m_buffer.data(), m_buffer.size(), at, got)) {
            warnFailure("read", m_file, errno);
            return fail(errno);
        }
        if (got == 0)
            break;
        if (!lines.take(QByteArrayView(m_buffer.constData(), got)))
            return failed();
        at += got;
    }
    // A last line without its line feed is ended with one when its writer is gone; else it waits for the catch-up.
    if (lines.waiting() > 0 && (lines.isPassingOver() || isEndedAt(m_old, at))) {
        if (!lines.finish())
            return failed();
        m_copiedUpTo = at;
    } else {
        if (!lines.flush())
            return failed();
        m_copiedUpTo = lines.consumed();
    }
    m_idSeen = lines.idSeen();
    m_copiesSeen = lines.copiesSeen();
    return true;
}

bool LogRewrite::replace(const Session& session, Session::LinePlace place, QByteArray& into)
{
    Change made { SessionRules::isValid(session), m_transform(session), place, 0 };
    if (made.replacement) {
        if (!SessionRules::isValid(*made.replacement)) {
            m_error = invalidRewrittenSessionError();
            return false;
        }
        const auto encoded = TrackerJson::encode(*made.replacement);
        if (!encoded) {
            m_error = unencodableSessionError();
            return false;
        }
        into += *encoded;
        into += '\n';
        made.newLength = encoded->size();
        // The history takes the session as a fresh read of its line gives it (whole seconds).
        made.replacement = m_reader.read(*encoded);
    }
    m_change = std::move(made);
    return true;
}

bool LogRewrite::catchUp()
{
    // Until a pass after the bytes went to disk finds nothing new; a writer that never pauses is carried over after the
    // rename for what it adds in the last moment.
    const auto deadline = std::chrono::steady_clock::now() + catchUpTime;
    for (;;) {
        for (int pass = 0; pass < catchUpPasses; ++pass) {
            const qint64 took = appendWholeLines(m_old, static_cast<off_t>(m_copiedUpTo), m_new, m_buffer, false);
            if (took < 0)
                return fail(errno);
            if (took == 0)
                break;
            m_copiedUpTo += took;
            m_unsynced = true;
        }
        // Half a line whose writer is gone stays a line of its own.
        struct stat now { };
        if (::fstat(m_old, &now) == 0 && now.st_size > m_copiedUpTo) {
            const qint64 took = appendWholeLines(m_old, static_cast<off_t>(m_copiedUpTo), m_new, m_buffer, true);
            if (took < 0)
                return fail(errno);
            m_copiedUpTo += took;
            m_unsynced = m_unsynced || took > 0;
        }
        if (!m_unsynced)
            return true;
        if (::fsync(m_new) != 0)
            return fail(errno);
        m_unsynced = false;
        if (std::chrono::steady_clock::now() >= deadline)
            return true;
    }
}

LogRewrite::Committed LogRewrite::commit()
{
    // Another program may have put a file of its own in the log's place since it was opened (a sync tool writes a copy
    // and renames it): renaming over it would lose what that one holds.
    struct stat now { };
    const QByteArray path = QFile::encodeName(m_file);
    if (::stat(path.constData(), &now) != 0 || now.st_dev != m_info.st_dev || now.st_ino != m_info.st_ino) {
        ::close(std::exchange(m_new, -1));
        return Committed::replacedMeanwhile;
    }
    struct stat made { };
    if (::fstat(m_new, &made) != 0) {
        fail(errno);
        ::close(std::exchange(m_new, -1));
        return Committed::failed;
    }
    if (made.st_size == 0 && !m_isLink) {
        // No line left: the log goes, unless a link leads to it.
        ::close(std::exchange(m_new, -1));
        ::unlink(m_temporary.constData());
        m_temporary.clear();
        if (std::optional<FileError> removed = AppPaths::removeIfPresent(m_file)) {
            m_error = removed;
            return Committed::failed;
        }
        m_committed = true;
        return Committed::done;
    }
    // While the new file is leased to us, anyone opening it waits (a lease is broken by an open, which waits for its
    // holder to let go): a writer caught at the old file by the rename finishes its line there, and the line is
    // carried over before that writer's next one can land in the new file. Where leases are not to be had, the line
    // is carried over as soon as it is seen.
    // The old file also takes a name of its own, with the offset it was copied to, until what it gains is carried
    // over: a launch after a crash in between carries over the rest (`LogCarryOver::recover`). The name also names the
    // temporary file and the new file, so that a launch tells another program's file the exchange moved to the
    // temporary name from ours.
    const QFileInfo target(QFile::decodeName(m_destination));
    m_keptName = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()
        + QStringLiteral(".replaced-") + QString::number(m_copiedUpTo) + QLatin1Char('-') + m_uuid + QLatin1Char('.')
        + QString::number(made.st_ino));
    struct stat kept { };
    if (::link(m_destination.constData(), m_keptName.constData()) != 0) {
        m_keptName.clear();
    } else if (::lstat(m_keptName.constData(), &kept) != 0 || kept.st_dev != m_info.st_dev
        || kept.st_ino != m_info.st_ino) {
        ::close(std::exchange(m_new, -1));
        return Committed::replacedMeanwhile;
    }
    ::fcntl(m_new, F_SETSIG, SIGURG);
    const bool isLeased = ::fcntl(m_new, F_SETLEASE, F_WRLCK) == 0;
    // The names are exchanged in one step where the file system can, so that what stood in the log's place is seen
    // once it is out of it: a file put there after the check above goes back, and the rewrite starts again from it.
    const Swap swap = swapInto();
    if (swap == Swap::failed || swap == Swap::putBack) {
        if (swap == Swap::failed)
            fail(errno);
        // Closing lets go of the lease, so that the log can be read to take a copy of theirs left with our name.
        ::close(std::exchange(m_new, -1));
        takeMovedAside();
        if (swap == Swap::failed) {
            warnFailure("write", m_file, m_error->code);
            return Committed::failed;
        }
        (void)PrivateFile::flushFolder(QFileInfo(QFile::decodeName(m_destination)).absolutePath());
        return Committed::replacedMeanwhile;
    }
    m_committed = true;
    const auto carry = [&]() -> bool {
        if (!isLeased) {
            const Carried more = carryAfter();
            m_carried.bytes += more.bytes;
            m_carried.error = more.error;
            return !more.error;
        }
        // Whole lines, each carry made durable and its offset kept by the old file's name before the next; what the
        // old file holds now, not what a writer that never pauses adds meanwhile.
        struct stat now { };
        if (::fstat(m_old, &now) != 0) {
            m_carried.error = FileError::fromErrno(errno, m_file);
            return false;
        }
        for (;;) {
            const qint64 took
                = LogCarryOver::carryPiece(m_old, m_copiedUpTo, now.st_size, m_new, false, false, m_keptName, m_buffer);
            if (took < 0) {
                m_carried.error = FileError::fromErrno(errno, m_file);
                return false;
            }
            if (took == 0)
                return true;
            m_carried.bytes += took;
        }
    };
    // What the old file gained in the rename's instant goes over first, before anything else can fail or stop us.
    bool more = !m_carried.error && carry();
    if (std::optional<FileError> error
        = PrivateFile::flushFolder(QFileInfo(QFile::decodeName(m_destination)).absolutePath())) {
        ::close(std::exchange(m_new, -1));
        m_error = FileError { error->code, FileError::fromErrno(error->code, m_file).description };
        warnFailure("write", m_file, error->code);
        return Committed::failed;
    }
    // A writer that opened the old file in the rename's instant is given a moment to finish its line; one that keeps
    // it open is held and carried over later.
    const auto deadline = std::chrono::steady_clock::now() + (m_writtenAtOpen ? m_waits.held : m_waits.opened);
    while (more) {
        const bool writing = isOpenForWriting(m_old);
        if (writing && std::chrono::steady_clock::now() >= deadline)
            break;
        if (writing)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        // What the writer put out before it let go comes over too, before its next line can land in the new file.
        more = carry();
        if (!writing)
            break;
    }
    if (isLeased && m_carried.bytes > 0 && !m_carried.error && ::fsync(m_new) != 0)
        m_carried.error = FileError::fromErrno(errno, m_file);
    // Closing lets go of the lease.
    if (::close(std::exchange(m_new, -1)) != 0 && isLeased && m_carried.bytes > 0 && !m_carried.error)
        m_carried.error = FileError::fromErrno(errno, m_file);
    if (m_carried.error)
        warnFailure("carry over to", m_file, m_carried.error->code);
    // The old file, under the temporary name since the exchange, goes; it stays open here for what it still gains,
    // and keeps its own name while that may be more.
    if (swap == Swap::exchanged && ::unlink(m_temporary.constData()) == 0)
        (void)PrivateFile::flushFolder(target.absolutePath());
    if (!m_keptName.isEmpty() && !isStillWritten()
        && ::unlink(std::exchange(m_keptName, QByteArray()).constData()) == 0)
        (void)PrivateFile::flushFolder(target.absolutePath());
    return Committed::done;
}

LogRewrite::Swap LogRewrite::swapInto()
{
    const auto exchange = [this] {
        return m_exchange
            ? m_exchange(m_temporary.constData(), m_destination.constData())
            : ::renameat2(AT_FDCWD, m_temporary.constData(), AT_FDCWD, m_destination.constData(), RENAME_EXCHANGE);
    };
    if (exchange() != 0) {
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return Swap::failed;
        // A file system without the exchange: a plain rename, the check above as near to it as can be.
        return ::rename(m_temporary.constData(), m_destination.constData()) == 0 ? Swap::renamed : Swap::failed;
    }
    struct stat was { };
    if (::lstat(m_temporary.constData(), &was) == 0 && was.st_dev == m_info.st_dev && was.st_ino == m_info.st_ino)
        return Swap::exchanged;
    // Another file stood there: it goes back, and the new file takes its temporary name again (and goes).
    struct stat made { };
    if (::fstat(m_new, &made) != 0 || exchange() != 0) {
        // Their file now has our temporary name, which must not take it away with ours: it goes back over the new
        // file (the edit is not made), or, where even that fails, stays under that name, which is then not ours.
        const int code = errno;
        if (::rename(m_temporary.constData(), m_destination.constData()) != 0) {
            qCWarning(lcTracking, "Could not put back the file another program put in the place of %s",
                qUtf8Printable(m_file));
            m_movedAside = std::exchange(m_temporary, QByteArray());
        }
        m_temporary.clear();
        errno = code;
        return Swap::failed;
    }
    // Should yet another have been put in the log's place meanwhile (over the new file), that newest one goes back
    // instead, and the one moved aside keeps our temporary name: theirs, not ours, whatever it holds.
    if (::lstat(m_temporary.constData(), &was) == 0 && (was.st_dev != made.st_dev || was.st_ino != made.st_ino)) {
        (void)exchange();
        if (::lstat(m_temporary.constData(), &was) == 0 && (was.st_dev != made.st_dev || was.st_ino != made.st_ino))
            m_movedAside = std::exchange(m_temporary, QByteArray());
    }
    return Swap::putBack;
}

LogRewrite::Carried LogRewrite::carryAfter()
{
    Carried carried;
    if (!m_committed || m_old < 0)
        return carried;
    // Whoever had the old file open before the rename writes there; what it gained goes to the log's end at once.
    qint64 from = m_copiedUpTo;
    const LogCarryOver::Carried more = LogCarryOver::carryLines(m_old, from, m_file, false, m_keptName);
    m_copiedUpTo = from;
    carried = { more.bytes, more.error };
    carried.bytes += std::exchange(m_carried.bytes, 0);
    if (!carried.error)
        carried.error = std::exchange(m_carried.error, std::nullopt);
    return carried;
}

bool LogRewrite::isStillWritten() const
{
    struct stat now { };
    return m_old >= 0 && (isOpenForWriting(m_old) || (::fstat(m_old, &now) == 0 && now.st_size > m_copiedUpTo));
}

void LogRewrite::takeMovedAside()
{
    if (m_movedAside.isEmpty())
        return;
    m_theirs = LogCarryOver::takeMovedAside(m_movedAside, m_old, m_copiedUpTo, m_file);
    // One that could be neither taken nor moved out of the way still has our temporary name: the old file's hidden
    // name, which tells a launch it is theirs, stays for that launch.
    struct stat left { };
    if (!m_theirs && ::lstat(m_movedAside.constData(), &left) == 0)
        m_keptName.clear();
    m_movedAside.clear();
}

std::optional<LogCarryOver::Copy> LogRewrite::takeAnotherProgramsCopy()
{
    return std::exchange(m_theirs, std::nullopt);
}

int LogRewrite::releaseOld()
{
    return std::exchange(m_old, -1);
}

QByteArray LogRewrite::takeKeptName()
{
    return std::exchange(m_keptName, QByteArray());
}

bool LogRewrite::copyRange(int from, off_t offset, qint64 length, int to, QByteArray& buffer, qint64* copied)
{
    while (length > 0) {
        // Data and holes in turn, each hole left a hole; a file system that cannot tell has data everywhere.
        off_t data = ::lseek(from, offset, SEEK_DATA);
        if (data < 0) {
            struct stat now { };
            if (errno != ENXIO)
                data = offset;
            else if (::fstat(from, &now) == 0 && now.st_size >= offset + length)
                data = offset + static_cast<off_t>(length); // a hole to the end of the range
            else {
                errno = 0; // ended early
                return false;
            }
        }
        if (data > offset) {
            const qint64 hole = std::min<qint64>(data - offset, length);
            if (!skipHole(to, hole))
                return false;
            if (copied)
                *copied += hole;
            offset += static_cast<off_t>(hole);
            length -= hole;
            continue;
        }
        const off_t holeAt = ::lseek(from, offset, SEEK_HOLE);
        const qint64 segment = holeAt > offset ? std::min<qint64>(holeAt - offset, length) : length;
        if (!copyData(from, offset, segment, to, buffer, copied))
            return false;
        offset += static_cast<off_t>(segment);
        length -= segment;
    }
    return true;
}

bool LogRewrite::isOpenForWriting(int fd)
{
    // A writer opening the file while the lease is held breaks it, and the break is told by a signal: SIGIO unless the
    // descriptor names another, and SIGIO's default would end the application. SIGURG's default is to ignore it, and
    // the lease is let go at once anyway.
    ::fcntl(fd, F_SETSIG, SIGURG);
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    if (errno == EAGAIN)
        return true;
    struct stat info { };
    return ::fstat(fd, &info) == 0 && openForWritingInProc(info, fd);
}

bool LogRewrite::isEndedAt(int fd, qint64 end)
{
    // Asked after the bytes were read: a write seen only in part is then either still under way (its descriptor open)
    // or done, and the file longer than what was read.
    struct stat now { };
    return !isOpenForWriting(fd) && ::fstat(fd, &now) == 0 && now.st_size == end;
}

qint64 LogRewrite::appendWholeLines(int from, off_t offset, int to, QByteArray& buffer, bool endLast, bool isLive)
{
    const auto put
        = [&](QByteArrayView bytes) { return isLive ? writeOverLineFeeds(to, bytes) : writeBytes(to, bytes); };
    if (buffer.size() < readPiece)
        buffer.resize(readPiece);
    qint64 taken = 0;
    for (;;) {
        qsizetype got = 0;
        if (!LogBytes::readAt(from, buffer.data(), buffer.size(), offset + static_cast<off_t>(taken), got))
            return -1;
        if (got == 0)
            return taken;
        const QByteArrayView bytes(buffer.constData(), got);
        qsizetype whole = LogBytes::wholeLinesLength(bytes);
        // A line longer than the buffer goes through in pieces; a last line only when its end is to be written.
        if (whole == 0 && got == buffer.size())
            whole = got;
        const bool isLast = whole < got && got < buffer.size();
        if (isLast && endLast && isEndedAt(from, offset + static_cast<off_t>(taken) + got)) {
            if (!put(QByteArray(bytes.data(), bytes.size()) + '\n'))
                return -1;
            return taken + got;
        }
        if (whole > 0 && !put(bytes.first(whole)))
            return -1;
        taken += whole;
        if (whole < got)
            return taken;
    }
}

} // namespace forvale
