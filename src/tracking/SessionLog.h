#pragma once

#include "tracking/AppPaths.h"
#include "tracking/LogCarryOver.h"
#include "tracking/Session.h"
#include "tracking/SessionHistory.h"
#include "tracking/SessionLineReader.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace forvale {

class LogRewrite;

// "sessions.jsonl" and the history read from it, held in memory so that no reader reads the file again.
//
// Every call checks the file with one stat (device, inode, size, modification and change times): unchanged,
// the history is handed out as it is; grown past the end the history knows (the bytes before it intact), only
// the new lines are read; only its change time changed (a hard link made, its mode set again), nothing is read;
// anything else (another program's edit, a restored backup, a shorter or deleted file) reads the file afresh. Our own
// append and rewrite change the history in place once their write has succeeded.
//
// Whether the bytes read before are still as read is told by hashing them all again: off the caller's path when a
// runner for such checks is set (`checkElsewhere`), so that an append by another program costs the next call only its
// own lines; a check that fails (`checkFailed`) makes the next call read the file afresh.
//
// Used only on the tracker's I/O queue, one call at a time; the histories it hands out may be read anywhere.
class SessionLog {
public:
    // How the first read of a large log is split across threads. The result never depends on it; a test lowers
    // the size to put the borders between parts anywhere in a small log.
    struct Parts {
        off_t from = off_t(4) << 20; // a log this large (some 20,000 sessions) is read in parts
        unsigned threads = 0; // at most this many; none: as many as the machine has, up to four
        off_t piece = off_t(256) << 10; // the threads take the file in pieces of about this size, at least one each
    };

    // A line longer than this is unreadable without being read: a line the tracker writes takes well under a
    // kilobyte, one with the longest note any reader accepts, written in escapes, some tens of kilobytes. Held to
    // it, a damaged stretch of the file (a run of zero bytes a crash left, a bad copy) costs no more memory than a
    // line may take. A test lowers it to put such a line in a small log.
    static constexpr qsizetype longestLine = qsizetype(1) << 20;

    SessionLog() = default;
    explicit SessionLog(Parts parts, qsizetype longest = longestLine)
        : m_parts(parts)
        , m_longest(longest)
    {
    }
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    SessionHistory history();
    // Whether the file was read once; safe to ask from any thread.
    bool hasRead() const { return m_hasRead.load(std::memory_order_acquire); }

    // Adds one encoded session line (ending in a line feed) at the end of the log. The history takes the session,
    // as a fresh read of that line gives it, only once the line is on disk.
    [[nodiscard]] std::optional<FileError> append(const QByteArray& line);
    // How long an append waits for the line feed of another program's half-written last line while that program
    // still has the log open: a frame. A test lengthens it, so that a busy machine cannot make it miss.
    void setHalfLineWait(std::chrono::milliseconds wait) { m_halfLineWait = wait; }
    // Whether the last append left every session of the history handed out before it at its place: its line was the
    // file's only change and its session came after all of them. A reader that names sessions by their places in a
    // history may then go on with them in the new one.
    bool lastAppendKeptPlaces() const { return m_lastAppendKeptPlaces; }
    // Where the last append's session went in the history, when its line was the file's only change; -1 otherwise. A
    // reader that names sessions by their places moves those from there on by one.
    qsizetype lastAppendPlace() const { return m_lastAppendPlace; }
    // Counts the calls that found sessions moved from their places by another program: the file read afresh, or
    // lines taken in among the sessions. A reader that names sessions by their places in an older history reads it
    // again before it relies on them.
    quint64 placesMovedByOthers() const { return m_placesMovedByOthers; }
    // The same for every call that took in lines of another program with a note, wherever they went.
    quint64 notesTakenFromOthers() const { return m_notesTakenFromOthers; }
    // Counts the calls that took sessions in among the others (ours or another program's) or took one out, and tells
    // the lowest place such a call changed since the count stood at `since`: every session before it kept its place.
    // The history's size where none did; 0 where that is no longer known (the file read afresh, or long ago).
    quint64 placesChanged() const { return m_placesChanged; }
    qsizetype lowestPlaceChangedSince(quint64 since) const;

