#pragma once

#include "tracking/Session.h"
#include "tracking/SessionLineReader.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>
#include <vector>

namespace forvale {

// A rewrite's pass through the log's bytes, line by line. Every line goes out as it came, ended by one line feed,
// except the one line `which` names, which goes out as `replace` makes it. Only a line holding the id's text (in any
// case) or an escape (which could spell it) is decoded, so the pass costs little more than a copy. A line longer than
// `longest` is unreadable, so never the one named: it goes through a piece at a time, never held whole, and a run of
// zero bytes in it goes out as a hole.
//
// The bytes come in any pieces; only whole lines go out, so a line whose writer is still at it is never cut.
class LogLineFilter {
public:
    struct Sink {
        std::function<bool(QByteArrayView)> write;
        std::function<bool(qint64)> zeros; // so many zero bytes, which a file may leave as a hole
    };
    // Adds the named line's replacement, with its line feed, to `into` (nothing: the line is left out); false when it
    // cannot be written (the caller keeps why).
    using Replace = std::function<bool(const Session& read, Session::LinePlace place, QByteArray& into)>;

    LogLineFilter(SessionRef which, qsizetype longest, Replace replace, Sink sink);

    // The next bytes of the log. False when the sink or the replacement failed, or when the id names more than one
    // line (`sharedId()`).
    bool take(QByteArrayView bytes);
    // So many zero bytes next (a hole in the file), none of them a line break.
    bool takeZeros(qint64 count);
    // Hands on everything whole taken so far.
    bool flush();
    // The log ends here: what is left is a last line, and goes out with a line feed.
    bool finish();

    // The offset in the log up to which every byte has gone out; the bytes from there wait for their line's end.
    qint64 consumed() const { return m_offset; }
    // Whether what waits is part of a line too long to be read, already partly out.
    bool isPassingOver() const { return m_passingOver; }
    qsizetype waiting() const { return m_carry.size(); }

    bool found() const { return m_found; }
    // A line carries the id, and how many of them read as the session named.
    bool idSeen() const { return m_idSeen; }
    qsizetype copiesSeen() const { return m_copiesSeen; }
    // A change by id alone met a second line with the id.
    bool sharedId() const { return m_sharedId; }

private:
    bool process(bool atEnd);
    bool lines(QByteArrayView lines, qint64 offset);
    bool writeThrough(QByteArrayView bytes);

    SessionRef m_which;
    qsizetype m_longest;
    Replace m_replace;
    Sink m_sink;
    SessionLineReader m_reader;
    QByteArray m_idText;
    QByteArray m_carry; // taken, not yet out: from `m_offset` on
    qint64 m_offset = 0;
    QByteArray m_pending; // out, not yet handed to the sink
    QByteArray m_lowered;
    std::vector<qsizetype> m_marks;
    bool m_passingOver = false;
    bool m_found = false;
    bool m_idSeen = false;
    qsizetype m_copiesSeen = 0;
    bool m_sharedId = false;
};

} // namespace forvale
