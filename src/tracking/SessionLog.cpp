#include "tracking/SessionLog.h"

#include "platform/FreedMemory.h"
#include "platform/NamedThread.h"
#include "tracking/LogBytes.h"
#include "tracking/LogRewrite.h"
#include "tracking/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace forvale {

namespace {

using LogBytes::Break;
using LogBytes::breakPrefix;
using LogBytes::endOfLastBreak;
using LogBytes::firstBreak;
using LogBytes::readAt;

// How much of the end of the log is kept to recognise an append, and how much is read at a time.
constexpr qsizetype tailLength = 64;
constexpr qsizetype readPiece = qsizetype(1) << 20;
constexpr unsigned maxParseThreads = 4;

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

// A history's capacity: its sessions and as many again, for the appends of a long while. Another program appending
// every few milliseconds filled a thirtieth part in a minute at a million sessions, and growing then moved them all
// while a start or a stop waited. Room never written takes no memory.
size_t roomFor(size_t sessions)
{
    return 2 * sessions + 64;
}

QByteArray lastBytes(QByteArrayView content)
{
    return content.last(std::min(tailLength, content.size())).toByteArray();
}

// The digest's blocks: small, since every append hashes the last one's bytes again.
constexpr qsizetype digestBlock = qsizetype(64) << 10;

// Hashes the file `fd` from the digest's last whole block to `size`, read `readPiece` bytes at a time.
bool hashInto(SessionLog::Digest& digest, int fd, off_t size, QByteArray& buffer)
{
    if (size < digest.wholeEnd)
        return false;
    if (const qsizetype wanted = std::min<qsizetype>(readPiece, size - digest.wholeEnd); buffer.size() < wanted)
        buffer.resize(wanted);
    digest.value = digest.whole;
    for (off_t at = digest.wholeEnd; at < size;) {
        const qsizetype length = std::min<qsizetype>(readPiece, size - at);
        qsizetype got = 0;
        if (!readAt(fd, buffer.data(), length, at, got) || got != length)
            return false;
        for (qsizetype from = 0; from < length; from += digestBlock) {
            const qsizetype block = std::min(digestBlock, length - from);
            const quint64 hash = qHashBits(
                buffer.constData() + from, static_cast<size_t>(block), static_cast<size_t>((at + from) / digestBlock));
            if (block == digestBlock) {
                digest.whole += hash;
                digest.blocks.push_back(hash);
                digest.wholeEnd = at + from + block;
                digest.value = digest.whole;
            } else {
                digest.value = digest.whole + hash;
            }
        }
        at += length;
    }
    return true;
}

// Brings a digest of the first `from` bytes of the file `fd` up to `to` bytes, reading from its last whole block on.
// The bytes of that block it had hashed are hashed again on the way and must be as they were: a change among the newest
// bytes read before is seen at once, one further back only by a check of them all.
bool extendChecked(SessionLog::Digest& digest, int fd, off_t from, off_t to, QByteArray& buffer)
{
    if (from < digest.wholeEnd || to < from)
        return false;
    if (const qsizetype before = from - digest.wholeEnd; before > 0) {
        if (buffer.size() < before)
            buffer.resize(before);
        qsizetype got = 0;
        if (!readAt(fd, buffer.data(), before, digest.wholeEnd, got) || got != before)
            return false;
        const quint64 hash = qHashBits(
            buffer.constData(), static_cast<size_t>(before), static_cast<size_t>(digest.wholeEnd / digestBlock));
        if (digest.whole + hash != digest.value)
            return false;
    }
    return hashInto(digest, fd, to, buffer);
}

} // namespace

void SessionLog::Digest::keepBefore(off_t offset)
{
    const auto kept = std::min(blocks.size(), static_cast<size_t>(std::max<off_t>(0, offset) / digestBlock));
    for (size_t block = kept; block < blocks.size(); ++block)
        whole -= blocks[block];
    blocks.resize(kept);
    wholeEnd = static_cast<off_t>(kept) * digestBlock;
    value = whole;
}

SessionLog::Check::~Check()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SessionLog::Check::passes() const
{
    Digest digest;
    QByteArray buffer;
    return hashInto(digest, m_fd, m_size, buffer) && digest.value == m_expected;
}

bool SessionLog::checkNowOrLater(int fd, off_t size, quint64 expected)
{
    if (m_checkRunner) {
        m_checkRunner(std::make_shared<Check>(fd, size, expected, m_generation));
        return true;
    }
    const Check now(fd, size, expected, m_generation);
    return now.passes();
}