    // Rewrites the log with the one line `which` names replaced by the transform's session, or left out when it
    // gives none; every other line stays as it was, each ending in one line feed. Lines that share the id are told
    // apart by the session as read and its copy; a change by id alone is refused (an error, nothing written) when
    // more than one line carries the id. A replacement that breaks the rules, or a refusal, leaves the file as it
    // was. The file streams through in pieces: memory does not grow with the log.
    //
    // When the history is in step with the file and the file is laid out as the tracker writes it (every line ending
    // in one line feed, nothing between lines), the line is found by its place, its bytes are checked, and the rest
    // of the file is copied around it without being read here; anything else streams the whole file through
    // (`LogRewrite`). No line another program writes meanwhile is lost: what the old file gains is caught up with
    // before the rename, and a copy still written to after it is held and carried over (`carryOverReplaced`).
    //
    // The copy runs on the calling thread; the steps that read or change the history (finding the line, the catch-up,
    // the rename) run through `onQueue`, which runs them where every other call of the log runs, so that an append
    // waits for those short steps only and never for the copy. Without it they run in line.
    using Transform = std::function<std::optional<Session>(const Session&)>;
    struct RewriteResult {
        bool found = false;
        // Not found, but a line carries the id: it no longer reads as the session named (changed elsewhere).
        bool changedElsewhere = false;
        std::optional<FileError> error;
        // The file held more than the history knew: changed by another program since it was read, or appended to
        // while it was rewritten. Whoever shows the history then reads it again.
        bool othersChanged = false;
        // Where the line changed in place kept its session's place in the history (a note written, the rest kept):
        // that place; -1 otherwise.
        qsizetype keptAt = -1;
        // Not found, after every line of the log was read and copied into a new file beside it: the log can be read
        // and written.
        bool readWhole = false;
    };
    using OnQueue = std::function<void(const std::function<void()>&)>;
    RewriteResult rewrite(const SessionRef& which, const Transform& transform, const OnQueue& onQueue = {});

    // Carries over what the copies of the log that a rewrite replaced, still written to by another program, gained
    // since (every call of the log does this first, except while a rewrite copies the log, whose copy would miss a
    // carry's bytes written in place); at quit everything whole, and they are let go, a copy still written to keeping
    // its hidden name for the next launch. The bytes carried.
    qint64 carryOverReplaced(bool atQuit = false);
    // Lets such copies go without carrying anything over: everything is being erased.
    void forgetReplaced()
    {
        m_replaced.forget();
        m_isHolding.store(false, std::memory_order_release);
    }
    // Whether such a copy is held; safe to ask from any thread.
    bool isHoldingReplaced() const { return m_isHolding.load(std::memory_order_acquire); }
    // A descriptor that turns readable when a held copy is written to (see `LogCarryOver::notices`), or -1; safe to
    // ask from any thread, and open as long as the log lives.
    int replacedNotices() const { return m_replacedNotices.load(std::memory_order_acquire); }

    // The copies a crash or a quit left beside the log are taken once per process: by the first call of the log, or
    // by whoever claims it first (true once), anywhere, with `LogCarryOver::recover`, then `recoveryDone()` there and
    // `takeRecovered` on the queue for the copies still written to. A rewrite waits for a recovery under way, whose
    // carries into the log its copy would miss.
    bool claimRecovery() { return !m_recoveryClaimed.exchange(true, std::memory_order_acq_rel); }
    void recoveryDone();
    void takeRecovered(LogCarryOver& stillWritten);

    // What the file looked like when the history was last brought up to date with it.
    struct FileState {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified {};
        timespec changed {};
        bool operator==(const FileState& other) const;
    };

