// The preferences file: what is read as settings text, what is set aside before the first write.
#include "platform/Preferences.h"
#include "support/NoRoomLeft.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSignalSpy>
#include <QSize>
#include <QSysInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

const QString goalKey = QStringLiteral("goal.dailyHours");

// A fresh folder for each case, as the preferences' own folder.
QString freshPath(const QString& name)
{
    const QString folder = test::testHome() + QStringLiteral("/prefs-") + name + QStringLiteral("/Forvale");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder + QStringLiteral("/Forvale.conf");
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The paths beside the file that start with its name and ".unreadable-".
QStringList setAsidePaths(const QString& path)
{
    const QDir folder(QFileInfo(path).absolutePath());
    QStringList paths;
    for (const QString& name : folder.entryList({ QFileInfo(path).fileName() + QStringLiteral(".unreadable-*") },
             QDir::AllEntries | QDir::Hidden | QDir::System))
        paths.append(folder.filePath(name));
    return paths;
}

QByteArray randomBytes(int count)
{
    std::mt19937 generator(56);
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray bytes(count, '\0');
    for (char& b : bytes)
        b = static_cast<char>(byte(generator));
    return bytes;
}

} // namespace

TEST(PreferencesFile, OnlySettingsTextIsReadAndAnythingElseIsSetAsideWholeBeforeTheFirstWrite)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        bool isRead; // read as the preferences (the goal 7); otherwise set aside and the default 4 stands
    };
    const Case cases[] = {
        { "as the application writes it", "[General]\ngoal.dailyHours=7\nonboard.done=true\n", true },
        { "edited by hand: comments, blank lines, spaces around the pair",
            "; mine\n# mine too\n\n[General]\n  goal.dailyHours = 7 \n\t \n", true },
        { "a byte-order mark and CR LF line ends", "\xEF\xBB\xBF[General]\r\ngoal.dailyHours=7\r\n", true },
        { "no section", "goal.dailyHours=7\n", true },
        { "no line end at the end", "[General]\ngoal.dailyHours=7", true },
        { "4 KiB of random bytes", randomBytes(4096), false },
        { "not UTF-8", "[General]\ngoal.dailyHours=7\nproject.name=caf\xE9\n", false },
        { "a UTF-8 sequence cut at the end", "[General]\ngoal.dailyHours=7\nproject.name=\xE2\x82", false },
        { "a control character", "[General]\ngoal.dailyHours=7\nproject.name=\x1B[31mred\n", false },
        { "a NUL", QByteArray("[General]\ngoal.dailyHours=7\n\0\n", 30), false },
        { "a line that is no pair", "[General]\ngoal.dailyHours=7\na note to myself\n", false },
        { "a pair without a key", "[General]\ngoal.dailyHours=7\n = 3\n", false },
        { "another program's JSON", "{\n\"goal.dailyHours\": 7\n}\n", false },
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = freshPath(QStringLiteral("text") + QString::number(index++));
        ASSERT_TRUE(writeFile(path, c.bytes));

        Preferences prefs(path);
        prefs.registerDefaults({ { goalKey, 4 } });
        EXPECT_EQ(prefs.value(goalKey).toInt(), c.isRead ? 7 : 4);
        const QStringList aside = setAsidePaths(path);
        EXPECT_EQ(aside.size(), c.isRead ? 0 : 1);
        const bool isAside = !c.isRead && aside.size() == 1;
        if (isAside) {
            EXPECT_FALSE(QFileInfo::exists(path)) << "set aside before any write";
            EXPECT_EQ(contentsOf(aside.constFirst()), c.bytes);
        }

        prefs.setValue(goalKey, 5);
        prefs.sync();
        EXPECT_EQ(Preferences(path).value(goalKey).toInt(), 5);
        if (isAside) {
            EXPECT_EQ(contentsOf(aside.constFirst()), c.bytes) << "the original stays, byte for byte";
        }
    }
}

