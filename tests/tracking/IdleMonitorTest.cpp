/*
 * Drives IdleMonitor through a fake clock, a fake idle-time reading and a fake workspace whose
 * displays can sleep and wake. The idleBegan, activityResumed and screensSlept signals are
 * recorded as short strings. Tests call poll directly or through start's timer. They check when an
 * idle period is reported, how far back it is dated, how display sleep pauses and resumes, and
 * what wasActiveForLast and coverageMinutes derive from the poll history.
 */
#include "tracking/IdleMonitor.h"

#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "support/FakeIdleSource.h"
#include "support/FakeWorkspace.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace forvale;

namespace {

// A monitor on a fake clock and a fake idle reading that grows with the clock, recording what it reports.
// "began 185" reads: an idle period began with the last input 185 seconds back.
struct IdleRig {
    test::FakeClock clock;
    AppSettings settings;
    test::FakeIdleSource idle { clock };
    test::FakeWorkspace workspace;
    // Constructed last, after everything it holds references to; the fake clock fills both clock
    // parameters.
    IdleMonitor monitor { clock, clock, settings, idle, workspace };
    std::vector<std::string> events;

    IdleRig()
    {
        // Seconds are rounded to whole numbers so events compare as plain text.
        QObject::connect(&monitor, &IdleMonitor::idleBegan,
            [this](double seconds) { events.push_back("began " + std::to_string(std::lround(seconds))); });
        QObject::connect(&monitor, &IdleMonitor::activityResumed, [this] { events.push_back("resumed"); });
        QObject::connect(&monitor, &IdleMonitor::screensSlept, [this] { events.push_back("slept"); });
    }

    // Moves the clock on, sets the reading (else it has grown with the clock) and polls.
    void pollAfter(qint64 seconds, std::optional<double> idleSeconds = std::nullopt)
    {
        clock.advance(seconds);
        if (idleSeconds)
            idle.setIdleSeconds(*idleSeconds);
        monitor.poll();
    }
    // Polls every 10 seconds for `seconds`, the user active throughout with a few seconds of idle time.
    void pollActiveFor(qint64 seconds)
    {
        // For 600 seconds this makes 60 polls, 10 s apart, each reading 3 s idle, so no threshold
        // is ever reached.
        for (qint64 t = 0; t < seconds; t += 10)
            pollAfter(10, 3);
    }
    // Returns the events so far and leaves the list empty for the next step.
    std::vector<std::string> takeEvents() { return std::exchange(events, {}); }
};

using Events = std::vector<std::string>;

} // namespace

// What a stored threshold reads as is the settings' (AppSettingsTest); the monitor asks at every use.
TEST(IdleMonitor, ThresholdComesFromTheSettingsAtEveryUse)
{
    IdleRig rig;
    EXPECT_EQ(rig.monitor.thresholdSeconds(), 180);
    rig.settings.setIdleThresholdSeconds(600);
    EXPECT_EQ(rig.monitor.thresholdSeconds(), 600);
    rig.settings.setIdleThresholdSeconds(5);
    // A value as low as 5 reads back as the 180-second default.
    EXPECT_EQ(rig.monitor.thresholdSeconds(), 180);
}

