#include "tracking/LogCarryOver.h"

#include "support/ChildProcess.h"
#include "support/HostileFiles.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "tracking/AppPaths.h"
#include "tracking/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace carryover_test {

QByteArray lineNoted(int hour, const QString& note)
{
    const QDateTime start(QDate(2026, 3, 2), QTime(hour, 0), QTimeZone::utc());
    return *TrackerJson::encode(
               Session(QUuid::createUuid(), u"building"_s, start, start.addSecs(600), 600, note, Session::sourceMacApp))
        + '\n';
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString folder()
{
    return QFileInfo(AppPaths::sessionsFile()).absolutePath();
}

// The hidden names beside the log.
QStringList keptNames()
{
    return QDir(folder()).entryList(
        { u".sessions.jsonl.replaced-*"_s }, QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name);
}

QString keptAt(const QString& field, const QString& id = u"6F0C1E2A"_s)
{
    return folder() + u"/.sessions.jsonl.replaced-"_s + field + u'-' + id;
}

void clearFolder()
{
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
}

// Another program's lines, numbered.
QByteArray outside(int from, int count)
{
    QByteArray lines;
    for (int i = from; i < from + count; ++i)
        lines += lineNoted(i % 24, u"outside "_s + QString::number(i));
    return lines;
}

} // namespace carryover_test

using namespace carryover_test;

// The hidden name keeps how far a copy was carried over and, during a carry, where its bytes go: read back as written,
// and nothing else read as such a name.
TEST(LogCarryOver, AHiddenNameKeepsItsStateAsWritten)
{
    const QByteArray name = "/d/.sessions.jsonl.replaced-12-6F0C1E2A-0000-4000-8000-000000000001";
    const struct {
        LogCarryOver::KeptState state;
        const char* field;
    } cases[] = {
        { { 12 }, "12" },
        { { 40, 25, false, 900 }, "40+25@900" },
        { { 40, 25, true, 900 }, "40+25n@900" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const QByteArray named = LogCarryOver::nameWith(name, c.state);
        EXPECT_EQ(
            named, "/d/.sessions.jsonl.replaced-" + QByteArray(c.field) + "-6F0C1E2A-0000-4000-8000-000000000001");
        const std::optional<LogCarryOver::KeptState> read = LogCarryOver::stateIn(QString::fromLatin1(c.field));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->from, c.state.from);
        EXPECT_EQ(read->length, c.state.length);
        EXPECT_EQ(read->ended, c.state.ended);
        EXPECT_EQ(read->at, c.state.at);
    }
    for (const QString& field : { u""_s, u"x"_s, u"-3"_s, u"12+"_s, u"12+4"_s, u"12+4@"_s, u"12+x@3"_s })
        EXPECT_FALSE(LogCarryOver::stateIn(field)) << field.toStdString();
}

// A launch after a crash or a quit carries over exactly the rest of a copy, from the offset its name keeps: once,
// whatever was appended to the log meanwhile (megabytes of it), and a line that reads like one in the log's end is
// carried all the same.
TEST(LogCarryOver, ALaunchCarriesTheRestOfACopyOnceFromItsOffset)
{
    clearFolder();
    const QString log = AppPaths::sessionsFile();
    const QByteArray a = lineNoted(7, u"a"_s);
    const QByteArray b = lineNoted(8, u"b"_s);
    const QByteArray c = lineNoted(9, u"c"_s);
    const QByteArray meanwhile = outside(0, 8000); // over a megabyte, appended between the crash and the launch
    // The copy: a (copied before the rename), b (carried over before the crash), then c twice and half a line whose
    // writer is gone: the log ended with c already, which another program wrote there as well.
    ASSERT_TRUE(writeFile(log, a + b + meanwhile + c));
    ASSERT_GT(meanwhile.size(), 1 << 20);
    ASSERT_TRUE(writeFile(keptAt(QString::number(a.size() + b.size())), a + b + c + c + "{\"half"));
    LogCarryOver held;
    EXPECT_EQ(LogCarryOver::recover(log, held), 2 * c.size() + 6);
    EXPECT_FALSE(held.isHolding());
    EXPECT_EQ(readFile(log), a + b + meanwhile + c + c + c + "{\"half\n");
    EXPECT_EQ(keptNames(), QStringList());
    EXPECT_EQ(LogCarryOver::recover(log, held), 0);
}

