#include "tracking/SessionLog.h"

#include "tracking/Logging.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace forvale {

namespace {

// How much of the end of the log is kept to recognise an append, and how much is read at a time.
constexpr qsizetype tailLength = 64;
constexpr qsizetype readPiece = qsizetype(1) << 20;
constexpr unsigned maxParseThreads = 4;

FileError invalidRewrittenSessionError()
{
    return { EINVAL, QStringLiteral("sessions.jsonl: The changed session record is not valid") };
}

FileError unencodableSessionError()
{
    return { EINVAL, QStringLiteral("sessions.jsonl: The session record could not be encoded") };
}

FileError notARegularFileError(const QString& path)
{
    return { EINVAL, QFileInfo(path).fileName() + QStringLiteral(": Not a regular file") };
}

SessionLog::FileState stateOf(const struct stat& info)
{
    return { true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim };
}

// A missing file, or anything that is not a regular file, holds no sessions.
SessionLog::FileState stateAt(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return stateOf(info);
}

// Names the log and what went wrong, never a line of it.
void warnReadFailure(const QString& path, int code)
{
    qCWarning(lcTracking, "Could not read %s: %s", qUtf8Printable(path), qUtf8Printable(qt_error_string(code)));
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Opened without waiting on anything that is not a plain file (a FIFO would block an ordinary open).
int openForReading(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// The log opened for a whole read, or -1 when there is no regular file to read: anything else there is named in a
// warning, a missing log (or folder) is not.
int openLogForWholeRead(const QString& file, struct stat& info)
{
    const int fd = openForReading(file);
    const bool isStated = fd >= 0 && ::fstat(fd, &info) == 0;
    if (isStated && S_ISREG(info.st_mode))
        return fd;
    const int code = errno;
    if (fd >= 0)
        ::close(fd);
    if (isStated)
        qCWarning(lcTracking, "Could not read %s: not a regular file", qUtf8Printable(file));
    else if (code != ENOENT && code != ENOTDIR)
        warnReadFailure(file, code);
    return -1;
}

bool readAt(int fd, char* into, qsizetype length, off_t offset, qsizetype& got)
{
    got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, into + got, static_cast<size_t>(length - got), offset + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += n;
    }
    return true;
}

// A history's capacity: its sessions and room for the appends of a long while.
size_t roomFor(size_t sessions)
{
    return sessions + sessions / 32 + 64;
}

QByteArray lastBytes(QByteArrayView content)
{
    return content.last(std::min(tailLength, content.size())).toByteArray();
}

} // namespace

bool SessionLog::FileState::operator==(const FileState& other) const
{
    if (!exists || !other.exists)
        return exists == other.exists;
    return device == other.device && inode == other.inode && size == other.size && sameTime(modified, other.modified)
        && sameTime(changed, other.changed);
}

QString SessionLog::path()
{
    if (m_path.isEmpty())
        m_path = AppPaths::sessionsFile();
    return m_path;
}

SessionHistory SessionLog::history()
{
    const QString file = path();
    const FileState now = stateAt(file);
    if (!m_state || !(now == *m_state)) {
        if (!readAppended(file, now))
            readWhole(file);
    }
    m_hasRead.store(true, std::memory_order_release);
    return SessionHistory(m_sessions, m_unreadable);
}

void SessionLog::readWhole(const QString& file)
{
    m_state.reset();
    m_tail.clear();
    Parsed parsed;
    struct stat info { };
    const int fd = openLogForWholeRead(file, info);
    if (fd < 0) {
        // Nothing readable there: no sessions, until the file changes.
        replaceAll(std::move(parsed));
        m_state = FileState {};
        return;
    }
    off_t readUpTo = 0;
    const bool complete = parseWholeFile(m_reader, fd, info.st_size, parsed, readUpTo);
    QByteArray tail(std::min<qsizetype>(tailLength, readUpTo), Qt::Uninitialized);
    qsizetype got = 0;
    const bool tailRead = complete && readAt(fd, tail.data(), tail.size(), readUpTo - tail.size(), got);
    ::close(fd);
    if (!complete) {
        warnReadFailure(file, errno);
        // A read that failed part-way reads as no sessions, and the next call tries again.
        replaceAll(Parsed());
        return;
    }
    replaceAll(std::move(parsed));
    if (tailRead && got == tail.size()) {
        FileState state = stateOf(info);
        state.size = readUpTo;
        m_state = state;
        m_tail = tail;
    }
}

SessionLog::FirstRead SessionLog::readFirst(const QString& file) const
{
    FirstRead result;
    struct stat info { };
    const int fd = openLogForWholeRead(file, info);
    if (fd < 0) {
        // As a read on the queue finds it: no sessions, until the file changes.
        result.state = FileState {};
        return result;
    }
    SessionLineReader reader; // the log's own is the queue's
    Parsed parsed;
    off_t readUpTo = 0;
    const bool complete = parseWholeFile(reader, fd, info.st_size, parsed, readUpTo);
    QByteArray tail(std::min<qsizetype>(tailLength, readUpTo), Qt::Uninitialized);
    qsizetype got = 0;
    const bool tailRead = complete && readAt(fd, tail.data(), tail.size(), readUpTo - tail.size(), got);
    ::close(fd);
    if (!tailRead || got != tail.size())
        return result;
    FileState state = stateOf(info);
    state.size = readUpTo;
    result.sessions = std::move(parsed.sessions);
    result.unreadable = parsed.unreadable;
    result.state = state;
    result.tail = std::move(tail);
    return result;
}

void SessionLog::adopt(FirstRead read)
{
    if (!read.state || m_state || hasRead())
        return;
    replaceAll(Parsed { std::move(read.sessions), read.unreadable });
    m_state = read.state;
    m_tail = std::move(read.tail);
    m_hasRead.store(true, std::memory_order_release);
}

bool SessionLog::readAppended(const QString& file, const FileState& now)
{
    if (!m_state || !m_state->exists || !now.exists || now.device != m_state->device || now.inode != m_state->inode
        || now.size <= m_state->size)
        return false;
    // A last line without its line feed may go on in the new bytes: only a whole read tells.
    if (m_state->size > 0 && !m_tail.endsWith('\n'))
        return false;

    const int fd = openForReading(file);
    if (fd < 0)
        return false;
    struct stat info { };
    QByteArray tail(m_tail.size(), Qt::Uninitialized);
    qsizetype got = 0;
    bool ok = ::fstat(fd, &info) == 0 && info.st_ino == m_state->inode && info.st_dev == m_state->device
        && info.st_size > m_state->size && readAt(fd, tail.data(), tail.size(), m_state->size - tail.size(), got)
        && got == tail.size() && tail == m_tail;
    Parsed added;
    off_t readUpTo = 0;
    ok = ok && parseFile(m_reader, fd, m_state->size, info.st_size, added, readUpTo);
    QByteArray newTail(std::min<qsizetype>(tailLength, readUpTo), Qt::Uninitialized);
    ok = ok && readAt(fd, newTail.data(), newTail.size(), readUpTo - newTail.size(), got) && got == newTail.size();
    ::close(fd);
    if (!ok)
        return false;

    insertInOrder(std::move(added.sessions));
    m_unreadable += added.unreadable;
    FileState state = stateOf(info);
    state.size = readUpTo;
    m_state = state;
    m_tail = newTail;
    return true;
}

bool SessionLog::parseFile(SessionLineReader& reader, int fd, off_t offset, off_t end, Parsed& into, off_t& readUpTo)
{
    QByteArray buffer(std::clamp<qsizetype>(end - offset, 1, readPiece), Qt::Uninitialized);
    // A line of ours takes some 200 bytes or more; the history is fitted to its size once read.
    into.sessions.reserve(into.sessions.size() + static_cast<size_t>((end - offset) / 200));
    qsizetype carry = 0;
    off_t at = offset;
    while (at < end) {
        if (carry == buffer.size())
            buffer.resize(buffer.size() * 2); // one line longer than the buffer
        qsizetype got = 0;
        const qsizetype want = std::min<qsizetype>(buffer.size() - carry, end - at);
        if (!readAt(fd, buffer.data() + carry, want, at, got))
            return false;
        if (got == 0)
            break; // shorter than it was a moment ago
        at += got;
        const qsizetype filled = carry + got;
        // Only whole lines are parsed: a line feed ends every kind of break that could reach it.
        const auto* lastFeed
            = static_cast<const char*>(::memrchr(buffer.constData(), '\n', static_cast<size_t>(filled)));
        if (!lastFeed) {
            carry = filled;
            continue;
        }
        const qsizetype whole = lastFeed - buffer.constData() + 1;
        parseLines(reader, QByteArrayView(buffer.constData(), whole), into);
        carry = filled - whole;
        std::memmove(buffer.data(), buffer.constData() + whole, static_cast<size_t>(carry));
    }
    parseLines(reader, QByteArrayView(buffer.constData(), carry), into);
    readUpTo = at;
    return true;
}

bool SessionLog::parseWholeFile(SessionLineReader& reader, int fd, off_t size, Parsed& into, off_t& readUpTo) const
{
    const unsigned threads
        = m_parts.threads > 0 ? m_parts.threads : std::clamp(std::thread::hardware_concurrency(), 1U, maxParseThreads);
    if (size < m_parts.from || threads == 1)
        return parseFile(reader, fd, 0, size, into, readUpTo);

    // Each part starts where a line starts: after the first line feed at or past its share of the file.
    std::vector<off_t> starts { 0 };
    QByteArray window(64 * 1024, Qt::Uninitialized);
    for (unsigned part = 1; part < threads; ++part) {
        // From the byte before the share, so that a share starting a line starts its part.
        off_t at = std::max({ starts.back(), static_cast<off_t>(size / threads * part), off_t(1) }) - 1;
        off_t start = size;
        while (at < size) {
            qsizetype got = 0;
            if (!readAt(fd, window.data(), window.size(), at, got))
                return false;
            if (got == 0)
                break;
            const auto* feed
                = static_cast<const char*>(std::memchr(window.constData(), '\n', static_cast<size_t>(got)));
            if (feed) {
                start = at + (feed - window.constData()) + 1;
                break;
            }
            at += got;
        }
        starts.push_back(start);
    }
    starts.push_back(size);

    std::vector<Parsed> parts(threads);
    std::vector<off_t> ends(threads, 0);
    std::vector<char> complete(threads, 0);
    {
        std::vector<std::thread> workers;
        for (unsigned part = 0; part < threads; ++part) {
            workers.emplace_back([&, part] {
                SessionLineReader partReader; // one each: a reader is not shared between threads
                complete[part] = parseFile(partReader, fd, starts[part], starts[part + 1], parts[part], ends[part])
                    && ends[part] == starts[part + 1];
            });
        }
        for (std::thread& worker : workers)
            worker.join();
    }
    if (std::find(complete.begin(), complete.end(), 0) != complete.end()) {
        // The file changed under the read: one pass reads what is there now.
        into = Parsed();
        return parseFile(reader, fd, 0, size, into, readUpTo);
    }
    size_t count = 0;
    for (const Parsed& part : parts)
        count += part.sessions.size();
    into.sessions.reserve(roomFor(count));
    for (Parsed& part : parts) {
        std::move(part.sessions.begin(), part.sessions.end(), std::back_inserter(into.sessions));
        into.unreadable += part.unreadable;
    }
    readUpTo = size;
    return true;
}

void SessionLog::parseLines(SessionLineReader& reader, QByteArrayView lines, Parsed& into)
{
    forEachLogLine(lines, [&](QByteArrayView line) {
        std::optional<Session> session = reader.read(line);
        if (session && SessionRules::isValid(*session))
            into.sessions.push_back(std::move(*session));
        else
            ++into.unreadable;
        return true;
    });
}

void SessionLog::replaceAll(Parsed parsed)
{
    std::vector<Session>& sessions = parsed.sessions;
    const auto byEnd = [](const Session& a, const Session& b) { return a.endedAtMSecs() < b.endedAtMSecs(); };
    // Appends keep a log mostly in order already; the sort is stable, so equal ends keep their file order.
    if (!std::is_sorted(sessions.begin(), sessions.end(), byEnd))
        std::stable_sort(sessions.begin(), sessions.end(), byEnd);
    // Room for the appends of a long while, and no more: the history stays as lean as its sessions.
    const size_t wanted = roomFor(sessions.size());
    if (sessions.capacity() < sessions.size() + 16 || sessions.capacity() > wanted + wanted / 4) {
        std::vector<Session> fitted;
        fitted.reserve(wanted);
        std::move(sessions.begin(), sessions.end(), std::back_inserter(fitted));
        sessions = std::move(fitted);
    }
    m_sessions = std::make_shared<std::vector<Session>>(std::move(sessions));
    m_unreadable = parsed.unreadable;
}

void SessionLog::insertInOrder(std::vector<Session> added)
{
    for (Session& session : added) {
        std::vector<Session>& sessions = *m_sessions;
        if (!sessions.empty() && session.endedAtMSecs() < sessions.back().endedAtMSecs()) {
            std::vector<Session>& own = ownSessions();
            const auto at = std::upper_bound(own.begin(), own.end(), session.endedAtMSecs(),
                [](qint64 end, const Session& other) { return end < other.endedAtMSecs(); });
            own.insert(at, std::move(session));
            continue;
        }
        // Room at the end is written in place: a history handed out reads only the sessions it had.
        if (sessions.size() < sessions.capacity()) {
            sessions.push_back(std::move(session));
            continue;
        }
        auto grown = std::make_shared<std::vector<Session>>();
        grown->reserve(std::max<size_t>(sessions.capacity() * 2, 64));
        if (m_sessions.use_count() == 1)
            std::move(sessions.begin(), sessions.end(), std::back_inserter(*grown));
        else
            grown->assign(sessions.begin(), sessions.end());
        grown->push_back(std::move(session));
        m_sessions = std::move(grown);
    }
}

std::vector<Session>& SessionLog::ownSessions()
{
    if (m_sessions.use_count() > 1) {
        auto copy = std::make_shared<std::vector<Session>>();
        copy->reserve(m_sessions->capacity());
        copy->assign(m_sessions->begin(), m_sessions->end());
        m_sessions = std::move(copy);
    }
    return *m_sessions;
}

void SessionLog::remember(const FileState& state, QByteArrayView contentEnd, bool replaceTail)
{
    m_state = state;
    if (replaceTail) {
        m_tail = lastBytes(contentEnd);
        return;
    }
    m_tail += contentEnd;
    m_tail = lastBytes(m_tail);
}

std::optional<FileError> SessionLog::append(const QByteArray& line)
{
    const QString file = AppPaths::sessionsFile();
    m_path = file;
    const FileState before = stateAt(file);
    const bool inStep = m_state && *m_state == before;

    // A log cut off mid-line (by a crash or an older writer) must not swallow this session into the fragment,
    // so the fragment gets its line feed first.
    bool unterminated = false;
    if (before.exists && before.size > 0) {
        const int fd = openForReading(file);
        char last = '\n';
        qsizetype got = 0;
        if (fd >= 0) {
            unterminated = readAt(fd, &last, 1, before.size - 1, got) && got == 1 && last != '\n';
            ::close(fd);
        }
    }
    const QByteArray bytes = unterminated ? '\n' + line : line;
    const AppPaths::AppendResult result = AppPaths::appendDurably(bytes, file);
    if (result.error)
        return result.error;
    // The line is on disk at this point: a failure here must not make the caller log it again. Only the log itself
    // is made private, never a file a link leads to (the user's own, which keeps the mode the user gave it).
    struct stat entry { };
    if (::lstat(QFile::encodeName(file).constData(), &entry) == 0 && S_ISREG(entry.st_mode)
        && ::chmod(QFile::encodeName(file).constData(), 0600) != 0)
        qCWarning(
            lcTracking, "Could not make private %s: %s", qUtf8Printable(file), qUtf8Printable(qt_error_string(errno)));

    const FileState after = stateAt(file);
    const bool onlyOurs = inStep && after.exists && result.lengthBefore == before.size
        && after.size == before.size + bytes.size()
        && (!before.exists || (after.device == before.device && after.inode == before.inode));
    if (!onlyOurs)
        return std::nullopt; // the next read catches up with the file
    // The session as a fresh read of its line gives it (whole seconds), so the history never differs from the file.
    std::optional<Session> written = m_reader.read(QByteArrayView(line).chopped(1));
    if (written && SessionRules::isValid(*written))
        insertInOrder({ std::move(*written) });
    else
        ++m_unreadable;
    remember(after, bytes, !before.exists);
    return std::nullopt;
}

SessionLog::RewriteResult SessionLog::rewrite(const QUuid& id, const Transform& transform)
{
    const QString file = AppPaths::sessionsFile();
    m_path = file;
    const int fd = openForReading(file);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return {};
        warnReadFailure(file, code);
        return { false, FileError::fromErrno(code, file) };
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        const int code = errno;
        ::close(fd);
        warnReadFailure(file, code);
        return { false, FileError::fromErrno(code, file) };
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        qCWarning(lcTracking, "Could not read %s: not a regular file", qUtf8Printable(file));
        return { false, notARegularFileError(file) };
    }
    QByteArray content(info.st_size, Qt::Uninitialized);
    qsizetype got = 0;
    const bool read = readAt(fd, content.data(), content.size(), 0, got);
    const int readError = errno;
    ::close(fd);
    if (!read) {
        warnReadFailure(file, readError);
        return { false, FileError::fromErrno(readError, file) };
    }
    content.truncate(got);
    FileState before = stateOf(info);

