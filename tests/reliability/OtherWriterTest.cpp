// Another program writing to the log while Forvale rewrites it: a sync tool, a script, a second computer through a
// shared folder, each opening the file, appending a line and closing it again.
#include "support/FakeClock.h"
#include "support/NoRoomLeft.h"
#include "support/TestEnvironment.h"
#include "tracking/AppPaths.h"
#include "tracking/AppSettings.h"
#include "tracking/TrackerCore.h"

#include <QFile>
#include <QHash>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace forvale;

namespace {

QByteArray lineOf(const QUuid& id, const QDateTime& end, const QString& note)
{
    return *TrackerJson::encode(
               Session(id, QStringLiteral("building"), end.addSecs(-600), end, 600, note, Session::sourceManual))
        + '\n';
}

// Appends one line of `lines` every 2 ms, each through its own open, write and close, until `stop` is closed; then
// writes how many it appended to `report`. Only plain system calls: it runs in a child forked from a process
// with threads.
[[noreturn]] void appendEvery2ms(const QByteArray& path, const std::vector<QByteArray>& lines, int stop, int report)
{
    ::fcntl(stop, F_SETFL, O_NONBLOCK);
    int appended = 0;
    char byte = 0;
    while (appended < static_cast<int>(lines.size()) && ::read(stop, &byte, 1) != 0) {
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const QByteArray& line = lines[static_cast<size_t>(appended)];
        if (fd >= 0 && ::write(fd, line.constData(), static_cast<size_t>(line.size())) == line.size())
            ++appended;
        if (fd >= 0)
            ::close(fd);
        const timespec pause { 0, 2'000'000 };
        ::nanosleep(&pause, nullptr);
    }
    (void)!::write(report, &appended, sizeof appended);
    ::_exit(0);
}

// A log of `count` sessions an hour apart at `path`, their ids in `ids`; `end` moves past the last.
bool writeLog(const QString& path, int count, QDateTime& end, std::vector<QUuid>& ids)
{
    QByteArray log;
    for (int i = 0; i < count; ++i) {
        ids.push_back(QUuid::createUuid());
        log += lineOf(ids.back(), end, QStringLiteral("session ") + QString::number(i));
        end = end.addSecs(3600);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(log) == log.size();
}

// Another program's lines, an hour apart after `end`, which moves past the last.
std::vector<QByteArray> outsideLines(int count, QDateTime& end)
{
    std::vector<QByteArray> lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back(lineOf(QUuid::createUuid(), end, QStringLiteral("outside ") + QString::number(i)));
        end = end.addSecs(3600);
    }
    return lines;
}

// Long enough that a rewrite takes many of the other program's lines; a sanitized build's rewrites take as long at a
// fifth of it.
constexpr int loggedSessions = test::isSanitized ? 20000 : 100000;

} // namespace

TEST(OtherWriters, LinesAppendedDuringRewritesAreNeitherLostNorDoubled)
{
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker(clock, clock, settings);
    const QString path = AppPaths::sessionsFile();
    constexpr int sessions = loggedSessions;
    QDateTime end(QDate(2015, 1, 5), QTime(9, 0), QTimeZone::utc());
    std::vector<QUuid> ids;
    ASSERT_TRUE(writeLog(path, sessions, end, ids));
    ASSERT_EQ(tracker.allSessions().size(), sessions);
    const std::vector<QByteArray> outside = outsideLines(20000, end);
    int stop[2];
    int report[2];
    ASSERT_EQ(::pipe(stop), 0);
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(stop[1]);
        appendEvery2ms(QFile::encodeName(path), outside, stop[0], report[1]);
    }
    ::close(stop[0]);
    ::close(report[1]);

    // Every other edit after a read, so that the line is found by its place and the rest copied around it; the
    // others stream the whole log through, since it changed since the history read it.
    constexpr int edits = 12;
    QHash<QUuid, QString> edited;
    for (int k = 0; k < edits; ++k) {
        if (k % 2 == 0)
            (void)tracker.allSessions();
        const QUuid id = ids[static_cast<size_t>(k * (sessions / edits) + 17)];
        edited.insert(id, QStringLiteral("edit ") + QString::number(k));
        EXPECT_TRUE(tracker.updateNote(id, edited.value(id)));
    }
    ::close(stop[1]);
    int appended = 0;
    ASSERT_EQ(::read(report[0], &appended, sizeof appended), static_cast<ssize_t>(sizeof appended));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_GT(appended, 2 * edits) << "the other program appended too little to prove anything";

    // Every line once: ours, with the edits, and every one the other program appended.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QHash<QString, int> seen;
    qsizetype lines = 0;
    for (const QByteArray& text : file.readAll().split('\n')) {
        if (text.isEmpty())
            continue;
        ++lines;
        const std::optional<Session> session = TrackerJson::decodeSession(text);
        ASSERT_TRUE(session) << text.constData();
        ++seen[session->note()];
    }
    EXPECT_EQ(lines, sessions + appended);
    int lost = 0;
    int doubled = 0;
    for (int i = 0; i < appended; ++i) {
        const int count = seen.value(QStringLiteral("outside ") + QString::number(i));
        lost += count == 0;
        doubled += count > 1;
    }
    EXPECT_EQ(lost, 0) << "of " << appended << " appended";
    EXPECT_EQ(doubled, 0);
    for (const QString& note : edited)
        EXPECT_EQ(seen.value(note), 1) << note.toStdString();

    // The history holds what the file holds.
    const SessionHistory history = tracker.allSessions();
    EXPECT_EQ(history.size(), sessions + appended);
    for (const Session& session : history) {
        if (edited.contains(session.id()))
            EXPECT_EQ(session.note(), edited.value(session.id()));
    }
    ASSERT_TRUE(QFile::remove(path));
}