// A crash in the middle of a carry: the name says where its bytes were going. Where they are all there, the carry
// counts as made; where our line feeds are still there (some of them written over), it is finished in place; where
// the log no longer holds them there (another program's copy put in its place), it is made again at the end. A carry
// that ended the copy's last line with a line feed of ours is told by its name too.
TEST(LogCarryOver, ACarryACrashCutOffIsNeitherLostNorMadeTwice)
{
    const QString log = AppPaths::sessionsFile();
    const QByteArray a = lineNoted(7, u"a"_s);
    const QByteArray b = lineNoted(8, u"b"_s);
    const QByteArray c = lineNoted(9, u"c"_s);
    const QByteArray x = lineNoted(10, u"x"_s); // another program's, after the carry's room
    const QByteArray carried = b + c;
    const QByteArray feeds(carried.size(), '\n');
    const struct Case {
        const char* name;
        QByteArray there; // in the log where the carry went, after a
        bool ended;
        QByteArray log; // after the launch
    } cases[] = {
        { "landed", carried + x, false, a + carried + x },
        { "only its line feeds", feeds + x, false, a + carried + x },
        { "written in part", carried.first(30) + feeds.sliced(30) + x, false, a + carried + x },
        { "the log replaced meanwhile", x, false, a + x + carried },
        { "its last line ended by us, landed", carried + '\n' + x, true, a + carried + '\n' + x },
        { "its last line ended by us, line feeds", feeds + '\n' + x, true, a + carried + '\n' + x },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        clearFolder();
        const QByteArray copy = a + (k.ended ? carried.chopped(1) : carried);
        const qint64 length = k.ended ? carried.size() - 1 : carried.size();
        ASSERT_TRUE(writeFile(log, a + k.there));
        ASSERT_TRUE(writeFile(
            keptAt(u"%1+%2%3@%4"_s.arg(a.size()).arg(length).arg(k.ended ? u"n"_s : QString()).arg(a.size())), copy));
        LogCarryOver held;
        (void)LogCarryOver::recover(log, held);
        EXPECT_EQ(readFile(log).toStdString(), k.log.toStdString());
        EXPECT_EQ(keptNames(), QStringList());
    }
}