bool SessionLog::checkFailed(quint64 generation)
{
    if (generation != m_generation || !m_state)
        return false;
    // Another program changed a line in place and appended or linked the file too: read afresh at the next call.
    m_state.reset();
    m_tail.clear();
    return true;
}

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
    carryOverReplaced();
    const QString file = path();
    const FileState now = stateAt(file);
    if (!m_state || !(now == *m_state)) {
        if (!takeChangeTimeAlone(file, now) && !readAppended(file, now))
            readWhole(file);
    }
    m_hasRead.store(true, std::memory_order_release);
    return SessionHistory(m_sessions, m_unreadable);
}

void SessionLog::readWhole(const QString& file)
{
    ++m_generation;
    if (hasRead()) {
        ++m_placesMovedByOthers;
        ++m_notesTakenFromOthers;
    }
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
    QByteArray buffer;
    Digest digest;
    const bool hashed = tailRead && hashInto(digest, fd, readUpTo, buffer);
    ::close(fd);
    if (!complete) {
        warnReadFailure(file, errno);
        // A read that failed part-way reads as no sessions, and the next call tries again.
        replaceAll(Parsed());
        return;
    }
    replaceAll(std::move(parsed));
    if (hashed && got == tail.size()) {
        FileState state = stateOf(info);
        state.size = readUpTo;
        m_state = state;
        m_tail = tail;
        m_digest = digest;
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
    QByteArray buffer;
    const bool hashed = tailRead && got == tail.size() && hashInto(result.digest, fd, readUpTo, buffer);
    ::close(fd);
    if (!hashed)
        return result;
    FileState state = stateOf(info);
    state.size = readUpTo;
    result.sessions = std::move(parsed.sessions);
    result.unreadable = parsed.unreadable;
    result.state = state;
    result.tail = std::move(tail);
    result.laidOutAsWritten = parsed.laidOutAsWritten;
    return result;
}

void SessionLog::adopt(FirstRead read)
{
    if (!read.state || m_state || hasRead())
        return;
    ++m_generation;
    replaceAll(Parsed { std::move(read.sessions), read.unreadable, read.laidOutAsWritten });
    m_state = read.state;
    m_tail = std::move(read.tail);
    m_digest = read.digest;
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
    QByteArray buffer;
    Parsed added;
    off_t readUpTo = 0;
    ok = ok && parseFile(m_reader, m_longest, buffer, fd, m_state->size, info.st_size, added, readUpTo);
    QByteArray newTail(std::min<qsizetype>(tailLength, readUpTo), Qt::Uninitialized);
    Digest digest = m_digest;
    ok = ok && readAt(fd, newTail.data(), newTail.size(), readUpTo - newTail.size(), got) && got == newTail.size()
        && extendChecked(digest, fd, m_state->size, readUpTo, buffer);
    if (!ok) {
        ::close(fd);
        return false;
    }
    // Every byte read before as it was: another program may have changed a line in place and appended too. The
    // newest were read again above; all of them are hashed again off the caller's path where a runner is set, since
    // at a million sessions that takes tens of milliseconds, and a mismatch found there reads the file afresh.
    if (!checkNowOrLater(fd, readUpTo, digest.value))
        return false;

    if (std::any_of(added.sessions.cbegin(), added.sessions.cend(),
            [](const Session& session) { return !session.noteUtf8().isEmpty(); }))
        ++m_notesTakenFromOthers;
    if (!insertInOrder(std::move(added.sessions)))
        ++m_placesMovedByOthers;
    m_unreadable += added.unreadable;
    m_laidOutAsWritten = m_laidOutAsWritten && added.laidOutAsWritten;
    FileState state = stateOf(info);
    state.size = readUpTo;
    m_state = state;
    m_tail = newTail;
    m_digest = digest;
    return true;
}

bool SessionLog::takeChangeTimeAlone(const QString& file, const FileState& now)
{
    // A hard link made (a backup's copy by links), the mode set again: the bytes stay, which the hashes settle.
    if (!m_state || !m_state->exists || !now.exists || now.device != m_state->device || now.inode != m_state->inode
        || now.size != m_state->size || !sameTime(now.modified, m_state->modified))
        return false;
    const int fd = openForReading(file);
    if (fd < 0)
        return false;
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !(stateOf(info) == now)) {
        ::close(fd);
        return false;
    }
    if (!checkNowOrLater(fd, m_state->size, m_digest.value))
        return false;
    m_state->changed = now.changed;
    return true;
}

bool SessionLog::extendDigest(int fd, off_t size)
{
    QByteArray buffer;
    if (hashInto(m_digest, fd, size, buffer))
        return true;
    m_state.reset();
    m_tail.clear();
    return false;
}