namespace {

// How another program writes to the log, each through real descriptors, in a child process of its own.
enum class Writer {
    heldDescriptor, // opens it once and keeps appending (a logger, `exec 3>>`, `tee -a`)
    openAppendClose, // opens, appends one line, closes, for each line
    twoPartLines, // a held descriptor that puts each line out in two writes (a buffered writer flushing mid-line)
    renamingTool, // reads the log, writes a copy with its line added, renames the copy over the log (a sync tool)
};

struct WriterCase {
    const char* name;
    Writer writer;
    long pauseNs; // between lines
};

// Writes `lines` as the case says until `stop` is closed or every line is out, then reports how many it wrote.
// Only plain system calls and memory set aside before the fork: the parent has threads.
[[noreturn]] void writeAs(const WriterCase& how, const QByteArray& path, const QByteArray& copyPath,
    const std::vector<QByteArray>& lines, std::vector<char>& scratch, int stop, int report)
{
    ::fcntl(stop, F_SETFL, O_NONBLOCK);
    int written = 0;
    char byte = 0;
    int held = -1;
    if (how.writer == Writer::heldDescriptor || how.writer == Writer::twoPartLines)
        held = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const timespec pause { 0, how.pauseNs };
    while (written < static_cast<int>(lines.size()) && ::read(stop, &byte, 1) != 0) {
        const QByteArray& line = lines[static_cast<size_t>(written)];
        const auto size = static_cast<size_t>(line.size());
        bool ok = false;
        switch (how.writer) {
        case Writer::heldDescriptor:
            ok = ::write(held, line.constData(), size) == line.size();
            break;
        case Writer::twoPartLines: {
            const timespec midLine { 0, 300'000 };
            ok = ::write(held, line.constData(), size / 2) == line.size() / 2;
            ::nanosleep(&midLine, nullptr);
            ok = ok && ::write(held, line.constData() + size / 2, size - size / 2) == line.size() - line.size() / 2;
            break;
        }
        case Writer::openAppendClose: {
            const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            ok = fd >= 0 && ::write(fd, line.constData(), size) == line.size();
            if (fd >= 0)
                ::close(fd);
            break;
        }
        case Writer::renamingTool: {
            const int in = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            ssize_t length = 0;
            for (ssize_t got = 1; in >= 0 && got > 0 && static_cast<size_t>(length) + size < scratch.size();) {
                got = ::read(in, scratch.data() + length, scratch.size() - size - static_cast<size_t>(length));
                length += std::max<ssize_t>(got, 0);
            }
            if (in >= 0)
                ::close(in);
            std::memcpy(scratch.data() + length, line.constData(), size);
            const int out = ::open(copyPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ok = out >= 0 && ::write(out, scratch.data(), static_cast<size_t>(length) + size) == length + line.size();
            if (out >= 0)
                ::close(out);
            ok = ok && ::rename(copyPath.constData(), path.constData()) == 0;
            break;
        }
        }
        if (ok)
            ++written;
        ::nanosleep(&pause, nullptr);
    }
    (void)!::write(report, &written, sizeof written);
    ::_exit(0);
}

class OtherWriterKinds : public ::testing::TestWithParam<WriterCase> { };

} // namespace

// Each kind of writer through twelve note edits of a log of 100,000 sessions (`loggedSessions`): counted against what
// it wrote, none of its lines is lost, doubled, cut in two or out of its order.
TEST_P(OtherWriterKinds, NoLineIsLostDoubledSplitOrReordered)
{
    const WriterCase how = GetParam();
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker(clock, clock, settings);
    const QString path = AppPaths::sessionsFile();
    constexpr int sessions = loggedSessions;
    QDateTime end(QDate(2015, 1, 5), QTime(9, 0), QTimeZone::utc());
    std::vector<QUuid> ids;
    ASSERT_TRUE(writeLog(path, sessions, end, ids));
    ASSERT_EQ(tracker.allSessions().size(), sessions);
    const std::vector<QByteArray> outside = outsideLines(20000, end);
    std::vector<char> scratch(size_t(64) << 20);
    int stop[2];
    int report[2];
    ASSERT_EQ(::pipe(stop), 0);
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(stop[1]);
        writeAs(how, QFile::encodeName(path), QFile::encodeName(path + QStringLiteral(".tool")), outside, scratch,
            stop[0], report[1]);
    }
    ::close(stop[0]);
    ::close(report[1]);

    constexpr int edits = 12;
    QHash<QUuid, QString> edited;
    for (int k = 0; k < edits; ++k) {
        if (k % 2 == 0)
            (void)tracker.allSessions();
        const QUuid id = ids[static_cast<size_t>(k * (sessions / edits) + 17)];
        edited.insert(id, QStringLiteral("edit ") + QString::number(k));
        const bool changed = tracker.updateNote(id, edited.value(id));
        // A tool that renames its own copy over the log may put back a file without an edit it never read.
        if (how.writer != Writer::renamingTool)
            EXPECT_TRUE(changed) << k;
    }
    ::close(stop[1]);
    int written = 0;
    ASSERT_EQ(::read(report[0], &written, sizeof written), static_cast<ssize_t>(sizeof written));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_GE(written, how.writer == Writer::renamingTool ? 4 : 2 * edits) << "too few lines to prove anything";
    // The writer is gone: whatever it left in a copy still held comes over at the next call.
    (void)tracker.allSessions();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QHash<QString, int> seen;
    int unreadable = 0;
    int outOfOrder = 0;
    int lastOutside = -1;
    forEachLogLine(file.readAll(), [&](QByteArrayView text) {
        const std::optional<Session> session = TrackerJson::decodeSession(text);
        if (!session) {
            ++unreadable;
            return true;
        }
        ++seen[session->note()];
        if (session->note().startsWith(u"outside ")) {
            const int number = session->note().mid(8).toInt();
            outOfOrder += number < lastOutside;
            lastOutside = std::max(lastOutside, number);
        }
        return true;
    });
    int lost = 0;
    int doubled = 0;
    for (int i = 0; i < written; ++i) {
        const int count = seen.value(QStringLiteral("outside ") + QString::number(i));
        lost += count == 0;
        doubled += count > 1;
    }
    std::cout << "[ figures  ] " << how.name << ": " << written << " lines written through " << edits
              << " edits: " << lost << " lost, " << doubled << " doubled, " << unreadable << " split, " << outOfOrder
              << " out of order\n";
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(outOfOrder, 0);
    if (how.writer != Writer::renamingTool) {
        for (const QString& note : edited)
            EXPECT_EQ(seen.value(note), 1) << note.toStdString();
    }
    // The history holds what the file holds.
    const SessionHistory history = tracker.allSessions();
    int lines = 0;
    for (auto count = seen.cbegin(); count != seen.cend(); ++count)
        lines += count.value();
    EXPECT_EQ(history.size(), lines);
    EXPECT_EQ(history.unreadableCount(), 0);
    ASSERT_TRUE(QFile::remove(path));
}

INSTANTIATE_TEST_SUITE_P(Writers, OtherWriterKinds,
    ::testing::Values(WriterCase { "held descriptor", Writer::heldDescriptor, 1'000'000 },
        WriterCase { "open, append, close", Writer::openAppendClose, 1'000'000 },
        WriterCase { "two-part lines", Writer::twoPartLines, 1'000'000 },
        WriterCase { "renaming tool", Writer::renamingTool, 120'000'000 }),
    [](const ::testing::TestParamInfo<WriterCase>& info) {
        return std::string(info.param.writer == Writer::heldDescriptor ? "HeldDescriptor"
                : info.param.writer == Writer::openAppendClose         ? "OpenAppendClose"
                : info.param.writer == Writer::twoPartLines            ? "TwoPartLines"
                                                                       : "RenamingTool");
    });

namespace {

// Another program appending to the log on cue, in a child process of its own: each line through its own open, write
// and close or, once told to hold the log, through one descriptor kept open. Forked before any limit on file sizes is
// set, so a full disk for this process leaves room for it.
class CuedWriter {
public:
    CuedWriter(const QString& path, const std::vector<QByteArray>& lines)
    {
        int cue[2];
        int done[2];
        if (::pipe(cue) != 0 || ::pipe(done) != 0)
            return;
        const QByteArray native = QFile::encodeName(path);
        m_child = ::fork();
        if (m_child == 0) {
            ::close(cue[1]);
            ::close(done[0]);
            serve(native, lines, cue[0], done[1]);
        }
        ::close(cue[0]);
        ::close(done[1]);
        m_cue = cue[1];
        m_done = done[0];
    }
    ~CuedWriter()
    {
        ::close(m_cue);
        ::close(m_done);
        if (m_child > 0) {
            int status = 0;
            ::waitpid(m_child, &status, 0);
        }
    }
    CuedWriter(const CuedWriter&) = delete;
    CuedWriter& operator=(const CuedWriter&) = delete;

