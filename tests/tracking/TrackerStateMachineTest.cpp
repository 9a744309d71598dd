#include "tracking/TrackerCore.h"

#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "support/FakeIdleSource.h"
#include "support/FakeWorkspace.h"
#include "support/HostileFiles.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace forvale;

namespace {

const Skill building(QStringLiteral("building"), QStringLiteral("Building"), 0x7A78FF);

// A tracker and an idle monitor on one fake clock, joined the way the application model joins them. Time moves
// second by second: each second the user gives input or not, the tracker ticks while its timer would run, and
// the monitor polls every tenth second, as their timers would.
struct Rig {
    test::FakeClock clock;
    AppSettings settings;
    test::FakeIdleSource idle { clock };
    test::FakeWorkspace workspace;
    IdleMonitor monitor { clock, clock, settings, idle, workspace };
    TrackerCore tracker { clock, clock, settings };
    QDateTime origin = clock.now();
    std::vector<std::pair<Skill, QDateTime>> started;
    std::vector<Session> ended;
    std::vector<TrackerCore::State> stateSeenByEndHandler;

    Rig()
    {
        tracker.idleMonitor = &monitor;
        QObject::connect(&tracker, &TrackerCore::sessionStarted,
            [this](const Skill& skill, const QDateTime& at, StartReason) { started.emplace_back(skill, at); });
        QObject::connect(&tracker, &TrackerCore::sessionEnded, [this](const Session& session, StopReason) {
            ended.push_back(session);
            stateSeenByEndHandler.push_back(tracker.state());
        });
        QObject::connect(&monitor, &IdleMonitor::idleBegan,
            [this](double seconds) { tracker.pause(clock.now().addMSecs(-std::llround(seconds * 1000))); });
        QObject::connect(&monitor, &IdleMonitor::activityResumed, [this] { tracker.resume(); });
        QObject::connect(&monitor, &IdleMonitor::screensSlept, [this] { tracker.pause(clock.now()); });
        monitor.start(); // follows the displays and polls once; the polls after that are the test's
    }

    qint64 elapsed() const { return origin.secsTo(clock.now()); }
    void second(bool input)
    {
        clock.advance(1);
        if (input)
            idle.userInput();
        if (tracker.isTicking())
            tracker.tick();
        if (elapsed() % 10 == 0)
            monitor.poll();
    }
    void work(qint64 seconds)
    {
        for (qint64 i = 0; i < seconds; ++i)
            second(true);
    }
    void away(qint64 seconds)
    {
        for (qint64 i = 0; i < seconds; ++i)
            second(false);
    }
    QDateTime at(qint64 seconds) const { return origin.addSecs(seconds); }
};

std::optional<OpenSessionMarker> markerOnDisk(const TrackerCore& tracker)
{
    tracker.drainPendingIO();
    QFile file(AppPaths::openSessionMarker());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return TrackerJson::decodeMarker(file.readAll());
}

} // namespace

TEST(TrackerCore, StartOpensARunningSessionAndAnnouncesIt)
{
    Rig r;
    QSignalSpy stateChanged(&r.tracker, &TrackerCore::stateChanged);
    QSignalSpy changed(&r.tracker, &TrackerCore::changed);
    EXPECT_EQ(r.tracker.state(), TrackerState::idle);
    EXPECT_EQ(r.tracker.displayActiveSeconds(), 0);

    EXPECT_EQ(r.tracker.start(building, 0), 0);
    EXPECT_EQ(r.tracker.state(), TrackerState::running);
    EXPECT_EQ(r.tracker.currentSkillId(), QStringLiteral("building"));
    EXPECT_EQ(r.tracker.startedAt(), r.clock.now());
    EXPECT_TRUE(r.tracker.isTicking());
    const auto timers = r.tracker.findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers[0]->interval(), 1000);
    EXPECT_TRUE(timers[0]->isActive());
    EXPECT_EQ(r.settings.lastUsedSkillId(), QStringLiteral("building"));
    ASSERT_EQ(r.started.size(), 1u);
    EXPECT_EQ(r.started[0].first, building);
    EXPECT_EQ(r.started[0].second, r.clock.now());
    EXPECT_EQ(stateChanged.count(), 1);
    EXPECT_GE(changed.count(), 3); // skill, start, state

    const auto marker = markerOnDisk(r.tracker);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->skillId(), QStringLiteral("building"));
    EXPECT_EQ(marker->startedAt(), r.clock.now());
    EXPECT_EQ(marker->activeSeconds(), 0);

    // A second start while one runs changes nothing.
    r.work(30);
    const Skill other(QStringLiteral("writing"), QStringLiteral("Writing"), 0xFF6482);
    EXPECT_EQ(r.tracker.start(other, 0), std::nullopt);
    EXPECT_EQ(r.tracker.currentSkillId(), QStringLiteral("building"));
    EXPECT_EQ(r.tracker.displayActiveSeconds(), 30);
    EXPECT_EQ(r.started.size(), 1u);
    EXPECT_EQ(r.settings.lastUsedSkillId(), QStringLiteral("building"));
}