bool SessionLog::parseFile(SessionLineReader& reader, qsizetype longest, QByteArray& buffer, int fd, off_t offset,
    off_t end, Parsed& into, off_t& readUpTo)
{
    // A buffer used before is used again: fresh pages are costly, a piece at a time.
    if (const qsizetype wanted = std::clamp<qsizetype>(end - offset, 1, readPiece); buffer.size() < wanted)
        buffer.resize(wanted);
    // A line of ours takes some 200 bytes or more; the history is fitted to its size once read.
    into.sessions.reserve(into.sessions.size() + static_cast<size_t>((end - offset) / 200));
    qsizetype carry = 0;
    off_t at = offset;
    // Inside a line longer than `longest`, already counted: read on to the break that ends it, holding none of it.
    bool passingOver = false;
    while (at < end) {
        if (carry == buffer.size())
            buffer.resize(buffer.size() * 2); // one line longer than the buffer (but within `longest`)
        qsizetype got = 0;
        const qsizetype want = std::min<qsizetype>(buffer.size() - carry, end - at);
        if (!readAt(fd, buffer.data() + carry, want, at, got))
            return false;
        if (got == 0)
            break; // shorter than it was a moment ago
        at += got;
        const qsizetype filled = carry + got;
        qsizetype from = 0;
        if (passingOver) {
            const std::optional<Break> ends = firstBreak(QByteArrayView(buffer.constData(), filled));
            if (!ends) {
                carry = std::min(breakPrefix, filled);
                std::memmove(buffer.data(), buffer.constData() + filled - carry, static_cast<size_t>(carry));
                continue;
            }
            passingOver = false;
            // Laid out as written only when a line feed alone ends it.
            into.laidOutAsWritten
                = into.laidOutAsWritten && ends->end - ends->start == 1 && buffer[ends->start] == '\n';
            from = ends->end;
        }
        // Only whole lines are parsed: a line feed ends every kind of break that could reach it. What follows the last
        // one is longer than a line may be only when other breaks end lines in it (a log with carriage returns alone)
        // or a line longer than any read starts in it.
        const QByteArrayView rest(buffer.constData() + from, filled - from);
        const auto* lastFeed = static_cast<const char*>(::memrchr(rest.data(), '\n', static_cast<size_t>(rest.size())));
        qsizetype whole = lastFeed ? lastFeed - rest.data() + 1 : 0;
        if (rest.size() - whole > longest)
            whole += endOfLastBreak(rest.sliced(whole));
        parseLines(reader, longest, rest.first(whole), at - rest.size(), into);
        carry = rest.size() - whole;
        if (carry > longest) {
            ++into.unreadable;
            passingOver = true;
            carry = std::min(breakPrefix, carry);
        }
        std::memmove(buffer.data(), rest.data() + rest.size() - carry, static_cast<size_t>(carry));
    }
    if (!passingOver)
        parseLines(reader, longest, QByteArrayView(buffer.constData(), carry), at - carry, into);
    else
        into.laidOutAsWritten = false; // the file ends inside it
    readUpTo = at;
    return true;
}