TEST(PreferencesFile, EverythingTheSettingsFormatWritesIsReadAsItReadsIt)
{
    QString everyCharacter;
    for (char16_t c = 1; c < 0x300; ++c)
        everyCharacter.append(QChar(c));
    everyCharacter += QStringLiteral("\u2028\u00a0\U0001F3AF \"quoted\" \\ end");
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.append(static_cast<char>(b));
    const QVariantMap written {
        { QStringLiteral("project.name"), everyCharacter },
        { QStringLiteral("punctuation"), QStringLiteral("a; b, c = d # e [f]") },
        { QStringLiteral("spaces"), QStringLiteral("  at both ends  ") },
        { QStringLiteral("empty"), QString() },
        { QStringLiteral("Ostrand.notes.v1"), everyByte },
        { QStringLiteral("list"), QStringList { QStringLiteral("a"), QStringLiteral("b, c"), QString() } },
        { QStringLiteral("rect"), QRect(1, 2, 3, 4) },
        { QStringLiteral("size"), QSize(5, 6) },
        { QStringLiteral("point"), QPoint(-7, 8) },
        { QStringLiteral("@at the start"), QStringLiteral("@ByteArray(not one)") },
        { goalKey, 2.5 },
        { QStringLiteral("onboard.done"), true },
        { QStringLiteral("idle.thresholdSeconds"), 300 },
        { QStringLiteral("wrapped.seen.2026-50"), true },
        { QStringLiteral("a key with spaces, %, \u00fc, ; and = in it"), 1 },
        { QStringLiteral("group/inner"), QStringLiteral("grouped") },
    };
    const QString path = freshPath(QStringLiteral("codec"));
    {
        QSettings settings(path, QSettings::IniFormat);
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    const QSettings reader(path, QSettings::IniFormat);

    Preferences prefs(path);
    EXPECT_TRUE(setAsidePaths(path).isEmpty()) << contentsOf(path).toStdString();
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        EXPECT_EQ(prefs.value(it.key()), reader.value(it.key())) << it.key().toStdString();
    EXPECT_EQ(prefs.value(QStringLiteral("project.name")).toString(), everyCharacter);
    EXPECT_EQ(prefs.value(QStringLiteral("Ostrand.notes.v1")).toByteArray(), everyByte);

    // What the preferences write is read again the same.
    prefs.setValue(QStringLiteral("another"), 1);
    prefs.sync();
    Preferences again(path);
    EXPECT_TRUE(setAsidePaths(path).isEmpty());
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        EXPECT_EQ(again.value(it.key()), reader.value(it.key())) << it.key().toStdString();
}

namespace {

// The preferences' delayed writes, run by hand.
struct Steps {
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> due;
    Preferences::DelayScheduler scheduler()
    {
        return [this](std::chrono::milliseconds delay, std::function<void()> step) {
            due.emplace_back(delay, std::move(step));
        };
    }
    void run(std::size_t index) { due.at(index).second(); }
};

// What stands at the path: the protected write replaces the file with a new one each time.
ino_t inodeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

TEST(Preferences, ABurstOfChangesIsReadAndAnnouncedAtOnceAndWrittenOnceAfterItsLastChange)
{
    const QString path = freshPath(QStringLiteral("burst"));
    Steps steps;
    Preferences prefs(path, steps.scheduler());
    QSignalSpy changed(&prefs, &Preferences::changed);
    for (int minutes = 1; minutes <= 10; ++minutes)
        prefs.setValue(QStringLiteral("idle.thresholdSeconds"), minutes * 60);
    prefs.remove(goalKey);
    EXPECT_EQ(prefs.value(QStringLiteral("idle.thresholdSeconds")).toInt(), 600);
    EXPECT_EQ(changed.size(), 11);
    EXPECT_TRUE(prefs.hasPendingWrite());
    EXPECT_FALSE(QFileInfo::exists(path)) << "nothing written during the burst";
    ASSERT_EQ(steps.due.size(), 11u);
    EXPECT_EQ(steps.due.front().first, Preferences::writeDelay);

    // The delays of the earlier changes end with a later change still waiting: they write nothing.
    for (std::size_t i = 0; i + 1 < steps.due.size(); ++i)
        steps.run(i);
    EXPECT_TRUE(prefs.hasPendingWrite());
    steps.run(steps.due.size() - 1);
    EXPECT_FALSE(prefs.hasPendingWrite());
    prefs.sync(); // waits for the queued write, and has nothing more to write
    const ino_t written = inodeOf(path);
    ASSERT_NE(written, 0u);
    EXPECT_EQ(Preferences(path).value(QStringLiteral("idle.thresholdSeconds")).toInt(), 600);
    prefs.sync();
    EXPECT_EQ(inodeOf(path), written) << "no second write without a change";

    // Another burst, cut short by the destruction: what waits is written then.
    {
        Preferences again(path, steps.scheduler());
        again.setValue(goalKey, 3);
        again.setValue(goalKey, 4);
    }
    EXPECT_EQ(Preferences(path).value(goalKey).toInt(), 4);
    EXPECT_EQ(Preferences(path).value(QStringLiteral("idle.thresholdSeconds")).toInt(), 600);
}

TEST(Preferences, RemovingEverythingDropsTheWriteThatWaitsAndEmptiesTheFileAtOnce)
{
    const QString path = freshPath(QStringLiteral("erase"));
    Steps steps;
    Preferences prefs(path, steps.scheduler());
    prefs.setValue(goalKey, 7);
    prefs.sync();
    ASSERT_EQ(Preferences(path).value(goalKey).toInt(), 7);

    prefs.setValue(goalKey, 9);
    prefs.setValue(QStringLiteral("project.name"), QStringLiteral("Kept from before"));
    prefs.removeAll();
    EXPECT_FALSE(prefs.hasPendingWrite());
    EXPECT_TRUE(Preferences(path).value(goalKey).isNull()) << "emptied before removeAll() returns";
    // The delays of the changes made before end later: nothing of theirs is written.
    for (std::size_t i = 0; i < steps.due.size(); ++i)
        steps.run(i);
    prefs.sync();
    const Preferences reread(path);
    EXPECT_TRUE(reread.value(goalKey).isNull());
    EXPECT_TRUE(reread.value(QStringLiteral("project.name")).isNull());

    // A change after it is written as any other.
    prefs.setValue(QStringLiteral("login.autoRegistered"), true);
    prefs.sync();
    EXPECT_TRUE(Preferences(path).value(QStringLiteral("login.autoRegistered")).toBool());
}

// The queue's write reads a copy of the values that shares its data with the preferences' own. A change made after
// the write has ended, before the main thread has heard of it, must not free what the write read without the two
// being ordered: ThreadSanitizer reports it as a race in the tree that runs this.
TEST(Preferences, AChangeAfterAWriteHasEndedUnheardOfLeavesWhatTheWriteReadAlone)
{
    const QString path = freshPath(QStringLiteral("unheard"));
    Steps steps;
    Preferences prefs(path, steps.scheduler());
    prefs.setValue(goalKey, 7);
    prefs.setValue(QStringLiteral("project.name"), QStringLiteral("Read by the write"));
    steps.run(steps.due.size() - 1);
    // Waits for the write's end on the queue without taking in its notice (events would), and without ordering
    // anything between the threads: the count is read without ordering, so what orders the write's reads of the
    // values before the changes below is the production code's own.
    QElapsedTimer waited;
    waited.start();
    while (prefs.writesEndedOnQueue() < 1 && waited.elapsed() < 10000)
        std::this_thread::yield();
    ASSERT_EQ(prefs.writesEndedOnQueue(), 1u);
    ASSERT_TRUE(QFileInfo::exists(path));

    prefs.removeAll();
    prefs.setValue(goalKey, 9);
    QCoreApplication::processEvents();
    prefs.sync();
    const Preferences reread(path);
    EXPECT_EQ(reread.value(goalKey).toInt(), 9);
    EXPECT_TRUE(reread.value(QStringLiteral("project.name")).isNull());
}

TEST(Preferences, WithoutASchedulerTheWriteComesAfterTheDelay)
{
    const QString path = freshPath(QStringLiteral("timer"));
    Preferences prefs(path);
    prefs.setValue(goalKey, 3);
    EXPECT_TRUE(prefs.hasPendingWrite());
    EXPECT_FALSE(QFileInfo::exists(path));
    // Waits at most a few times the delay, never seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !prefs.hasPendingWrite(); }, 2000));
    prefs.sync();
    EXPECT_EQ(Preferences(path).value(goalKey).toInt(), 3);
}

// A write that fails (here a folder stands where the file belongs) keeps its changes waiting: the next write, a sync
// and the end of the preferences make them again, the failure is told once while it stands, and goes with the first
// write that works.
TEST(Preferences, AWriteThatFailsKeepsItsChangesSaysWhyOnceAndIsMadeAgainLater)
{
    const QString path = freshPath(QStringLiteral("failed-write"));
    const auto blockFile = [&] { return QFile::remove(path) && QDir().mkdir(path); };
    const auto freeFile = [&] { return QDir().rmdir(path); };
    const std::optional<FileError> isFolder = FileError::fromErrno(EISDIR, path);
    ASSERT_EQ(isFolder->description, QStringLiteral("Forvale.conf: Is a directory"));
    const QString project = QStringLiteral("project.name");

    Steps steps;
    Preferences prefs(path, steps.scheduler());
    prefs.setValue(goalKey, 3);
    ASSERT_EQ(prefs.sync(), std::nullopt);
    QSignalSpy told(&prefs, &Preferences::writeErrorChanged);
    ASSERT_TRUE(blockFile());

    // The coalesced write fails off the calling thread: its change waits, and the failure comes back.
    prefs.setValue(goalKey, 5);
    steps.run(steps.due.size() - 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return prefs.writeError().has_value(); }, 2000));
    EXPECT_EQ(prefs.writeError(), isFolder);
    EXPECT_TRUE(prefs.hasPendingWrite()) << "the change waits for a write that works";
    EXPECT_EQ(told.size(), 1);

    // The next change's write and a sync try again; the same failure is not told again.
    prefs.setValue(project, QStringLiteral("Kept"));
    steps.run(steps.due.size() - 1);
    EXPECT_EQ(prefs.sync(), isFolder);
    EXPECT_EQ(prefs.sync(), isFolder) << "a sync with nothing new still writes what waits";
    EXPECT_EQ(told.size(), 1);

    ASSERT_TRUE(freeFile());
    EXPECT_EQ(prefs.sync(), std::nullopt);
    EXPECT_FALSE(prefs.writeError().has_value());
    EXPECT_FALSE(prefs.hasPendingWrite());
    EXPECT_EQ(told.size(), 2);
    EXPECT_EQ(Preferences(path).value(goalKey).toInt(), 5);
    EXPECT_EQ(Preferences(path).value(project).toString(), QStringLiteral("Kept"));

    // What failed at the last sync is written at the end, once the file can take it.
    {
        Preferences last(path, steps.scheduler());
        ASSERT_TRUE(blockFile());
        last.setValue(goalKey, 8);
        EXPECT_EQ(last.sync(), isFolder);
        ASSERT_TRUE(freeFile());
    }
    EXPECT_EQ(Preferences(path).value(goalKey).toInt(), 8);
}

