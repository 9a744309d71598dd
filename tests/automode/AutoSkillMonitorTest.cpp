/*
 * Drives AutoSkillMonitor through MonitorRig, which hands it a fake clock, real settings, a fake
 * workspace, a fake idle source and a scheduler that only queues steps with their due time. Tests
 * switch the frontmost application and change the session state through plain fields the monitor
 * reads via callbacks. wait then moves the fake clock forward, running each queued step at its own
 * moment. The monitor's three signals are logged as strings, so each test asserts on the log. The
 * tests cover the 45-second retag countdown and its 20-second resume, auto-start after two minutes
 * with recent input, tag prompts after 90 seconds and their spacing, the enabled preference, and
 * which application a correction is about.
 */
#include "automode/AutoSkillMonitor.h"

#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "support/FakeIdleSource.h"
#include "support/FakeWorkspace.h"
#include "support/TestEnvironment.h"
#include "tracking/AppPaths.h"
#include "tracking/Skill.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/TrackerCore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

const QString design = u"org.example.Designer"_s; // ruled "product_design"
const QString editor = u"org.example.Editor"_s; // ruled "building"
const QString chat = u"org.example.Chat"_s; // ruled "connections"
const QString mystery = u"org.example.Mystery"_s; // no rule, and classification finds nothing

// The monitor on fakes: the default catalogue, a fake clock that its countdowns follow, a desktop the test switches,
// and the session as the model would report it. What the monitor suggests is logged as "retag(skill)",
// "autoStart(skill)" and "prompt(bundle id, name)".
struct MonitorRig {
    // A step the monitor scheduled, with the fake time it falls due; wait runs the earliest first.
    struct Delayed {
        QDateTime due;
        std::function<void()> step;
    };

    MonitorRig()
    {
        // Clears on-disk data and stored settings so each rig starts from empty, whatever an
        // earlier rig saved.
        QDir(AppPaths::supportDir()).removeRecursively();
        settings.store().removeAll();
        catalogue.load(tracker);
        // The fifth service replaces a timer. It stores the step with its due time of now plus the
        // delay, so nothing runs until wait reaches that time.
        monitor = std::make_unique<AutoSkillMonitor>(AutoSkillMonitor::Services {
            clock,
            settings,
            workspace,
            idle,
            [this](std::chrono::milliseconds delay, std::function<void()> step) {
                delayed.push_back({ clock.now().addMSecs(delay.count()), std::move(step) });
            },
        });
        // The monitor calls these each time it needs them. A test can therefore change state,
        // skillId or sessionBundleId between steps, and a countdown that runs out sees the new
        // values.
        monitor->sessionState = [this] { return state; };
        monitor->sessionSkillId = [this] { return skillId; };
        // While idle there is no session, so no bundle id is reported even if sessionBundleId is
        // set.
        monitor->sessionBundleId = [this] { return state == TrackerState::idle ? std::nullopt : sessionBundleId; };
        monitor->skillCatalogue = [this] { return catalogue.skills(); };
        // The monitor is the context object, so these connections end when the monitor is
        // destroyed.
        QObject::connect(monitor.get(), &AbstractAutoSkillMonitor::retagSuggested, monitor.get(),
            [this](const QString& skill) { log << u"retag("_s + skill + u')'; });
        QObject::connect(monitor.get(), &AbstractAutoSkillMonitor::autoStartSuggested, monitor.get(),
            [this](const QString& skill) { log << u"autoStart("_s + skill + u')'; });
        QObject::connect(monitor.get(), &AbstractAutoSkillMonitor::tagPromptSuggested, monitor.get(),
            [this](const QString& bundleId, const QString& name) {
                log << u"prompt("_s + bundleId + u", "_s + name + u')';
            });
        // Rules for the three named applications; mystery is left without one.
        monitor->setRule(design, u"product_design"_s);
        monitor->setRule(editor, u"building"_s);
        monitor->setRule(chat, u"connections"_s);
    }

    // Tests set the session state before this call, so the monitor sees it from the start.
    void start() { monitor->refreshFromDefaults(); }
    void running(const QString& skill)
    {
        state = TrackerState::running;
        skillId = skill;
    }