bool SessionLog::parseWholeFile(SessionLineReader& reader, int fd, off_t size, Parsed& into, off_t& readUpTo) const
{
    const unsigned threads
        = m_parts.threads > 0 ? m_parts.threads : std::clamp(std::thread::hardware_concurrency(), 1U, maxParseThreads);
    QByteArray buffer;
    if (size < m_parts.from || threads == 1)
        return parseFile(reader, m_longest, buffer, fd, 0, size, into, readUpTo);

    // The file goes in pieces of about `m_parts.piece` bytes (at least one per thread), each starting where a line
    // starts: after the first line feed at or past its share of the file.
    const off_t pieceBytes = std::max<off_t>(1, m_parts.piece);
    const size_t pieces = std::max<size_t>(threads, static_cast<size_t>((size + pieceBytes - 1) / pieceBytes));
    std::vector<off_t> starts { 0 };
    QByteArray window(4096, Qt::Uninitialized);
    for (size_t piece = 1; piece < pieces; ++piece) {
        // From the byte before the share, so that a share starting a line starts its piece.
        const auto count = static_cast<off_t>(pieces);
        const auto at = static_cast<off_t>(piece);
        const off_t share = size / count * at + size % count * at / count;
        off_t from = std::max({ starts.back(), share, off_t(1) }) - 1;
        off_t start = size;
        while (from < size) {
            qsizetype got = 0;
            if (!readAt(fd, window.data(), window.size(), from, got))
                return false;
            if (got == 0)
                break;
            const auto* feed
                = static_cast<const char*>(std::memchr(window.constData(), '\n', static_cast<size_t>(got)));
            if (feed) {
                start = from + (feed - window.constData()) + 1;
                break;
            }
            from += got;
        }
        starts.push_back(start);
    }
    starts.push_back(size);

    // The threads take the pieces in file order and run at most a few pieces ahead of this one, which moves each
    // finished piece, in order, onto the history and hands its emptied list back for another piece: beside the
    // history only those few pieces are held, never a second copy of it, and their memory is written fresh once.
    struct Piece {
        Parsed parsed;
        bool done = false;
    };
    std::vector<Piece> results(pieces);
    std::mutex mutex;
    std::condition_variable changed;
    size_t next = 0;
    size_t merged = 0;
    bool failed = false;
    std::vector<std::vector<Session>> spare;
    const size_t ahead = 2 * size_t(threads);
    const auto work = [&] {
        // One each, kept from piece to piece: a reader is not shared between threads.
        SessionLineReader pieceReader;
        QByteArray pieceBuffer;
        for (;;) {
            size_t piece = 0;
            Parsed parsed;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return failed || next == pieces || next < merged + ahead; });
                if (failed || next == pieces)
                    return;
                piece = next++;
                if (!spare.empty()) {
                    parsed.sessions = std::move(spare.back());
                    spare.pop_back();
                }
            }
            off_t end = 0;
            const bool complete
                = parseFile(pieceReader, m_longest, pieceBuffer, fd, starts[piece], starts[piece + 1], parsed, end)
                && end == starts[piece + 1];
            {
                const std::lock_guard lock(mutex);
                results[piece].parsed = std::move(parsed);
                results[piece].done = true;
                failed = failed || !complete;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t)
        workers.push_back(namedThread(QStringLiteral("log-parse-%1").arg(t), work));
    for (size_t piece = 0; piece < pieces; ++piece) {
        Parsed parsed;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return failed || results[piece].done; });
            if (failed)
                break;
            parsed = std::move(results[piece].parsed);
            merged = piece + 1;
        }
        changed.notify_all();
        if (piece == 0) {
            // Room for the whole history once, from the first piece's bytes per line and a margin: what is never
            // filled is never touched, so it takes no memory, while growing would copy the history.
            const auto lines = static_cast<double>(parsed.sessions.size()) + static_cast<double>(parsed.unreadable);
            const double perLine = static_cast<double>(starts[1]) / std::max(1.0, lines);
            into.sessions.reserve(roomFor(static_cast<size_t>(static_cast<double>(size) / perLine * 1.25)));
            askForLargePages(into.sessions.data(), into.sessions.capacity() * sizeof(Session));
        }
        std::move(parsed.sessions.begin(), parsed.sessions.end(), std::back_inserter(into.sessions));
        into.unreadable += parsed.unreadable;
        into.laidOutAsWritten = into.laidOutAsWritten && parsed.laidOutAsWritten;
        parsed.sessions.clear();
        const std::lock_guard lock(mutex);
        spare.push_back(std::move(parsed.sessions));
    }
    for (std::thread& worker : workers)
        worker.join();
    if (failed) {
        // The file changed under the read: one pass reads what is there now.
        into = Parsed();
        return parseFile(reader, m_longest, buffer, fd, 0, size, into, readUpTo);
    }
    // The room left beyond the last session: the large page it ends in is mostly empty (a megabyte on average).
    giveBackEmptyRoom(into.sessions.data() + into.sessions.size(),
        (into.sessions.capacity() - into.sessions.size()) * sizeof(Session));
    // The threads' own allocator arenas keep what the parse freed in them (each piece's lines and texts) for
    // threads that have ended.
    returnFreedMemoryToSystem();
    readUpTo = size;
    return true;
}

void SessionLog::parseLines(
    SessionLineReader& reader, qsizetype longest, QByteArrayView lines, qint64 offset, Parsed& into)
{
    // Each line must start where the last one's line feed ended: a carriage return, another kind of break, a blank
    // line or a last line without its line feed all break that.
    const char* next = lines.data();
    const char* const end = lines.data() + lines.size();
    bool laidOut = into.laidOutAsWritten;
    forEachLogLine(lines, [&](QByteArrayView line) {
        const char* after = line.data() + line.size();
        laidOut = laidOut && line.data() == next && after < end && *after == '\n';
        next = after + 1;
        std::optional<Session> session = line.size() <= longest ? reader.read(line) : std::nullopt;
        if (session && SessionRules::isValid(*session)) {
            session->setLinePlace(offset + (line.data() - lines.data()), line.size());
            into.sessions.push_back(std::move(*session));
        } else {
            ++into.unreadable;
        }
        return true;
    });
    into.laidOutAsWritten = laidOut && next == end;
}