// An erase that cannot empty the file says why, and the file's values stay as they were until a later write can
// empty it: with a folder where the file belongs, and with preferences that could not be read for want of room,
// which are never written over.
TEST(Preferences, AnEraseThatCannotEmptyTheFileSaysWhyAndEmptiesItLater)
{
    const struct {
        const char* name;
        bool isFullDisk; // else a folder takes the file's place once it was read
        QString failure;
    } cases[] = {
        { "folder", false, QStringLiteral("Forvale.conf: Is a directory") },
        { "full", true, QStringLiteral("Forvale.conf: No room to read the settings") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = freshPath(QString::fromLatin1(c.name) + QStringLiteral("-erase"));
        Preferences(path).setValue(goalKey, 7);
        const QByteArray stored = contentsOf(path);
        ASSERT_FALSE(stored.isEmpty());

        std::optional<test::NoRoomLeft> full;
        if (c.isFullDisk)
            full.emplace();
        Preferences prefs(path);
        if (!c.isFullDisk) {
            ASSERT_TRUE(QFile::remove(path) && QDir().mkdir(path));
        }

        const std::optional<FileError> failure = prefs.removeAll();
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->description, c.failure);
        EXPECT_EQ(prefs.writeError(), failure);
        EXPECT_TRUE(prefs.hasPendingWrite());
        if (c.isFullDisk) {
            EXPECT_EQ(contentsOf(path), stored) << "never written over";
            full.reset();
        } else {
            ASSERT_TRUE(QDir().rmdir(path));
        }
        EXPECT_EQ(prefs.sync(), std::nullopt);
        EXPECT_TRUE(Preferences(path).value(goalKey).isNull());
        EXPECT_TRUE(prefs.value(goalKey).isNull());
    }
}