    // Opens the log and keeps it open; the next lines go through that descriptor.
    bool hold() { return ask('h'); }
    // Appends the next line whole.
    bool append() { return ask('a'); }

private:
    bool ask(char what)
    {
        char answer = 0;
        return m_child > 0 && ::write(m_cue, &what, 1) == 1 && ::read(m_done, &answer, 1) == 1 && answer == '+';
    }

    // Only plain system calls: the parent has threads.
    [[noreturn]] static void serve(const QByteArray& path, const std::vector<QByteArray>& lines, int cue, int done)
    {
        size_t next = 0;
        int held = -1;
        char what = 0;
        while (::read(cue, &what, 1) == 1) {
            bool ok = false;
            if (what == 'h') {
                held = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
                ok = held >= 0;
            } else if (next < lines.size()) {
                const QByteArray& line = lines[next++];
                const int fd = held >= 0 ? held : ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
                ok = fd >= 0 && ::write(fd, line.constData(), static_cast<size_t>(line.size())) == line.size();
                if (fd >= 0 && fd != held)
                    ::close(fd);
            }
            const char answer = ok ? '+' : '-';
            if (::write(done, &answer, 1) != 1)
                break;
        }
        ::_exit(0);
    }

    pid_t m_child = -1;
    int m_cue = -1;
    int m_done = -1;
};

QList<QByteArray> nonEmptyLines(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

} // namespace

// An append of ours that fails (the disk full halfway through its line, a failed flush, a failed close) takes back
// only what it wrote: another program's line appended before it, right after its half-written piece, or after the
// whole failed line stays whole and its own line, and so does the one it appends next. Only where nobody else has
// the log open and it still ends with our bytes is the log cut back to what it was; elsewhere our bytes stay as line
// feeds, which no reader counts.
TEST(OtherWriters, AFailedAppendTakesBackOnlyItsOwnBytes)
{
    enum class FailsAt { write, fsync, close };
    enum class Theirs { none, before, after };
    const struct Case {
        const char* name;
        FailsAt failsAt;
        Theirs theirs;
        bool isHeld; // the other program keeps the log open throughout
        int code;
    } cases[] = {
        { "full disk, nobody else", FailsAt::write, Theirs::none, false, EFBIG },
        { "full disk, their line before ours", FailsAt::write, Theirs::before, false, EFBIG },
        { "full disk, their line after our half line", FailsAt::write, Theirs::after, false, EFBIG },
        { "full disk, their line after our half line, log held", FailsAt::write, Theirs::after, true, EFBIG },
        { "full disk, nobody writing but the log held", FailsAt::write, Theirs::none, true, EFBIG },
        { "flush fails, their line before ours", FailsAt::fsync, Theirs::before, false, EIO },
        { "flush fails, their line after ours", FailsAt::fsync, Theirs::after, false, EIO },
        { "flush fails, their line after ours, log held", FailsAt::fsync, Theirs::after, true, EIO },
        { "close fails, nobody else", FailsAt::close, Theirs::none, false, EIO },
        { "close fails, their line before ours", FailsAt::close, Theirs::before, false, EIO },
        { "close fails, their line after ours", FailsAt::close, Theirs::after, false, EIO },
        { "close fails, their line after ours, log held", FailsAt::close, Theirs::after, true, EIO },
    };
    const QString path = AppPaths::sessionsFile();
    const QByteArray earlier = "old 1\nold 2\n";
    const QByteArray ours = "ours, a line that does not fit whole\n";
    const std::vector<QByteArray> theirLines { "theirs 1\n", "theirs 2\n" };
    // Both ways the log is appended to: plainly, and over line feeds written first (the carry-over's way).
    for (const bool overLineFeeds : { false, true }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (overLineFeeds ? ", over line feeds" : ""));
            {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ASSERT_EQ(file.write(earlier), earlier.size());
            }
            CuedWriter other(path, theirLines);
            if (c.isHeld)
                ASSERT_TRUE(other.hold());
            QList<QByteArray> expected = nonEmptyLines(earlier);
            const auto appendTheirs = [&] {
                EXPECT_TRUE(other.append());
                expected.append(theirLines[static_cast<size_t>(expected.size() - 2)].chopped(1));
            };
            const auto theirTurn = [&](Theirs when) {
                if (c.theirs == when)
                    appendTheirs();
            };

            std::optional<test::NoRoomLeft> full;
            int writes = 0;
            AppPaths::AppendCalls calls;
            // Their line before ours comes after the log was opened and looked at, right before our first write.
            calls.write = [&](int fd, const void* data, size_t size) -> ssize_t {
                if (writes++ > 0)
                    return ::write(fd, data, size);
                theirTurn(Theirs::before);
                if (c.failsAt != FailsAt::write)
                    return ::write(fd, data, size);
                // Room for half of what this write puts out, wherever the file ends now.
                struct stat info { };
                ::fstat(fd, &info);
                full.emplace(static_cast<rlim_t>(info.st_size) + size / 2);
                const ssize_t written = ::write(fd, data, size);
                EXPECT_EQ(written, static_cast<ssize_t>(size / 2)) << "a half-written piece";
                theirTurn(Theirs::after);
                return written;
            };
            calls.fsync = [&](int fd) {
                if (c.failsAt != FailsAt::fsync)
                    return ::fsync(fd);
                theirTurn(Theirs::after);
                errno = EIO;
                return -1;
            };
            calls.close = [&](int fd) {
                const int closed = ::close(fd);
                if (c.failsAt != FailsAt::close)
                    return closed;
                theirTurn(Theirs::after);
                errno = EIO;
                return -1;
            };
            const AppPaths::AppendResult result = AppPaths::appendDurably(ours, path, overLineFeeds, calls);
            full.reset();
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->code, c.code);

