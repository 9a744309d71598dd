#include "tracking/TrackerCore.h"

#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "support/FakeIdleSource.h"
#include "support/FakeWorkspace.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

using namespace forvale;

namespace {

const Skill buildingSkill(QStringLiteral("building"), QStringLiteral("Building"), 0x7A78FF);

// One launch after another on the same data folder and clock. A launch that ends without a stop is a crash:
// the tracker is dropped and leaves only what it wrote.
struct Launches {
    test::FakeClock clock;
    AppSettings settings;
    std::unique_ptr<TrackerCore> tracker = std::make_unique<TrackerCore>(clock, clock, settings);

    TrackerCore& relaunch()
    {
        tracker.reset(); // finishes the tracker's queued file work
        tracker = std::make_unique<TrackerCore>(clock, clock, settings);
        return *tracker;
    }
    // Runs the current session for whole seconds, ticking as its timer would.
    void run(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1);
            if (tracker->isTicking())
                tracker->tick();
        }
    }
    // A session that runs for `seconds` and is then interrupted; its id.
    QUuid crashAfter(int seconds)
    {
        EXPECT_EQ(tracker->start(buildingSkill, 0), 0);
        const QUuid id = markerIn(AppPaths::openSessionMarker())->id();
        run(seconds);
        relaunch();
        return id;
    }

    // The ids of the interrupted sessions set aside in files of their own, in the order of `byId`.
    QList<QUuid> setAside() const
    {
        QList<QUuid> ids;
        for (const QString& path : AppPaths::orphanedSessionMarkers()) {
            if (const auto marker = markerIn(path)) {
                EXPECT_EQ(path, AppPaths::orphanedSessionMarker(marker->id())) << "kept under its own name";
                ids.append(marker->id());
            }
        }
        return byId(ids);
    }
    static QList<QUuid> byId(QList<QUuid> ids)
    {
        std::sort(ids.begin(), ids.end(), [](const QUuid& a, const QUuid& b) { return a.toString() < b.toString(); });
        return ids;
    }

    std::optional<OpenSessionMarker> markerIn(const QString& path) const
    {
        tracker->drainPendingIO();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return TrackerJson::decodeMarker(file.readAll());
    }
};

void writeRecoveryFile(const QString& path, const QByteArray& bytes)
{
    ASSERT_FALSE(AppPaths::writeProtected(bytes, path));
}

QByteArray markerBytes(const OpenSessionMarker& marker)
{
    return TrackerJson::encode(marker).value_or(QByteArray());
}

bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}

void eraseData()
{
    for (const QString& file : AppPaths::allDataFiles())
        ASSERT_FALSE(AppPaths::removeIfPresent(file));
}

} // namespace

TEST(TrackerCore, InterruptedSessionIsOfferedUpToItsLastMarkerWrite)
{
    Launches l;
    const QDateTime start = l.clock.now();
    const QUuid id = l.crashAfter(150); // the last write was the 120th tick

    const auto marker = l.tracker->takeOrphanedMarker();
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->id(), id);
    EXPECT_EQ(marker->activeSeconds(), 120);
    EXPECT_EQ(TrackerCore::recoverableSeconds(*marker), 120);
    const auto candidate = TrackerCore::recoveryCandidate(*marker);
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->id(), id);
    EXPECT_EQ(candidate->skillId(), QStringLiteral("building"));
    EXPECT_EQ(candidate->startedAt(), start);
    EXPECT_EQ(candidate->endedAt(), start.addSecs(120));
    EXPECT_EQ(candidate->activeSeconds(), 120);
    EXPECT_EQ(candidate->note(), QString());
    EXPECT_EQ(candidate->source(), Session::sourceMacApp);
    EXPECT_EQ(l.tracker->state(), TrackerState::idle); // the tracker itself always starts idle

    const auto recovered = l.tracker->recoverSession(*marker);
    ASSERT_TRUE(recovered);
    EXPECT_EQ(recovered->id(), id);
    EXPECT_EQ(recovered->activeSeconds(), 120);
    const SessionHistory logged = l.tracker->allSessions();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].endedAt(), start.addSecs(120));
    EXPECT_FALSE(exists(AppPaths::openSessionMarker()));
    EXPECT_TRUE(AppPaths::orphanedSessionMarkers().isEmpty());
    EXPECT_EQ(l.relaunch().takeOrphanedMarker(), std::nullopt);
}