    struct Change {
        bool wasValid = false;
        qint64 endedAt = 0;
        std::optional<QByteArray> line; // none: left out
    };
    std::vector<Change> changes;
    QByteArray rewritten;
    rewritten.reserve(content.size() + 1);
    std::optional<FileError> failure;
    forEachLogLine(content, [&](QByteArrayView line) {
        const std::optional<Session> session = m_reader.read(line);
        if (!session || session->id() != id) {
            rewritten += line;
            rewritten += '\n';
            return true;
        }
        Change change { SessionRules::isValid(*session), session->endedAtMSecs(), std::nullopt };
        if (const std::optional<Session> replacement = transform(*session)) {
            if (!SessionRules::isValid(*replacement)) {
                failure = invalidRewrittenSessionError();
                return false;
            }
            const auto encoded = TrackerJson::encode(*replacement);
            if (!encoded) {
                failure = unencodableSessionError();
                return false;
            }
            rewritten += *encoded;
            rewritten += '\n';
            change.line = *encoded;
        }
        changes.push_back(std::move(change));
        return true;
    });
    if (failure)
        return { true, failure };
    if (changes.empty())
        return {};

    // A linked log stays one file: removing the link would leave its target behind, still holding the session.
    const bool removes = rewritten.isEmpty() && !QFileInfo(file).isSymLink();
    if (auto error = removes ? AppPaths::removeIfPresent(file) : AppPaths::writeProtected(rewritten, file))
        return { true, error };
    const FileState after = stateAt(file);