    // The user brings an application to the front, or one of ours (none).
    void bringToFront(const QString& bundleId)
    {
        // The name is the last dot-separated part, e.g. "org.example.Mystery" gives "Mystery",
        // which is what the prompt log shows.
        workspace.activate(RunningApplication { bundleId, bundleId.section(u'.', -1) });
    }
    // nullopt stands for one of our own windows in front.
    void bringOurWindowToFront() { workspace.activate(std::nullopt); }

    // Time passes with the user at the keyboard; due countdowns run in order, each at its moment.
    void wait(double seconds, bool withInput = true)
    {
        // The end time is fixed once; e.g. wait(44.9) from t gives t + 44900 ms.
        const QDateTime until = clock.now().addMSecs(static_cast<qint64>(seconds * 1000));
        for (;;) {
            // The earliest entry is searched again on every pass, so a step queued by a step that
            // just ran also runs in this wait if it falls due in time.
            const auto next = std::min_element(delayed.begin(), delayed.end(),
                [](const Delayed& left, const Delayed& right) { return left.due < right.due; });
            // Only steps due after until stay queued; one due exactly at until runs. This is why
            // wait(44.9) followed by wait(0.1) fires a 45-second countdown.
            if (next == delayed.end() || next->due > until)
                break;
            // The entry is copied before the erase, because erase invalidates the iterator and the
            // step may add to the vector while it runs.
            const Delayed due = *next;
            delayed.erase(next);
            clock.set(due.due);
            // Input just before each step keeps idle time at zero. Passing withInput as false lets
            // idle time build up, for tests where nobody is at the keyboard.
            if (withInput)
                idle.userInput();
            due.step();
        }
        // Once no queued step is due, the clock still lands exactly on until.
        clock.set(until);
        if (withInput)
            idle.userInput();
    }

    test::FakeClock clock;
    AppSettings settings;
    // The tracker takes the clock and settings, so they must be declared above it; members are
    // built in declaration order.
    TrackerCore tracker { clock, clock, settings };
    SkillCatalogue catalogue;
    test::FakeWorkspace workspace;
    test::FakeIdleSource idle { clock };
    std::vector<Delayed> delayed;
    TrackerState state = TrackerState::idle;
    std::optional<QString> skillId;
    std::optional<QString> sessionBundleId;
    QStringList log;
    // The monitor is declared last, so it is destroyed first, before the clock, settings,
    // workspace and idle source it was given.
    std::unique_ptr<AutoSkillMonitor> monitor;
};

} // namespace

// ---- Retag

TEST(AutoSkillMonitor, SuggestsARetagAfterFortyFiveSecondsInAnotherSkillsApplication)
{
    MonitorRig rig;
    rig.running(u"building"_s);
    rig.start();
    // The designer's rule differs from the running skill, so bringing it to the front arms the
    // countdown.
    rig.bringToFront(design);
    rig.wait(44.9);
    EXPECT_TRUE(rig.log.isEmpty());
    rig.wait(0.1);
    // Nothing at 44.9 s and the suggestion at exactly 45 s pins the countdown's length.
    EXPECT_EQ(rig.log, QStringList { u"retag(product_design)"_s });

    // Leaving after 44 s suggests nothing.
    rig.log.clear();
    rig.bringToFront(editor);
    // The editor has the session's own skill and arms nothing. The chat application arms its own
    // countdown, which is left after 44 s, so 600 s in the editor brings no suggestion.
    rig.bringToFront(chat);
    rig.wait(44);
    rig.bringToFront(editor);
    rig.wait(600);
    EXPECT_TRUE(rig.log.isEmpty());
}

