#pragma once

#include "platform/PrivateFile.h"
#include "tracking/LogCarryOver.h"
#include "tracking/Session.h"
#include "tracking/SessionLineReader.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

namespace forvale {

// One rewrite of the log with one line changed or left out, in steps a caller may run on different threads:
//   open: the log as it is, opened for reading;
//   copy: the new log in a hidden temporary file beside it (as the protected write makes one, 0600), either the old
//     one copied around the named line (whose place the history knows) or every line filtered as bytes
//     (`LogLineFilter`); it touches nothing but this object, so it may run while others append;
//   catchUp: what the old file gained meanwhile, in whole lines, so that only the rename's instant is left;
//   commit: the new file takes the log's name, unless the path names another file by then (a sync tool's copy):
//     then nothing changes and the caller starts again from that one;
//   carryAfter: what the old file gained in the rename's instant; a writer that still holds it open goes on writing
//     there, so the caller holds on to it (`LogCarryOver`).
// Only whole lines are copied: another writer's line counts once its line feed is written, and a last line whose
// writer is gone is ended with one, as every line of a rewritten log is. Holes stay holes.
class LogRewrite {
public:
    using Transform = std::function<std::optional<Session>(const Session&)>;
    // The named line, found through the places of a history in step with the file.
    struct Located {
        Session session;
        Session::LinePlace place;
    };
    struct Change {
        bool wasValid = false;
        std::optional<Session> replacement; // none: left out
        Session::LinePlace place; // of the line changed, in the file read
        qint64 newLength = 0; // of the line written in its place, without its line feed
    };

    LogRewrite(QString file, SessionRef which, Transform transform, qsizetype longest);
    ~LogRewrite(); // closes what is open; a temporary file not committed goes
    LogRewrite(const LogRewrite&) = delete;
    LogRewrite& operator=(const LogRewrite&) = delete;

    enum class Opened { ready, missing, failed };
    Opened open();
    // The file opened described again, after it may have grown; false when that cannot be told.
    bool describeAgain();
    int oldFile() const { return m_old; }
    const struct stat& opened() const { return m_info; }

    // False on a failure (`error()`) or when the named line is not there (`change()` is none).
    bool copy(const std::optional<Located>& located);
    bool catchUp();
    enum class Committed { done, replacedMeanwhile, failed };
    Committed commit();
    // How long the commit waits for a writer the rename caught at the old file to finish its line, before it lets
    // the new file be opened: well within a frame where someone had the log open for writing as the rewrite began
    // (a logger may hold it for good; it is carried over later), a frame where nobody had, as such a writer opens the
    // log for each line and only waits for a processor to put it out (on a busy machine that took over 4 ms, and its
    // next line came before it).
    struct InstantWaits {
        std::chrono::milliseconds held { 4 };
        std::chrono::milliseconds opened { 16 };
    };
    void setInstantWaits(InstantWaits waits) { m_waits = waits; }
    // Exchanges the names of the new file and the file in the log's place (`renameat2` with `RENAME_EXCHANGE`); a
    // test stands in for it to make one fail or to put another file in the log's place first.
    using Exchange = std::function<int(const char* temporary, const char* log)>;
    void setExchange(Exchange exchange) { m_exchange = std::move(exchange); }
    // What the old file gained since the catch-up, to the log's end (the commit does this right after the rename, so
    // this tells that too). The bytes carried over (or a failure, which the next carry retries from where this one
    // stopped).
    struct Carried {
        qint64 bytes = 0;
        std::optional<FileError> error;
    };
    Carried carryAfter();
    // Whether the old file is still written to or ends in half a line: then it is handed over to be held.
    bool isStillWritten() const;
    // The old file's descriptor, now the caller's, and how far it has been carried over.
    int releaseOld();
    // The old file's own name while it is still written to (a hidden name beside the log with the offset it was
    // copied to), now the caller's to remove once everything is carried over.
    QByteArray takeKeptName();
    // A copy another program put in the log's place that the exchange moved to our temporary name and that did not go
    // back (a newer copy of theirs went back in its stead, or putting it back failed): a hidden copy of the log's now,
    // to be held and carried over from where it parts from what the log holds (`LogCarryOver::takeMovedAside`), its
    // descriptor the caller's. None where there was none, or where it was kept aside unmerged.
    std::optional<LogCarryOver::Copy> takeAnotherProgramsCopy();
    qint64 copiedUpTo() const { return m_copiedUpTo; }

    const std::optional<Change>& change() const { return m_change; }
    const std::optional<FileError>& error() const { return m_error; }
    bool idSeen() const { return m_idSeen; }
    qsizetype copiesSeen() const { return m_copiesSeen; }

    // ---- The steps' parts, for the carry-over too

    // Copies `length` bytes of `from` from `offset` to the end of what was written to `to`, a hole as a hole. The
    // kernel copies within the file system where it can; elsewhere the bytes are read and written. False with errno set
    // on a failure, or with errno 0 when `from` ended early; `copied`, when given, counts the bytes copied either way.
    static bool copyRange(int from, off_t offset, qint64 length, int to, QByteArray& buffer, qint64* copied = nullptr);
    // Whether any process (this one too) has the file open for writing. A read lease is refused while one has; where
    // leases are not to be had (a file system without them), the open descriptors of the user's processes tell.
    static bool isOpenForWriting(int fd);
    // Whether the file ends at `end`, read up to there, and nobody writes to it: a half line there is then its
    // writer's last. A writer's line may be seen only in part while it is written, so this is asked after reading.
    static bool isEndedAt(int fd, qint64 end);
    // Appends to `to` the whole lines `from` holds from `offset` on (its last line too, with a line feed, when
    // `endLast` and the file ends there with nobody writing to it); how many bytes of `from` that took, or -1 with
    // errno set on a failure. Into a log others append to (`isLive`), each piece lands over line feeds written first,
    // so that one a crash cuts off still ends its line.
    static qint64 appendWholeLines(
        int from, off_t offset, int to, QByteArray& buffer, bool endLast, bool isLive = false);

private:
    bool fail(int code);
    // The new file in the log's place: exchanged with the file there (which takes the temporary name), or renamed
    // over it where names cannot be exchanged; or put back, when what stood there was not the file copied.
    enum class Swap { exchanged, renamed, putBack, failed };
    Swap swapInto();
    void takeMovedAside();
    bool copyAround(const Located& located);
    bool filter();
    bool replace(const Session& session, Session::LinePlace place, QByteArray& into);
    bool writeNew(QByteArrayView bytes);
    bool skipNew(qint64 zeros);

    QString m_file;
    SessionRef m_which;
    Transform m_transform;
    qsizetype m_longest;
    SessionLineReader m_reader;
    int m_old = -1;
    struct stat m_info { };
    bool m_isLink = false;
    bool m_writtenAtOpen = false; // someone had the log open for writing as the rewrite began
    InstantWaits m_waits;
    Exchange m_exchange;
    // The temporary file and where it goes.
    int m_new = -1;
    QByteArray m_temporary;
    QString m_uuid; // of the temporary name
    QByteArray m_destination;
    QByteArray m_keptName;
    QByteArray m_movedAside; // their copy under our temporary name, to be taken
    std::optional<LogCarryOver::Copy> m_theirs;
    qint64 m_written = 0;
    bool m_unsynced = false;
    bool m_committed = false;
    Carried m_carried; // by the commit, right after the rename
    qint64 m_copiedUpTo = 0; // of the old file
    QByteArray m_buffer;
    std::optional<Change> m_change;
    std::optional<FileError> m_error;
    bool m_idSeen = false;
    qsizetype m_copiesSeen = 0;
};

} // namespace forvale