            // Their next line, through the same way, lands as a line of its own.
            appendTheirs();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray now = file.readAll();
            EXPECT_EQ(nonEmptyLines(now).join('|').toStdString(), expected.join('|').toStdString());
            if (c.theirs != Theirs::after && !c.isHeld)
                EXPECT_EQ(now.toStdString(), (expected.join('\n') + '\n').toStdString()) << "cut back to what it was";
        }
    }
}

// A line of ours that another program's line cuts in two (a short write, their append, then our rest) would read as
// two damaged lines: the append is taken back and fails, so its caller tries again. Over line feeds only blank lines
// are cut, and our line follows them whole. A file that takes nothing fails the append instead of being asked again
// for good.
TEST(OtherWriters, AnAppendIsNeverLeftCutInTwoByAnotherProgramsLine)
{
    const QString path = AppPaths::sessionsFile();
    const QByteArray earlier = "old 1\nold 2\n";
    const QByteArray ours = "ours, written in two pieces\n";
    for (const bool overLineFeeds : { false, true }) {
        for (const bool takesNothing : { false, true }) {
            SCOPED_TRACE(std::string(takesNothing ? "takes nothing" : "cut by their line")
                + (overLineFeeds ? ", over line feeds" : ""));
            {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ASSERT_EQ(file.write(earlier), earlier.size());
            }
            CuedWriter other(path, { "theirs\n" });
            int writes = 0;
            AppPaths::AppendCalls calls;
            calls.write = [&](int fd, const void* data, size_t size) -> ssize_t {
                if (takesNothing)
                    return 0;
                if (writes++ > 0)
                    return ::write(fd, data, size);
                const ssize_t written = ::write(fd, data, size / 2);
                EXPECT_TRUE(other.append());
                return written;
            };
            const AppPaths::AppendResult result = AppPaths::appendDurably(ours, path, overLineFeeds, calls);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray now = file.readAll();
            QList<QByteArray> expected = nonEmptyLines(earlier);
            if (!takesNothing)
                expected.append("theirs");
            if (overLineFeeds && !takesNothing) {
                EXPECT_FALSE(result.error);
                expected.append(ours.chopped(1));
            } else {
                ASSERT_TRUE(result.error);
                EXPECT_EQ(result.error->code, EIO);
            }
            EXPECT_EQ(nonEmptyLines(now).join('|').toStdString(), expected.join('|').toStdString());
        }
    }
}