TEST(AutoSkillMonitor, AnInterruptedRetagCountdownResumesWithinTwentySeconds)
{
    struct Case {
        const char* what;
        double inFront; // seconds in the designer before leaving
        std::function<void(MonitorRig&)> leave; // where the user goes
        double away;
        double expectedDelay; // from the return to the suggestion
    };
    const auto ours = [](MonitorRig& rig) { rig.bringOurWindowToFront(); };
    // An application under the running skill arms no countdown of its own.
    const auto sameSkillApp = [](MonitorRig& rig) { rig.bringToFront(editor); };
    // With 30 s in front, 15 s are left. A return within 20 s, 20 s included, resumes those 15 s.
    // After 25 s away the full 45 s start again. Even a quick return starts afresh when only 0.4 s
    // were left.
    const Case cases[] = {
        { "back after 10 s from our own window", 30, ours, 10, 15 },
        { "back after exactly 20 s", 30, ours, 20, 15 },
        { "back after 25 s: a fresh countdown", 30, ours, 25, 45 },
        { "0.4 s were left: a fresh countdown", 44.6, ours, 5, 45 },
        { "back from an application that armed nothing", 30, sameSkillApp, 10, 15 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MonitorRig rig;
        rig.running(u"building"_s);
        rig.start();
        rig.bringToFront(design);
        rig.wait(c.inFront);
        c.leave(rig);
        rig.wait(c.away);
        EXPECT_TRUE(rig.log.isEmpty());
        rig.bringToFront(design);
        // The suggestion must not come 0.1 s early and must come exactly at the expected delay.
        rig.wait(c.expectedDelay - 0.1);
        EXPECT_TRUE(rig.log.isEmpty());
        rig.wait(0.1);
        EXPECT_EQ(rig.log, QStringList { u"retag(product_design)"_s });
    }
}

TEST(AutoSkillMonitor, AThirdApplicationsOwnCountdownTakesTheBank)
{
    MonitorRig rig;
    rig.running(u"building"_s);
    rig.start();
    rig.bringToFront(design);
    rig.wait(30);
    // The chat application arms a countdown of its own; leaving it banks that one in place of the designer's.
    rig.bringToFront(chat);
    rig.wait(10);
    rig.bringToFront(design);
    rig.wait(44.9);
    EXPECT_TRUE(rig.log.isEmpty()) << "the designer starts afresh";
    rig.wait(0.1);
    EXPECT_EQ(rig.log, QStringList { u"retag(product_design)"_s });
}

TEST(AutoSkillMonitor, ArmsNoRetagWhereNoneIsWanted)
{
    struct Case {
        const char* what;
        TrackerState state;
        const char* sessionSkill;
        bool overridden; // the user picked the session's skill by hand while the designer was in front
    };
    const Case cases[] = {
        { "a paused session", TrackerState::paused, "building", false },
        { "the session already has the application's skill", TrackerState::running, "product_design", false },
        { "the user overrode Auto mode for it", TrackerState::running, "building", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MonitorRig rig;
        rig.state = c.state;
        rig.skillId = QString::fromUtf8(c.sessionSkill);
        rig.start();
        rig.bringToFront(design);
        // The manual choice is made while the designer is in front. The round trip through the
        // editor then gives the designer a fresh activation, which must still arm nothing.
        if (c.overridden) {
            rig.monitor->noteManualSkillChoice();
            rig.bringToFront(editor);
            rig.bringToFront(design);
        }
        // A paused session that resumes meanwhile gets no countdown either: only the next activation decides.
        rig.wait(30);
        rig.state = TrackerState::running;
        rig.wait(600);
        EXPECT_TRUE(rig.log.isEmpty()) << rig.log.join(u' ').toStdString();
    }

    // The override lasts for the session only.
    MonitorRig rig;
    rig.running(u"building"_s);
    rig.start();
    rig.bringToFront(design);
    // Clearing the session overrides right after the choice means the next activation arms the
    // countdown again.
    rig.monitor->noteManualSkillChoice();
    rig.monitor->clearSessionOverrides();
    rig.bringToFront(editor);
    rig.bringToFront(design);
    rig.wait(45);
    EXPECT_EQ(rig.log, QStringList { u"retag(product_design)"_s });
}

TEST(AutoSkillMonitor, ACountdownChecksItsConditionsAgainWhenItRunsOut)
{
    struct Case {
        const char* what;
        std::function<void(MonitorRig&)> meanwhile;
    };
    // Each change comes 20 s into the 45-second countdown, and the check made when it runs out
    // must stop the retag.
    const Case cases[] = {
        { "the rule changed", [](MonitorRig& rig) { rig.monitor->setRule(design, u"marketing"_s); } },
        { "the rule was removed", [](MonitorRig& rig) { rig.monitor->setRule(design, std::nullopt); } },
        { "another application is in front unannounced",
            [](MonitorRig& rig) {
                // The field is assigned without activate, so the monitor hears of no activation;
                // only its check at expiry can see the change.
                rig.workspace.frontmost = RunningApplication { editor, u"Editor"_s };
            } },
        { "the session moved to that skill", [](MonitorRig& rig) { rig.skillId = u"product_design"_s; } },
        { "the session ended", [](MonitorRig& rig) { rig.state = TrackerState::idle; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MonitorRig rig;
        rig.running(u"building"_s);
        rig.start();
        rig.bringToFront(design);
        rig.wait(20);
        c.meanwhile(rig);
        rig.wait(600);
        EXPECT_TRUE(rig.log.isEmpty()) << rig.log.join(u' ').toStdString();
    }
}

// ---- Auto-start

TEST(AutoSkillMonitor, StartsASessionAfterTwoMinutesWhenAllowedAndSomeoneIsThere)
{
    struct Case {
        const char* what;
        std::optional<bool> autoStart;
        double idleAtTheEnd; // system idle seconds when the countdown runs out
        bool starts;
    };
    // 119 s of idle time still starts a session but 120 s does not. A setting never set counts as
    // off.
    const Case cases[] = {
        { "allowed, input a moment ago", true, 0, true },
        { "allowed, last input 119 s ago", true, 119, true },
        { "allowed, nobody there for 120 s", true, 120, false },
        { "not allowed", false, 0, false },
        { "never set: not allowed", std::nullopt, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MonitorRig rig;
        if (c.autoStart)
            rig.settings.setAutoStartEnabled(*c.autoStart);
        rig.start();
        rig.bringToFront(design);
        // With no session running, the designer's rule arms the auto-start countdown. The last 0.1
        // s pass without input after idle time is set 0.1 s short, so idle time at expiry is
        // idleAtTheEnd.
        rig.wait(119.9);
        EXPECT_TRUE(rig.log.isEmpty());
        rig.idle.setIdleSeconds(c.idleAtTheEnd - 0.1);
        rig.wait(0.1, false);
        EXPECT_EQ(rig.log, c.starts ? QStringList { u"autoStart(product_design)"_s } : QStringList());
    }
}

TEST(AutoSkillMonitor, AnIgnoredApplicationIsOnlyRecordedAsSeen)
{
    MonitorRig rig;
    rig.settings.setAutoStartEnabled(true);
    // With the ignore ruling, neither an idle session (auto-start) nor a running one (retag)
    // brings a suggestion, yet the application still heads the seen list.
    rig.monitor->setRule(mystery, AbstractAutoSkillMonitor::ignoreRuling);
    rig.start();
    rig.bringToFront(mystery);
    rig.wait(600);
    rig.running(u"building"_s);
    rig.bringToFront(editor);
    rig.bringToFront(mystery);
    rig.wait(600);
    EXPECT_TRUE(rig.log.isEmpty()) << rig.log.join(u' ').toStdString();
    EXPECT_EQ(rig.monitor->seenAppsByRecency().constFirst().bundleId, mystery);
}

TEST(AutoSkillMonitor, ANewApplicationIsClassifiedAndSavedAtItsFirstActivation)
{
    MonitorRig rig;
    rig.running(u"marketing"_s);
    rig.start();
    // This id has no rule, and the first activation classifies it by its name as "building" and
    // marks that rule as automatic.
    rig.workspace.activate(RunningApplication { u"dev.example.terminal"_s, u"Terminal"_s });
    EXPECT_EQ(rig.monitor->ruling(u"dev.example.terminal"_s), u"building"_s);
    EXPECT_TRUE(rig.monitor->isAutomaticallyCategorized(u"dev.example.terminal"_s));
    // Pending I/O is drained before the rules file is opened and read directly.
    rig.monitor->drainPendingIO();
    QFile file(AppPaths::autoRulesFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(stored.value(u"rules").toObject().value(u"dev.example.terminal").toString(), u"building"_s);
    EXPECT_TRUE(stored.value(u"automaticRuleBundleIds").toArray().contains(u"dev.example.terminal"_s));
    // Its countdown started at once.
    rig.wait(45);
    EXPECT_EQ(rig.log, QStringList { u"retag(building)"_s });
}

// ---- On and off

TEST(AutoSkillMonitor, FollowsTheEnabledPreference)
{
    MonitorRig rig;
    rig.running(u"building"_s);
    // The designer is already in front before start, and start counts it, so the 30 s below run on
    // its countdown.
    rig.bringToFront(design);
    rig.start();
    EXPECT_TRUE(rig.monitor->isRunning());
    rig.wait(30);

    // Off: takes effect on the next turn of the event loop, cancels the countdown and forgets the bank.
    rig.settings.setAutoModeEnabled(false);
    EXPECT_TRUE(rig.monitor->isRunning());
    test::processEvents();
    EXPECT_FALSE(rig.monitor->isRunning());
    rig.wait(600);
    // After switching off, neither the old countdown nor a new application leads to a suggestion.
    rig.bringToFront(chat);
    rig.wait(600);
    EXPECT_TRUE(rig.log.isEmpty());

    // On: the application in front counts at once, with a fresh countdown.
    rig.bringToFront(design);
    // The designer is in front before Auto mode is turned back on, so it gets a fresh 45 s with no
    // banked time.
    rig.settings.setAutoModeEnabled(true);
    test::processEvents();
    EXPECT_TRUE(rig.monitor->isRunning());
    rig.wait(44.9);
    EXPECT_TRUE(rig.log.isEmpty());
    rig.wait(0.1);
    EXPECT_EQ(rig.log, QStringList { u"retag(product_design)"_s });
}

TEST(AutoSkillMonitor, StaysOffOnADesktopThatCannotTellWhichApplicationIsInFront)
{
    MonitorRig rig;
    // With canWatch false the monitor does not run, records no seen applications and suggests
    // nothing, but ruling still answers from the rules.
    rig.workspace.canWatch = false;
    rig.running(u"building"_s);
    rig.workspace.frontmost = RunningApplication { design, u"Designer"_s };
    rig.start();
    EXPECT_FALSE(rig.monitor->isRunning());
    rig.wait(600);
    EXPECT_TRUE(rig.log.isEmpty());
    EXPECT_TRUE(rig.monitor->seenApps().isEmpty());
    // The rules still serve the model and Settings.
    EXPECT_EQ(rig.monitor->ruling(design), u"product_design"_s);
}

TEST(AutoSkillMonitor, EraseCancelsTheCountdownAndForgetsWhatWasAsked)
{
    MonitorRig rig;
    rig.start();
    // A resolved question keeps the mystery application from being asked again.
    rig.monitor->noteTagPromptResolved(mystery);
    EXPECT_FALSE(rig.monitor->mayOfferCorrectionPrompt(mystery));
    rig.settings.setAutoStartEnabled(true);
    rig.bringToFront(editor);
    // The editor's rule with auto-start on arms a two-minute countdown, half spent when the data
    // is erased.
    rig.wait(60);
    rig.monitor->eraseAllData();
    rig.wait(600);
    EXPECT_TRUE(rig.log.isEmpty());
    // Erasing also cleared the record of the question, so the mystery application may be asked
    // again.
    EXPECT_TRUE(rig.monitor->mayOfferCorrectionPrompt(mystery));
}

// ---- Questions

TEST(AutoSkillMonitor, AsksAboutAnUnplacedApplicationAfterNinetySecondsInFront)
{
    MonitorRig rig;
    rig.start();
    rig.bringToFront(mystery);
    rig.wait(89);
    rig.bringToFront(editor);
    rig.wait(600);
    EXPECT_TRUE(rig.log.isEmpty()) << "left at 89 s";

    rig.bringToFront(mystery);
    // With no input for the whole 90 s nothing is asked, and the countdown is not armed again
    // until the next activation.
    rig.wait(90, false);
    EXPECT_TRUE(rig.log.isEmpty()) << "nobody at the keyboard for 90 s";
    rig.wait(600);
    EXPECT_TRUE(rig.log.isEmpty()) << "not armed again until the next activation";

    rig.bringToFront(editor);
    rig.bringToFront(mystery);
    rig.wait(90);
    EXPECT_EQ(rig.log, QStringList { u"prompt(org.example.Mystery, Mystery)"_s });
    // Asked once per launch, also when the card is still up.
    rig.bringToFront(editor);
    rig.bringToFront(mystery);
    rig.wait(600);
    EXPECT_EQ(rig.log.size(), 1);
}

TEST(AutoSkillMonitor, DoesNotAskWhenTheCountdownFindsThingsChanged)
{
    struct Case {
        const char* what;
        std::function<void(MonitorRig&)> meanwhile;
    };
    const Case cases[] = {
        { "filed meanwhile", [](MonitorRig& rig) { rig.monitor->setRule(mystery, u"marketing"_s); } },
        { "Auto mode turned off",
            [](MonitorRig& rig) {
                rig.settings.setAutoModeEnabled(false);
                // Turning Auto mode off needs an event-loop turn to take effect.
                test::processEvents();
            } },
        { "another question ended meanwhile", [](MonitorRig& rig) { rig.monitor->noteTagPromptResolved(chat); } },
        { "the session started in it",
            [](MonitorRig& rig) {
                rig.running(u"building"_s);
                // A running session whose bundle id is the mystery application counts as started
                // in it.
                rig.sessionBundleId = mystery;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MonitorRig rig;
        rig.start();
        rig.bringToFront(mystery);
        rig.wait(30);
        c.meanwhile(rig);
        rig.wait(600);
        EXPECT_TRUE(rig.log.isEmpty()) << rig.log.join(u' ').toStdString();
    }
}

TEST(AutoSkillMonitor, NeverAsksAboutTheApplicationTheSessionStartedIn)
{
    MonitorRig rig;
    rig.running(u"building"_s);
    rig.sessionBundleId = mystery;
    rig.start();
    // Running and paused both tie the session to its application; each round gives the mystery
    // application a fresh activation.
    for (const TrackerState state : { TrackerState::running, TrackerState::paused }) {
        rig.state = state;
        rig.bringToFront(editor);
        rig.bringToFront(mystery);
        rig.wait(600);
    }
    EXPECT_TRUE(rig.log.isEmpty());
    // Once the tracker is idle the session belongs to no application.
    rig.state = TrackerState::idle;
    rig.bringToFront(editor);
    rig.bringToFront(mystery);
    rig.wait(90);
    EXPECT_EQ(rig.log, QStringList { u"prompt(org.example.Mystery, Mystery)"_s });
}

TEST(AutoSkillMonitor, ArmsNoQuestionWithoutAListener)
{
    MonitorRig rig;
    // With no receiver left for the prompt signal, no question countdown is queued. The idle
    // session and unset auto-start leave nothing else to arm, so the queue stays empty.
    QObject::disconnect(rig.monitor.get(), &AbstractAutoSkillMonitor::tagPromptSuggested, nullptr, nullptr);
    rig.start();
    rig.bringToFront(mystery);
    EXPECT_TRUE(rig.delayed.empty());
}

TEST(AutoSkillMonitor, SpacesQuestionsPerApplicationAndOverall)
{
    MonitorRig rig;
    const QString other = u"org.example.Other"_s;
    rig.start();
    // A question about the mystery application ends at 10:00.
    rig.monitor->noteTagPromptResolved(mystery);
    struct Check {
        qint64 at; // seconds after it ended
        bool mayAskMystery;
        bool mayAskOther;
    };
    // Taking back the offer lets the mystery application be asked again this launch, but its own 30 minutes hold.
    const Check checks[] = {
        { 0, false, false },
        { 899, false, false },
        { 900, false, true },
        { 1799, false, true },
        { 1800, true, true },
    };
    // Taking back the offer lifts the once-per-launch block but not the timing. Other applications
    // wait 900 s after any question; the mystery application waits its own 1800 s.
    rig.monitor->forgetPromptOffer(mystery);
    // The clock has not moved since the question was resolved, so this is the moment it ended.
    const QDateTime ended = rig.clock.now();
    for (const Check& check : checks) {
        SCOPED_TRACE(check.at);
        rig.clock.set(ended.addSecs(check.at));
        EXPECT_EQ(rig.monitor->mayOfferCorrectionPrompt(mystery), check.mayAskMystery);
        EXPECT_EQ(rig.monitor->mayOfferCorrectionPrompt(other), check.mayAskOther);
    }
    rig.monitor->noteTagPromptResolved(other);
    // Even with the global spacing over, the other application was asked this launch and stays
    // blocked.
    rig.clock.advance(AutoSkillMonitor::tagPromptGlobalSpacingSeconds);
    EXPECT_FALSE(rig.monitor->mayOfferCorrectionPrompt(other)) << "asked this launch";
}

TEST(AutoSkillMonitor, ARefusedCardLetsTheApplicationBeAskedAgain)
{
    MonitorRig rig;
    rig.start();
    rig.bringToFront(mystery);
    rig.wait(90);
    ASSERT_EQ(rig.log.size(), 1);
    // The stop card held the corner: the model takes the offer back.
    rig.monitor->forgetPromptOffer(mystery);
    rig.wait(600);
    EXPECT_EQ(rig.log.size(), 1) << "not without a new activation";
    rig.bringToFront(editor);
    rig.bringToFront(mystery);
    rig.wait(90);
    EXPECT_EQ(rig.log.size(), 2);
}

// Our panels take the focus on Linux: a skill picked there is about the application the user came from.
TEST(AutoSkillMonitor, AChoiceMadeInOurOwnWindowIsAboutTheApplicationBefore)
{
    MonitorRig rig;
    rig.running(u"building"_s);
    rig.start();
    rig.bringToFront(design);
    // With our window in front, the designer remains the application a correction is about, named
    // "Designer" by bringToFront.
    rig.bringOurWindowToFront();
    rig.skillId = u"marketing"_s;
    // The skill was changed to "marketing" by hand from our window, so it counts as an override
    // for the designer.
    rig.monitor->noteManualSkillChoice();
    EXPECT_EQ(rig.monitor->frontmostAppForCorrection(), (AbstractAutoSkillMonitor::App { design, u"Designer"_s }));
    // Back in the designer, the user's choice stands.
    rig.bringToFront(design);
    // Without the override the designer would get a retag to "product_design" here.
    rig.wait(600);
    EXPECT_TRUE(rig.log.isEmpty()) << rig.log.join(u' ').toStdString();

    // A browser is still not offered, also from our window.
    rig.workspace.activate(RunningApplication { u"firefox-esr"_s, u"Firefox ESR"_s });
    rig.bringOurWindowToFront();
    EXPECT_EQ(rig.monitor->frontmostAppForCorrection(), std::nullopt);
}

TEST(AutoSkillMonitor, OffersCorrectionsOnlyForAnApplicationThatCanBeFiled)
{
    MonitorRig rig;
    // The cases run in turn on one rig that is never started, and frontmost is assigned without
    // activate, so no earlier application is remembered. An empty name falls back to the bundle
    // id.
    const struct {
        const char* what;
        std::optional<RunningApplication> frontmost;
        std::optional<AbstractAutoSkillMonitor::App> expected;
    } cases[] = {
        { "an application", RunningApplication { editor, u"Editor"_s },
            AbstractAutoSkillMonitor::App { editor, u"Editor"_s } },
        { "an application without a name", RunningApplication { editor, {} },
            AbstractAutoSkillMonitor::App { editor, editor } },
        { "a browser", RunningApplication { u"firefox-esr"_s, u"Firefox ESR"_s }, std::nullopt },
        { "one of ours, or nothing, with no application before", std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig.workspace.frontmost = c.frontmost;
        EXPECT_EQ(rig.monitor->frontmostAppForCorrection(), c.expected);
    }
}
