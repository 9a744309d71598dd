// The whole log. However the reader gets to its history (one pass, a large log split across threads, an append
// read on its own, a note changed in place), it holds exactly the valid sessions the strict decoder finds line by
// line, earliest end first with ties in file order, and counts every other line as unreadable.
#include "FuzzSupport.h"

#include "tracking/AppPaths.h"
#include "tracking/SessionLog.h"

#include <QFile>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace forvale;

namespace {

struct Expected {
    std::vector<Session> sessions;
    qsizetype unreadable = 0;
};

// A line longer than `longest` is unreadable unread.
Expected strictReading(QByteArrayView log, qsizetype longest = SessionLog::longestLine)
{
    Expected expected;
    forEachLogLine(log, [&](QByteArrayView line) {
        const std::optional<Session> session
            = line.size() <= longest ? TrackerJson::decodeSession(line) : std::optional<Session>();
        if (session && SessionRules::isValid(*session))
            expected.sessions.push_back(*session);
        else
            ++expected.unreadable;
        return true;
    });
    std::stable_sort(expected.sessions.begin(), expected.sessions.end(),
        [](const Session& a, const Session& b) { return a.endedAtMSecs() < b.endedAtMSecs(); });
    return expected;
}

void requireSame(const SessionHistory& history, const Expected& expected, const char* what, QByteArrayView input)
{
    fuzz::require(history.unreadableCount() == expected.unreadable, what, input);
    fuzz::require(history.size() == static_cast<qsizetype>(expected.sessions.size()), what, input);
    for (qsizetype i = 0; i < history.size(); ++i)
        fuzz::require(!fuzz::difference(history[i], expected.sessions[static_cast<size_t>(i)]), what, input);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpScratchHome();
    const QByteArrayView input(data, static_cast<qsizetype>(size));
    const QString path = AppPaths::sessionsFile();
    const Expected expected = strictReading(input);

    // In one pass, and split into parts read on three threads wherever the borders fall.
    fuzz::writeFile(path, input);
    requireSame(SessionLog().history(), expected, "one pass differs from the strict decoder", input);
    // Threads are costly under the sanitizers: one input in four is also read in parts.
    if (size % 4 == 0)
        requireSame(SessionLog(SessionLog::Parts { 1, 3 }).history(), expected,
            "a read in parts differs from the strict decoder", input);

    // With a bound on a line's length that some of its lines pass: those lines are unreadable, the others read, in one
    // pass and caught up alike.
    const qsizetype longest = 16 + static_cast<qsizetype>(size % 509);
    requireSame(SessionLog(SessionLog::Parts {}, longest).history(), strictReading(input, longest),
        "a read with a bound on the length differs from the strict decoder", input);

    // The second half written by another program after the first was read.
    SessionLog log;
    fuzz::writeFile(path, input.first(input.size() / 2));
    (void)log.history();
    {
        QFile file(path);
        if (!file.open(QIODevice::Append))
            std::abort();
        file.write(input.sliced(input.size() / 2).toByteArray());
    }
    requireSame(log.history(), expected, "a history caught up with an append differs from the strict decoder", input);

    // A note changed by the tracker: the history changed in place is the one a fresh read of the file gives.
    if (!expected.sessions.empty()) {
        const size_t index = expected.sessions.size() / 2;
        const Session& changed = expected.sessions[index];
        // Equal lines keep their order in the history: which of them this is.
        const auto copy
            = std::count(expected.sessions.begin(), expected.sessions.begin() + static_cast<qsizetype>(index), changed);
        const SessionLog::RewriteResult result = log.rewrite(SessionRef::of(changed, copy),
            [](const Session& session) { return std::optional(session.withNote(QStringLiteral("fuzz"))); });
        fuzz::require(result.found, "a session read from the log is not found to rewrite", input);
        fuzz::require(!result.othersChanged, "a rewrite of a log just read reports another program's change", input);
        if (!result.error) {
            const QByteArray after = fileBytes(path);
            requireSame(log.history(), strictReading(after), "a history changed in place differs from the file", input);
        }
    }

    // Another program changed a byte of the first half in place, then appended the second: the history read before
    // is not caught up but read again.
    if (size >= 2) {
        SessionLog changed;
        fuzz::writeFile(path, input.first(input.size() / 2));
        (void)changed.history();
        QByteArray whole = input.toByteArray();
        whole[whole.size() / 4] = static_cast<char>(whole[whole.size() / 4] ^ 0x20);
        {
            QFile file(path);
            if (!file.open(QIODevice::ReadWrite))
                std::abort();
            file.write(whole);
        }
        requireSame(changed.history(), strictReading(whole),
            "a history changed in place and grown differs from the file", input);
    }
    return 0;
}