    // One valid line changed in a history that matched the file read: change that one session in place.
    before.size = content.size();
    const bool inStep = m_state && *m_state == before && changes.size() == 1 && changes.front().wasValid;
    std::optional<Session> replacement;
    if (inStep && changes.front().line) {
        replacement = m_reader.read(*changes.front().line);
        if (replacement && !SessionRules::isValid(*replacement))
            replacement.reset();
    }
    const auto held = std::find_if(
        m_sessions->begin(), m_sessions->end(), [&](const Session& session) { return session.id() == id; });
    const bool unique = held != m_sessions->end()
        && std::none_of(held + 1, m_sessions->end(), [&](const Session& session) { return session.id() == id; });
    if (inStep && unique
        && (!changes.front().line || (replacement && replacement->endedAtMSecs() == changes.front().endedAt))) {
        const auto index = held - m_sessions->begin();
        std::vector<Session>& own = ownSessions();
        if (replacement)
            own[static_cast<size_t>(index)] = std::move(*replacement);
        else
            own.erase(own.begin() + index);
        remember(after, rewritten, true);
        return { true, std::nullopt };
    }
    // Anything else (copies of the line, a changed file, an unreadable line made readable): the history is read
    // again from the bytes just written.
    Parsed parsed;
    parseLines(m_reader, rewritten, parsed);
    replaceAll(std::move(parsed));
    remember(after, rewritten, true);
    return { true, std::nullopt };
}

} // namespace forvale