void SessionLog::replaceAll(Parsed parsed)
{
    std::vector<Session>& sessions = parsed.sessions;
    const auto byEnd = [](const Session& a, const Session& b) { return a.endedAtMSecs() < b.endedAtMSecs(); };
    // Appends keep a log mostly in order already; the sort is stable, so equal ends keep their file order.
    if (!std::is_sorted(sessions.begin(), sessions.end(), byEnd))
        std::stable_sort(sessions.begin(), sessions.end(), byEnd);
    // Room for the appends of a long while. Room never filled takes no memory until it is, so only room far beyond
    // the history's size is given back: fitting it copies the whole history, which at its peak doubles it.
    const size_t wanted = roomFor(sessions.size());
    if (sessions.capacity() < sessions.size() + 16 || sessions.capacity() > 2 * wanted) {
        std::vector<Session> fitted;
        fitted.reserve(wanted);
        std::move(sessions.begin(), sessions.end(), std::back_inserter(fitted));
        sessions = std::move(fitted);
    }
    m_sessions = std::make_shared<std::vector<Session>>(std::move(sessions));
    // Every place may have changed.
    m_placesForgotten = ++m_placesChanged;
    m_changedPlaces.clear();
    m_unreadable = parsed.unreadable;
    m_laidOutAsWritten = parsed.laidOutAsWritten;
}

void SessionLog::placesChangedFrom(qsizetype place, bool sameCall)
{
    if (sameCall && !m_changedPlaces.empty()) {
        m_changedPlaces.back().second = std::min(m_changedPlaces.back().second, place);
        return;
    }
    // A window that reads seldom finds the oldest gone, and looks at every place.
    constexpr size_t kept = 4096;
    if (m_changedPlaces.size() == kept) {
        m_placesForgotten = m_changedPlaces.front().first;
        m_changedPlaces.pop_front();
    }
    m_changedPlaces.emplace_back(++m_placesChanged, place);
}

qsizetype SessionLog::lowestPlaceChangedSince(quint64 since) const
{
    if (since < m_placesForgotten)
        return 0;
    auto lowest = static_cast<qsizetype>(m_sessions->size());
    for (auto it = m_changedPlaces.crbegin(); it != m_changedPlaces.crend() && it->first > since; ++it)
        lowest = std::min(lowest, it->second);
    return lowest;
}