// A copy another program still writes to when the launch finds it is not left waiting for a later launch: its whole
// lines go over, its half line waits, and it is held as a copy a rewrite replaced is, its name telling how far it was
// carried. Once the writer has its line out and lets go, a carry brings the rest and the name goes.
TEST(LogCarryOver, ACopyStillWrittenToAtLaunchIsHeldAndFollowed)
{
    clearFolder();
    const QString log = AppPaths::sessionsFile();
    const QByteArray a = lineNoted(7, u"a"_s);
    const QByteArray b = lineNoted(8, u"b"_s);
    const QByteArray c = lineNoted(9, u"c"_s);
    const QByteArray d = lineNoted(10, u"d"_s);
    ASSERT_TRUE(writeFile(log, a));
    ASSERT_TRUE(writeFile(keptAt(QString::number(a.size())), a + b + c.first(20)));
    const int writer = ::open(QFile::encodeName(keptAt(QString::number(a.size()))).constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(writer, 0);

    LogCarryOver held;
    EXPECT_EQ(LogCarryOver::recover(log, held), b.size());
    EXPECT_EQ(readFile(log), a + b);
    EXPECT_TRUE(held.isHolding());
    EXPECT_EQ(keptNames(), QStringList { QFileInfo(keptAt(QString::number(a.size() + b.size()))).fileName() });

    ASSERT_EQ(::write(writer, c.constData() + 20, static_cast<size_t>(c.size() - 20)), c.size() - 20);
    EXPECT_EQ(held.carry(log).bytes, c.size());
    EXPECT_TRUE(held.isHolding());
    ASSERT_EQ(::write(writer, d.constData(), static_cast<size_t>(d.size())), d.size());
    ::close(writer);
    EXPECT_EQ(held.carry(log).bytes, d.size());
    EXPECT_FALSE(held.isHolding());
    EXPECT_EQ(readFile(log), a + b + c + d);
    EXPECT_EQ(keptNames(), QStringList());
}

// Two copies a crash left (two edits near a kill each): the older one's lines go first, whatever their names' order.
TEST(LogCarryOver, CopiesGoInTheOrderTheyWereWritten)
{
    clearFolder();
    const QString log = AppPaths::sessionsFile();
    const QByteArray a = lineNoted(7, u"a"_s);
    ASSERT_TRUE(writeFile(log, a));
    const QString older = keptAt(QString::number(a.size()), u"FFFFFFFF-0000-4000-8000-000000000001"_s);
    const QString newer = keptAt(QString::number(a.size()), u"00000000-0000-4000-8000-000000000002"_s);
    const QByteArray first = outside(0, 1);
    const QByteArray second = outside(1, 1);
    ASSERT_TRUE(writeFile(older, a + first));
    ASSERT_TRUE(writeFile(newer, a + second));
    const timespec times[2] = { { 0, UTIME_OMIT }, { 1000, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(older).constData(), times, 0), 0);
    LogCarryOver held;
    (void)LogCarryOver::recover(log, held);
    EXPECT_EQ(readFile(log), a + first + second);
}

namespace carryover_test {

// What may stand where a hidden copy's name is and is not a copy Forvale kept: each is left as it was and never
// read. Things it points at live outside the data folder.
struct LookAlike {
    const char* name;
    std::function<bool(const QString& at, const QString& outside)> make;
    bool needsRoot = false;
};

bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool link(const QString& target, const QString& at)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
}

bool othersFile(const QString& path)
{
    return writeFile(path, "password=hunter2\n" + lineNoted(9, u"private"_s))
        && ::chown(QFile::encodeName(path).constData(), test::unprivilegedId, test::unprivilegedId) == 0;
}

bool sparse(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

} // namespace carryover_test

// A link to a pipe, to a file, to another user's file, to a huge sparse file, a pipe, a socket, a folder, another
// user's file, a hard link to a file elsewhere: none is read or taken into the log, each stays where it is, and each
// is named once in a warning; the launch never waits on one.
TEST(LogCarryOver, ALaunchTakesNothingFromFilesThatOnlyLookLikeCopies)
{
    const QString log = AppPaths::sessionsFile();
    const QByteArray a = lineNoted(7, u"a"_s);
    const LookAlike cases[] = {
        { "a link to a pipe", [](const QString& at, const QString& out) { return makeFifo(out) && link(out, at); } },
        { "a link to a file",
            [](const QString& at, const QString& out) {
                return writeFile(out, lineNoted(9, u"theirs"_s)) && link(out, at);
            } },
        { "a link to another user's file",
            [](const QString& at, const QString& out) { return othersFile(out) && link(out, at); }, true },
        { "a link to a huge sparse file",
            [](const QString& at, const QString& out) { return sparse(out, qint64(2) << 30) && link(out, at); } },
        { "a pipe", [](const QString& at, const QString&) { return makeFifo(at); } },
        { "a socket", [](const QString& at, const QString&) { return test::makeHostile(test::Hostile::socket, at); } },
        { "a folder", [](const QString& at, const QString&) { return QDir().mkpath(at + u"/inside"_s); } },
        { "another user's file", [](const QString& at, const QString&) { return othersFile(at); }, true },
        { "a hard link to a file elsewhere",
            [](const QString& at, const QString& out) {
                return writeFile(out, lineNoted(9, u"theirs"_s))
                    && ::link(QFile::encodeName(out).constData(), QFile::encodeName(at).constData()) == 0;
            } },
        { "a hard link to another user's file elsewhere",
            [](const QString& at, const QString& out) {
                return othersFile(out)
                    && ::link(QFile::encodeName(out).constData(), QFile::encodeName(at).constData()) == 0;
            },
            true },
    };
    const test::HangGuard guard;
    for (const LookAlike& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !test::isRoot()) {
            std::cout << "Left out: " << c.name << " (only root can make one)\n";
            continue;
        }
        clearFolder();
        const QString elsewhere = test::testHome() + u"/elsewhere"_s;
        QDir(elsewhere).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        ASSERT_TRUE(writeFile(log, a));
        const QString at = keptAt(u"0"_s);
        ASSERT_TRUE(c.make(at, elsewhere + u"/thing"_s));
        struct stat before { };
        ASSERT_EQ(::lstat(QFile::encodeName(at).constData(), &before), 0);

        test::LogCapture capture;
        LogCarryOver held;
        EXPECT_EQ(LogCarryOver::recover(log, held), 0);
        EXPECT_FALSE(held.isHolding());
        EXPECT_EQ(readFile(log), a);
        struct stat after { };
        ASSERT_EQ(::lstat(QFile::encodeName(at).constData(), &after), 0) << "it was removed";
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        const QList<test::LogCapture::Message> warnings = capture.warnings(u"forvale.tracking"_s);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].text.contains(QFileInfo(at).fileName())) << warnings[0].text.toStdString();
        EXPECT_FALSE(warnings[0].text.contains(u"password"_s));

        // Erase leaves it too: it is not ours.
        EXPECT_TRUE(LogCarryOver::removeKept(log).isEmpty());
        EXPECT_EQ(::lstat(QFile::encodeName(at).constData(), &after), 0);
    }
    clearFolder();
}

