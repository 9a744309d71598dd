#pragma once

#include "platform/PrivateFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

#include <sys/types.h>

namespace forvale {

// Copies of the log that a rewrite replaced while another program still had them open for writing (a logger holding
// one descriptor, `exec 3>>`, `tee -a`): their writes go on landing there, where nobody would read them. Each is
// held open and what it gains is carried over to the log's end in whole lines: at every call of the log, when the
// copy is written to (`notices()`), and at quit. Once nobody writes to it any more, its last half line (ended with a
// line feed) goes too and it is let go. A failed carry-over is warned about and tried again from where it stopped.
//
// While a copy may gain lines it keeps a hidden name beside the log that tells how far it has been carried over,
// ".sessions.jsonl.replaced-<offset>-<UUID>", renamed after every carry; during one, the name tells where in the log
// its bytes go (".replaced-<offset>+<length>@<where>-<UUID>", an "n" after the length where a line feed of ours ends
// the copy's last line). So a launch after a crash or a quit knows exactly what was taken, and takes the rest once.
class LogCarryOver {
public:
    LogCarryOver() = default;
    ~LogCarryOver();
    LogCarryOver(const LogCarryOver&) = delete;
    LogCarryOver& operator=(const LogCarryOver&) = delete;

    // Takes over the descriptor of a replaced copy, carried over up to `from`, and the hidden name it keeps beside the
    // log meanwhile (none: it has none), removed once it is let go.
    void hold(int fd, qint64 from, const QByteArray& name = {});
    // Takes over every copy `other` holds.
    void takeOver(LogCarryOver& other);
    bool isHolding() const { return !m_held.empty(); }
    // A descriptor that turns readable (inotify) when a held copy is written to or closed by a writer; -1 where the
    // system gives no such notice. It lives as long as this object; its events are for the reader to drain.
    int notices() const { return m_notices; }

    struct Outcome {
        qint64 bytes = 0;
        std::optional<FileError> error;
    };
    // Carries over what every held copy gained to the log at `file`, in whole lines; a copy nobody writes to any more
    // gives its last half line too and is let go, its name with it. At quit a copy still written to is let go as well,
    // but keeps its name, with how far it was carried over, for the next launch.
    Outcome carry(const QString& file, bool atQuit = false);
    // Lets every held copy go without carrying anything over, its name too: the data is being erased.
    void forget();

    // What a crash or a quit left beside the log at `file`: each copy of ours has the rest of its lines carried over
    // once, from the offset its name keeps (a carry the crash cut off is finished where it was, or made again where
    // the log no longer holds it), in the order the copies were last written, and its name goes. One still written to
    // gives its whole lines and is held by `stillWritten`. Anything else by such a name (a link, a pipe, a folder,
    // another user's file, a file linked from elsewhere) is left where it is, warned about, and never read. The bytes
    // carried over.
    static qint64 recover(const QString& file, LogCarryOver& stillWritten);
    // Removes the hidden name of every copy of ours beside the log at `file` (let go first: `forget()`); the failures.
    static QList<FileError> removeKept(const QString& file);

    // ---- The steps, for the rewrite too

    // What a hidden name keeps: how far the copy has been carried over and, during a carry, where its bytes go.
    struct KeptState {
        qint64 from = 0;
        qint64 length = -1; // of the copy's bytes being carried; -1: no carry under way
        bool ended = false; // a line feed of ours follows them
        qint64 at = -1; // where in the log
        bool isUnderWay() const { return length >= 0; }
    };
    // The state a name's field after ".replaced-" tells, or none when it is not one.
    static std::optional<KeptState> stateIn(QStringView field);
    // The name with its field set to `state`.
    static QByteArray nameWith(const QByteArray& name, const KeptState& state);

    // Carries the next whole lines of `old` from `from` (up to 64 MiB of it, and not past `upTo`; its last line too,
    // ended with a line feed, when `endLast`: its writer is gone) to the end of `to`: as many line feeds as they take
    // are written first (through the append position where `toAppends`, since others append too, else at its end),
    // `name` is renamed to say where, the bytes are written over the line feeds (a hole as a hole), flushed, and `name`
    // renamed to the new offset. So a carry a crash cuts off still ends its line, and one that landed is never made
    // again. `from` and `name` move on. The bytes of `old` carried (0: no whole line yet), or -1 with errno set.
    static qint64 carryPiece(
        int old, qint64& from, qint64 upTo, int to, bool toAppends, bool endLast, QByteArray& name, QByteArray& buffer);
    // The same to the end of the log at `file` (opened as an append opens it) until what `old` held at the call is
    // carried.
    struct Carried {
        qint64 bytes = 0;
        std::optional<FileError> error;
    };
    static Carried carryLines(int old, qint64& from, const QString& file, bool endLast, QByteArray& name);

    // ---- A copy of another program's that a rewrite's exchange of names moved aside
    //
    // A rewrite exchanges the names of its new file and of the file in the log's place. Where that turns out to be a
    // copy another program put there meanwhile (a sync tool), it goes back; a crash before it did, or a newer copy of
    // theirs that went back in its stead, leaves it under the rewrite's temporary name, which then names no file of
    // ours. So the rewrite's hidden name of the old file also names its temporary file and the new file it made
    // (".replaced-<offset>-<UUID of the temporary name>.<inode of the new file>"): under that temporary name, only
    // the new file and the old one are ours.

    // Whether the temporary file at `path` holds such a copy of another program's.
    static bool isMovedAside(const QString& path);
    struct Copy {
        int fd = -1;
        qint64 from = 0;
        QByteArray name;
    };
    // Makes the copy of another program's at `temporary` a hidden copy of the log's, to be carried over from where it
    // parts from what the log holds: from the end of the lines it shares with `old` (the file the rewrite copied, taken
    // up to `copied`), or with the log at `file` where that shares more. One that holds what was taken otherwise (a
    // line changed) is moved beside the log as "<log>.unmerged-<UTC time>", warned about and never read: none then.
    static std::optional<Copy> takeMovedAside(const QByteArray& temporary, int old, qint64 copied, const QString& file);

private:
    struct Held {
        int fd = -1;
        qint64 from = 0;
        QByteArray name;
        int watch = -1;
    };
    void letGo(const Held& held, bool removeName);
    std::vector<Held> m_held;
    int m_notices = -1;
};

} // namespace forvale