bool SessionLog::insertInOrder(std::vector<Session> added)
{
    bool atTheEnd = true;
    for (Session& session : added) {
        std::vector<Session>& sessions = *m_sessions;
        if (!sessions.empty() && session.endedAtMSecs() < sessions.back().endedAtMSecs()) {
            std::vector<Session>& own = ownSessions();
            const auto at = std::upper_bound(own.begin(), own.end(), session.endedAtMSecs(),
                [](qint64 end, const Session& other) { return end < other.endedAtMSecs(); });
            const auto place = static_cast<qsizetype>(at - own.begin());
            own.insert(at, std::move(session));
            // One count for the call, at its lowest place.
            placesChangedFrom(place, !atTheEnd);
            atTheEnd = false;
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
    return atTheEnd;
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
    m_lastAppendKeptPlaces = false;
    m_lastAppendPlace = -1;
    // What a replaced copy gained comes before this line, as it was written before it.
    carryOverReplaced();
    const QString file = AppPaths::sessionsFile();
    m_path = file;
    FileState before = stateAt(file);

    // A log cut off mid-line (by a crash or an older writer) must not swallow this session into the fragment,
    // so the fragment gets its line feed first. Another program that still has the log open may be putting its line
    // out in pieces: its line feed is waited for within a frame, as a rewrite waits, so that our line does not cut
    // theirs in two. One nobody writes to any more is ended at once.
    bool unterminated = false;
    if (before.exists && before.size > 0) {
        const int fd = openForReading(file);
        if (fd >= 0) {
            const auto endsMidLine = [fd] {
                struct stat info { };
                char last = '\n';
                qsizetype got = 0;
                return ::fstat(fd, &info) == 0 && info.st_size > 0 && readAt(fd, &last, 1, info.st_size - 1, got)
                    && got == 1 && last != '\n';
            };
            unterminated = endsMidLine();
            if (unterminated) {
                const auto deadline = std::chrono::steady_clock::now() + m_halfLineWait;
                while (
                    unterminated && LogRewrite::isOpenForWriting(fd) && std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    unterminated = endsMidLine();
                }
                before = stateAt(file);
            }
            ::close(fd);
        }
    }
    const bool inStep = m_state && *m_state == before;
    const QByteArray bytes = unterminated ? '\n' + line : line;
    const AppPaths::AppendResult result = AppPaths::appendDurably(bytes, file);
    if (result.error)
        return result.error;
    // The line is on disk at this point: a failure here must not make the caller log it again. Only the log itself
    // is made private, never a file a link leads to (the user's own, which keeps the mode the user gave it).
    struct stat entry { };
    if (::lstat(QFile::encodeName(file).constData(), &entry) == 0 && S_ISREG(entry.st_mode)
        && entry.st_uid == ::geteuid() && ::chmod(QFile::encodeName(file).constData(), 0600) != 0)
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
    if (written && SessionRules::isValid(*written)) {
        written->setLinePlace(result.lengthBefore + (unterminated ? 1 : 0), line.size() - 1);
        const std::vector<Session>& held = *m_sessions;
        m_lastAppendPlace = std::upper_bound(held.begin(), held.end(), written->endedAtMSecs(),
                                [](qint64 end, const Session& other) { return end < other.endedAtMSecs(); })
            - held.begin();
        m_lastAppendKeptPlaces = insertInOrder({ std::move(*written) });
    } else {
        ++m_unreadable;
    }
    remember(after, bytes, !before.exists);
    if (!before.exists)
        m_digest = {};
    hashUpTo(file, after);
    return std::nullopt;
}

void SessionLog::hashUpTo(const QString& file, const FileState& state)
{
    if (!state.exists) {
        m_digest = {};
        return;
    }
    const int fd = openForReading(file);
    struct stat info { };
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_ino != state.inode || info.st_dev != state.device
        || !extendDigest(fd, state.size)) {
        m_state.reset();
        m_tail.clear();
    }
    if (fd >= 0)
        ::close(fd);
}

std::optional<SessionLog::Located> SessionLog::locate(const SessionRef& which, int fd, const struct stat& info)
{
    // The places hold only while the file is the one the history was read from, laid out as we write it.
    if (!m_laidOutAsWritten || !m_state || !(*m_state == stateOf(info)))
        return std::nullopt;
    const std::vector<Session>& held = *m_sessions;
    auto found = held.end();
    if (which.asRead) {
        // Equal sessions end alike and keep their file order among equal ends.
        const qint64 end = which.asRead->endedAtMSecs();
        auto it = std::lower_bound(held.begin(), held.end(), end,
            [](const Session& session, qint64 value) { return session.endedAtMSecs() < value; });
        for (qsizetype copiesSeen = 0; it != held.end() && it->endedAtMSecs() == end; ++it) {
            if (*it == *which.asRead && copiesSeen++ == which.copy) {
                found = it;
                break;
            }
        }
    } else {
        // An unreadable line may carry the id too, which only reading it tells.
        if (m_unreadable > 0)
            return std::nullopt;
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (it->id() != which.id)
                continue;
            if (found != held.end())
                return std::nullopt;
            found = it;
        }
    }
    const std::optional<Session::LinePlace> place = found != held.end() ? found->linePlace() : std::nullopt;
    if (!place)
        return std::nullopt;
    // The line's bytes, with the line feed before it (unless it is the first) and after it, read as that session.
    const qint64 from = place->offset > 0 ? place->offset - 1 : 0;
    QByteArray bytes(place->offset + place->length + 1 - from, Qt::Uninitialized);
    qsizetype got = 0;
    const bool isThere = place->offset + place->length < info.st_size
        && readAt(fd, bytes.data(), bytes.size(), static_cast<off_t>(from), got) && got == bytes.size()
        && bytes.back() == '\n' && (place->offset == 0 || bytes.front() == '\n');
    const std::optional<Session> read
        = isThere ? m_reader.read(QByteArrayView(bytes).sliced(place->offset - from, place->length)) : std::nullopt;
    if (!read || !(*read == *found)) {
        // Another program changed the file where its stat could not tell: the history is read afresh after this.
        m_state.reset();
        m_tail.clear();
        return std::nullopt;
    }
    return Located { *found, *place };
}

