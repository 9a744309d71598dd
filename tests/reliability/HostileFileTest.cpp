// What a hostile environment, a confused user or a crash can leave where the preferences and the catalogue belong:
// the launch neither hangs nor reads a huge file whole, and no write goes through a link to another user's file.
#include "platform/Preferences.h"
#include "tracking/AppSettings.h"
#include "platform/PrivateFile.h"
#include "support/ChildProcess.h"
#include "support/FakeClock.h"
#include "support/HostileFiles.h"
#include "support/TestEnvironment.h"
#include "tracking/AppPaths.h"
#include "tracking/Skill.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/TrackerCore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <iostream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

using namespace forvale;

namespace {

const QString goalKey = QStringLiteral("goal.dailyHours");

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

int modeOf(const QString& path)
{
    struct stat info { };
    return ::lstat(native(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names in the folder that start with the file's name and ".unreadable-".
QStringList setAsideNames(const QString& path)
{
    return QDir(QFileInfo(path).absolutePath())
        .entryList({ QFileInfo(path).fileName() + QStringLiteral(".unreadable-*") },
            QDir::AllEntries | QDir::Hidden | QDir::System);
}

// A file of the given size that costs no disk: a hole.
bool makeSparse(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

// A fresh folder for each case, as the preferences' own folder.
QString freshPreferencesPath(int index)
{
    const QString folder
        = test::testHome() + QStringLiteral("/prefs") + QString::number(index) + QStringLiteral("/Forvale");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/Forvale.conf");
}

} // namespace

TEST(HostilePreferences, AnythingButARegularFileOfTheUsersOwnIsSetAsideAndTheDefaultsStand)
{
    using test::Hostile;
    const QByteArray stored = "[General]\ngoal.dailyHours=7\n";
    struct Case {
        Hostile kind;
        bool isRead; // read as the preferences; otherwise set aside
    };
    const Case cases[] = {
        { Hostile::fifo, false },
        { Hostile::folder, false },
        { Hostile::socket, false },
        { Hostile::device, false },
        { Hostile::danglingLink, false },
        { Hostile::linkToFile, true },
        { Hostile::linkToOthersFile, false },
        { Hostile::empty, true },
    };
    const test::HangGuard guard;
    int index = 0;
    for (const Case& c : cases) {
        if (!test::canMake(c.kind))
            continue;
        SCOPED_TRACE(test::nameOf(c.kind));
        const QString path = freshPreferencesPath(index++);
        const QString target = path + QStringLiteral(".target");
        ASSERT_TRUE(test::makeHostile(c.kind, path, stored));
        if (c.kind == Hostile::linkToFile) {
            ASSERT_EQ(::chmod(native(target).constData(), 0644), 0);
        }

        Preferences prefs(path);
        prefs.registerDefaults({ { goalKey, 4 } });
        const bool isFile = c.kind == Hostile::linkToFile;
        EXPECT_EQ(prefs.value(goalKey).toInt(), isFile ? 7 : 4);
        EXPECT_EQ(setAsideNames(path).size(), c.isRead ? 0 : 1);
        if (!c.isRead) {
            EXPECT_EQ(test::kindAt(path), QStringLiteral("missing"));
        }

        prefs.setValue(goalKey, 6);
        prefs.sync();
        EXPECT_EQ(Preferences(path).value(goalKey).toInt(), 6);
        if (isFile) {
            // The user's own link stays, and the file it leads to is replaced, its mode kept.
            EXPECT_EQ(test::kindAt(path), QStringLiteral("link"));
            EXPECT_EQ(modeOf(target), 0644);
        } else {
            EXPECT_EQ(test::kindAt(path), QStringLiteral("file"));
            EXPECT_EQ(modeOf(path), 0600);
        }
        if (c.kind == Hostile::linkToOthersFile) {
            EXPECT_EQ(contentsOf(target), stored);
            EXPECT_EQ(modeOf(target), 0644);
        }
        if (c.kind == Hostile::device) {
            EXPECT_EQ(test::kindAt(path + QStringLiteral(".device")), QStringLiteral("device"));
        }
    }
}

TEST(HostilePreferences, AnOversizedFileIsSetAsideUnread)
{
    struct Case {
        const char* what;
        std::function<bool(const QString&)> make;
    };
    const Case cases[] = {
        { "larger than any stored file",
            [](const QString& path) { return makeSparse(path, PrivateFile::maxBytes + 1); } },
        { "a gibibyte", [](const QString& path) { return makeSparse(path, qint64(1) << 30); } },
    };
    int index = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = freshPreferencesPath(index++);
        ASSERT_TRUE(c.make(path));
        const qint64 size = QFileInfo(path).size();
        Preferences prefs(path);
        prefs.registerDefaults({ { goalKey, 4 } });
        EXPECT_EQ(prefs.value(goalKey).toInt(), 4);
        const QStringList aside = setAsideNames(path);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath() + QLatin1Char('/') + aside.constFirst()).size(), size);
        prefs.setValue(goalKey, 5);
        prefs.sync();
        EXPECT_LT(QFileInfo(path).size(), 100);
    }
}

TEST(HostilePreferences, AStaleLockFileIsNeverWaitedFor)
{
    const QString path = freshPreferencesPath(200);
    // What a crash in the middle of a write by the settings library leaves: an empty lock file, just made.
    ASSERT_TRUE(QFile(path + QStringLiteral(".lock")).open(QIODevice::WriteOnly));
    QElapsedTimer timer;
    timer.start();
    Preferences prefs(path);
    prefs.setValue(goalKey, 3);
    prefs.remove(goalKey);
    prefs.setValue(goalKey, 2);
    prefs.sync();
    // The settings library would wait half a minute for the lock to grow stale.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(Preferences(path).value(goalKey).toInt(), 2);
}

TEST(HostilePreferences, TheFolderIsPrivateAndTheFileOwnerOnly)
{
    const QString folder = test::testHome() + QStringLiteral("/modes/Forvale");
    const QString path = folder + QStringLiteral("/Forvale.conf");
    {
        Preferences prefs(path);
        prefs.setValue(QStringLiteral("project.name"), QStringLiteral("A private goal"));
    }
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(path), 0600);