// A copy of ours with a huge hole in it (a sparse file by a copy's name): streamed through in bounded memory, the
// hole kept a hole in the log.
TEST(LogCarryOver, AHoleInACopyGoesOverAsAHoleInBoundedMemory)
{
    clearFolder();
    const QString log = AppPaths::sessionsFile();
    const QByteArray a = lineNoted(7, u"a"_s);
    const QByteArray b = lineNoted(8, u"b"_s);
    constexpr qint64 hole = qint64(256) << 20;
    ASSERT_TRUE(writeFile(log, a));
    const QString kept = keptAt(QString::number(a.size()));
    {
        QFile copy(kept);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        ASSERT_EQ(copy.write(a), a.size());
        ASSERT_TRUE(copy.resize(a.size() + hole));
        ASSERT_TRUE(copy.seek(a.size() + hole));
        ASSERT_EQ(copy.write(b), b.size());
    }
    LogCarryOver held;
    EXPECT_EQ(LogCarryOver::recover(log, held), hole + b.size());
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &info), 0);
    EXPECT_EQ(info.st_size, a.size() + hole + b.size());
    EXPECT_LT(qint64(info.st_blocks) * 512, qint64(4) << 20) << "the hole was written out";
    QFile read(log);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.read(a.size()), a);
    ASSERT_TRUE(read.seek(a.size() + hole - 4));
    EXPECT_EQ(read.readAll(), QByteArray(4, '\0') + b);
    EXPECT_EQ(keptNames(), QStringList());
    clearFolder();
}

// Erase takes every hidden copy of ours, the log's own hidden name and one a carry was under way with too.
TEST(LogCarryOver, EraseRemovesEveryCopyOfOurs)
{
    clearFolder();
    const QString log = AppPaths::sessionsFile();
    ASSERT_TRUE(writeFile(log, lineNoted(7, u"a"_s)));
    ASSERT_TRUE(writeFile(keptAt(u"0"_s, u"00000000-0000-4000-8000-000000000001"_s), "x\n"));
    ASSERT_TRUE(writeFile(keptAt(u"0+2@5"_s, u"00000000-0000-4000-8000-000000000002"_s), "y\n"));
    ASSERT_EQ(::link(QFile::encodeName(log).constData(),
                  QFile::encodeName(keptAt(u"0"_s, u"00000000-0000-4000-8000-000000000003"_s)).constData()),
        0);
    EXPECT_TRUE(LogCarryOver::removeKept(log).isEmpty());
    EXPECT_EQ(keptNames(), QStringList());
}