TEST(TrackerCore, LeftOverMarkersNotWorthOfferingAreDeleted)
{
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    const QUuid id = QUuid::createUuid();
    auto marker = [&](qint64 active, qint64 seenAfter) {
        return markerBytes(OpenSessionMarker(id, QStringLiteral("building"), start, active, start.addSecs(seenAfter)));
    };
    const struct {
        const char* what;
        QByteArray bytes;
        std::optional<qint64> offered; // recoverable seconds
    } cases[] = {
        { "a minute", marker(60, 60), 60 },
        { "under a minute", marker(59, 600), std::nullopt },
        { "forty seconds after the start", marker(40, 40), std::nullopt },
        { "active time beyond the span", marker(5000, 600), 600 },
        { "seen before the start", marker(600, -1), std::nullopt },
        { "negative active time", marker(-5, 600), std::nullopt },
        { "a span over seven days", marker(600, 604801), std::nullopt },
        { "garbage", QByteArray("{\"activeSeconds\":12,"), std::nullopt },
        { "not JSON at all", QByteArray("\x00\xff garbage", 10), std::nullopt },
        { "empty", QByteArray(), std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Launches l;
        writeRecoveryFile(AppPaths::openSessionMarker(), c.bytes);
        const auto taken = l.tracker->takeOrphanedMarker();
        EXPECT_EQ(taken.has_value(), c.offered.has_value());
        if (taken) {
            EXPECT_EQ(TrackerCore::recoverableSeconds(*taken), *c.offered);
            EXPECT_EQ(TrackerCore::recoveryCandidate(*taken)->activeSeconds(), *c.offered);
        }
        // Kept until the user decides, set apart from the next session's marker; else gone.
        EXPECT_EQ(AppPaths::orphanedSessionMarkers().size(), c.offered ? 1 : 0);
        EXPECT_FALSE(exists(AppPaths::openSessionMarker()));
        eraseData();
    }
}

TEST(TrackerCore, MissingOrUnreadableMarkerChangesNothing)
{
    Launches l;
    EXPECT_EQ(l.tracker->takeOrphanedMarker(), std::nullopt);
    EXPECT_FALSE(exists(AppPaths::openSessionMarker()));
    EXPECT_TRUE(AppPaths::orphanedSessionMarkers().isEmpty());

    // Something that cannot be read as a file is left where it is.
    ASSERT_TRUE(QDir().mkpath(AppPaths::openSessionMarker()));
    EXPECT_EQ(l.tracker->takeOrphanedMarker(), std::nullopt);
    EXPECT_TRUE(QFileInfo(AppPaths::openSessionMarker()).isDir());
}

TEST(TrackerCore, InterruptedSessionsRecoverWhatTheMarkerVouchesFor)
{
    {
        SCOPED_TRACE("backdated by five minutes, interrupted within its first minute");
        Launches l;
        test::FakeIdleSource idle(l.clock);
        test::FakeWorkspace workspace;
        IdleMonitor monitor(l.clock, l.clock, l.settings, idle, workspace);
        for (int i = 0; i <= 36; ++i, l.clock.advance(10)) {
            idle.userInput();
            monitor.poll();
        }
        l.tracker->idleMonitor = &monitor;
        ASSERT_EQ(l.tracker->start(buildingSkill, 5), 5);
        l.run(40);
        const auto marker = l.relaunch().takeOrphanedMarker();
        ASSERT_TRUE(marker);
        EXPECT_EQ(TrackerCore::recoveryCandidate(*marker)->activeSeconds(), 300);
    }
    {
        SCOPED_TRACE("paused for two hours");
        eraseData();
        Launches l;
        ASSERT_EQ(l.tracker->start(buildingSkill, 0), 0);
        const QDateTime start = l.clock.now();
        l.run(600);
        l.tracker->pause(l.clock.now());
        l.clock.advance(7200);
        const auto marker = l.relaunch().takeOrphanedMarker();
        ASSERT_TRUE(marker);
        const auto candidate = TrackerCore::recoveryCandidate(*marker);
        EXPECT_EQ(candidate->endedAt(), start.addSecs(600));
        EXPECT_EQ(candidate->activeSeconds(), 600);
    }
    {
        SCOPED_TRACE("running for eight days");
        eraseData();
        Launches l;
        ASSERT_EQ(l.tracker->start(buildingSkill, 0), 0);
        const QDateTime start = l.clock.now();
        l.clock.advance(8 * 86400);
        l.run(1);
        const auto marker = l.relaunch().takeOrphanedMarker();
        ASSERT_TRUE(marker); // still a valid record, so not thrown away
        const auto candidate = TrackerCore::recoveryCandidate(*marker);
        EXPECT_EQ(candidate->endedAt(), start.addSecs(SessionRules::maxSeconds));
        EXPECT_EQ(candidate->activeSeconds(), SessionRules::maxSeconds);
    }
}

// Qt may run a timer's ticks a little early. A minute of such ticks is under a minute by the clock, and a marker
// written then would fall below what recovery offers: a session killed between one and two minutes in was lost.
TEST(TrackerCore, MarkerWaitsForAMinuteByTheClockSoAnEarlyTickingSessionIsRecovered)
{
    for (const int tickMs : { 1000, 950, 1100 }) {
        SCOPED_TRACE(tickMs);
        eraseData();
        Launches l;
        ASSERT_EQ(l.tracker->start(buildingSkill, 0), 0);
        const QTimer* tickTimer = l.tracker->findChild<QTimer*>();
        ASSERT_NE(tickTimer, nullptr);
        EXPECT_EQ(tickTimer->timerType(), Qt::PreciseTimer);
        // Killed 75 s after the start.
        for (int elapsedMs = 0; elapsedMs + tickMs <= 75000; elapsedMs += tickMs) {
            l.clock.advanceMs(tickMs);
            l.tracker->tick();
        }
        const auto marker = l.relaunch().takeOrphanedMarker();
        ASSERT_TRUE(marker);
        EXPECT_GE(marker->activeSeconds(), 60);
        const auto candidate = TrackerCore::recoveryCandidate(*marker);
        ASSERT_TRUE(candidate) << "offered back at the next launch";
        EXPECT_GE(candidate->activeSeconds(), 60);
        EXPECT_LE(candidate->activeSeconds(), 75);
    }
}

TEST(TrackerCore, RecoveringTheSameSessionLogsItOnce)
{
    Launches l;
    const QUuid id = l.crashAfter(300);
    const auto marker = l.tracker->takeOrphanedMarker();
    ASSERT_TRUE(marker);
    const auto first = l.tracker->recoverSession(*marker);
    const auto second = l.tracker->recoverSession(*marker);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id(), id);
    EXPECT_EQ(l.tracker->allSessions().size(), 1);
}

