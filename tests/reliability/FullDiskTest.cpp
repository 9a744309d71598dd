// A full disk, as far as a writer can tell: with the file-size limit at zero every write of a byte fails (EFBIG).
// Every writer of the data folder says so in its own words, and nothing already stored changes by a byte.
#include "automode/AutoSkillMonitor.h"
#include "platform/Preferences.h"
#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "support/FakeIdleSource.h"
#include "support/FakeWorkspace.h"
#include "support/NoRoomLeft.h"
#include "support/TestEnvironment.h"
#include "tracking/AppPaths.h"
#include "tracking/Skill.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/TrackerCore.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace forvale;
using namespace Qt::StringLiterals;
using forvale::test::NoRoomLeft;

namespace {

// Every file of the data folder, hidden ones included, with its bytes.
QMap<QString, QByteArray> snapshot()
{
    QMap<QString, QByteArray> files;
    const QDir folder(AppPaths::supportDir());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(name, AppPaths::readWhole(folder.filePath(name)).value_or("(unreadable)"));
    return files;
}

QString hoursError(const char* file)
{
    return TrackerCore::storageErrorText(FileError { EFBIG, QString::fromUtf8(file) + u": File too large"_s });
}

} // namespace

TEST(FullDisk, EveryWriterReportsItsFailureAndNothingStoredChanges)
{
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker(clock, clock, settings);
    test::FakeWorkspace workspace;
    test::FakeIdleSource idle(clock);
    SkillCatalogue catalogue;
    AutoSkillMonitor monitor({ clock, settings, workspace, idle });
    monitor.skillCatalogue = [&catalogue] { return catalogue.skills(); };

    // What an earlier run stored: the catalogue, the rules, two sessions and an interrupted one on offer.
    catalogue.load(tracker);
    monitor.loadIfNeeded();
    monitor.drainPendingIO();
    ASSERT_TRUE(tracker.logManual(u"building"_s, 30, u"kept"_s));
    clock.advance(3600);
    ASSERT_TRUE(tracker.logManual(u"marketing"_s, 20, QString()));
    const QUuid kept = tracker.allSessions().first().id();
    const QDateTime start = clock.now().addSecs(-600);
    const OpenSessionMarker interrupted(QUuid::createUuid(), u"building"_s, start, 300, start.addSecs(300));
    ASSERT_FALSE(
        AppPaths::writeProtected(*TrackerJson::encode(interrupted), AppPaths::orphanedSessionMarker(interrupted.id())));
    ASSERT_TRUE(tracker.takeOrphanedMarker());
    tracker.drainPendingIO();
    const QMap<QString, QByteArray> before = snapshot();
    ASSERT_EQ(before.size(), 4) << QStringList(before.keys()).join(u' ').toStdString();

    NoRoomLeft full;
    const auto settle = [&] {
        tracker.drainPendingIO();
        monitor.drainPendingIO();
        test::processEvents();
    };

    // A session starts (the folder takes an empty file), but its marker cannot be written: the user learns it now.
    ASSERT_TRUE(tracker.start(catalogue.by(u"building"), 0));
    settle();
    EXPECT_EQ(tracker.storageError(), hoursError("open-session.json"));
    clock.advance(120);
    tracker.tick();
    settle();
    EXPECT_EQ(tracker.storageError(), hoursError("open-session.json"));

    // A stop cannot log it: the session stays open, to be stopped again once there is room.
    EXPECT_FALSE(tracker.stop());
    EXPECT_EQ(tracker.storageError(), hoursError("sessions.jsonl"));
    EXPECT_EQ(tracker.state(), TrackerCore::State::running);

    const struct {
        const char* writer;
        std::function<bool()> write;
    } logWriters[] = {
        { "a typed-in session", [&] { return tracker.logManual(u"building"_s, 15, u"lost"_s); } },
        { "a note", [&] { return tracker.updateNote(kept, u"changed"_s); } },
        { "a deletion", [&] { return tracker.deleteSession(kept); } },
        { "a recovery", [&] { return tracker.recoverSession(interrupted).has_value(); } },
    };
    for (const auto& writer : logWriters) {
        SCOPED_TRACE(writer.writer);
        tracker.clearStorageError();
        EXPECT_FALSE(writer.write());
        EXPECT_EQ(tracker.storageError(), hoursError("sessions.jsonl"));
    }

    QList<Skill> skills = catalogue.skills();
    skills.append(Skill(u"writing"_s, u"Writing"_s, 0x30D158));
    EXPECT_FALSE(tracker.saveSkills(skills));
    ASSERT_TRUE(tracker.skillsSaveError());
    EXPECT_EQ(tracker.skillsSaveError()->description, u"skills.json: File too large"_s);

    monitor.setRule(u"org.gnome.gedit"_s, u"building"_s);
    settle();
    EXPECT_EQ(monitor.persistenceError(), u"Couldn\u2019t save Auto mode choices: auto-rules.json: File too large"_s);

    // Nothing stored changed, and no half-written temporary file stayed behind.
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(AppPaths::leftoverTemporaryFiles().isEmpty());
}