    // What the bytes the history has read hash to, to tell an append from a change anywhere before it (an edit in
    // place that also grew the file): each block of 64 KiB at its fixed offset hashed, seeded with its index, and the
    // hashes summed. It is kept up to the last whole block as well, so that an append hashes only from there on, and
    // each whole block's hash, so that a rewrite of one line hashes only from that line's block on.
    struct Digest {
        quint64 whole = 0; // of the whole blocks before `wholeEnd`
        off_t wholeEnd = 0;
        quint64 value = 0; // of those and the bytes after them, to the history's end
        std::vector<quint64> blocks; // the hash of each whole block before `wholeEnd`

        // Back to the whole blocks before `offset`, whose bytes stay as they were.
        void keepBefore(off_t offset);
    };

    // The first read of the whole file, made on a thread of its own while the I/O queue goes on with its work, so
    // that a start or a stop's append never waits behind a long log. It touches nothing of the log's but its
    // settings; `adopt`, on the I/O queue, installs it unless a read there came first. The appends made meanwhile
    // are read by the next call, as another program's would be.
    struct FirstRead {
        std::vector<Session> sessions;
        qsizetype unreadable = 0;
        std::optional<FileState> state; // none: nothing usable was read, and the next call reads
        QByteArray tail;
        Digest digest;
        bool laidOutAsWritten = false;
    };
    FirstRead readFirst(const QString& path) const;
    void adopt(FirstRead read);

    // A check that the first bytes of the log (through a descriptor of the file the history read) still hash to what
    // the history read there. Made on the I/O queue, passed anywhere, run once.
    class Check {
    public:
        Check(int fd, off_t size, quint64 expected, quint64 generation)
            : m_fd(fd)
            , m_size(size)
            , m_expected(expected)
            , m_generation(generation)
        {
        }
        ~Check();
        Check(const Check&) = delete;
        Check& operator=(const Check&) = delete;
        // Hashes every byte it covers: tens of milliseconds at a million sessions.
        bool passes() const;
        quint64 generation() const { return m_generation; }
        off_t size() const { return m_size; }

    private:
        int m_fd = -1; // owned
        off_t m_size = 0;
        quint64 m_expected = 0;
        quint64 m_generation = 0;
    };
    // Where the checks go from now on, called on the I/O queue; none: each is made at once, in the call that needs it.
    // A newer check covers everything an older one does, so a runner may drop an older one that has not started.
    using CheckRunner = std::function<void(std::shared_ptr<Check>)>;
    void checkElsewhere(CheckRunner runner) { m_checkRunner = std::move(runner); }
    // A check handed out failed: true when the history it was made for is still the one held, which the next call
    // then reads afresh.
    bool checkFailed(quint64 generation);

private:
    // The sessions of some complete lines, in file order.
    struct Parsed {
        std::vector<Session> sessions;
        qsizetype unreadable = 0;
        // Every line ends in one line feed and nothing stands between them, as the tracker writes the log.
        bool laidOutAsWritten = true;
    };
    // `lines` start at `offset` in the file; each session read keeps its line's place. A line longer than `longest`
    // is unreadable unread.
    static void parseLines(
        SessionLineReader& reader, qsizetype longest, QByteArrayView lines, qint64 offset, Parsed& into);
    // Reads from `offset` to `end` in pieces through `buffer`, parsing the complete lines of each; false when reading
    // failed. A line longer than `longest` is passed over in pieces, never held whole.
    static bool parseFile(SessionLineReader& reader, qsizetype longest, QByteArray& buffer, int fd, off_t offset,
        off_t end, Parsed& into, off_t& readUpTo);
    // The same for a whole file, a large one split at line feeds into pieces that a few threads parse while this
    // one gathers them in order; the result is the one a single pass gives.
    bool parseWholeFile(SessionLineReader& reader, int fd, off_t size, Parsed& into, off_t& readUpTo) const;