TEST(TrackerCore, EveryListenerHearsTheReasonGivenWithTheCall)
{
    const struct {
        StartReason start;
        StopReason stop;
    } cases[] = {
        { StartReason::user, StopReason::user },
        { StartReason::hotKey, StopReason::hotKey },
        { StartReason::automatic, StopReason::discardPractice },
        { StartReason::skillSwitch, StopReason::skillSwitch },
        { StartReason::user, StopReason::quit },
    };
    Rig r;
    std::vector<StartReason> starts;
    std::vector<StopReason> stops;
    // A second listener with its own context: it stops hearing once that context is gone.
    auto context = std::make_unique<QObject>();
    int heardByContext = 0;
    QObject::connect(&r.tracker, &TrackerCore::sessionStarted, context.get(), [&] { ++heardByContext; });
    QObject::connect(&r.tracker, &TrackerCore::sessionEnded, context.get(), [&] { ++heardByContext; });
    QObject::connect(&r.tracker, &TrackerCore::sessionStarted,
        [&](const Skill&, const QDateTime&, StartReason reason) { starts.push_back(reason); });
    QObject::connect(
        &r.tracker, &TrackerCore::sessionEnded, [&](const Session&, StopReason reason) { stops.push_back(reason); });

    for (const auto& c : cases) {
        ASSERT_TRUE(r.tracker.start(building, 0, c.start));
        r.work(5);
        ASSERT_TRUE(r.tracker.stop(c.stop));
        EXPECT_EQ(starts.back(), c.start);
        EXPECT_EQ(stops.back(), c.stop);
    }
    EXPECT_EQ(heardByContext, 2 * static_cast<int>(std::size(cases)));
    EXPECT_EQ(r.started.size(), std::size(cases));

    context.reset();
    ASSERT_TRUE(r.tracker.start(building, 0));
    ASSERT_TRUE(r.tracker.stop());
    EXPECT_EQ(heardByContext, 2 * static_cast<int>(std::size(cases)));
    EXPECT_EQ(stops.back(), StopReason::user);
}

TEST(TrackerCore, StartBackdatesOnlyMinutesTheIdleMonitorVouchesFor)
{
    const struct {
        const char* what;
        int asked;
        bool withMonitor;
        qint64 activeHistory; // seconds of polls showing the user at work before the start
        int applied;
    } cases[] = {
        { "none asked", 0, true, 2400, 0 },
        { "above the limit", 31, true, 2400, 0 },
        { "negative", -5, true, 2400, 0 },
        { "thirty confirmed", 30, true, 2400, 30 },
        { "one confirmed", 1, true, 2400, 1 },
        { "history too short", 10, true, 300, 0 },
        { "no idle monitor", 10, false, 2400, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.work(c.activeHistory);
        if (!c.withMonitor)
            r.tracker.idleMonitor = nullptr;
        const QDateTime now = r.clock.now();
        EXPECT_EQ(r.tracker.start(building, c.asked), c.applied);
        EXPECT_EQ(r.tracker.startedAt(), now.addSecs(-60 * c.applied));
        // The backdated minutes count at once, and the marker written at the start already holds them.
        EXPECT_EQ(r.tracker.displayActiveSeconds(), 60 * c.applied);
        const auto marker = markerOnDisk(r.tracker);
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->activeSeconds(), 60 * c.applied);
        EXPECT_EQ(marker->startedAt(), now.addSecs(-60 * c.applied));
        EXPECT_EQ(r.started.at(0).second, now.addSecs(-60 * c.applied));
        r.tracker.discardOpenSessionForErase();
    }
}

TEST(TrackerCore, StartRefusesASkillIdNoSessionCouldCarry)
{
    Rig r;
    const Skill nameless(QString(), QStringLiteral("Nameless"), 0x7A78FF);
    EXPECT_EQ(r.tracker.start(nameless, 0), std::nullopt);
    EXPECT_EQ(r.tracker.state(), TrackerState::idle);
    EXPECT_FALSE(r.tracker.isTicking());
    EXPECT_TRUE(r.started.empty());
    EXPECT_FALSE(markerOnDisk(r.tracker));
}

TEST(TrackerCore, PauseIsClampedIntoTheRunningSegment)
{
    const struct {
        const char* what;
        qint64 momentFromNow; // seconds; the segment began 1200 seconds ago
        qint64 expectedActive;
    } cases[] = {
        { "five minutes ago", -300, 900 },
        { "now", 0, 1200 },
        { "before the segment began", -1500, 0 },
        { "in the future", 600, 1200 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        ASSERT_EQ(r.tracker.start(building, 0), 0);
        r.clock.advance(1200);
        r.tracker.pause(r.clock.now().addSecs(c.momentFromNow));
        EXPECT_EQ(r.tracker.state(), TrackerState::paused);
        EXPECT_FALSE(r.tracker.isTicking());
        EXPECT_EQ(r.tracker.displayActiveSeconds(), c.expectedActive);
        r.clock.advance(3600); // the paused stretch does not count
        EXPECT_EQ(r.tracker.displayActiveSeconds(), c.expectedActive);
        // The marker ends where the session paused.
        const auto marker = markerOnDisk(r.tracker);
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->activeSeconds(), c.expectedActive);
        EXPECT_EQ(marker->lastSeenAt(), r.tracker.startedAt()->addSecs(c.expectedActive));
        r.tracker.discardOpenSessionForErase();
    }
}