TEST(TrackerCore, MarkerOfASessionAlreadyLoggedIsDeletedNotOffered)
{
    // A previous run logged the session, with a note since, but a crash came before its marker was deleted. Wherever
    // the marker lies, the session is saved: it is not offered again, and the copy goes.
    const struct {
        const char* file;
        std::function<QString(const QUuid&)> path;
    } places[] = {
        { "the running session's marker", [](const QUuid&) { return AppPaths::openSessionMarker(); } },
        { "its own file", [](const QUuid& id) { return AppPaths::orphanedSessionMarker(id); } },
        { "a file of an earlier version",
            [](const QUuid&) { return AppPaths::supportDir() + QStringLiteral("/orphaned-session-next.json"); } },
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.file);
        Launches l;
        const QDateTime start = l.clock.now();
        const QUuid id = QUuid::createUuid();
        writeRecoveryFile(AppPaths::sessionsFile(),
            *TrackerJson::encode(Session(id, QStringLiteral("building"), start, start.addSecs(900), 900,
                QStringLiteral("kept"), Session::sourceMacApp))
                + '\n');
        const OpenSessionMarker marker(id, QStringLiteral("building"), start, 840, start.addSecs(840));
        writeRecoveryFile(place.path(id), markerBytes(marker));
        const QByteArray logBefore = *AppPaths::readWhole(AppPaths::sessionsFile());

        EXPECT_FALSE(l.tracker->takeOrphanedMarker());
        EXPECT_FALSE(exists(AppPaths::openSessionMarker()));
        EXPECT_TRUE(AppPaths::orphanedSessionMarkers().isEmpty());
        // A card still up from before (the marker in memory) keeps the logged session, not the candidate.
        const auto recovered = l.tracker->recoverSession(marker);
        ASSERT_TRUE(recovered);
        EXPECT_EQ(recovered->note(), QStringLiteral("kept"));
        EXPECT_EQ(recovered->activeSeconds(), 900);
        EXPECT_EQ(*AppPaths::readWhole(AppPaths::sessionsFile()), logBefore);
    }
}