    // A folder an older version made with the usual modes is made private too.
    ASSERT_EQ(::chmod(native(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(native(path).constData(), 0644), 0);
    Preferences again(path);
    EXPECT_EQ(modeOf(folder), 0700);
    again.setValue(QStringLiteral("project.name"), QStringLiteral("Another"));
    again.sync();
    EXPECT_EQ(modeOf(path), 0600);
}

TEST(HostileFiles, AnOversizedSkillsFileIsNotReadAndGoesAsideAtTheNextSave)
{
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker(clock, clock, settings);
    SkillCatalogue catalogue;
    ASSERT_TRUE(makeSparse(AppPaths::skillsFile(), qint64(1) << 30));

    catalogue.load(tracker);
    EXPECT_EQ(catalogue.skills(), Skill::defaults());
    EXPECT_FALSE(tracker.skillsAreStandIn()) << "too large is unreadable, not unknown";
    ASSERT_TRUE(catalogue.addCustom(tracker, QStringLiteral("Writing"), 0xFF9F0A));
    EXPECT_LT(QFileInfo(AppPaths::skillsFile()).size(), 4096);
    const QStringList aside = setAsideNames(AppPaths::skillsFile());
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(AppPaths::supportDir() + QLatin1Char('/') + aside.constFirst()).size(), qint64(1) << 30);
    ASSERT_TRUE(QFile::remove(AppPaths::supportDir() + QLatin1Char('/') + aside.constFirst()));
}

TEST(HostileFiles, NoWriteGoesThroughALinkToAnotherUsersFile)
{
    using test::Hostile;
    if (!test::canMake(Hostile::linkToOthersFile))
        return;
    const QByteArray theirs = "not yours\n";
    for (const QString& path : { AppPaths::sessionsFile(), AppPaths::skillsFile() }) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(test::makeHostile(Hostile::linkToOthersFile, path, theirs));
        const QString target = path + QStringLiteral(".target");
        EXPECT_TRUE(AppPaths::appendDurably("{}\n", path).error);
        EXPECT_TRUE(AppPaths::writeProtected("{}\n", path));
        AppPaths::enforcePrivatePermissions();
        EXPECT_TRUE(test::isUntouched(Hostile::linkToOthersFile, path));
        EXPECT_EQ(contentsOf(target), theirs);
        EXPECT_EQ(modeOf(target), 0644);
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::remove(target));
    }
}

