#include "tracking/LogRewrite.h"

#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "tracking/AppPaths.h"
#include "tracking/LogCarryOver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace logrewrite_test {

Session sessionNoted(int hour, const QString& note = {})
{
    const QDateTime start(QDate(2026, 3, 2), QTime(hour, 0), QTimeZone::utc());
    return Session(QUuid::createUuid(), u"building"_s, start, start.addSecs(1800), 1800, note, Session::sourceMacApp);
}

QByteArray lineOf(const Session& s)
{
    return *TrackerJson::encode(s) + '\n';
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Appends through a descriptor of its own, as another program would.
bool appendAs(int fd, const QByteArray& bytes)
{
    return ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
}

int openToAppend(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

LogRewrite::Transform noteTo(const QString& note)
{
    return [note](const Session& s) { return std::optional(s.withNote(note)); };
}

// Every name in the data folder, hidden ones too.
QStringList dataFolderNames()
{
    return QDir(AppPaths::supportDir())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The next launch's part before the first read: a crash's leftovers removed, the hidden copies taken.
void launch()
{
    (void)AppPaths::removeLeftoverTemporaryFiles();
    LogCarryOver held;
    (void)LogCarryOver::recover(AppPaths::sessionsFile(), held);
    EXPECT_FALSE(held.isHolding());
}

// The folders the tests look at file systems in: the test's home, and memory where the machine has it.
QStringList folders()
{
    QStringList found { test::testHome() };
    if (QFileInfo(u"/dev/shm"_s).isWritable())
        found << u"/dev/shm"_s;
    return found;
}

} // namespace logrewrite_test

using namespace logrewrite_test;

// Holes stay holes: a log with a long stretch that was never written (a tool's mistake, a damaged file system)
// takes no room in the copy and no time to copy.
TEST(LogRewrite, CopiesKeepHoles)
{
    for (const QString& folder : folders()) {
        SCOPED_TRACE(folder.toStdString());
        QTemporaryDir dir(folder + u"/forvale-holes-XXXXXX"_s);
        ASSERT_TRUE(dir.isValid());
        const QString from = dir.filePath(u"from"_s);
        constexpr qint64 hole = qint64(16) << 20;
        {
            const int fd = ::open(QFile::encodeName(from).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(appendAs(fd, "abc\n"));
            ASSERT_EQ(::ftruncate(fd, 4 + hole), 0);
            ASSERT_EQ(::lseek(fd, 0, SEEK_END), 4 + hole);
            ASSERT_TRUE(appendAs(fd, "def\n"));
            ::close(fd);
        }
        const struct Case {
            const char* name;
            off_t offset;
            qint64 length;
        } cases[] = {
            { "the whole file", 0, 8 + hole },
            { "from inside the hole", 4 + hole / 2, 4 + hole / 2 },
            { "ending inside the hole", 0, 4 + hole / 2 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const QString to = dir.filePath(u"to"_s);
            QFile::remove(to);
            const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
            const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            QByteArray buffer;
            qint64 copied = 0;
            ASSERT_TRUE(LogRewrite::copyRange(in, c.offset, c.length, out, buffer, &copied));
            struct stat info { };
            ASSERT_EQ(::fstat(out, &info), 0);
            ::close(in);
            ::close(out);
            EXPECT_EQ(copied, c.length);
            EXPECT_EQ(info.st_size, c.length);
            EXPECT_LT(qint64(info.st_blocks) * 512, qint64(1) << 20) << "the hole was written out";
            const QByteArray bytes = contentOf(to);
            const QByteArray whole = contentOf(from);
            EXPECT_TRUE(bytes == whole.mid(c.offset, c.length));
        }
        // A range past the file's end is told apart from a failure.
        const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(QFile::encodeName(dir.filePath(u"past"_s)).constData(), O_WRONLY | O_CREAT, 0600);
        QByteArray buffer;
        errno = EIO;
        EXPECT_FALSE(LogRewrite::copyRange(in, 0, 16 + hole, out, buffer));
        EXPECT_EQ(errno, 0);
        ::close(in);
        ::close(out);
    }
}

TEST(LogRewrite, TakesWholeLinesOnly)
{
    const struct Case {
        const char* name;
        QByteArray bytes;
        bool endLast;
        qint64 taken;
        QByteArray out;
    } cases[] = {
        { "two lines", "a\nb\n", false, 4, "a\nb\n" },
        { "half a line waits for its line feed", "a\nb", false, 2, "a\n" },
        { "half a line whose writer is gone is ended", "a\nb", true, 3, "a\nb\n" },
        { "nothing whole", "ab", false, 0, "" },
        { "nothing at all", "", true, 0, "" },
    };
    QTemporaryDir dir(test::testHome() + u"/lines-XXXXXX"_s);
    // Into a log others append to, the same bytes land (over line feeds written first), after what is there.
    for (const bool isLive : { false, true }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (isLive ? ", live" : ""));
            ASSERT_TRUE(put(dir.filePath(u"in"_s), "skipped\n" + c.bytes));
            ASSERT_TRUE(put(dir.filePath(u"out"_s), "x\n"));
            const int in = ::open(QFile::encodeName(dir.filePath(u"in"_s)).constData(), O_RDONLY | O_CLOEXEC);
            const int out = ::open(QFile::encodeName(dir.filePath(u"out"_s)).constData(), O_WRONLY | O_CLOEXEC);
            ASSERT_EQ(::lseek(out, 0, SEEK_END), 2);
            QByteArray buffer;
            EXPECT_EQ(LogRewrite::appendWholeLines(in, 8, out, buffer, c.endLast, isLive), c.taken);
            ::close(in);
            ::close(out);
            EXPECT_EQ(contentOf(dir.filePath(u"out"_s)), "x\n" + c.out);
        }
    }
}

// A half line read while another program is still writing it is not its end: it is ended with a line feed only once
// nobody writes to the file and the file ends where it was read to (a line written across pages is seen in part).
TEST(LogRewrite, EndsAHalfLineOnlyOnceItsWriterIsGone)
{
    QTemporaryDir dir(test::testHome() + u"/half-XXXXXX"_s);
    const QString path = dir.filePath(u"in"_s);
    ASSERT_TRUE(put(path, "skipped\na\nhal"));
    const int in = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const int out
        = ::open(QFile::encodeName(dir.filePath(u"out"_s)).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    QByteArray buffer;

    const int writer = openToAppend(path);
    ASSERT_GE(writer, 0);
    EXPECT_FALSE(LogRewrite::isEndedAt(in, 13));
    EXPECT_EQ(LogRewrite::appendWholeLines(in, 8, out, buffer, true), 2);
    ASSERT_TRUE(appendAs(writer, "f\nb"));
    ::close(writer);
    // Read up to before what was written last: not the end.
    EXPECT_FALSE(LogRewrite::isEndedAt(in, 13));
    EXPECT_TRUE(LogRewrite::isEndedAt(in, 16));
    EXPECT_EQ(LogRewrite::appendWholeLines(in, 10, out, buffer, true), 6);
    ::close(in);
    ::close(out);
    EXPECT_EQ(contentOf(dir.filePath(u"out"_s)), "a\nhalf\nb\n");
}

// Whether another program still writes to a file: a descriptor open for writing, in this process or another, and
// none once it is closed; one open for reading only does not count.
TEST(LogRewrite, TellsWhetherAFileIsOpenForWriting)
{
    for (const QString& folder : folders()) {
        SCOPED_TRACE(folder.toStdString());
        QTemporaryDir dir(folder + u"/forvale-writers-XXXXXX"_s);
        const QString path = dir.filePath(u"log"_s);
        ASSERT_TRUE(put(path, "a\n"));
        const int read = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(read, 0);
        EXPECT_FALSE(LogRewrite::isOpenForWriting(read));
        const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        EXPECT_FALSE(LogRewrite::isOpenForWriting(read));
        const int writer = openToAppend(path);
        EXPECT_TRUE(LogRewrite::isOpenForWriting(read));
        ::close(writer);
        EXPECT_FALSE(LogRewrite::isOpenForWriting(read));

        // Held by a child process that waits for a byte on a pipe.
        int stop[2];
        ASSERT_EQ(::pipe(stop), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int held = openToAppend(path);
            char byte = 0;
            ::close(stop[1]);
            (void)!::write(held, "b\n", 2);
            (void)!::read(stop[0], &byte, 1);
            ::_exit(0);
        }
        ::close(stop[0]);
        EXPECT_TRUE(test::waitUntil([&] { return contentOf(path) == "a\nb\n"; }));
        EXPECT_TRUE(LogRewrite::isOpenForWriting(read));
        ::close(stop[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_FALSE(LogRewrite::isOpenForWriting(read));
        ::close(reader);
        ::close(read);
    }
}

// The steps one by one, with another program writing between them: what it appended during the copy is in the new
// file before the rename, and what it writes into the old file after it is carried over; a file put in the log's
// place meanwhile is never renamed over.
TEST(LogRewrite, NoLineAnotherProgramWritesBetweenTheStepsIsLost)
{
    const Session a = sessionNoted(7);
    const Session b = sessionNoted(8, u"old"_s);
    const QByteArray x = lineOf(sessionNoted(9, u"x"_s));
    const QByteArray y = lineOf(sessionNoted(10, u"y"_s));
    const QString path = AppPaths::sessionsFile();
    const QByteArray edited = lineOf(a) + lineOf(b.withNote(u"new"_s));

    for (const bool located : { false, true }) {
        SCOPED_TRACE(located ? "copied around the line" : "filtered line by line");
        ASSERT_TRUE(put(path, lineOf(a) + lineOf(b)));
        const std::optional<LogRewrite::Located> place = located
            ? std::optional(LogRewrite::Located { b, { lineOf(a).size(), lineOf(b).size() - 1 } })
            : std::nullopt;
        {
            LogRewrite job(path, SessionRef::of(b, 0), noteTo(u"new"_s), qsizetype(1) << 20);
            ASSERT_EQ(job.open(), LogRewrite::Opened::ready);
            const int writer = openToAppend(path);
            // Half a line while the copy runs: it waits for its line feed rather than being cut.
            ASSERT_TRUE(appendAs(writer, x.first(20)));
            ASSERT_TRUE(job.copy(place));
            ASSERT_TRUE(appendAs(writer, x.sliced(20)));
            ASSERT_TRUE(job.catchUp());
            ASSERT_EQ(job.commit(), LogRewrite::Committed::done);
            EXPECT_EQ(contentOf(path), edited + x);
            // The writer holds the old file: its next line lands there, and is carried over.
            ASSERT_TRUE(appendAs(writer, y));
            EXPECT_TRUE(job.isStillWritten());
            const LogRewrite::Carried carried = job.carryAfter();
            EXPECT_EQ(carried.bytes, y.size());
            EXPECT_FALSE(carried.error);
            EXPECT_EQ(contentOf(path), edited + x + y);
            ::close(writer);
            EXPECT_FALSE(job.isStillWritten());
        }

        // A sync tool puts its own copy in the log's place between the copy and the rename.
        ASSERT_TRUE(put(path, lineOf(a) + lineOf(b)));
        LogRewrite job(path, SessionRef::of(b, 0), noteTo(u"new"_s), qsizetype(1) << 20);
        ASSERT_EQ(job.open(), LogRewrite::Opened::ready);
        ASSERT_TRUE(job.copy(place));
        const QString copy = path + u".sync"_s;
        ASSERT_TRUE(put(copy, lineOf(a) + lineOf(b) + y));
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::rename(copy, path));
        ASSERT_TRUE(job.catchUp());
        EXPECT_EQ(job.commit(), LogRewrite::Committed::replacedMeanwhile);
        EXPECT_EQ(contentOf(path), lineOf(a) + lineOf(b) + y);
    }
    // No temporary file is left behind.
    EXPECT_EQ(
        QDir(QFileInfo(path).absolutePath()).entryList({ u".*.tmp"_s }, QDir::Files | QDir::Hidden), QStringList());
}

// A writer the rename catches at the old file: one that opened the log after the rewrite began (it opens it for each
// line) is waited for until it lets go, and its line comes over before the new file can be opened, so that its next
// line cannot come first; one that had it open before is let be at once (a logger may hold it for good) and carried
// over later. The writer puts its line out well after the rename, as a busy machine may leave it waiting.
TEST(LogRewrite, AWriterCaughtInTheRenameIsWaitedForOnlyWhereItCameAfterTheRewriteBegan)
{
    using namespace std::chrono_literals;
    const Session a = sessionNoted(7);
    const Session b = sessionNoted(8, u"old"_s);
    const QByteArray y = lineOf(sessionNoted(10, u"y"_s));
    const QString path = AppPaths::sessionsFile();
    const QByteArray edited = lineOf(a) + lineOf(b.withNote(u"new"_s));
    const struct {
        const char* name;
        bool openBeforeTheRewrite;
    } cases[] = { { "opened after the rewrite began", false }, { "open since before the rewrite", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(put(path, lineOf(a) + lineOf(b)));
        int writer = c.openBeforeTheRewrite ? openToAppend(path) : -1;
        LogRewrite job(path, SessionRef::of(b, 0), noteTo(u"new"_s), qsizetype(1) << 20);
        // Long enough for any machine where a writer is waited for, none where it is not.
        job.setInstantWaits({ 0ms, 60s });
        ASSERT_EQ(job.open(), LogRewrite::Opened::ready);
        ASSERT_TRUE(job.copy(std::nullopt));
        ASSERT_TRUE(job.catchUp());
        if (!c.openBeforeTheRewrite)
            writer = openToAppend(path);
        ASSERT_GE(writer, 0);
        const QByteArray name = QFile::encodeName(path);
        const auto inode = [&] {
            struct stat info { };
            return ::stat(name.constData(), &info) == 0 ? info.st_ino : ino_t(0);
        };
        const ino_t old = inode();
        std::atomic<bool> wrote = false;
        std::thread late;
        if (!c.openBeforeTheRewrite) {
            late = std::thread([&] {
                while (inode() == old)
                    std::this_thread::sleep_for(100us);
                std::this_thread::sleep_for(30ms);
                wrote = appendAs(writer, y);
                ::close(std::exchange(writer, -1));
            });
        }
        const auto began = std::chrono::steady_clock::now();
        ASSERT_EQ(job.commit(), LogRewrite::Committed::done);
        const auto took = std::chrono::steady_clock::now() - began;
        if (late.joinable())
            late.join();
        if (c.openBeforeTheRewrite) {
            EXPECT_LT(took, 30s);
            EXPECT_EQ(contentOf(path), edited);
            ASSERT_TRUE(appendAs(writer, y));
            ::close(std::exchange(writer, -1));
            EXPECT_EQ(job.carryAfter().bytes, y.size());
        } else {
            EXPECT_TRUE(wrote);
        }
        EXPECT_EQ(contentOf(path), edited + y);
    }
}

// A sync tool puts its copy in the log's place right before the names are exchanged, and putting it back fails (an
// I/O error): their file, which took our temporary name in the exchange, is put back over ours rather than removed
// with that name, and nothing of the edit is made.
TEST(LogRewrite, AFileOfAnotherProgramThatCannotBePutBackIsNeverRemoved)
{
    const Session a = sessionNoted(7);
    const Session b = sessionNoted(8, u"old"_s);
    const QByteArray theirs = lineOf(a) + lineOf(b) + lineOf(sessionNoted(9, u"theirs"_s));
    const QString path = AppPaths::sessionsFile();
    ASSERT_TRUE(put(path, lineOf(a) + lineOf(b)));
    {
        LogRewrite job(path, SessionRef::of(b, 0), noteTo(u"new"_s), qsizetype(1) << 20);
        int exchanges = 0;
        job.setExchange([&](const char* temporary, const char* log) {
            if (++exchanges == 1) {
                const QString copy = path + u".sync"_s;
                EXPECT_TRUE(put(copy, theirs));
                EXPECT_EQ(::rename(QFile::encodeName(copy).constData(), log), 0);
                return ::renameat2(AT_FDCWD, temporary, AT_FDCWD, log, RENAME_EXCHANGE);
            }
            errno = EIO;
            return -1;
        });
        ASSERT_EQ(job.open(), LogRewrite::Opened::ready);
        ASSERT_TRUE(job.copy(std::nullopt));
        ASSERT_TRUE(job.catchUp());
        EXPECT_EQ(job.commit(), LogRewrite::Committed::failed);
        ASSERT_TRUE(job.error());
        EXPECT_EQ(job.error()->code, EIO);
        EXPECT_EQ(exchanges, 2);
    }
    EXPECT_EQ(contentOf(path), theirs);
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList({ u".*"_s }, QDir::Files | QDir::Hidden), QStringList());
}

// A kill in the instant of the exchange of names, with a copy of the log another program put in its place (a sync
// tool) just before: the exchange gives their copy our temporary name, and the kill comes before it goes back. The
// next launch removes only what is certainly ours (the new file, or the old one, which a hidden copy keeps); their copy
// is carried over from where it parts from what the log took, or, where it holds the log's lines otherwise, is kept
// beside the log, never removed.
TEST(LogRewrite, ALaunchAfterAKillInTheExchangeRemovesNothingAnotherProgramPutInTheLogsPlace)
{
    const Session a = sessionNoted(7);
    const Session b = sessionNoted(8, u"old"_s);
    const QByteArray theirLine = lineOf(sessionNoted(9, u"theirs"_s));
    const QByteArray old = lineOf(a) + lineOf(b);
    const QByteArray edited = lineOf(a) + lineOf(b.withNote(u"new"_s));
    const QString path = AppPaths::sessionsFile();
    const struct Case {
        const char* name;
        QByteArray theirs; // put in the log's place right before the exchange; none: nobody did
        bool killedAfterTheExchange; // else right before it
        QByteArray log; // after the next launch
        bool keptAside; // their copy beside the log, whole
    } cases[] = {
        { "nobody's copy, killed before the exchange", {}, false, old, false },
        { "nobody's copy, killed after it", {}, true, edited, false },
        { "a copy with a line added, killed before the exchange", old + theirLine, false, old + theirLine, false },
        { "a copy with a line added, killed after it", old + theirLine, true, edited + theirLine, false },
        { "a copy with a line changed, killed after the exchange", lineOf(a) + lineOf(b.withNote(u"theirs"_s)), true,
            edited, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(AppPaths::supportDir()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(AppPaths::supportDir()));
        ASSERT_TRUE(put(path, old));
        const int exited = test::runInChild([&] {
            LogRewrite job(path, SessionRef::of(b, 0), noteTo(u"new"_s), qsizetype(1) << 20);
            job.setExchange([&](const char* temporary, const char* log) {
                if (!c.theirs.isEmpty()) {
                    const QString copy = path + u".sync"_s;
                    if (!put(copy, c.theirs) || ::rename(QFile::encodeName(copy).constData(), log) != 0)
                        ::_exit(3);
                }
                if (c.killedAfterTheExchange && ::renameat2(AT_FDCWD, temporary, AT_FDCWD, log, RENAME_EXCHANGE) != 0)
                    ::_exit(4);
                ::_exit(0); // a kill: nothing after it runs
                return 0;
            });
            if (job.open() != LogRewrite::Opened::ready || !job.copy(std::nullopt) || !job.catchUp())
                return 2;
            (void)job.commit();
            return 1; // never reached the exchange
        });
        ASSERT_EQ(exited, 0);
        launch();
        EXPECT_EQ(contentOf(path), c.log);
        QStringList expected { u"sessions.jsonl"_s };
        const QStringList aside = QDir(AppPaths::supportDir()).entryList({ u"sessions.jsonl.unmerged-*"_s });
        if (c.keptAside) {
            ASSERT_EQ(aside.size(), 1);
            EXPECT_EQ(contentOf(AppPaths::supportDir() + u'/' + aside.first()), c.theirs);
            expected << aside.first();
        }
        expected.sort();
        EXPECT_EQ(dataFolderNames(), expected);
        // A later launch finds nothing more to take.
        launch();
        EXPECT_EQ(contentOf(path), c.log);
    }
}

// Another program puts its copy in the log's place right before the exchange, then a newer copy right after it: the
// newer one goes back, and the one the exchange moved aside is no file of ours. It is never removed, and what it holds
// beyond the log's lines comes over once: nothing where the newer copy was made from it, its line where the newer one
// was made from our new file (where no lease keeps a reader waiting until it is out of the log's place).
TEST(LogRewrite, ACopyOfAnotherProgramsThatANewerOneTookThePlaceOfIsCarriedOverOnce)
{
    const Session a = sessionNoted(7);
    const Session b = sessionNoted(8, u"old"_s);
    const QByteArray first = lineOf(sessionNoted(9, u"first"_s));
    const QByteArray second = lineOf(sessionNoted(10, u"second"_s));
    const QByteArray old = lineOf(a) + lineOf(b);
    const QByteArray edited = lineOf(a) + lineOf(b.withNote(u"new"_s));
    const QString path = AppPaths::sessionsFile();
    const struct Case {
        const char* name;
        QByteArray newer; // what the newer copy holds before its own line
        QByteArray log; // once the copy moved aside is carried over
    } cases[] = {
        { "the newer copy made from the first", old + first, old + first + second },
        { "the newer copy made from our new file", edited, edited + second + first },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(put(path, old));
        const auto putInPlace = [&](const QByteArray& bytes) {
            const QString copy = path + u".sync"_s;
            EXPECT_TRUE(put(copy, bytes));
            EXPECT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
        };
        LogCarryOver held;
        {
            LogRewrite job(path, SessionRef::of(b, 0), noteTo(u"new"_s), qsizetype(1) << 20);
            int exchanges = 0;
            job.setExchange([&](const char* temporary, const char* log) {
                ++exchanges;
                if (exchanges == 1)
                    putInPlace(old + first);
                else if (exchanges == 2)
                    putInPlace(c.newer + second);
                return ::renameat2(AT_FDCWD, temporary, AT_FDCWD, log, RENAME_EXCHANGE);
            });
            ASSERT_EQ(job.open(), LogRewrite::Opened::ready);
            ASSERT_TRUE(job.copy(std::nullopt));
            ASSERT_TRUE(job.catchUp());
            EXPECT_EQ(job.commit(), LogRewrite::Committed::replacedMeanwhile);
            EXPECT_EQ(exchanges, 3);
            EXPECT_EQ(contentOf(path), c.newer + second);
            std::optional<LogCarryOver::Copy> copy = job.takeAnotherProgramsCopy();
            ASSERT_TRUE(copy);
            held.hold(copy->fd, copy->from, copy->name);
        }
        EXPECT_FALSE(held.carry(path).error);
        EXPECT_FALSE(held.isHolding());
        EXPECT_EQ(contentOf(path), c.log);
        EXPECT_EQ(dataFolderNames(), QStringList { u"sessions.jsonl"_s });
    }
}