TEST(TrackerCore, FailedRecoveryKeepsTheMarkerForAnotherAttempt)
{
    Launches l;
    const QUuid id = l.crashAfter(300);
    const auto marker = l.tracker->takeOrphanedMarker();
    ASSERT_TRUE(marker);
    ASSERT_TRUE(QDir().mkpath(AppPaths::sessionsFile())); // the log cannot be written, also for root

    EXPECT_EQ(l.tracker->recoverSession(*marker), std::nullopt);
    EXPECT_TRUE(l.tracker->storageError());
    EXPECT_EQ(l.markerIn(AppPaths::orphanedSessionMarker(id))->id(), id);

    // Offered again at the next launch, and logged once the disk is fixed.
    const auto again = l.relaunch().takeOrphanedMarker();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id(), id);
    ASSERT_TRUE(QDir(AppPaths::sessionsFile()).removeRecursively());
    ASSERT_TRUE(l.tracker->recoverSession(*again));
    EXPECT_EQ(l.tracker->storageError(), std::nullopt);
    EXPECT_TRUE(AppPaths::orphanedSessionMarkers().isEmpty());
}

TEST(TrackerCore, DiscardDeletesTheMarkerAndLogsNothing)
{
    Launches l;
    l.crashAfter(300);
    const auto marker = l.tracker->takeOrphanedMarker();
    ASSERT_TRUE(marker);
    l.tracker->discardRecovery(*marker);
    EXPECT_TRUE(AppPaths::orphanedSessionMarkers().isEmpty());
    EXPECT_FALSE(exists(AppPaths::openSessionMarker()));
    EXPECT_FALSE(exists(AppPaths::sessionsFile()));
    l.tracker->discardRecovery(*marker); // already gone: nothing happens
    EXPECT_EQ(l.tracker->storageError(), std::nullopt);
    EXPECT_EQ(l.relaunch().takeOrphanedMarker(), std::nullopt);
}

TEST(TrackerCore, SessionStartedWhileARecoveryIsOnOfferKeepsBothApart)
{
    for (const bool keep : { true, false }) {
        SCOPED_TRACE(keep ? "kept" : "discarded");
        eraseData();
        Launches l;
        const QUuid interrupted = l.crashAfter(300);
        const auto marker = l.tracker->takeOrphanedMarker();
        ASSERT_TRUE(marker);

        // The user works on before answering the card; the new session's marker must not replace the old one.
        ASSERT_EQ(l.tracker->start(buildingSkill, 0), 0);
        const QUuid running = l.markerIn(AppPaths::openSessionMarker())->id();
        l.run(120);
        EXPECT_EQ(l.tracker->takeOrphanedMarker()->id(), interrupted); // the running session is no left-over
        EXPECT_EQ(l.setAside(), QList<QUuid> { interrupted });

        if (keep) {
            const auto recovered = l.tracker->recoverSession(*marker);
            ASSERT_TRUE(recovered);
            EXPECT_EQ(recovered->activeSeconds(), 300);
        } else {
            l.tracker->discardRecovery(*marker);
        }
        EXPECT_TRUE(AppPaths::orphanedSessionMarkers().isEmpty());
        ASSERT_TRUE(l.markerIn(AppPaths::openSessionMarker()));
        EXPECT_EQ(l.markerIn(AppPaths::openSessionMarker())->id(), running);
        EXPECT_EQ(l.tracker->state(), TrackerState::running);

        // And the running session, interrupted in turn, is offered at the next launch.
        const auto next = l.relaunch().takeOrphanedMarker();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->id(), running);
        EXPECT_EQ(l.tracker->allSessions().size(), keep ? 1 : 0);
    }
}