TEST(IdleMonitor, ReportsIdlePeriodsFromItsPolls)
{
    struct Poll {
        qint64 after;
        double idle;
        qint64 wallClockJump = 0; // seconds the wall clock alone moves on before the poll
    };
    // Each case polls a fresh rig: first the wall clock alone moves, then the clock moves by after
    // seconds, then the reading is set. The began figure is the absence as measured. 3605 in the
    // hour gaps is the earlier reading of 5 plus the 3600 s without polls, and 26 is 5 plus a 21 s
    // gap.
    const struct {
        const char* what;
        double threshold; // 0: default
        std::vector<Poll> polls;
        Events expected;
    } cases[] = {
        { "beyond the threshold once, then still idle", 0, { { 0, 200 }, { 10, 210 }, { 10, 220 } }, { "began 200" } },
        { "input returns", 0, { { 0, 200 }, { 10, 2 }, { 10, 12 } }, { "began 200", "resumed" } },
        { "exactly at the threshold", 0, { { 0, 180 } }, { "began 180" } },
        { "just under the threshold", 0, { { 0, 179.9 } }, {} },
        // The user may have come back right after the first poll: no reading saw 180 s without input.
        { "an absence no poll measured at the threshold", 0, { { 0, 175 }, { 10, 1 } }, {} },
        { "a short absence between two polls", 0, { { 0, 100 }, { 10, 1 } }, {} },
        { "a drop within half a second is no input", 0, { { 0, 200 }, { 10, 199.7 } }, { "began 200" } },
        // No poll for an hour (the process stalled, or the machine slept unannounced): nothing vouches for the
        // user in between, so the absence runs from the last input the earlier poll saw.
        { "an hour without polls, input just before the next", 0, { { 0, 5 }, { 3600, 2 } },
            { "began 3605", "resumed" } },
        { "an hour without polls, input long before the next", 0, { { 0, 5 }, { 3600, 8 } },
            { "began 3605", "resumed" } },
        // Still away at the second: the absence runs from the last input the reading reports, which may lie after
        // the earlier poll (the user worked on until the process froze).
        { "an hour without polls, the user away at the second", 0, { { 0, 5 }, { 3600, 700 } }, { "began 700" } },
        { "an hour without polls, input nine seconds after the first", 0, { { 0, 1 }, { 3600, 3592 } },
            { "began 3592" } },
        { "an hour without polls, no input since", 0, { { 0, 5 }, { 3600, 3605 } }, { "began 3605" } },
        { "an hour without polls, already idle before", 0, { { 0, 200 }, { 3600, 2 } }, { "began 200", "resumed" } },
        { "a gap without polls shorter than the threshold", 0, { { 0, 5 }, { 100, 2 } }, {} },
        { "two intervals apart is still a poll on time", 10, { { 0, 5 }, { 20, 1 } }, {} },
        { "a moment past two intervals", 10, { { 0, 5 }, { 21, 1 } }, { "began 26", "resumed" } },
        { "the wall clock jumped an hour between two polls", 0, { { 0, 5 }, { 10, 2, 3600 } }, {} },
        { "the clock set back", 0, { { 0, 175 }, { -60, 1 } }, {} },
        { "input every 2 s under a 10 s threshold", 10, { { 0, 1.5 }, { 10, 0.2 }, { 11, 1.2 }, { 9, 0.4 } }, {} },
        { "a ten-second threshold", 10, { { 0, 3 }, { 10, 13 }, { 10, 0.5 } }, { "began 13", "resumed" } },
        { "a ten-minute threshold", 600, { { 0, 200 }, { 10, 590 }, { 10, 600 } }, { "began 600" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IdleRig rig;
        // The preferences file outlives the rig: every case sets its own threshold.
        rig.settings.setIdleThresholdSeconds(c.threshold > 0 ? static_cast<int>(c.threshold) : 180);
        for (const Poll& poll : c.polls) {
            // Moves only the wall clock; the one-hour jump case expects no report from it.
            rig.clock.jumpWallClock(poll.wallClockJump);
            rig.pollAfter(poll.after, poll.idle);
        }
        EXPECT_EQ(rig.events, c.expected);
        // The monitor is idle exactly when the last reported event is a began.
        EXPECT_EQ(rig.monitor.isIdle(), !c.expected.empty() && c.expected.back() != "resumed");
    }
}

TEST(IdleMonitor, IdlePeriodIsReportedAtTheFirstPollPastTheThresholdBackdatedToTheLastInput)
{
    IdleRig rig;
    std::vector<QDateTime> pausedAt;
    QObject::connect(&rig.monitor, &IdleMonitor::idleBegan,
        [&](double seconds) { pausedAt.push_back(rig.clock.now().addSecs(-std::lround(seconds))); });
    rig.monitor.poll();
    rig.clock.advance(4);
    rig.idle.userInput();
    const QDateTime lastInput = rig.clock.now();
    // Polls at 10, 20, ... seconds; the input came at 4, so 180 idle seconds are passed at 184 and first seen at 190.
    for (int i = 0; i < 18; ++i)
        rig.pollAfter(i == 0 ? 6 : 10);
    EXPECT_TRUE(pausedAt.empty());
    EXPECT_FALSE(rig.monitor.isIdle());
    // At 190 s the reading is 186, so the period is dated back 186 s to the input at 4 s.
    rig.pollAfter(10);
    ASSERT_EQ(pausedAt.size(), 1u);
    EXPECT_EQ(pausedAt[0], lastInput);
    EXPECT_TRUE(rig.monitor.isIdle());
}

TEST(IdleMonitor, ThresholdChangeAppliesAtTheNextPoll)
{
    IdleRig rig;
    rig.pollAfter(0, 100);
    EXPECT_TRUE(rig.takeEvents().empty());
    rig.settings.setIdleThresholdSeconds(60);
    // The reading of 110 is now past the 60-second threshold and is reported with its full length.
    rig.pollAfter(10);
    EXPECT_EQ(rig.takeEvents(), (Events { "began 110" }));
    rig.settings.setIdleThresholdSeconds(600);
    // Raising the threshold above the current 120-second reading ends the idle period without any
    // input.
    rig.pollAfter(10);
    EXPECT_EQ(rig.takeEvents(), (Events { "resumed" }));
    // An absence measured before the threshold came down to it, which ended before the next poll, is reported
    // then, from its last input.
    rig.pollAfter(10, 300);
    EXPECT_TRUE(rig.takeEvents().empty());
    rig.settings.setIdleThresholdSeconds(60);
    rig.pollAfter(10, 2);
    // 310 is the 300 seconds read at the previous poll plus the 10 seconds to this one.
    EXPECT_EQ(rig.takeEvents(), (Events { "began 310", "resumed" }));
}

TEST(IdleMonitor, StateChangesWithoutListeners)
{
    IdleRig rig;
    // Removes every connection, including the rig's recorders, so only isIdle shows the state.
    QObject::disconnect(&rig.monitor, nullptr, nullptr, nullptr);
    rig.pollAfter(0, 200);
    EXPECT_TRUE(rig.monitor.isIdle());
    rig.pollAfter(10, 1);
    EXPECT_FALSE(rig.monitor.isIdle());
    rig.monitor.start();
    rig.workspace.sleepScreens();
    EXPECT_TRUE(rig.monitor.isIdle());
}

TEST(IdleMonitor, DisplaySleepPausesAndWakeResumes)
{
    const struct {
        const char* what;
        double idleAtWake;
        Events expected;
    } cases[] = {
        { "the user is back at wake", 3, { "slept", "resumed" } },
        { "the displays woke without the user", 400, { "slept", "resumed", "began 400" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IdleRig rig;
        rig.idle.setIdleSeconds(2);
        rig.monitor.start();
        rig.pollAfter(10, 5);
        rig.clock.advance(3);
        rig.workspace.sleepScreens();
        EXPECT_TRUE(rig.monitor.isIdle());
        EXPECT_EQ(rig.events, Events { "slept" });
        rig.clock.advance(600);
        rig.idle.setIdleSeconds(c.idleAtWake);
        // At wake the sleep pause ends with resumed. With 400 s idle the reading is already past
        // the threshold, so a new period begins at once.
        rig.workspace.wakeScreens();
        EXPECT_EQ(rig.events, c.expected);
    }
}

TEST(IdleMonitor, DisplaySleepIsFollowedUpByTheNextTimerPollWithoutAWake)
{
    IdleRig rig;
    rig.monitor.start();
    rig.workspace.sleepScreens();
    // The timer poll itself ends the sleep pause when the reading shows recent input.
    rig.pollAfter(10, 1);
    EXPECT_EQ(rig.takeEvents(), (Events { "slept", "resumed" }));
    EXPECT_FALSE(rig.monitor.isIdle());
}

TEST(IdleMonitor, DisplaySleepWhileIdleOnlyReportsTheSleep)
{
    IdleRig rig;
    rig.monitor.start();
    rig.pollAfter(10, 300);
    rig.workspace.sleepScreens();
    // The display sleep adds only slept; the idle period already running is not reported again.
    EXPECT_EQ(rig.takeEvents(), (Events { "began 300", "slept" }));
}

TEST(IdleMonitor, StartPollsAtOnceEveryTenSecondsAndStopLeavesNoTimer)
{
    IdleRig rig;
    EXPECT_FALSE(rig.monitor.isStarted());
    EXPECT_EQ(rig.monitor.findChild<QTimer*>(), nullptr);
    rig.idle.setIdleSeconds(200);
    rig.monitor.start();
    // start polls immediately, so a reading already past the threshold is reported before the
    // timer fires.
    EXPECT_EQ(rig.takeEvents(), (Events { "began 200" }));
    auto* timer = rig.monitor.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 10000);
    EXPECT_EQ(timer->timerType(), Qt::CoarseTimer);

    // A second start neither polls nor adds a timer.
    rig.clock.advance(10);
    rig.idle.setIdleSeconds(1);
    // A reading of 1 would end the idle period, so an empty result shows no poll ran.
    rig.monitor.start();
    EXPECT_TRUE(rig.takeEvents().empty());
    EXPECT_EQ(rig.monitor.findChildren<QTimer*>().size(), 1);

    QPointer<QTimer> stoppedTimer = timer;
    rig.monitor.stop();
    EXPECT_FALSE(rig.monitor.isStarted());
    EXPECT_FALSE(stoppedTimer && stoppedTimer->isActive());
    // Runs deferred deletions, showing that stop disposes of the timer through deleteLater rather
    // than only stopping it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(stoppedTimer.isNull());
    // Stopped: the displays are no longer followed; the idle state and the history stay.
    rig.workspace.sleepScreens();
    rig.workspace.wakeScreens();
    EXPECT_TRUE(rig.takeEvents().empty());
    EXPECT_TRUE(rig.monitor.isIdle());
    // The only poll was at 0, and the query is at 130 s, which counts as 2 whole minutes.
    EXPECT_EQ(rig.monitor.coverageMinutes(rig.clock.now().addSecs(120)), 2);

    rig.monitor.start();
    // A restart polls at once and sees the reading of 1, ending the idle period.
    EXPECT_EQ(rig.takeEvents(), (Events { "resumed" }));
}

TEST(IdleMonitor, StopFromInsideACallbackIsSafe)
{
    IdleRig rig;
    QObject::connect(&rig.monitor, &IdleMonitor::idleBegan, [&] { rig.monitor.stop(); });
    rig.monitor.start();
    rig.pollAfter(10, 500);
    EXPECT_FALSE(rig.monitor.isStarted());
    // Lets the deferred deletion of the timer run after the poll that stopped it has returned.
    test::processEvents();
}

TEST(IdleMonitor, WasActiveForLastFollowsTheHistory)
{
    const struct {
        const char* what;
        // Each case builds a history on a fresh rig, then asks about the last few minutes at the
        // final clock time.
        void (*history)(IdleRig&);
        int minutes;
        bool expected;
    } cases[] = {
        { "zero minutes", [](IdleRig& r) { r.pollActiveFor(600); }, 0, false },
        { "negative minutes", [](IdleRig& r) { r.pollActiveFor(600); }, -5, false },
        { "active for the last six minutes", [](IdleRig& r) { r.pollActiveFor(360); }, 5, true },
        { "history only five minutes old", [](IdleRig& r) { r.pollActiveFor(300); }, 10, false },
        { "the history just misses the cut-off", [](IdleRig& r) { r.pollActiveFor(300); }, 5, false },
        { "the history just reaches the cut-off",
            [](IdleRig& r) {
                // The extra poll at 0 s puts history exactly at the cut-off, 300 s back, where
                // polls starting at 10 s fell short.
                r.pollAfter(0, 3);
                r.pollActiveFor(300);
            },
            5, true },
        { "the displays slept three minutes ago",
            [](IdleRig& r) {
                r.monitor.start();
                // The displays sleep at 420 s and the question comes at 600 s, so the sleep lies
                // inside the 5-minute window.
                r.pollActiveFor(420);
                r.workspace.sleepScreens();
                r.pollActiveFor(180);
            },
            5, false },
        { "the displays slept before the window",
            [](IdleRig& r) {
                r.monitor.start();
                r.pollActiveFor(60);
                r.workspace.sleepScreens();
                r.pollActiveFor(600);
            },
            5, true },
        { "an idle period ended inside the window",
            [](IdleRig& r) {
                r.pollActiveFor(200);
                // No poll reads 180 here. Yet last input at 35 s and input again at about 219 s
                // make a 184 s gap inside the window, and the test expects it to count.
                r.pollAfter(10, 175);
                r.pollAfter(10, 1);
                r.pollActiveFor(100);
            },
            5, false },
        { "a poll inside the window saw the threshold",
            [](IdleRig& r) {
                r.pollActiveFor(200);
                r.pollAfter(10, 180);
                r.pollActiveFor(100);
            },
            5, false },
        { "an idle period ended just before the cut-off is taken in",
            [](IdleRig& r) {
                r.pollActiveFor(100);
                r.pollAfter(10, 178); // 5 s before the cut-off of the question below
                r.pollAfter(10, 1); // 5 s after it
                r.pollActiveFor(290);
                // The question is asked at 415 s, putting the cut-off at 115 s.
                r.clock.advance(5);
            },
            5, false },
        { "an idle period that ended well before the window",
            [](IdleRig& r) {
                r.pollActiveFor(100);
                r.pollAfter(10, 178);
                r.pollAfter(10, 1);
                // Ends at 450 s, so the cut-off is 150 s and the idle period that ended by 120 s
                // lies outside the window.
                r.pollActiveFor(330);
            },
            5, true },
        { "the user is away now", [](IdleRig& r) { r.pollActiveFor(400), r.idle.setIdleSeconds(200); }, 5, false },
        { "the clock went back inside the window",
            [](IdleRig& r) {
                r.pollActiveFor(400);
                // A negative advance sets the clock back 30 s inside the window.
                r.pollAfter(-30, 3);
                r.pollAfter(40, 3);
            },
            5, false },
        { "older than the 45 minutes kept", [](IdleRig& r) { r.pollActiveFor(3600); }, 46, false },
        { "within the 45 minutes kept", [](IdleRig& r) { r.pollActiveFor(3600); }, 44, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IdleRig rig;
        c.history(rig);
        EXPECT_EQ(rig.monitor.wasActiveForLast(c.minutes), c.expected);
    }
}

TEST(IdleMonitor, WasActiveForLastReadsTheThresholdAfresh)
{
    IdleRig rig;
    // At 400 s the history holds polls reading 100 s idle: under the 180 s default, but over 60.
    for (int i = 0; i < 40; ++i)
        rig.pollAfter(10, 100);
    rig.idle.setIdleSeconds(3);
    EXPECT_TRUE(rig.monitor.wasActiveForLast(5));
    rig.settings.setIdleThresholdSeconds(60);
    // The same history now counts as inactive, so the threshold is read when the question is
    // asked.
    EXPECT_FALSE(rig.monitor.wasActiveForLast(5));
}

TEST(IdleMonitor, CoverageCountsWholeMinutesOfHistory)
{
    IdleRig rig;
    EXPECT_EQ(rig.monitor.coverageMinutes(), 0);
    rig.monitor.poll();
    const QDateTime first = rig.clock.now();
    EXPECT_EQ(rig.monitor.coverageMinutes(), 0);
    // 125 s after the only poll counts as 2 minutes and 119 s as 1, so partial minutes are
    // dropped; a time before the poll gives 0.
    EXPECT_EQ(rig.monitor.coverageMinutes(first.addSecs(125)), 2);
    EXPECT_EQ(rig.monitor.coverageMinutes(first.addSecs(119)), 1);
    EXPECT_EQ(rig.monitor.coverageMinutes(first.addSecs(-600)), 0);

    rig.pollActiveFor(3600);
    // An hour of polls still yields 45, and 59 s later also 45, so the count is capped at 45
    // minutes.
    EXPECT_EQ(rig.monitor.coverageMinutes(), 45);
    EXPECT_EQ(rig.monitor.coverageMinutes(rig.clock.now().addSecs(59)), 45);
}