TEST(TrackerCore, WelcomeBackNamesTheWholeMinutesAwayForOneMinute)
{
    Rig r;
    ASSERT_EQ(r.tracker.start(building, 0), 0);
    r.clock.advance(600);
    r.tracker.pause(r.clock.now());
    r.clock.advance(7 * 60 + 30);
    r.tracker.resume();
    EXPECT_EQ(r.tracker.state(), TrackerState::running);
    EXPECT_TRUE(r.tracker.isTicking());
    EXPECT_EQ(r.tracker.welcomeBack(), QStringLiteral("welcome back, paused 7m"));

    for (int i = 1; i < 60; ++i) {
        r.clock.advance(1);
        r.tracker.tick();
    }
    EXPECT_TRUE(r.tracker.welcomeBack());
    r.clock.advance(1);
    r.tracker.tick();
    EXPECT_EQ(r.tracker.welcomeBack(), std::nullopt);
    EXPECT_EQ(r.tracker.displayActiveSeconds(), 660);

    // A pause takes the note down at once.
    r.tracker.pause(r.clock.now());
    r.clock.advance(30);
    r.tracker.resume();
    EXPECT_EQ(r.tracker.welcomeBack(), QStringLiteral("welcome back, paused 0m"));
    r.tracker.pause(r.clock.now());
    EXPECT_EQ(r.tracker.welcomeBack(), std::nullopt);
}

TEST(TrackerCore, EventsOutsideTheirStateChangeNothing)
{
    Rig r;
    r.tracker.pause(r.clock.now());
    r.tracker.resume();
    EXPECT_EQ(r.tracker.stop(), std::nullopt);
    EXPECT_FALSE(r.tracker.applyBackfill(5));
    EXPECT_EQ(r.tracker.state(), TrackerState::idle);
    EXPECT_FALSE(markerOnDisk(r.tracker));

    ASSERT_EQ(r.tracker.start(building, 0), 0);
    r.work(120);
    QSignalSpy changed(&r.tracker, &TrackerCore::changed);
    r.tracker.resume(); // already running
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(r.tracker.displayActiveSeconds(), 120);

    r.tracker.pause(r.clock.now());
    r.clock.advance(60);
    r.tracker.pause(r.clock.now()); // already paused
    EXPECT_EQ(r.tracker.displayActiveSeconds(), 120);
    EXPECT_EQ(markerOnDisk(r.tracker)->lastSeenAt(), r.at(120));
}

TEST(TrackerCore, StopLogsTheActiveTimeAndEndsAtTheStop)
{
    Rig r;
    ASSERT_EQ(r.tracker.start(building, 0), 0);
    const QUuid id = markerOnDisk(r.tracker)->id();
    r.work(25 * 60);
    r.tracker.pause(r.clock.now());
    r.clock.advance(3600);

    const auto session = r.tracker.stop();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->id(), id);
    EXPECT_EQ(session->skillId(), QStringLiteral("building"));
    EXPECT_EQ(session->startedAt(), r.origin);
    EXPECT_EQ(session->endedAt(), r.clock.now());
    EXPECT_EQ(session->activeSeconds(), 1500); // without the paused hour
    EXPECT_EQ(session->note(), QString());
    EXPECT_EQ(session->source(), Session::sourceMacApp);

    EXPECT_EQ(r.tracker.state(), TrackerState::idle);
    EXPECT_EQ(r.tracker.currentSkillId(), std::nullopt);
    EXPECT_EQ(r.tracker.startedAt(), std::nullopt);
    EXPECT_EQ(r.tracker.displayActiveSeconds(), 0);
    EXPECT_FALSE(r.tracker.isTicking());
    EXPECT_FALSE(QFileInfo::exists(AppPaths::openSessionMarker()));
    ASSERT_EQ(r.ended.size(), 1u);
    EXPECT_EQ(r.ended[0].id(), id);
    EXPECT_EQ(r.stateSeenByEndHandler, std::vector { TrackerState::idle });

    const SessionHistory logged = r.tracker.allSessions();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].id(), id);
    EXPECT_EQ(logged[0].activeSeconds(), 1500);
}