TEST(TrackerCore, EveryInterruptedSessionIsKeptUnderItsOwnNameAndOfferedAtTheNextLaunch)
{
    // Five crashes in a row, no card answered: none waits a launch, none is lost behind the others.
    Launches l;
    QList<QUuid> interrupted;
    for (int crash = 0; crash < 5; ++crash) {
        interrupted.append(l.crashAfter(100 + 60 * crash));
        QList<QUuid> offered;
        for (const OpenSessionMarker& marker : l.tracker->takeOrphanedMarkers())
            offered.append(marker.id());
        EXPECT_EQ(offered, interrupted) << "every one, earliest first, at the launch after its crash";
        EXPECT_EQ(l.setAside(), Launches::byId(interrupted));
        EXPECT_FALSE(exists(AppPaths::openSessionMarker()));
        EXPECT_EQ(l.tracker->storageError(), std::nullopt);
    }

    // Answered in turn: kept ones logged once, discarded ones gone, and nothing offered again.
    const QList<OpenSessionMarker> markers = l.tracker->takeOrphanedMarkers();
    ASSERT_EQ(markers.size(), 5);
    for (qsizetype i = 0; i < markers.size(); ++i) {
        if (i % 2 == 0) {
            ASSERT_TRUE(l.tracker->recoverSession(markers[i]));
        } else {
            l.tracker->discardRecovery(markers[i]);
        }
    }
    const SessionHistory logged = l.tracker->allSessions();
    ASSERT_EQ(logged.size(), 3);
    for (const Session& session : logged)
        EXPECT_TRUE(session.id() == interrupted[0] || session.id() == interrupted[2] || session.id() == interrupted[4]);
    EXPECT_TRUE(AppPaths::orphanedSessionMarkers().isEmpty());
    EXPECT_TRUE(l.relaunch().takeOrphanedMarkers().isEmpty());
}

TEST(TrackerCore, InterruptedSessionsInFilesOfAnEarlierVersionAreOfferedToo)
{
    Launches l;
    const QDateTime start = l.clock.now().addSecs(-7200);
    const OpenSessionMarker first(QUuid::createUuid(), QStringLiteral("building"), start, 600, start.addSecs(600));
    const OpenSessionMarker second(
        QUuid::createUuid(), QStringLiteral("building"), start.addSecs(1200), 300, start.addSecs(1500));
    writeRecoveryFile(AppPaths::supportDir() + QStringLiteral("/orphaned-session-next.json"), markerBytes(second));
    writeRecoveryFile(AppPaths::supportDir() + QStringLiteral("/orphaned-session.json"), markerBytes(first));
    // A copy of the first under its own name, left by a move that could not finish.
    writeRecoveryFile(AppPaths::orphanedSessionMarker(first.id()), markerBytes(first));

    const QList<OpenSessionMarker> offered = l.tracker->takeOrphanedMarkers();
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[0].id(), first.id());
    EXPECT_EQ(offered[1].id(), second.id());
    EXPECT_EQ(AppPaths::orphanedSessionMarkers().size(), 2) << "the copy is gone";
    l.tracker->discardRecovery(first);
    ASSERT_TRUE(l.tracker->recoverSession(second));
    EXPECT_TRUE(AppPaths::orphanedSessionMarkers().isEmpty());
    EXPECT_EQ(l.tracker->allSessions().size(), 1);
}

// Whatever keeps an interrupted session from its own file, it stays where it lies until the user answers for it,
// the storage error says why, and no session starts over it.
TEST(TrackerCore, InterruptedSessionThatCannotBeSetAsideIsOfferedAndNeverOverwritten)
{
    for (const char* answer : { "keep", "discard", "room again" }) {
        SCOPED_TRACE(answer);
        eraseData();
        Launches l;
        const QUuid id = l.crashAfter(300);
        const QByteArray left = *AppPaths::readWhole(AppPaths::openSessionMarker());
        // Its own file's name is taken by something no rename can replace, also for root.
        ASSERT_TRUE(QDir().mkpath(AppPaths::orphanedSessionMarker(id) + QStringLiteral("/in-the-way")));

        const auto offered = l.tracker->takeOrphanedMarker();
        ASSERT_TRUE(offered);
        EXPECT_EQ(offered->id(), id);
        EXPECT_EQ(l.tracker->storageError(),
            TrackerCore::storageErrorText(FileError::fromErrno(EISDIR, AppPaths::orphanedSessionMarker(id))));
        EXPECT_EQ(*AppPaths::readWhole(AppPaths::openSessionMarker()), left);

        // A new session would write its marker over it: refused, with the reason.
        l.tracker->clearStorageError();
        EXPECT_EQ(l.tracker->start(buildingSkill, 0), std::nullopt);
        EXPECT_EQ(l.tracker->state(), TrackerState::idle);
        EXPECT_TRUE(l.tracker->storageError());
        EXPECT_EQ(*AppPaths::readWhole(AppPaths::openSessionMarker()), left);
        EXPECT_TRUE(l.tracker->isInterruptedSessionStored(id));

        // Quit unanswered: offered again.
        ASSERT_EQ(l.relaunch().takeOrphanedMarker()->id(), id);
        if (std::string_view(answer) == "keep") {
            ASSERT_TRUE(l.tracker->recoverSession(*offered));
            EXPECT_EQ(l.tracker->allSessions().size(), 1);
        } else if (std::string_view(answer) == "discard") {
            l.tracker->discardRecovery(*offered);
            EXPECT_TRUE(l.tracker->allSessions().isEmpty());
        } else {
            ASSERT_TRUE(QDir(AppPaths::orphanedSessionMarker(id)).removeRecursively());
        }
        // Now a session starts; one set aside at last is still offered, and the new one is apart from it.
        ASSERT_EQ(l.tracker->start(buildingSkill, 0), 0);
        const QUuid running = l.markerIn(AppPaths::openSessionMarker())->id();
        EXPECT_NE(running, id);
        EXPECT_EQ(l.tracker->isInterruptedSessionStored(id), std::string_view(answer) == "room again");
        EXPECT_EQ(l.setAside(), std::string_view(answer) == "room again" ? QList<QUuid> { id } : QList<QUuid> {});
    }
}