// What writes cut short by a crash leave beside the file goes at the next launch: only this user's regular files by
// exactly the names the writes make, never the file itself, and never a lock a running process holds, nor its scratch
// file. An empty lock names no owner: it goes once it is older than any write and no one keeps it locked.
TEST(PreferencesFile, LeftoversOfUnfinishedWritesGoAndEverythingElseStays)
{
    const QString path = freshPath(QStringLiteral("leftovers"));
    const QByteArray stored = "[General]\ngoal.dailyHours=6\n";
    ASSERT_TRUE(writeFile(path, stored));
    const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    // A process that has ended, and the lock a process writes as the settings format does: pid, name, host.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const auto lockOf
        = [](qint64 pid, const QByteArray& host) { return QByteArray::number(pid) + "\nforvale\n" + host + "\n"; };
    const QByteArray thisHost = QSysInfo::machineHostName().toLocal8Bit();
    const QByteArray endedLock = lockOf(ended, thisHost);
    const QByteArray liveLock = lockOf(QCoreApplication::applicationPid(), thisHost);
    const QByteArray empty;
    const qint64 anHourAgo = -3600;

    const struct {
        QString name;
        QByteArray bytes;
        qint64 age = 0; // seconds before now, as its modification time says
        bool isLeftover = false;
    } cases[] = {
        // A write that ended with its process: its scratch file, its lock, its save, a stale lock's removal lock.
        { u".Forvale.conf.scratch.AbxCdy"_s, "[General]\n", 0, true },
        { u".Forvale.conf.scratch.AbxCdy.lock"_s, endedLock, 0, true },
        { u".Forvale.conf.scratch.AbxCdy.ZzqYyw"_s, "[General]\n", 0, true },
        { u".Forvale.conf.scratch.QqkWwe.lock.rmlock"_s, endedLock, 0, true },
        { u".Forvale.conf.0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.tmp"_s, "[General]\n", 0, true },
        // Killed between making the lock and writing into it, long ago: the lock is empty and nobody holds it.
        { u".Forvale.conf.scratch.EmpTyl"_s, empty, anHourAgo, true },
        { u".Forvale.conf.scratch.EmpTyl.lock"_s, empty, anHourAgo, true },
        // A write in progress in a running process: its lock, its scratch file and what its save makes.
        { u".Forvale.conf.scratch.LiveOn"_s, "[General]\n", 0, false },
        { u".Forvale.conf.scratch.LiveOn.lock"_s, liveLock, 0, false },
        { u".Forvale.conf.scratch.LiveOn.SvxTmp"_s, "[General]\n", 0, false },
        // An empty lock just made: its writer may be about to write its name into it.
        { u".Forvale.conf.scratch.FreshE"_s, empty, 0, false },
        { u".Forvale.conf.scratch.FreshE.lock"_s, empty, 0, false },
        // An empty lock of long ago that its maker still keeps locked.
        { u".Forvale.conf.scratch.HeldEm"_s, empty, anHourAgo, false },
        { u".Forvale.conf.scratch.HeldEm.lock"_s, empty, anHourAgo, false },
        // A lock of another machine (a shared home) cannot be judged from here.
        { u".Forvale.conf.scratch.OtherH.lock"_s, lockOf(ended, "elsewhere.example"), 0, false },
        // Names the writes never make: the user's own backup, six letters as a scratch file has them.
        { u".Forvale.conf.backup"_s, stored, anHourAgo, false },
        { u".Forvale.conf.Ab12Cd"_s, "mine", 0, false },
        { u".Forvale.conf.scratch.Ab12Cd"_s, "mine", 0, false },
        { u".Forvale.conf.scratch.AbcDe"_s, "mine", 0, false },
        { u".Forvale.conf.scratch.AbcDef.bak"_s, "mine", 0, false },
        { u".Forvale.conf.0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.tmp"_s, "mine", 0, false },
        { u"Forvale.conf.scratch.AbcDef"_s, "mine", 0, false },
        { u".Other.conf.scratch.AbcDef"_s, "mine", 0, false },
        { u"notes.txt"_s, "mine", 0, false },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFile(folder + c.name, c.bytes)) << qPrintable(c.name);
        const timespec times[2] = { { 0, UTIME_OMIT }, { ::time(nullptr) + c.age, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder + c.name).constData(), times, 0), 0);
    }
    // Its maker's lock on the file, as the settings format takes it.
    const int heldFd = ::open(QFile::encodeName(folder + u".Forvale.conf.scratch.HeldEm.lock"_s).constData(), O_RDONLY);
    ASSERT_GE(heldFd, 0);
    ASSERT_EQ(::flock(heldFd, LOCK_EX | LOCK_NB), 0);
    // Not regular files: a folder, and a link to a file outside that the removal must not reach.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral(".Forvale.conf.scratch.DirAbc")));
    const QString outside = test::testHome() + QStringLiteral("/prefs-leftovers/outside");
    ASSERT_TRUE(writeFile(outside, "outside"));
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral(".Forvale.conf.scratch.LnkAbc")));
    QStringList othersOwn;
    if (::geteuid() == 0) {
        // Run as root: a file of another user by such a name is not this user's leftover.
        othersOwn << QStringLiteral(".Forvale.conf.scratch.Nobody");
        ASSERT_TRUE(writeFile(folder + othersOwn.first(), "theirs"));
        ASSERT_EQ(::chown(QFile::encodeName(folder + othersOwn.first()).constData(), 65534, 65534), 0);
    }

    Preferences prefs(path);
    QStringList removed = prefs.removeLeftoverFiles();
    ::close(heldFd);
    removed.sort();
    QStringList expected;
    for (const auto& c : cases) {
        if (c.isLeftover)
            expected << folder + c.name;
    }
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(folder + c.name), !c.isLeftover) << qPrintable(c.name);
    for (const QString& name : othersOwn + QStringList { QStringLiteral(".Forvale.conf.scratch.DirAbc") })
        EXPECT_TRUE(QFileInfo::exists(folder + name)) << qPrintable(name);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral(".Forvale.conf.scratch.LnkAbc")).isSymLink());
    EXPECT_EQ(contentsOf(outside), QByteArray("outside"));
    EXPECT_EQ(contentsOf(path), stored);
    EXPECT_EQ(prefs.value(goalKey).toInt(), 6);
}