SessionLog::RewriteResult SessionLog::rewrite(
    const SessionRef& which, const Transform& transform, const OnQueue& onQueue)
{
    const auto exclusive = [&](const std::function<void()>& step) {
        if (onQueue)
            onQueue(step);
        else
            step();
    };
    const QString file = AppPaths::sessionsFile();
    // A path that names another file at the rename than the one copied is started again from that one; a file
    // replaced again and again (a sync tool at work) is given up on after a few tries, changing nothing.
    constexpr int mostTries = 6;
    bool othersChanged = false;
    waitForRecovery();
    for (int attempt = 0; attempt < mostTries; ++attempt) {
        LogRewrite job(file, which, transform, m_longest);
        LogRewrite::Opened opened = LogRewrite::Opened::failed;
        std::optional<LogRewrite::Located> located;
        bool wasInStep = false;
        exclusive([&] {
            m_path = file;
            carryOverReplaced();
            opened = job.open();
            if (opened != LogRewrite::Opened::ready)
                return;
            m_copyUnderWay = true;
            wasInStep = m_state && *m_state == stateOf(job.opened());
            // Another program's lines appended since the last call (a logger, another computer's stops) are taken in
            // first, as any call takes them: out of step, the line would be looked for by reading every line, and the
            // next call would read the whole file again. A few tries, as such a program may append meanwhile.
            for (int look = 0; look < 3 && !wasInStep && m_state && m_laidOutAsWritten; ++look) {
                (void)history();
                othersChanged = true;
                if (!job.describeAgain())
                    break;
                wasInStep = m_state && *m_state == stateOf(job.opened());
            }
            if (std::optional<Located> found = locate(which, job.oldFile(), job.opened()))
                located = LogRewrite::Located { found->session, found->place };
        });
        if (opened == LogRewrite::Opened::missing)
            return { false, false, std::nullopt, othersChanged };
        if (opened == LogRewrite::Opened::failed)
            return { false, false, job.error(), othersChanged };

        // The copy, the long part, runs wherever the caller runs it: appends go on meanwhile and are caught up with.
        const bool copied = job.copy(located);

        RewriteResult result;
        bool again = false;
        exclusive([&] {
            m_copyUnderWay = false;
            if (!copied || !job.change()) {
                if (job.error()) {
                    result = { bool(job.change()), false, job.error(), othersChanged };
                    return;
                }
                // The line the history named is not there as named: the history is out of step with the file
                // somewhere its stat could not tell, and the next call reads it afresh, so that the caller's next try
                // starts from the file.
                m_state.reset();
                m_tail.clear();
                result = { false, job.idSeen() && which.asRead && job.copiesSeen() == 0, std::nullopt, othersChanged,
                    -1, true };
                return;
            }
            if (!job.catchUp()) {
                result = { true, false, job.error(), othersChanged };
                return;
            }
            const LogRewrite::Committed committed = job.commit();
            // A copy of another program's that the exchange left with our temporary name: its lines beyond the log's
            // are carried over as a held copy's are, at once by the next try.
            if (std::optional<LogCarryOver::Copy> theirs = job.takeAnotherProgramsCopy()) {
                m_replaced.hold(theirs->fd, theirs->from, theirs->name);
                m_isHolding.store(true, std::memory_order_release);
                m_replacedNotices.store(m_replaced.notices(), std::memory_order_release);
            }
            if (committed == LogRewrite::Committed::replacedMeanwhile) {
                othersChanged = true;
                again = true;
                return;
            }
            result = committed == LogRewrite::Committed::failed
                ? RewriteResult { true, false, job.error(), othersChanged }
                : finishRewrite(which, job, wasInStep, othersChanged);
        });
        if (!again)
            return result;
    }
    m_state.reset();
    m_tail.clear();
    return { false, false, FileError::fromErrno(EBUSY, file), true };
}

SessionLog::RewriteResult SessionLog::finishRewrite(
    const SessionRef& which, LogRewrite& job, bool wasInStep, bool othersChanged)
{
    const QString file = path();
    // Whatever another program wrote to the old file in the rename's instant goes to the new one's end at once; one
    // that still holds the old file open for writing goes on writing there, so it is held and carried over later.
    // A failure there is no failure of the edit, which is on disk: it is warned about and tried again.
    const LogRewrite::Carried carried = job.carryAfter();
    if (job.isStillWritten() || carried.error) {
        m_replaced.hold(job.releaseOld(), job.copiedUpTo(), job.takeKeptName());
        m_isHolding.store(true, std::memory_order_release);
        m_replacedNotices.store(m_replaced.notices(), std::memory_order_release);
    }
    const LogRewrite::Change& change = *job.change();

    // One valid line changed in a history that matched the file read, and the file since changed only by our own
    // appends (on the old file, carried into the new one): change that one session in place. Lines others appended
    // since are read by the next call, as another program's appends are.
    const struct stat& old = job.opened();
    const bool sameFile = m_state && m_state->exists && m_state->device == old.st_dev && m_state->inode == old.st_ino
        && m_state->size <= job.copiedUpTo();
    othersChanged = othersChanged || !wasInStep || !sameFile || job.copiedUpTo() > m_state->size || carried.bytes > 0;
    const bool inStep = wasInStep && sameFile && change.wasValid
        && (!change.replacement || SessionRules::isValid(*change.replacement));
    if (inStep) {
        const off_t end = m_state->size;
        qsizetype keptAt = -1;
        if (changeInPlace(which, change.replacement, change.place, change.newLength, keptAt)) {
            const qint64 moved = (change.replacement ? change.newLength + 1 : 0) - (change.place.length + 1);
            FileState after = stateAt(file);
            after.size = static_cast<off_t>(end + moved);
            QByteArray tail;
            if (after.exists) {
                const int fd = openForReading(file);
                tail.resize(std::min<qsizetype>(tailLength, after.size));
                qsizetype got = 0;
                const bool ok = fd >= 0 && readAt(fd, tail.data(), tail.size(), after.size - tail.size(), got)
                    && got == tail.size();
                if (fd >= 0)
                    ::close(fd);
                if (!ok) {
                    m_state.reset();
                    m_tail.clear();
                    return { true, false, std::nullopt, othersChanged };
                }
            } else if (after.size != 0) {
                m_state.reset();
                m_tail.clear();
                return { true, false, std::nullopt, othersChanged };
            }
            remember(after, tail, true);
            // The bytes before the changed line were copied as they were: only from its block on are they hashed
            // again (the whole file took 70-80 ms at a million sessions, while a start or a stop waited).
            m_digest.keepBefore(change.place.offset);
            hashUpTo(file, after);
            return { true, false, std::nullopt, othersChanged, keptAt };
        }
    }
    // Anything else (a changed file, an unreadable line made readable, a file laid out otherwise, whose lines the
    // rewrite moved): the next call reads the file again.
    m_state.reset();
    m_tail.clear();
    return { true, false, std::nullopt, othersChanged };
}