TEST(TrackerCore, EraseTakesEveryInterruptedSessionWithIt)
{
    Launches l;
    for (const int seconds : { 300, 200, 100 }) {
        l.crashAfter(seconds);
        (void)l.tracker->takeOrphanedMarkers(); // as every launch does
    }
    const auto offered = l.tracker->takeOrphanedMarkers();
    ASSERT_EQ(offered.size(), 3);
    ASSERT_EQ(AppPaths::orphanedSessionMarkers().size(), 3);

    // What erase everything does to the tracker and its files.
    l.tracker->discardOpenSessionForErase();
    l.tracker->drainPendingIO();
    eraseData();
    EXPECT_TRUE(AppPaths::orphanedSessionMarkers().isEmpty());

    // A late answer to an old card brings nothing back.
    l.tracker->discardRecovery(offered[0]);
    EXPECT_TRUE(AppPaths::orphanedSessionMarkers().isEmpty());
    EXPECT_FALSE(l.tracker->isInterruptedSessionStored(offered[1].id()));
    EXPECT_TRUE(l.relaunch().takeOrphanedMarkers().isEmpty());
}

// The welcome's practice session never reaches the disk, so no crash at any moment can leave it on the wall or offer it
// back, and its stop logs nothing.
TEST(TrackerCore, PracticeSessionNeverReachesTheDisk)
{
    for (const bool crashes : { true, false }) {
        SCOPED_TRACE(crashes ? "crashed" : "stopped");
        eraseData();
        Launches l;
        ASSERT_EQ(l.tracker->start(buildingSkill, 0, StartReason::hotKey, SessionKind::practice), 0);
        EXPECT_TRUE(l.tracker->isPracticeSession());
        l.run(150);
        l.tracker->pause(l.clock.now());
        l.tracker->resume();
        l.run(90);
        l.tracker->drainPendingIO();
        EXPECT_FALSE(exists(AppPaths::openSessionMarker()));
        if (crashes) {
            EXPECT_TRUE(l.relaunch().takeOrphanedMarkers().isEmpty());
        } else {
            const auto stopped = l.tracker->stop(StopReason::hotKey);
            ASSERT_TRUE(stopped);
            EXPECT_EQ(stopped->activeSeconds(), 240);
            EXPECT_EQ(l.tracker->state(), TrackerState::idle);
            EXPECT_FALSE(l.tracker->isPracticeSession());
        }
        EXPECT_FALSE(exists(AppPaths::sessionsFile()));
        EXPECT_EQ(l.tracker->storageError(), std::nullopt);

        // The next session is a real one again, with its marker.
        ASSERT_EQ(l.tracker->start(buildingSkill, 0), 0);
        EXPECT_TRUE(l.markerIn(AppPaths::openSessionMarker()));
        ASSERT_TRUE(l.tracker->stop());
        EXPECT_EQ(l.tracker->allSessions().size(), 1);
    }
}