// An interrupted session found at a launch on a full disk stays on disk until the user has answered its card,
// whatever fails meanwhile: set aside under its own name (a rename needs no room), never written over by the next
// session, offered again at the next launch, and logged once there is room.
TEST(FullDisk, AnInterruptedSessionStaysOnDiskUntilItsCardIsAnswered)
{
    for (const bool blocked : { false, true }) {
        SCOPED_TRACE(blocked ? "its own file's name taken as well" : "the disk full");
        for (const QString& file : AppPaths::allDataFiles())
            ASSERT_FALSE(AppPaths::removeIfPresent(file));
        test::FakeClock clock;
        AppSettings settings;
        auto tracker = std::make_unique<TrackerCore>(clock, clock, settings);
        SkillCatalogue catalogue;
        catalogue.load(*tracker);
        const QDateTime start = clock.now().addSecs(-900);
        const OpenSessionMarker interrupted(QUuid::createUuid(), u"building"_s, start, 300, start.addSecs(300));
        const QByteArray bytes = *TrackerJson::encode(interrupted);
        ASSERT_FALSE(AppPaths::writeProtected(bytes, AppPaths::openSessionMarker()));
        const QString aside = AppPaths::orphanedSessionMarker(interrupted.id());
        if (blocked) {
            ASSERT_TRUE(QDir().mkpath(aside + u"/in-the-way"_s));
        }
        const QString lyingAt = blocked ? AppPaths::openSessionMarker() : aside;

        std::optional<NoRoomLeft> full;
        full.emplace();
        const QList<OpenSessionMarker> offered = tracker->takeOrphanedMarkers();
        ASSERT_EQ(offered.size(), 1);
        EXPECT_EQ(offered[0].id(), interrupted.id());
        EXPECT_EQ(AppPaths::readWhole(lyingAt), bytes);
        if (blocked) {
            // It could not be set aside: the user is told, in the storage error's words, and no session starts.
            EXPECT_EQ(tracker->storageError(), TrackerCore::storageErrorText(FileError::fromErrno(EISDIR, aside)));
            EXPECT_FALSE(tracker->start(catalogue.by(u"building"), 0));
        } else {
            EXPECT_EQ(tracker->storageError(), std::nullopt);
            // A session starts; its marker cannot be written, and it goes elsewhere anyway.
            ASSERT_TRUE(tracker->start(catalogue.by(u"building"), 0));
            clock.advance(120);
            tracker->tick();
            tracker->drainPendingIO();
        }
        // Keeping it fails for want of room: it stays for another attempt.
        EXPECT_FALSE(tracker->recoverSession(offered[0]));
        EXPECT_EQ(tracker->storageError(), hoursError("sessions.jsonl"));
        EXPECT_EQ(AppPaths::readWhole(lyingAt), bytes);

        // Quit unanswered, relaunched with room again: offered again, and kept once.
        tracker.reset();
        full.reset();
        if (blocked) {
            ASSERT_TRUE(QDir(aside).removeRecursively());
        }
        tracker = std::make_unique<TrackerCore>(clock, clock, settings);
        const QList<OpenSessionMarker> again = tracker->takeOrphanedMarkers();
        ASSERT_EQ(again.size(), 1);
        EXPECT_EQ(again[0].id(), interrupted.id());
        ASSERT_TRUE(tracker->recoverSession(again[0]));
        EXPECT_EQ(tracker->allSessions().size(), 1);
        EXPECT_TRUE(AppPaths::orphanedSessionMarkers().isEmpty());
        EXPECT_TRUE(tracker->takeOrphanedMarkers().isEmpty());
    }
}

TEST(FullDisk, PreferencesThatCannotBeReadForWantOfRoomStayAndAreNeverWrittenOver)
{
    const QString folder = test::testHome() + u"/prefs-full/Forvale"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + u"/Forvale.conf"_s;
    const QString goal = u"goal.dailyHours"_s;
    Preferences(path).setValue(goal, 6);
    QFile stored(path);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray bytes = stored.readAll();
    stored.close();
    const auto folderNames = [&] { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); };

    // Reading the settings format needs room for a scratch copy: without it the file is kept, not set aside.
    std::optional<NoRoomLeft> full(std::in_place);
    Preferences prefs(path);
    prefs.registerDefaults({ { goal, 4 } });
    EXPECT_EQ(prefs.value(goal).toInt(), 4);
    prefs.setValue(u"ripple.disabled"_s, true);
    prefs.sync();
    EXPECT_TRUE(prefs.value(u"ripple.disabled"_s).toBool()) << "a change holds for the run";
    full.reset();
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), bytes) << "never written over";
    stored.close();
    EXPECT_EQ(folderNames(), QStringList { u"Forvale.conf"_s });

    // With room again the next write reads what the file holds, keeps it and makes every change of the run on it.
    prefs.setValue(u"auto.enabled"_s, true);
    prefs.sync();
    EXPECT_EQ(prefs.value(goal).toInt(), 6);
    Preferences reread(path);
    EXPECT_EQ(reread.value(goal).toInt(), 6);
    EXPECT_TRUE(reread.value(u"auto.enabled"_s).toBool());
    EXPECT_TRUE(reread.value(u"ripple.disabled"_s).toBool());
}