qint64 SessionLog::carryOverReplaced(bool atQuit)
{
    qint64 carried = 0;
    // Copies that a crash or a quit left beside the log, once per process, where nobody took them at launch.
    if (claimRecovery()) {
        LogCarryOver stillWritten;
        carried += LogCarryOver::recover(AppPaths::sessionsFile(), stillWritten);
        recoveryDone();
        takeRecovered(stillWritten);
    }
    if (!m_replaced.isHolding() || (m_copyUnderWay && !atQuit))
        return carried;
    const LogCarryOver::Outcome outcome = m_replaced.carry(AppPaths::sessionsFile(), atQuit);
    m_isHolding.store(m_replaced.isHolding(), std::memory_order_release);
    return carried + outcome.bytes;
}

void SessionLog::recoveryDone()
{
    const std::lock_guard lock(m_recoveryMutex);
    m_recoveryDone = true;
    m_recoveryEnded.notify_all();
}

void SessionLog::waitForRecovery()
{
    if (!m_recoveryClaimed.load(std::memory_order_acquire))
        return;
    std::unique_lock lock(m_recoveryMutex);
    m_recoveryEnded.wait(lock, [this] { return m_recoveryDone; });
}

void SessionLog::takeRecovered(LogCarryOver& stillWritten)
{
    m_replaced.takeOver(stillWritten);
    m_isHolding.store(m_replaced.isHolding(), std::memory_order_release);
    m_replacedNotices.store(m_replaced.notices(), std::memory_order_release);
}

bool SessionLog::changeInPlace(const SessionRef& which, const std::optional<Session>& replacement,
    Session::LinePlace place, qint64 newLength, qsizetype& keptAt)
{
    // Every other line kept its bytes only in a file laid out as we write it; elsewhere the rewrite moved them.
    if (!m_laidOutAsWritten)
        return false;
    // The session the line held: the copy named, or the only session with the id.
    std::vector<Session>& held = *m_sessions;
    qsizetype copiesSeen = 0;
    auto found = held.end();
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it->id() != which.id)
            continue;
        if (which.asRead) {
            if (*it == *which.asRead && copiesSeen++ == which.copy) {
                found = it;
                break;
            }
        } else {
            if (found != held.end())
                return false;
            found = it;
        }
    }
    if (found == held.end())
        return false;
    const auto index = found - held.begin();
    if (replacement) {
        // It stays in its place only where its end keeps the order: among equal ends, that is its line's place.
        const qint64 end = replacement->endedAtMSecs();
        const bool fits = (found == held.begin() || (found - 1)->endedAtMSecs() <= end)
            && (found + 1 == held.end() || end <= (found + 1)->endedAtMSecs());
        if (!fits)
            return false;
        Session& changed = ownSessions()[static_cast<size_t>(index)];
        changed = *replacement;
        changed.setLinePlace(place.offset, newLength);
        keptAt = index;
    } else {
        std::vector<Session>& own = ownSessions();
        own.erase(own.begin() + index);
        placesChangedFrom(index, false);
    }
    // The lines after it moved by the difference in length.
    const qint64 moved = (replacement ? newLength + 1 : 0) - (place.length + 1);
    if (moved != 0) {
        for (Session& session : ownSessions()) {
            const std::optional<Session::LinePlace> at = session.linePlace();
            if (at && at->offset > place.offset)
                session.moveLinePlace(moved);
        }
    }
    return true;
}

} // namespace forvale
