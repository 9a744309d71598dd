// Another program writing to the log while Forvale rewrites it: a sync tool, a script, a second computer through a
// shared folder, each opening the file, appending a line and closing it again.
#include "support/FakeClock.h"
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
#include <iostream>
#include <ctime>
#include <fcntl.h>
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