TEST(TrackerCore, IdleAndDisplaySleepPauseAsOfTheLastInput)
{
    // `suspend`: the clock moves on while the process is frozen, so nothing ticks or polls.
    enum Step { work, away, suspend, sleepDisplays, wakeByUser, wakeWhileAway };
    const struct {
        const char* what;
        std::vector<std::pair<Step, qint64>> script;
        TrackerState state;
        qint64 active;
    } cases[] = {
        // Under the three-minute threshold a break is active time.
        { "short break", { { work, 600 }, { away, 120 }, { work, 300 } }, TrackerState::running, 1020 },
        // The poll that sees 180 s of idle time (at 780 s) pauses as of the last input at 600 s.
        { "idle pauses backdated", { { work, 600 }, { away, 600 } }, TrackerState::paused, 600 },
        // Input returns at 1201 s; the poll at 1210 s resumes.
        { "return resumes", { { work, 600 }, { away, 600 }, { work, 300 } }, TrackerState::running, 890 },
        // Polls go on while the displays sleep: the first one counts as input and resumes, and the poll that
        // sees the threshold pauses again as of the last input, which lies before that resume: nothing added.
        { "display sleep pauses", { { work, 600 }, { sleepDisplays, 0 }, { away, 900 } }, TrackerState::paused, 600 },
        { "suspended, woken by the user",
            { { work, 600 }, { sleepDisplays, 0 }, { suspend, 3600 }, { wakeByUser, 0 }, { work, 100 } },
            TrackerState::running, 700 },
        // The wake's poll resumes and at once reports the absence again, dated before that resume.
        { "suspended, woken while away",
            { { work, 600 }, { sleepDisplays, 0 }, { suspend, 3600 }, { wakeWhileAway, 0 } }, TrackerState::paused,
            600 },
        { "suspended, woken while away, then back",
            { { work, 600 }, { sleepDisplays, 0 }, { suspend, 3600 }, { wakeWhileAway, 0 }, { away, 55 },
                { work, 245 } },
            TrackerState::running, 840 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        ASSERT_EQ(r.tracker.start(building, 0), 0);
        for (const auto& [step, seconds] : c.script) {
            switch (step) {
            case work:
                r.work(seconds);
                break;
            case away:
                r.away(seconds);
                break;
            case suspend:
                r.clock.advance(seconds);
                break;
            case sleepDisplays:
                r.workspace.sleepScreens();
                break;
            case wakeByUser:
                r.idle.userInput();
                r.workspace.wakeScreens();
                break;
            case wakeWhileAway:
                r.workspace.wakeScreens();
                break;
            }
        }
        EXPECT_EQ(r.tracker.state(), c.state);
        EXPECT_EQ(r.tracker.displayActiveSeconds(), c.active);
        EXPECT_EQ(r.tracker.isTicking(), c.state == TrackerState::running);
        const auto session = r.tracker.stop();
        ASSERT_TRUE(session);
        EXPECT_EQ(session->activeSeconds(), c.active);
    }
}

TEST(TrackerCore, IdlePauseComesAtTheFirstPollPastTheThreshold)
{
    Rig r;
    ASSERT_EQ(r.tracker.start(building, 0), 0);
    r.work(600);
    r.away(179);
    EXPECT_EQ(r.tracker.state(), TrackerState::running);
    r.away(1); // 780 s: the poll sees 180 s without input
    EXPECT_EQ(r.tracker.state(), TrackerState::paused);
    EXPECT_EQ(r.tracker.displayActiveSeconds(), 600);
    EXPECT_EQ(markerOnDisk(r.tracker)->lastSeenAt(), r.at(600));
}

// Real polls come every 10 seconds give or take a second, so the same habits meet them at every phase. An absence
// counts once a reading has measured it at the threshold; then the session pauses as of the last input, and resumes
// at the first poll that sees input again. When polls stop for longer than the timer allows (the process stalled, or
// the machine slept), nothing vouches for the user in between: the stretch counts as an absence from the last input
// the poll before it saw, once it reaches the threshold. A sleep the session bus announces pauses the session at
// once, and the wake resumes it, with nothing counted twice.
TEST(TrackerCore, IdlePausesOnAnAbsenceMeasuredAtTheThresholdOrAStretchWithoutPolls)
{
    struct Stretch {
        qint64 fromMs = -1; // no poll from here...
        qint64 toMs = -1; // ...until here, when the next one comes
        bool announcedSleep = false; // the displays sleep at its start, and their wake polls at its end
        qint64 phaseStepMs = 500; // how finely the first poll's phase is tried
    };
    const struct {
        const char* what;
        double threshold;
        qint64 sessionMs;
        bool (*inputAt)(qint64 ms);
        Stretch withoutPolls;
        qint64 activeAtLeast;
        qint64 activeAtMost;
    } cases[] = {
        { "input every 2 s under a 10 s threshold", 10, 64000, [](qint64 ms) { return ms % 2000 == 0; }, {}, 64, 64 },
        { "55 s away under the 1-minute threshold", 60, 175000, [](qint64 ms) { return ms <= 60000 || ms >= 115000; },
            {}, 175, 175 },
        // Away 90 s: paused from the last input at 60 s, so at most the wait for the resuming poll is lost.
        { "90 s away under the 1-minute threshold", 60, 210000, [](qint64 ms) { return ms <= 60000 || ms >= 150000; },
            {}, 120 - 11, 120 },
        // An hour without polls, the user back 2 s before the next one: a minute of work either side of it.
        { "an hour without polls, input 2 s before the next", 180, 3720000,
            [](qint64 ms) { return ms <= 60000 || ms >= 3658000; }, { 60000, 3660000, false, 2500 }, 120 - 11, 120 },
        { "the same hour asleep, announced", 180, 3720000, [](qint64 ms) { return ms <= 60000 || ms >= 3658000; },
            { 60000, 3660000, true, 2500 }, 120, 120 },
    };
    for (const auto& c : cases) {
        for (qint64 phaseMs = 0; phaseMs < 10000; phaseMs += c.withoutPolls.phaseStepMs) {
            SCOPED_TRACE(std::string(c.what) + ", first poll at " + std::to_string(phaseMs) + " ms");
            Rig r;
            r.settings.setIdleThresholdSeconds(static_cast<int>(c.threshold));
            ASSERT_EQ(r.tracker.start(building, 0), 0);
            const Stretch& gap = c.withoutPolls;
            qint64 nextPollMs = phaseMs;
            int polls = 0;
            for (qint64 ms = 0; ms <= c.sessionMs; ms += 500) {
                if (ms > 0)
                    r.clock.advanceMs(500);
                if (ms == gap.fromMs + 500) {
                    // Nothing runs in the stretch, the tracker's tick neither; the clock goes on to a few seconds
                    // before its end.
                    const qint64 skipMs = gap.toMs - 5000 - ms;
                    r.clock.advanceMs(skipMs);
                    ms += skipMs;
                }
                if (c.inputAt(ms) && ms % 1000 == 0)
                    r.idle.userInput();
                if (ms > 0 && ms % 1000 == 0 && r.tracker.isTicking())
                    r.tracker.tick();
                if (gap.announcedSleep && ms == gap.fromMs)
                    r.workspace.sleepScreens();
                if (ms == gap.toMs) {
                    if (gap.announcedSleep)
                        r.workspace.wakeScreens();
                    else
                        r.monitor.poll();
                    nextPollMs = ms + 10000;
                } else if (ms == nextPollMs) {
                    if (ms < gap.fromMs || ms > gap.toMs)
                        r.monitor.poll();
                    nextPollMs += ++polls % 2 ? 10000 : 11000; // a second late every other time
                }
            }
            const auto session = r.tracker.stop();
            ASSERT_TRUE(session);
            EXPECT_GE(session->activeSeconds(), c.activeAtLeast);
            EXPECT_LE(session->activeSeconds(), c.activeAtMost);
        }
    }
}

TEST(TrackerCore, BackfillMovesTheStartOnlyWhenTheWholeStretchWasActive)
{
    const struct {
        const char* what;
        qint64 historyBeforeStart; // seconds of work the monitor saw before the start
        qint64 breakInSession; // seconds away in the middle of the session (under the threshold when short)
        int minutes;
        bool applied;
    } cases[] = {
        // Started 12 minutes ago, 5 more asked: the monitor is asked about the last 17 minutes.
        { "history reaches back far enough", 360, 0, 5, true },
        { "history one minute short", 240, 0, 5, false },
        { "away longer than the threshold meanwhile", 3600, 200, 5, false },
        { "short break meanwhile", 3600, 100, 5, true },
        { "thirty minutes", 3600, 0, 30, true },
        { "above thirty", 3600, 0, 31, false },
        { "zero", 3600, 0, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.work(c.historyBeforeStart);
        ASSERT_EQ(r.tracker.start(building, 0), 0);
        const QDateTime start = r.clock.now();
        r.work(300);
        r.away(c.breakInSession);
        r.work(720 - 300 - c.breakInSession);
        const qint64 activeBefore = r.tracker.displayActiveSeconds();
        ASSERT_EQ(r.tracker.state(), TrackerState::running);

        EXPECT_EQ(r.tracker.applyBackfill(c.minutes), c.applied);
        const qint64 moved = c.applied ? 60 * c.minutes : 0;
        EXPECT_EQ(r.tracker.startedAt(), start.addSecs(-moved));
        EXPECT_EQ(r.tracker.displayActiveSeconds(), activeBefore + moved);
        EXPECT_EQ(markerOnDisk(r.tracker)->startedAt(), start.addSecs(-moved));
    }
}

// Minutes already in the log were not unlogged work: a backdated start, idle or running, never reaches back before
// the end of the last logged session, however much activity the monitor saw.
TEST(TrackerCore, BackfillNeverReachesBackBeforeTheLastLoggedSession)
{
    const struct {
        const char* what;
        bool logged; // a ten-minute session logged first
        qint64 gap; // seconds of work from its end to the start (idle) or to the session's start (running)
        bool running; // the backfill moves a session that runs for two minutes already
        int minutes;
        int room;
        bool applied;
    } cases[] = {
        { "nothing logged", false, 0, false, 15, 30, true },
        { "idle, stopped just now", true, 0, false, 5, 0, false },
        { "idle, a second short of five minutes", true, 299, false, 5, 4, false },
        { "idle, five minutes after", true, 300, false, 5, 5, true },
        { "idle, twelve minutes after, fifteen asked", true, 720, false, 15, 12, false },
        { "idle, twelve minutes after, ten asked", true, 720, false, 10, 12, true },
        { "idle, long after", true, 2700, false, 30, 30, true },
        { "running, started three minutes after", true, 180, true, 5, 3, false },
        { "running, started twelve minutes after", true, 720, true, 10, 12, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.work(3600); // the monitor vouches for the last hour throughout
        std::optional<qint64> loggedEnd;
        if (c.logged) {
            ASSERT_EQ(r.tracker.start(building, 0), 0);
            r.work(600);
            const auto session = r.tracker.stop();
            ASSERT_TRUE(session);
            loggedEnd = r.tracker.allSessions().last().endedAtMSecs();
        }
        r.work(c.gap);
        QDateTime start;
        if (c.running) {
            ASSERT_EQ(r.tracker.start(building, 0), 0);
            start = *r.tracker.startedAt();
            r.work(120);
            EXPECT_EQ(r.tracker.backfillRoomMinutes(), c.room);
            EXPECT_EQ(r.tracker.applyBackfill(c.minutes), c.applied);
        } else {
            EXPECT_EQ(r.tracker.backfillRoomMinutes(), c.room);
            start = r.clock.now();
            ASSERT_EQ(r.tracker.start(building, c.minutes), c.applied ? c.minutes : 0);
        }
        const QDateTime startedAt = *r.tracker.startedAt();
        EXPECT_EQ(startedAt, start.addSecs(c.applied ? -60 * c.minutes : 0));
        if (loggedEnd)
            EXPECT_GE(startedAt.toMSecsSinceEpoch(), *loggedEnd);
    }
}

TEST(TrackerCore, BackfillKeepsAPausedSessionPausedAndCanRepeat)
{
    Rig r;
    r.work(3600);
    ASSERT_EQ(r.tracker.start(building, 0), 0);
    const QDateTime start = r.clock.now();
    r.work(120);
    r.tracker.pause(r.clock.now());
    EXPECT_TRUE(r.tracker.applyBackfill(5));
    EXPECT_TRUE(r.tracker.applyBackfill(5));
    EXPECT_EQ(r.tracker.state(), TrackerState::paused);
    EXPECT_EQ(r.tracker.startedAt(), start.addSecs(-600));
    EXPECT_EQ(r.tracker.displayActiveSeconds(), 720);
    const auto marker = markerOnDisk(r.tracker);
    EXPECT_EQ(marker->startedAt(), start.addSecs(-600));
    EXPECT_EQ(marker->activeSeconds(), 720);
    EXPECT_EQ(marker->lastSeenAt(), start.addSecs(120)); // still the pause point

    r.tracker.idleMonitor = nullptr;
    EXPECT_FALSE(r.tracker.applyBackfill(5));
    EXPECT_EQ(r.tracker.startedAt(), start.addSecs(-600));
}

TEST(TrackerCore, FailedAppendKeepsTheSessionOpenWithItsMarker)
{
    Rig r;
    ASSERT_EQ(r.tracker.start(building, 0), 0);
    const QUuid id = markerOnDisk(r.tracker)->id();
    r.work(300);
    // A folder where the log should be: the line cannot be written, also for root.
    ASSERT_TRUE(QDir().mkpath(AppPaths::sessionsFile()));

    EXPECT_EQ(r.tracker.stop(), std::nullopt);
    EXPECT_EQ(r.tracker.state(), TrackerState::running);
    EXPECT_TRUE(r.tracker.isTicking());
    ASSERT_TRUE(r.tracker.storageError());
    EXPECT_TRUE(r.tracker.storageError()->startsWith(QString::fromUtf8("Couldn’t save your hours")));
    EXPECT_TRUE(r.ended.empty());
    ASSERT_TRUE(markerOnDisk(r.tracker));
    EXPECT_EQ(markerOnDisk(r.tracker)->id(), id);

    // Time goes on counting; once the disk is fixed the same session is logged.
    r.work(60);
    EXPECT_EQ(r.tracker.displayActiveSeconds(), 360);
    EXPECT_EQ(markerOnDisk(r.tracker)->activeSeconds(), 360); // the minute's rewrite goes on as before
    ASSERT_TRUE(QDir(AppPaths::sessionsFile()).removeRecursively());
    const auto session = r.tracker.stop();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->id(), id);
    EXPECT_EQ(session->activeSeconds(), 360);
    EXPECT_EQ(r.tracker.storageError(), std::nullopt);
    EXPECT_FALSE(markerOnDisk(r.tracker));
}

// Whatever stands in the log's place that is not a file, the stop says so in the same sentence: moving it away is
// the remedy, not disk space or permissions.
TEST(TrackerCore, AnythingButAFileInTheLogsPlaceIsToldAlike)
{
    using test::Hostile;
    const QString told = QString::fromUtf8("Couldn’t save your hours because something other than a file stands at "
                                           "sessions.jsonl; move it out of the way, then try again.");
    const test::HangGuard guard;
    for (const Hostile kind : { Hostile::fifo, Hostile::folder, Hostile::socket }) {
        SCOPED_TRACE(test::nameOf(kind));
        Rig r;
        ASSERT_EQ(r.tracker.start(building, 0), 0);
        r.work(60);
        ASSERT_TRUE(test::makeHostile(kind, AppPaths::sessionsFile()));
        EXPECT_EQ(r.tracker.stop(), std::nullopt);
        EXPECT_EQ(r.tracker.storageError(), told);
        EXPECT_TRUE(test::isUntouched(kind, AppPaths::sessionsFile()));
        r.tracker.discardOpenSessionForErase();
        QFile::remove(AppPaths::sessionsFile());
        QDir(AppPaths::sessionsFile()).removeRecursively();
    }
}

TEST(TrackerCore, MarkerIsRewrittenEverySixtiethTickAndAtEachChange)
{
    Rig r;
    ASSERT_EQ(r.tracker.start(building, 0), 0);
    // Which seconds of the session leave a new marker on disk.
    std::vector<qint64> writtenAt;
    auto lastSeen = [&] { return markerOnDisk(r.tracker)->lastSeenAt(); };
    QDateTime previous = lastSeen();
    auto follow = [&] {
        if (const QDateTime seen = lastSeen(); seen != previous) {
            writtenAt.push_back(r.elapsed());
            previous = seen;
        }
    };
    for (int i = 0; i < 150; ++i) {
        r.second(true);
        follow();
    }
    r.tracker.pause(r.clock.now()); // at 150 s
    follow();
    r.clock.advance(20);
    r.tracker.resume(); // at 170 s: the count starts again
    follow();
    for (int i = 0; i < 70; ++i) {
        r.clock.advance(1);
        r.tracker.tick();
        follow();
    }
    EXPECT_EQ(writtenAt, (std::vector<qint64> { 60, 120, 150, 170, 230 }));
    EXPECT_EQ(markerOnDisk(r.tracker)->activeSeconds(), 210);
}

TEST(TrackerCore, MarkerWriteFailureIsReportedWhileTheSessionGoesOn)
{
    Rig r;
    // A folder with content where the marker goes: the protected write's rename fails, also for root.
    ASSERT_TRUE(QDir().mkpath(AppPaths::openSessionMarker() + QStringLiteral("/inside")));
    EXPECT_EQ(r.tracker.start(building, 0), 0); // the write is only queued
    r.tracker.drainPendingIO();
    EXPECT_TRUE(test::waitUntil([&] { return r.tracker.storageError().has_value(); }));
    EXPECT_TRUE(r.tracker.storageError()->contains(QStringLiteral("open-session.json")));
    EXPECT_EQ(r.tracker.state(), TrackerState::running);

    // The minute's refreshes keep failing: the error stays shown the whole time, never blinking off.
    QSignalSpy changes(&r.tracker, &TrackerCore::storageErrorChanged);
    for (int i = 0; i < 150; ++i) {
        r.second(true);
        r.tracker.drainPendingIO();
        test::processEvents();
        ASSERT_TRUE(r.tracker.storageError().has_value()) << "at " << r.elapsed() << " s";
    }
    EXPECT_EQ(changes.count(), 0);

    // Once the marker can be written again, the next refresh takes the error away.
    ASSERT_TRUE(QDir(AppPaths::openSessionMarker()).removeRecursively());
    EXPECT_TRUE(test::waitUntil([&] {
        r.second(true);
        r.tracker.drainPendingIO();
        return !r.tracker.storageError().has_value();
    }));
    EXPECT_TRUE(markerOnDisk(r.tracker));
}

TEST(TrackerCore, MinuteRefreshKeepsTheReasonAFailedStopIsStillUnsaved)
{
    Rig r;
    ASSERT_EQ(r.tracker.start(building, 0), 0);
    r.work(30);
    ASSERT_TRUE(QDir().mkpath(AppPaths::sessionsFile()));
    ASSERT_EQ(r.tracker.stop(), std::nullopt);
    const std::optional<QString> reason = r.tracker.storageError();
    ASSERT_TRUE(reason);

    // The marker refreshes fine meanwhile; the session still is not in the log.
    r.work(90);
    r.tracker.drainPendingIO();
    test::processEvents();
    EXPECT_EQ(r.tracker.storageError(), reason);
    EXPECT_EQ(markerOnDisk(r.tracker)->activeSeconds(), 120);
}

TEST(TrackerCore, SessionsBeyondSevenDaysEndWithinTheLimitAndAreLogged)
{
    constexpr qint64 week = 604800;
    const struct {
        const char* what;
        qint64 runFor;
        bool pauseThen;
        qint64 thenAdvance;
        qint64 expectedEnd; // seconds after the start
        qint64 expectedActive;
    } cases[] = {
        { "paused over a holiday", 7200, true, 8 * 86400, 7200, 7200 },
        { "running for eight days", 8 * 86400, false, 0, week, week },
        { "running exactly seven days", week, false, 0, week, week },
    };
    qsizetype logged = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        ASSERT_EQ(r.tracker.start(building, 0), 0);
        const QDateTime start = r.clock.now();
        r.clock.advance(c.runFor);
        r.tracker.tick();
        if (c.pauseThen)
            r.tracker.pause(r.clock.now());
        r.clock.advance(c.thenAdvance);
        r.tracker.tick();
        EXPECT_GE(r.tracker.displayActiveSeconds(), 0);

        // The marker stays a valid record, so a crash now would still be recoverable.
        const auto marker = markerOnDisk(r.tracker);
        ASSERT_TRUE(marker);
        EXPECT_TRUE(SessionRules::isValid(*marker));

        const auto session = r.tracker.stop();
        ASSERT_TRUE(session);
        EXPECT_EQ(session->startedAt(), start);
        EXPECT_EQ(session->endedAt(), start.addSecs(c.expectedEnd));
        EXPECT_EQ(session->activeSeconds(), c.expectedActive);
        EXPECT_TRUE(SessionRules::isValid(*session));
        EXPECT_EQ(r.tracker.state(), TrackerState::idle);
        EXPECT_EQ(r.tracker.storageError(), std::nullopt);
        EXPECT_EQ(r.tracker.allSessions().size(), ++logged);
    }
}

TEST(TrackerCore, DiscardForEraseLogsNothing)
{
    Rig r;
    ASSERT_EQ(r.tracker.start(building, 0), 0);
    r.work(120);
    r.tracker.discardOpenSessionForErase();
    EXPECT_EQ(r.tracker.state(), TrackerState::idle);
    EXPECT_EQ(r.tracker.currentSkillId(), std::nullopt);
    EXPECT_EQ(r.tracker.displayActiveSeconds(), 0);
    EXPECT_FALSE(r.tracker.isTicking());
    EXPECT_TRUE(r.ended.empty());
    r.tracker.drainPendingIO();
    EXPECT_FALSE(QFileInfo::exists(AppPaths::sessionsFile()));
    EXPECT_EQ(r.tracker.stop(), std::nullopt);
}

// The wall clock only dates the start: the time after it is measured on the steady clock, so a clock set by hand,
// by a time sync or by a time-zone change neither adds time nor takes any away, in the record nor in the marker a
// crash would leave. A process frozen meanwhile (SIGSTOP) loses only the absence a poll measures after it.
TEST(TrackerCore, WallClockChangesNeitherAddNorTakeAwayTime)
{
    enum Change { setClock, changeZone, freezeWhileAway, freezeAfterWorkingOn, freezeWhileWorking };
    const struct {
        const char* what;
        Change change;
        qint64 jumpSeconds;
        qint64 active; // of 60 s worked, the change, and 80 s worked
        qint64 span;
    } cases[] = {
        { "set back an hour", setClock, -3600, 140, 140 },
        { "set forward a day", setClock, 86400, 140, 140 },
        { "set back before the start", setClock, -7 * 86400, 140, 140 },
        { "another time zone", changeZone, 0, 140, 140 },
        // The first poll after ten frozen minutes measures them, pausing as of the last input at 60 s; the poll
        // at 670 s sees the input of 661 s and resumes.
        { "frozen ten minutes while away", freezeWhileAway, 0, 60 + 70, 740 },
        // Worked on for five seconds after the last poll, then frozen: the pause comes as of that last input, not
        // of the poll before it; the poll at 670 s resumes.
        { "frozen ten minutes after working on past a poll", freezeAfterWorkingOn, 0, 65 + 75, 745 },
        // Nothing vouches for the frozen minutes even with input just before the poll after them: they count as
        // away from the last input the poll before them saw, and the session resumes at that poll.
        { "frozen ten minutes while working", freezeWhileWorking, 0, 60 + 80, 740 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        std::optional<test::ScopedEnvironment> zone;
        ASSERT_EQ(r.tracker.start(building, 0), 0);
        const QDateTime start = r.clock.now();
        r.work(60);
        switch (c.change) {
        case setClock:
            r.clock.jumpWallClock(c.jumpSeconds);
            break;
        case changeZone:
            zone.emplace("TZ", "Pacific/Kiritimati");
            break;
        case freezeWhileAway:
            r.clock.advance(600);
            r.monitor.poll(); // the poll that fell due while frozen
            break;
        case freezeAfterWorkingOn:
            r.work(5);
            r.clock.advance(600);
            r.monitor.poll();
            break;
        case freezeWhileWorking:
            r.clock.advance(599);
            r.idle.userInput();
            r.clock.advance(1);
            r.monitor.poll();
            break;
        }
        r.work(80);

        // What a crash now would offer: the marker written at the last whole minute, dated from the start.
        const auto marker = markerOnDisk(r.tracker);
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->startedAt(), start);
        EXPECT_LE(TrackerCore::recoverableSeconds(*marker), c.active);
        EXPECT_GE(TrackerCore::recoverableSeconds(*marker), c.active - 60);
        EXPECT_LE(start.secsTo(marker->lastSeenAt()), c.span);

        EXPECT_EQ(r.tracker.displayActiveSeconds(), c.active);
        const auto session = r.tracker.stop();
        ASSERT_TRUE(session);
        EXPECT_EQ(session->startedAt(), start);
        EXPECT_EQ(session->endedAt(), start.addSecs(c.span));
        EXPECT_EQ(session->activeSeconds(), c.active);
        const SessionHistory logged = r.tracker.allSessions();
        const auto line
            = std::find_if(logged.begin(), logged.end(), [&](const Session& s) { return s.id() == session->id(); });
        ASSERT_NE(line, logged.end());
        EXPECT_EQ(line->startedAt(), start);
        EXPECT_EQ(line->endedAt(), start.addSecs(c.span));
        EXPECT_EQ(line->activeSeconds(), c.active);
    }
}

TEST(TrackerCore, PauseAndWelcomeBackFollowTheSteadyClock)
{
    Rig r;
    ASSERT_EQ(r.tracker.start(building, 0), 0);
    r.work(90);
    // Paused as of 30 s ago, given on a wall clock set back an hour since the start.
    r.clock.jumpWallClock(-3600);
    r.tracker.pause(r.clock.now().addSecs(-30));
    EXPECT_EQ(r.tracker.displayActiveSeconds(), 60);
    r.clock.advance(7 * 60 + 30);
    r.clock.jumpWallClock(86400);
    r.tracker.resume();
    EXPECT_EQ(r.tracker.welcomeBack(), QStringLiteral("welcome back, paused 8m"));
    r.clock.advance(90);
    EXPECT_EQ(r.tracker.displayActiveSeconds(), 150);
}
