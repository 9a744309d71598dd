#pragma once

#include "platform/PrivateFile.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include <sys/types.h>

namespace forvale {

// Copies of the log that a rewrite replaced while another program still had them open for writing (a logger holding
// one descriptor, `exec 3>>`, `tee -a`): their writes go on landing there, where nobody would read them. Each is
// kept open and what it gains is carried over to the log's end, in whole lines, at every call of the log, on a
// timer while any is held, and at quit; once nobody writes to it any more, its last half line (ended with a line
// feed) goes too and it is let go. A failed carry-over is warned about and tried again from where it stopped.
class LogCarryOver {
public:
    LogCarryOver() = default;
    ~LogCarryOver();
    LogCarryOver(const LogCarryOver&) = delete;
    LogCarryOver& operator=(const LogCarryOver&) = delete;

    // Takes over the descriptor of a replaced copy, carried over up to `from`, and the hidden name it keeps beside the
    // log meanwhile (none: it has none), removed once it is let go.
    void hold(int fd, qint64 from, const QByteArray& name = {});
    bool isHolding() const { return !m_held.empty(); }

    struct Outcome {
        qint64 bytes = 0;
        std::optional<FileError> error;
    };
    // Carries over what every held copy gained to the log at `file`. At quit everything goes, a half line too, and
    // nothing is held any more.
    Outcome carry(const QString& file, bool atQuit = false);

    // A crash while a copy was held (or in the instant after a rename) leaves it under its hidden name, with the offset
    // it was copied to: its lines from there that the log does not hold yet go to the log's end, and the name goes.
    // What was carried over before the crash is told by the lines themselves (each carries a session's id), so
    // nothing comes twice. One still written to stays, named for how far it was carried over. The bytes carried.
    static qint64 recover(const QString& file);
    // Lets every held copy go without carrying anything over, its name too: the data is being erased.
    void forget();

private:
    struct Held {
        int fd = -1;
        qint64 from = 0;
        QByteArray name;
    };
    std::vector<Held> m_held;
};

} // namespace forvale