TEST(HostileFiles, TheLogThroughALinkKeepsItsModeAndNeverReachesAnotherUsersFile)
{
    using test::Hostile;
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker(clock, clock, settings);
    const QString log = AppPaths::sessionsFile();
    const QString target = log + QStringLiteral(".target");

    // The user's own link, into a synced folder say: followed, and the file keeps the mode the user gave it.
    ASSERT_TRUE(test::makeHostile(Hostile::linkToFile, log, QByteArray()));
    ASSERT_EQ(::chmod(native(target).constData(), 0640), 0);
    ASSERT_TRUE(tracker.logManual(QStringLiteral("building"), 30, QStringLiteral("linked")));
    EXPECT_EQ(test::kindAt(log), QStringLiteral("link"));
    EXPECT_TRUE(contentsOf(target).contains("linked"));
    EXPECT_EQ(modeOf(target), 0640);
    ASSERT_TRUE(QFile::remove(log));
    ASSERT_TRUE(QFile::remove(target));

    if (!test::canMake(Hostile::linkToOthersFile))
        return;
    const QByteArray theirs = "not yours\n";
    ASSERT_TRUE(test::makeHostile(Hostile::linkToOthersFile, log, theirs));
    EXPECT_FALSE(tracker.logManual(QStringLiteral("building"), 30, QStringLiteral("refused")));
    ASSERT_TRUE(tracker.storageError());
    EXPECT_EQ(tracker.storageError(), TrackerCore::storageErrorText(FileError::linkToOthersFile(log)));
    EXPECT_EQ(contentsOf(target), theirs);
    EXPECT_EQ(modeOf(target), 0644);
}

// A process running as root may write any file: a file of another user in the log's place, reached by a hard link
// or by its own name, is neither appended to nor made private, and the refusal is the storage error, as for a link.
TEST(HostileFiles, AFileOfAnotherUserIsNeverAppendedToNorMadePrivate)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "Left out: a file of another user in the log's place (only root can give a file away)";
    constexpr uid_t otherUser = 65534;
    const struct {
        const char* what;
        bool hardLink;
    } cases[] = { { "a hard link into another user's file", true }, { "the log itself given away", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeClock clock;
        AppSettings settings;
        TrackerCore tracker(clock, clock, settings);
        const QString log = AppPaths::sessionsFile();
        const QString theirs = c.hardLink ? log + QStringLiteral(".theirs") : log;
        const QByteArray contents = "not yours\n";
        {
            QFile file(theirs);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(contents), contents.size());
        }
        ASSERT_EQ(::chmod(native(theirs).constData(), 0644), 0);
        ASSERT_EQ(::chown(native(theirs).constData(), otherUser, otherUser), 0);
        if (c.hardLink)
            ASSERT_EQ(::link(native(theirs).constData(), native(log).constData()), 0);

        EXPECT_FALSE(tracker.logManual(QStringLiteral("building"), 30, QStringLiteral("refused")));
        EXPECT_EQ(tracker.storageError(), TrackerCore::storageErrorText(FileError::othersFile(log)));
        AppPaths::enforcePrivatePermissions();

        struct stat info { };
        ASSERT_EQ(::stat(native(theirs).constData(), &info), 0);
        EXPECT_EQ(contentsOf(theirs), contents);
        EXPECT_EQ(info.st_mode & 07777, 0644u);
        EXPECT_EQ(info.st_uid, otherUser);
        ASSERT_TRUE(QFile::remove(log));
        if (c.hardLink)
            ASSERT_TRUE(QFile::remove(theirs));
    }
}