    void readWhole(const QString& path);
    bool readAppended(const QString& path, const FileState& now);
    // Only the change time differs from the state: taken in, the bytes checked (through `fd`'s file, which it closes).
    bool takeChangeTimeAlone(const QString& path, const FileState& now);
    // Checks that the first `size` bytes of `fd`'s file hash to `expected`: handed to the runner (which then owns the
    // descriptor) and true, or made here, closing it.
    bool checkNowOrLater(int fd, off_t size, quint64 expected);
    void replaceAll(Parsed parsed);
    // Whether every added session went after those there before.
    bool insertInOrder(std::vector<Session> added);
    // A call changed the places from `place` on (another such change in the same call, where `sameCall`).
    void placesChangedFrom(qsizetype place, bool sameCall);
    // The line `which` names, through the places of a history in step with the file `fd` (described by `info`),
    // its bytes checked; none when that cannot tell.
    struct Located {
        Session session;
        Session::LinePlace place;
    };
    std::optional<Located> locate(const SessionRef& which, int fd, const struct stat& info);
    // After the rename: the history changed in place where it can, the old file carried over and, when still written
    // to, held.
    RewriteResult finishRewrite(const SessionRef& which, LogRewrite& job, bool wasInStep, bool othersChanged);
    // After our own rewrite of one valid line (at `place`) of a history that matched the file: that one session
    // changed in place (the replacement written `newLength` bytes long), the places after it moved.
    // `keptAt`: where a replaced session stayed.
    bool changeInPlace(const SessionRef& which, const std::optional<Session>& replacement, Session::LinePlace place,
        qint64 newLength, qsizetype& keptAt);
    // The sessions, unshared, for a change that is not an append (a copy when a handed-out history holds them).
    std::vector<Session>& ownSessions();
    void remember(const FileState& state, QByteArrayView contentEnd, bool replaceTail);
    // Brings the digest up to `size` bytes of the file `fd` (the history's end) from its last whole block; false when
    // the file could not be read so far, and the history's state is then forgotten.
    bool extendDigest(int fd, off_t size);
    // The same for the file at the path, when it is still the one `state` describes (else the state is forgotten).
    void hashUpTo(const QString& file, const FileState& state);

    QString path();

    Parts m_parts;
    qsizetype m_longest = longestLine;
    std::chrono::milliseconds m_halfLineWait { 16 };
    SessionLineReader m_reader;
    QString m_path;
    std::shared_ptr<std::vector<Session>> m_sessions = std::make_shared<std::vector<Session>>();
    qsizetype m_unreadable = 0;
    // None until the file was read once, and after anything that leaves the history's state unknown.
    std::optional<FileState> m_state;
    // The last bytes the history has read, and what all of them hash to, to recognise an append.
    QByteArray m_tail;
    Digest m_digest;
    // The file as read was laid out as the tracker writes it, so the history's places tell where every line is.
    bool m_laidOutAsWritten = false;
    std::atomic<bool> m_hasRead = false;
    bool m_lastAppendKeptPlaces = false;
    qsizetype m_lastAppendPlace = -1;
    quint64 m_placesMovedByOthers = 0;
    quint64 m_notesTakenFromOthers = 0;
    quint64 m_placesChanged = 0;
    // The lowest place each of the latest such calls changed, by its count; those before `m_placesForgotten` are gone.
    std::deque<std::pair<quint64, qsizetype>> m_changedPlaces;
    quint64 m_placesForgotten = 0;
    CheckRunner m_checkRunner;
    // Counts the whole reads: a check made before the last one has nothing left to say.
    quint64 m_generation = 0;
    LogCarryOver m_replaced;
    std::atomic<bool> m_isHolding = false;
    std::atomic<int> m_replacedNotices = -1;
    // A rewrite is copying the log: carries into it wait.
    bool m_copyUnderWay = false;
    std::atomic<bool> m_recoveryClaimed = false;
    std::mutex m_recoveryMutex;
    std::condition_variable m_recoveryEnded;
    bool m_recoveryDone = false;
    void waitForRecovery();
};

} // namespace forvale