TEST(HostileFiles, ALongLogBeingReadHoldsUpNoCallOfTheTracker)
{
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker(clock, clock, settings);
    // Some 70 MB: long enough to read that a call waiting for it would return after it.
    const Session logged(QUuid::createUuid(), QStringLiteral("building"), clock.now().addSecs(-7200),
        clock.now().addSecs(-3600), 3600, QStringLiteral("an hour of the long log"), Session::sourceMacApp);
    const QByteArray line = *TrackerJson::encode(logged) + '\n';
    constexpr int lines = 300000;
    {
        QFile log(AppPaths::sessionsFile());
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        ASSERT_EQ(log.write(line.repeated(lines)), line.size() * lines);
        // On the disk before the read begins: otherwise the append's own sync has to write out all 70 MB first, and
        // on a slow disk that outlasts the read.
        ASSERT_TRUE(log.flush());
        ASSERT_EQ(::fsync(log.handle()), 0);
    }

    tracker.loadHistory();
    // The queue's own calls (a start's check of the folder, a stop's append) go ahead of the read.
    EXPECT_TRUE(tracker.checkDataFolder());
    ASSERT_TRUE(tracker.logManual(QStringLiteral("building"), 30, QStringLiteral("while reading")));
    EXPECT_FALSE(tracker.isHistoryLoaded()) << "the append waited for the whole log";

    // The history then holds every line, the one appended during the read too, once each.
    const SessionHistory history = tracker.allSessions();
    EXPECT_TRUE(tracker.isHistoryLoaded());
    EXPECT_EQ(history.size(), lines + 1);
    EXPECT_EQ(history.last().note(), QStringLiteral("while reading"));
    ASSERT_TRUE(QFile::remove(AppPaths::sessionsFile()));
}

namespace {

// The most the process has held at once since the last reset, in MiB.
long peakResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    }
    return -1;
}

bool resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace

TEST(HostileFiles, ADamagedStretchOfTheLogCostsNoMoreMemoryThanALine)
{
    test::FakeClock clock;
    AppSettings settings;
    const auto lineOf = [&](const QString& note, int hoursAgo) {
        return *TrackerJson::encode(Session(QUuid::createUuid(), QStringLiteral("building"),
                   clock.now().addSecs(-3600 * hoursAgo - 1800), clock.now().addSecs(-3600 * hoursAgo), 1800, note,
                   Session::sourceMacApp))
            + '\n';
    };
    const QString path = AppPaths::sessionsFile();
    struct Case {
        const char* what;
        qint64 hole;
        QByteArray ending;
    };
    // A hole a crash of the file system left: a run of zero bytes, several times what the reader may hold. A rewrite
    // beside one ended by a carriage return as well, which sends it through the line-by-line copy rather than the
    // kernel's.
    const Case cases[] = {
        { "between line feeds", qint64(256) << 20, "\n" },
        { "ended by a carriage return and a line feed", qint64(128) << 20, "\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrackerCore tracker(clock, clock, settings);
        const QByteArray first = lineOf(QStringLiteral("before the hole"), 3);
        const QByteArray last = c.ending + lineOf(QStringLiteral("after the hole"), 2);
        {
            QFile log(path);
            ASSERT_TRUE(log.open(QIODevice::WriteOnly));
            ASSERT_EQ(log.write(first), first.size());
            ASSERT_TRUE(log.resize(first.size() + c.hole));
            ASSERT_TRUE(log.seek(first.size() + c.hole));
            ASSERT_EQ(log.write(last), last.size());
        }
        ASSERT_TRUE(resetPeakResident());
        const long before = peakResidentMiB();

        const SessionHistory history = tracker.allSessions();
        ASSERT_EQ(history.size(), 2);
        EXPECT_EQ(history[0].note(), QStringLiteral("before the hole"));
        EXPECT_EQ(history[1].note(), QStringLiteral("after the hole"));
        EXPECT_EQ(tracker.dataWarning(), TrackerCore::dataWarningText(1));
        EXPECT_LT(peakResidentMiB() - before, 64) << "held while reading";
        if (c.ending == "\n")
            continue;

        // A note edited beside it leaves it as it was, only its break made a line feed.
        ASSERT_TRUE(tracker.updateNote(history[1].id(), QStringLiteral("edited")));
        EXPECT_LT(peakResidentMiB() - before, 64) << "held while rewriting";
        EXPECT_EQ(QFileInfo(path).size(), first.size() + c.hole + 1 + lineOf(QStringLiteral("edited"), 2).size());
        EXPECT_EQ(tracker.allSessions()[1].note(), QStringLiteral("edited"));
    }
    ASSERT_TRUE(QFile::remove(path));
}

// Something in the log's place that cannot be read reads as no sessions, which looks like a first run: the launch's
// check says at once that the history cannot be read, and why, and keeps saying it while a session runs (a marker
// written tells nothing of the log). Once a read finds a file there again, it goes; a stop that meets the thing again
// says its session could not be saved.
TEST(HostileFiles, ALogThatCannotBeReadIsToldAtLaunchAndAgainByAStopThere)
{
    using test::Hostile;
    const QString log = AppPaths::sessionsFile();
    const struct {
        const char* what;
        std::function<bool()> make;
        std::function<void()> remove;
    } cases[] = {
        { "a pipe", [&] { return test::makeHostile(Hostile::fifo, log); }, [&] { QFile::remove(log); } },
        { "a folder", [&] { return test::makeHostile(Hostile::folder, log); }, [&] { QDir(log).removeRecursively(); } },
        { "a socket", [&] { return test::makeHostile(Hostile::socket, log); }, [&] { QFile::remove(log); } },
        { "a file it may not read",
            [&] {
                QFile file(log);
                return file.open(QIODevice::WriteOnly) && ::chmod(native(log).constData(), 0) == 0;
            },
            [&] { QFile::remove(log); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string_view(c.what) == "a file it may not read" && ::geteuid() == 0) {
            std::cout << "Left out: a log it may not read (root reads every file)\n";
            continue;
        }
        test::FakeClock clock;
        AppSettings settings;
        TrackerCore tracker(clock, clock, settings);
        ASSERT_TRUE(c.make());
        const test::HangGuard guard;

        tracker.checkLogReadable();
        ASSERT_TRUE(test::waitUntil([&] { return tracker.storageError().has_value(); }));
        const QString told = *tracker.storageError();
        EXPECT_TRUE(told.startsWith(QStringLiteral("Couldn’t read your history"))) << told.toStdString();
        EXPECT_TRUE(tracker.allSessions().isEmpty());
        EXPECT_EQ(tracker.storageError(), told) << "a read that finds the same keeps it";
        ASSERT_TRUE(tracker.start(Skill::defaults().constFirst(), 0));
        tracker.drainPendingIO();
        test::processEvents();
        EXPECT_EQ(tracker.storageError(), told) << "the marker's write took it away";

        // Mended: the next read finds a file, and the error goes.
        c.remove();
        ASSERT_FALSE(AppPaths::writeProtected(QByteArray(), log));
        EXPECT_TRUE(tracker.allSessions().isEmpty());
        EXPECT_FALSE(tracker.storageError());

        // Back again at the stop: the stop says the session could not be saved.
        ASSERT_TRUE(QFile::remove(log));
        ASSERT_TRUE(c.make());
        clock.advance(600);
        EXPECT_FALSE(tracker.stop());
        ASSERT_TRUE(tracker.storageError());
        EXPECT_TRUE(tracker.storageError()->startsWith(QStringLiteral("Couldn’t save your hours")))
            << tracker.storageError()->toStdString();
        c.remove();
        ASSERT_TRUE(tracker.stop());
        ASSERT_TRUE(QFile::remove(log));
        ASSERT_FALSE(AppPaths::removeIfPresent(AppPaths::openSessionMarker()));
    }
}
