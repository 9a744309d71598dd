/*
 * Exercises the wiring inside AppModel through test::AppModelRig, which builds the model over
 * fakes that record each call as a text line in one shared log, a clock the test moves by hand,
 * and a list of delayed callbacks that only run when the test asks. Each test sets settings,
 * workspace or fake state first, then builds or launches the model, drives it through toggles,
 * hot-key presses, emitted monitor signals or fake controller callbacks, and compares the recorded
 * lines, their order included. Work queued at startup runs only once events are processed, so
 * build() shows the state before that turn.
 */
#include "AppModelRig.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>

using namespace forvale;
using namespace std::chrono_literals;
using Rig = test::AppModelRig;
using Kind = AppModel::NoteKind;
using Origin = AppModel::SkillSelectionOrigin;
using TagOutcome = AbstractTagPromptController::Outcome;

namespace {

// Skill ids from the default skill list that the tests select, retag to and look for in the logged
// lines.
const QString buildingId = QStringLiteral("building");
const QString designId = QStringLiteral("product_design");
const QString marketingId = QStringLiteral("marketing");

// Expected line for the full start ceremony of the default skill, whose display name is Build in
// the recorded call.
const QString fullCeremony = QStringLiteral("ripple.play(full, accent=#7a78ff, hexRGB=7a78ff, skillName=Build)");
// Expected line for the ceremony played when a session stops, which carries no skill name.
const QString collapse = QStringLiteral("ripple.play(collapse, accent=#7a78ff, hexRGB=7a78ff, skillName=none)");
// Expected idle card line for the default skill; the skill count is the one the notch receives
// when the default list is in use.
const QString idleCard = QStringLiteral("notch.showIdlePrompt(building, skills=6, flash=false)");

} // namespace

// Launch restores the remembered skill, starts the idle monitor, registers the hot key and hands
// the idle monitor to the tracker, while the idle card only arrives on a later event turn.
TEST(AppModelWiring, LaunchPreparesEverythingAndQueuesTheIdleCard)
{
    Rig rig;
    // Set before build() because the model reads the remembered skill while it is being
    // constructed.
    rig.settings.setLastUsedSkillId(marketingId);
    AppModel& model = rig.build();
    EXPECT_EQ(model.selectedSkillId(), marketingId);
    EXPECT_EQ(model.skills(), Skill::defaults());
    EXPECT_TRUE(model.idle().isStarted());
    EXPECT_TRUE(model.hotKey().isRegistered());
    // The tracker is given the model's own idle monitor, compared by address, so pauses come from
    // the same monitor the model started.
    EXPECT_EQ(rig.tracker().idleMonitor, &model.idle());
    // Only the refresh of the auto-skill monitor runs during construction; the idle card is not in
    // the log yet.
    EXPECT_EQ(rig.log(), QStringList({ QStringLiteral("autoSkill.refreshFromDefaults()") }));

    // The idle card was queued, so it shows only after this turn, naming the restored marketing
    // skill.
    test::processEvents();
    EXPECT_EQ(rig.log().last(), QStringLiteral("notch.showIdlePrompt(marketing, skills=6, flash=false)"));
}

TEST(AppModelWiring, ARememberedSkillThatIsGoneFallsBackToTheFirst)
{
    Rig rig;
    // The remembered id matches no current skill, so the model selects the first one, building.
    rig.settings.setLastUsedSkillId(QStringLiteral("deleted_long_ago"));
    AppModel& model = rig.build();
    EXPECT_EQ(model.selectedSkillId(), buildingId);
    // The fallback changes only the selection; the stored id stays as it was.
    EXPECT_EQ(rig.settings.lastUsedSkillId(), QStringLiteral("deleted_long_ago"));
}

TEST(AppModelWiring, SessionStartAndEndRunTheirStepsInOrder)
{
    Rig rig;
    // The frontmost application at start becomes the session's bundle id in the auto-skill
    // monitor.
    rig.workspace.frontmost
        = RunningApplication { QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor") };
    AppModel& model = rig.launch();

    // A start runs the shortcut, the full ceremony, the capsule with flash=false and then raises
    // the overlays, in that order.
    model.toggleForvale();
    EXPECT_EQ(rig.log(),
        QStringList({
            QStringLiteral("shortcut(run Focus start)"),
            fullCeremony,
            QStringLiteral("notch.show(building, skills=6, flash=false)"),
            QStringLiteral("ripple.raiseOverlays()"),
        }));
    EXPECT_EQ(model.autoSkill().sessionBundleId(), QStringLiteral("org.gnome.TextEditor"));
    // The capsule flash is held back until the full ceremony ends: one delayed callback of 3050
    // ms.
    ASSERT_EQ(rig.delayed.size(), 1u);
    EXPECT_EQ(rig.delayed[0].delay, 3050ms);
    rig.clearLog();
    // Running the delayed callback flashes the capsule now that the ceremony has played.
    rig.runDelayed();
    EXPECT_EQ(rig.log(), QStringList({ QStringLiteral("notch.flashSessionStart()") }));

    // 600 s of work; as the first session, the stop card later shows 600 s, no new hour and 600 s
    // carried.
    rig.work(600);
    rig.clearLog();
    // A stop clears the session overrides first, then the shortcut, hides the capsule, collapses,
    // shows the stop card and returns the idle card.
    model.toggleForvale();
    EXPECT_EQ(rig.log(),
        QStringList({
            QStringLiteral("autoSkill.clearSessionOverrides()"),
            QStringLiteral("shortcut(run Focus stop)"),
            QStringLiteral("notch.hide()"),
            collapse,
            QStringLiteral("stopSummary.show(building, 600s, newHours=0, carrySeconds=600, isFirstSession=true, "
                           "showHotkeyHint=true, spotlightNote=false)"),
            idleCard,
        }));
    // Once stopped, the monitor no longer ties the session to an application.
    EXPECT_EQ(model.autoSkill().sessionBundleId(), std::nullopt);
}

TEST(AppModelWiring, AutoStartPlaysTheQuickCeremonyAndFlashesSooner)
{
    Rig rig;
    AppModel& model = rig.launch();
    // An automatic start suggested by the monitor first retags the idle notch to the suggested
    // skill, then starts with the quick ceremony.
    emit model.autoSkill().autoStartSuggested(designId);
    EXPECT_EQ(rig.tracker().currentSkillId(), designId);
    EXPECT_EQ(rig.log(),
        QStringList({
            QStringLiteral("notch.retag(product_design, flash=false)"),
            QStringLiteral("shortcut(run Focus start)"),
            QStringLiteral("ripple.play(quick, accent=#bf5af2, hexRGB=bf5af2, skillName=Design)"),
            QStringLiteral("notch.show(product_design, skills=6, flash=false)"),
            QStringLiteral("ripple.raiseOverlays()"),
        }));
    ASSERT_EQ(rig.delayed.size(), 1u);
    // The quick ceremony is shorter, so the flash waits only 1300 ms instead of 3050 ms.
    EXPECT_EQ(rig.delayed[0].delay, 1300ms);

    // The next start, by hand, has the full ceremony again.
    model.toggleForvale();
    // Stop, clear the log, start again by hand: the quick ceremony applied only to the automatic
    // start.
    rig.clearLog();
    model.toggleForvale();
    EXPECT_EQ(rig.logOf(QStringLiteral("ripple")),
        QStringList({ QStringLiteral("ripple.play(full, accent=#bf5af2, hexRGB=bf5af2, skillName=Design)"),
            QStringLiteral("ripple.raiseOverlays()") }));
}

TEST(AppModelWiring, WithoutACeremonyTheCapsuleFlashesAtOnce)
{
    // The three conditions under which the model reports that no ceremony plays, each tried on a
    // fresh rig.
    enum class Why { switchedOff, reduceMotion, noCompositingManager };
    for (const Why why : { Why::switchedOff, Why::reduceMotion, Why::noCompositingManager }) {
        // Names the failing pass by its enum value.
        SCOPED_TRACE(static_cast<int>(why));
        Rig rig;
        if (why == Why::reduceMotion)
            rig.workspace.reducesMotion = true;
        else if (why == Why::switchedOff)
            rig.settings.setCeremonyDisabled(true);
        else
            rig.workspace.composites = false; // no overlay can open
        AppModel& model = rig.launch();
        // ceremonyPlays() is false in all three cases, so the start flashes the capsule right away
        // with flash=true.
        EXPECT_FALSE(model.ceremonyPlays());
        model.toggleForvale();
        EXPECT_EQ(rig.logOf(QStringLiteral("notch")),
            QStringList({ QStringLiteral("notch.show(building, skills=6, flash=true)") }));
        // The overlay decides itself whether to play or fade.
        EXPECT_EQ(rig.logOf(QStringLiteral("ripple")), QStringList({ fullCeremony }));
        EXPECT_TRUE(rig.delayed.empty());
    }
}

TEST(AppModelWiring, DelayedFlashDoesNothingOnceTheSessionStopped)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.toggleForvale();
    model.toggleForvale();
    rig.clearLog();
    // The flash queued by the first start runs after the stop and records nothing, so the callback
    // checks the session state when it fires.
    rig.runDelayed();
    EXPECT_TRUE(rig.log().isEmpty());

    // Nor once the model is gone.
    model.toggleForvale();
    // Destroying the model leaves the queued flash behind; running it afterwards must not reach
    // the notch.
    rig.model.reset();
    rig.runDelayed();
    EXPECT_TRUE(rig.logOf(QStringLiteral("notch.flash")).isEmpty());
}

TEST(AppModelWiring, HotKeyHintShowsOnceAndNeverAfterAHotKeyStop)
{
    Rig rig;
    AppModel& model = rig.launch();
    // True when the latest stop card asks for the hot-key hint.
    const auto stopCardHint = [&rig] {
        const QStringList cards = rig.logOf(QStringLiteral("stopSummary.show"));
        return !cards.isEmpty() && cards.last().contains(QStringLiteral("showHotkeyHint=true"));
    };

    model.toggleForvale();
    model.toggleForvale();
    // The first stop shows the hint and records in settings that it was shown, so the second stop
    // does not.
    EXPECT_TRUE(stopCardHint());
    EXPECT_TRUE(rig.settings.isHotkeyHintShown());
    model.toggleForvale();
    model.toggleForvale();
    EXPECT_FALSE(stopCardHint());

    // A fresh user who stops with the hot key never sees the hint.
    Rig fresh;
    fresh.launch();
    // A hot-key press starts a session, and that start already marks the hint as shown.
    fresh.hotKeyBackend.press();
    test::processEvents();
    EXPECT_EQ(fresh.tracker().state(), TrackerCore::State::running);
    EXPECT_TRUE(fresh.settings.isHotkeyHintShown());
    // Removing the stored flag makes the next check depend on how the session stopped, not on the
    // flag set at the start.
    fresh.settings.store().remove(QStringLiteral("hint.hotkey.shown"));
    fresh.hotKeyBackend.press();
    test::processEvents();
    EXPECT_EQ(fresh.tracker().state(), TrackerCore::State::idle);
    const QStringList cards = fresh.logOf(QStringLiteral("stopSummary.show"));
    ASSERT_EQ(cards.size(), 1);
    // Stopping with the hot key gives a card with showHotkeyHint=false even though the flag was
    // cleared.
    EXPECT_TRUE(cards[0].contains(QStringLiteral("showHotkeyHint=false")));
}

TEST(AppModelWiring, IdlePausesBackdatedToTheLastInputAndResumes)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.toggleForvale();
    rig.work(600);
    // Away: the poll that sees the threshold passed pauses as of the last input.
    rig.clock.advance(200);
    model.idle().poll();
    EXPECT_EQ(rig.tracker().state(), TrackerCore::State::paused);
    EXPECT_EQ(rig.tracker().displayActiveSeconds(), 600);

    rig.clock.advance(300);
    // Input after another 300 s resumes the session on the next poll; 60 s more of work brings the
    // total to 660.
    rig.idleSource.userInput();
    model.idle().poll();
    EXPECT_EQ(rig.tracker().state(), TrackerCore::State::running);
    rig.work(60);
    EXPECT_EQ(rig.tracker().displayActiveSeconds(), 660);

    // The displays going to sleep pause at once.
    rig.workspace.sleepScreens();
    EXPECT_EQ(rig.tracker().state(), TrackerCore::State::paused);
    EXPECT_EQ(rig.tracker().displayActiveSeconds(), 660);
}

TEST(AppModelWiring, StopCardCountsTheHoursThisSessionCompleted)
{
    Rig rig;
    AppModel& model = rig.launch();
    // The numbers fit a quick log of 50 minutes: 3000 s plus the 1800 s session make 4800 s, one
    // full hour crossed with 1200 s carried; the earlier log also makes this not the first
    // session.
    model.quickLog(buildingId, 50, QString());
    model.toggleForvale();
    rig.work(30 * 60);
    model.toggleForvale();
    const QStringList cards = rig.logOf(QStringLiteral("stopSummary.show"));
    ASSERT_EQ(cards.size(), 1);
    EXPECT_TRUE(cards[0].contains(QStringLiteral("1800s, newHours=1, carrySeconds=1200, isFirstSession=false")))
        << qPrintable(cards[0]);
}

TEST(AppModelWiring, StopCardNoteIsWrittenIntoTheSession)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.toggleForvale();
    rig.work(120);
    model.toggleForvale();
    // Closing the stop card with text writes that note into the session just logged.
    rig.fakes.stopSummary.close(QStringLiteral("Shipped the importer"));
    ASSERT_EQ(rig.logged().size(), 1);
    EXPECT_EQ(rig.logged()[0].note(), QStringLiteral("Shipped the importer"));

    // A note for a session no longer in the log cannot be added: it is kept, and the panel shows it.
    model.toggleForvale();
    rig.work(120);
    model.toggleForvale();
    // Deleting the sessions file leaves the note no session to attach to.
    QFile::remove(AppPaths::sessionsFile());
    rig.fakes.stopSummary.close(QStringLiteral("Lost"));
    // Written on the tracker's queue; its outcome comes back on a later turn.
    rig.tracker().drainPendingIO();
    test::processEvents();
    ASSERT_EQ(model.keptNotes().size(), 1);
    EXPECT_EQ(model.keptNotes().first().note, QStringLiteral("Lost"));
    // The note is kept in the model with the hold reason sessionGone.
    EXPECT_EQ(model.keptNotes().first().hold, AppModel::KeptNoteHold::sessionGone);
}

TEST(AppModelWiring, SessionsDuringOnboardingAreKeptUnlessTheyArePractice)
{
    Rig rig;
    // Onboarding not done; a session started without beginPracticeSession() is still a real one.
    rig.settings.setOnboardDone(false);
    AppModel& model = rig.launch();

    // The welcome was opened again (or closed early): real sessions stay in the log.
    model.toggleForvale();
    rig.work(300);
    model.toggleForvale();
    // The session is logged and the stop card does not ask for the spotlight note.
    EXPECT_EQ(rig.logged().size(), 1);
    EXPECT_TRUE(rig.logOf(QStringLiteral("stopSummary.show")).last().contains(QStringLiteral("spotlightNote=false")));
    rig.fakes.stopSummary.close(QStringLiteral("real work"));
    EXPECT_EQ(rig.logged()[0].note(), QStringLiteral("real work"));
}

TEST(AppModelWiring, PracticeSessionStartedFromThePracticeStepLeavesTheLog)
{
    Rig rig;
    rig.settings.setOnboardDone(false);
    AppModel& model = rig.launch();
    // Marks that the next session started is the practice session.
    model.beginPracticeSession();

    rig.hotKeyBackend.press();
    test::processEvents();
    ASSERT_EQ(rig.tracker().state(), TrackerCore::State::running);
    // The model records the id of the session the hot key started as the practice session.
    EXPECT_EQ(model.practiceSessionId(), rig.tracker().currentSessionId());
    rig.work(90);
    rig.clearLog();

    rig.hotKeyBackend.press();
    test::processEvents();
    // Stopping the practice session logs nothing and clears the practice id.
    EXPECT_TRUE(rig.logged().isEmpty());
    EXPECT_EQ(model.practiceSessionId(), std::nullopt);
    // The card invites the note, which is not written; no idle card during onboarding.
    EXPECT_EQ(rig.log(),
        QStringList({
            QStringLiteral("autoSkill.clearSessionOverrides()"),
            QStringLiteral("shortcut(run Focus stop)"),
            QStringLiteral("notch.hide()"),
            collapse,
            QStringLiteral("stopSummary.show(building, 90s, newHours=0, carrySeconds=0, isFirstSession=false, "
                           "showHotkeyHint=false, spotlightNote=true)"),
        }));
    // The note given on that card is not written, and no action note results.
    rig.fakes.stopSummary.close(QStringLiteral("practice note"));
    EXPECT_TRUE(rig.logged().isEmpty());
    EXPECT_FALSE(model.lastActionNote());

    // Only that one: the next session is real.
    model.toggleForvale();
    rig.work(60);
    model.toggleForvale();
    // Only one session is practice; the next stop logs normally.
    EXPECT_EQ(rig.logged().size(), 1);
}

TEST(AppModelWiring, ASessionRunningBeforeThePracticeStepIsNeverPractice)
{
    Rig rig;
    rig.settings.setOnboardDone(false);
    AppModel& model = rig.launch();
    model.toggleForvale();
    rig.work(300);
    // A session already runs, so the practice step does not claim it and the practice id stays
    // empty.
    model.beginPracticeSession();
    EXPECT_EQ(model.practiceSessionId(), std::nullopt);

    // Closing the welcome asks to discard the session it saw running: a real session is left alone.
    model.markWelcomeDone();
    // Discarding with no practice id leaves the running real session alone; it is logged once
    // stopped.
    model.discardPracticeSession();
    EXPECT_EQ(rig.tracker().state(), TrackerCore::State::running);
    model.toggleForvale();
    EXPECT_EQ(rig.logged().size(), 1);

    // Nor is the next one, since the step is over.
    model.toggleForvale();
    rig.work(60);
    model.toggleForvale();
    // The step ended with markWelcomeDone(), so the following session is logged too, making two.
    EXPECT_EQ(rig.logged().size(), 2);
}

// The welcome shown again while a session runs: that session stays real, and the one the user then starts from the
// practice step is practice, as the step says, with a card that does not claim the wall.
TEST(AppModelWiring, SessionStartedFromThePracticeStepAfterAnEarlierOneStopsIsPractice)
{
    Rig rig;
    rig.settings.setOnboardDone(false);
    AppModel& model = rig.launch();
    model.toggleForvale();
    rig.work(300);
    model.beginPracticeSession();
    // The hot key stops the real 300 s session begun before the step; it is logged and its card is
    // closed without a note.
    rig.hotKeyBackend.press();
    test::processEvents();
    ASSERT_EQ(rig.logged().size(), 1);
    rig.fakes.stopSummary.close(std::nullopt);

    // The next hot-key start comes from the practice step, so both the model and the tracker treat
    // it as practice.
    rig.hotKeyBackend.press();
    test::processEvents();
    ASSERT_TRUE(model.practiceSessionId());
    EXPECT_TRUE(rig.tracker().isPracticeSession());
    rig.work(90);
    rig.clearLog();
    rig.hotKeyBackend.press();
    test::processEvents();
    // The count stays at the one real session, so the 90 s practice session was not logged.
    EXPECT_EQ(rig.logged().size(), 1) << "the practice session landed on the wall";
    // The practice card shows 300 s carried from the real session and asks for the spotlight note.
    EXPECT_EQ(rig.logOf(QStringLiteral("stopSummary")).join(u'\n').toStdString(),
        "stopSummary.show(building, 90s, newHours=0, carrySeconds=300, isFirstSession=true, showHotkeyHint=false, "
        "spotlightNote=true)");
}

TEST(AppModelWiring, PracticeStepLeftWithoutASessionTakesNoLaterOne)
{
    // Two ways of leaving the practice step before any session starts; both must clear the pending
    // practice start.
    for (const bool skipped : { true, false }) {
        SCOPED_TRACE(skipped ? "the welcome skipped" : "the step moved on");
        Rig rig;
        rig.settings.setOnboardDone(false);
        AppModel& model = rig.launch();
        model.beginPracticeSession();
        if (skipped)
            model.markWelcomeDone(); // "skip the welcome"
        else
            model.endPracticeStep(); // a running session's pause moved the welcome on
        model.toggleForvale();
        rig.work(60);
        model.toggleForvale();
        // The later session is real and logged.
        EXPECT_EQ(rig.logged().size(), 1);
    }
}

TEST(AppModelWiring, DiscardingThePracticeSessionShowsTheIdleCardInsteadOfAStopCard)
{
    Rig rig;
    rig.settings.setOnboardDone(false);
    AppModel& model = rig.launch();
    model.beginPracticeSession();
    model.toggleForvale();
    rig.work(60);
    rig.clearLog();

    // Ending the welcome and then discarding stops the running practice session, which is not
    // logged.
    model.markWelcomeDone();
    model.discardPracticeSession();
    EXPECT_EQ(rig.tracker().state(), TrackerCore::State::idle);
    EXPECT_TRUE(rig.logged().isEmpty());
    // The stop runs without a stop card; the idle card comes right after the collapse.
    EXPECT_EQ(rig.log(),
        QStringList({
            QStringLiteral("autoSkill.clearSessionOverrides()"),
            QStringLiteral("shortcut(run Focus stop)"),
            QStringLiteral("notch.hide()"),
            collapse,
            idleCard,
        }));
}

TEST(AppModelWiring, PracticeGoesOnAcrossASkillSwitch)
{
    Rig rig;
    rig.settings.setOnboardDone(false);
    AppModel& model = rig.launch();
    model.beginPracticeSession();
    model.toggleForvale();
    rig.work(60);
    // A human skill switch during practice keeps the same session id as the practice id.
    model.selectSkill(designId, Origin::human);
    ASSERT_TRUE(model.practiceSessionId());
    EXPECT_EQ(model.practiceSessionId(), rig.tracker().currentSessionId());

    rig.work(60);
    model.toggleForvale();
    // Nothing under the new skill reaches the log, so the whole practice session was dropped at
    // the stop.
    for (const Session& session : rig.logged())
        EXPECT_NE(session.skillId(), designId);
}

TEST(AppModelWiring, ErasingDuringPracticeLeavesLaterSessionsAlone)
{
    Rig rig;
    rig.settings.setOnboardDone(false);
    AppModel& model = rig.launch();
    model.beginPracticeSession();
    model.toggleForvale();
    // Erasing all data clears the practice id along with the rest.
    model.eraseEverything();
    EXPECT_EQ(model.practiceSessionId(), std::nullopt);

    model.toggleForvale();
    rig.work(60);
    model.toggleForvale();
    // The session after the erase is real and logged.
    EXPECT_EQ(rig.logged().size(), 1);
}

TEST(AppModelWiring, QuittingDuringPracticeRemovesThePracticeSession)
{
    Rig rig;
    rig.settings.setOnboardDone(false);
    AppModel& model = rig.launch();
    model.beginPracticeSession();
    model.toggleForvale();
    rig.work(60);
    // Quitting while practice runs drops that session and shows no stop card.
    model.quit();
    EXPECT_TRUE(rig.logged().isEmpty());
    EXPECT_TRUE(rig.logOf(QStringLiteral("stopSummary")).isEmpty());
}

TEST(AppModelWiring, RecoveryOfferComesBeforeTheIdleCardAndTheFirstSurface)
{
    Rig rig;
    // Leaves an open-session marker worth 600 s, as a crash would.
    Rig::leaveMarker(rig.clock.now(), 600);
    AppModel& model = rig.build();
    // What the composition root queues after building the model.
    QMetaObject::invokeMethod(
        &model, [&rig] { rig.fakes.log.push_back(QStringLiteral("first surface")); }, Qt::QueuedConnection);
    // The recovery card is queued during construction, so nothing shows before events are
    // processed.
    EXPECT_FALSE(model.recovery().isShown());
    test::processEvents();

    EXPECT_TRUE(model.recovery().isShown());
    // The recovery note and the idle card both come before the first surface queued after the
    // build, so recovery is settled ahead of anything else.
    EXPECT_EQ(rig.log(),
        QStringList({
            QStringLiteral("autoSkill.refreshFromDefaults()"),
            QStringLiteral("note: Found 10 min from the previous run \u00b7 choose Keep or Discard"),
            idleCard,
            QStringLiteral("first surface"),
        }));
    // The note is a question waiting for Keep or Discard.
    EXPECT_EQ(model.lastActionNote()->kind, Kind::question);
}

TEST(AppModelWiring, MarkerWorthLessThanAMinuteIsNotOffered)
{
    Rig rig;
    // A 45 s marker is below the one-minute floor, so there is no card and no note.
    Rig::leaveMarker(rig.clock.now(), 45);
    AppModel& model = rig.launch();
    EXPECT_FALSE(model.recovery().isShown());
    EXPECT_FALSE(model.lastActionNote());
}

// Every interrupted session on disk gets its card at the launch, one after another, earliest first.
TEST(AppModelWiring, EveryInterruptedSessionGetsItsCardOneAfterAnother)
{
    Rig rig;
    QList<OpenSessionMarker> markers;
    for (int i = 0; i < 3; ++i) {
        // Markers 3 h, 2 h and 1 h before now, each worth 600 s; i=0 gives the earliest.
        markers.append(Rig::leaveMarker(rig.clock.now().addSecs(-3600 * (3 - i)), 600));
        // The earlier two were set aside by earlier launches; the last is where its crash left it.
        if (i < 2) {
            ASSERT_TRUE(QFile::rename(AppPaths::openSessionMarker(), AppPaths::orphanedSessionMarker(markers[i].id())));
        }
    }
    AppModel& model = rig.launch();
    ASSERT_TRUE(model.recovery().isShown());
    // Keep logs the earliest marker's session first.
    ASSERT_TRUE(rig.pressRecoveryButton("keep"));
    ASSERT_EQ(rig.logged().size(), 1);
    EXPECT_EQ(rig.logged()[0].id(), markers[0].id());

    ASSERT_TRUE(model.recovery().isShown()) << "the second card";
    ASSERT_TRUE(rig.pressRecoveryButton("discard"));
    EXPECT_EQ(rig.logged().size(), 1);
    // Discard removes the stored interrupted session for the second marker without logging it.
    EXPECT_FALSE(rig.tracker().isInterruptedSessionStored(markers[1].id()));

    ASSERT_TRUE(model.recovery().isShown()) << "the third card";
    // The third marker, left as the open marker, is still stored until its card is answered.
    EXPECT_TRUE(rig.tracker().isInterruptedSessionStored(markers[2].id()));
    ASSERT_TRUE(rig.pressRecoveryButton("keep"));
    ASSERT_EQ(rig.logged().size(), 2);
    EXPECT_EQ(rig.logged()[1].id(), markers[2].id());
    EXPECT_FALSE(model.recovery().isShown());
    // After the last answer no card remains and no orphaned marker files are left.
    EXPECT_TRUE(AppPaths::orphanedSessionMarkers().isEmpty());
}

// An interrupted session that cannot be set aside in its own file is still offered; the storage error shows in the
// panel's note, and no session starts over it until it is answered.
TEST(AppModelWiring, AnInterruptedSessionThatCannotBeSetAsideBlocksStartsUntilAnswered)
{
    Rig rig;
    const OpenSessionMarker marker = Rig::leaveMarker(rig.clock.now(), 600);
    const QString aside = AppPaths::orphanedSessionMarker(marker.id());
    // A directory at the path the marker would be moved to makes the move fail.
    ASSERT_TRUE(QDir().mkpath(aside + QStringLiteral("/in-the-way")));
    AppModel& model = rig.launch();
    ASSERT_TRUE(model.recovery().isShown());
    // The expected note is the tracker's text for EISDIR on that path, shown as a failure.
    const QString error = TrackerCore::storageErrorText(FileError::fromErrno(EISDIR, aside));
    EXPECT_EQ(model.lastActionNote(), (AppModel::ActionNote { error, Kind::failure }));

    // A start is refused while the unanswered interrupted session is stored, and the failure note
    // stays.
    model.toggleForvale();
    EXPECT_EQ(rig.tracker().state(), TrackerCore::State::idle);
    EXPECT_EQ(model.lastActionNote(), (AppModel::ActionNote { error, Kind::failure }));
    EXPECT_TRUE(rig.tracker().isInterruptedSessionStored(marker.id()));

    // Once kept, the session is logged and a new start succeeds.
    ASSERT_TRUE(rig.pressRecoveryButton("keep"));
    ASSERT_EQ(rig.logged().size(), 1);
    model.toggleForvale();
    EXPECT_EQ(rig.tracker().state(), TrackerCore::State::running);
}

TEST(AppModelWiring, KeepingTheRecoveryLogsTheSession)
{
    Rig rig;
    const OpenSessionMarker marker = Rig::leaveMarker(rig.clock.now(), 600);
    AppModel& model = rig.launch();
    ASSERT_TRUE(rig.pressRecoveryButton("keep"));
    // 600 s are reported as 10 min in the success note.
    EXPECT_EQ(model.lastActionNote(),
        (AppModel::ActionNote { QStringLiteral("Recovered 10 min from the previous run"), Kind::success }));
    ASSERT_EQ(rig.logged().size(), 1);
    EXPECT_EQ(rig.logged()[0].id(), marker.id());
    // The logged session keeps the marker's id and its 600 s.
    EXPECT_EQ(rig.logged()[0].activeSeconds(), 600);
    EXPECT_FALSE(model.recovery().isShown());
}

TEST(AppModelWiring, DiscardingTheRecoveryLogsNothing)
{
    Rig rig;
    Rig::leaveMarker(rig.clock.now(), 600);
    AppModel& model = rig.launch();
    ASSERT_TRUE(rig.pressRecoveryButton("discard"));
    EXPECT_EQ(model.lastActionNote(),
        (AppModel::ActionNote { QStringLiteral("Discarded the recovered session"), Kind::success }));
    EXPECT_TRUE(rig.logged().isEmpty());
    // Discard also removes both the orphaned and the open marker files.
    EXPECT_TRUE(AppPaths::orphanedSessionMarkers().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(AppPaths::openSessionMarker()));
}

TEST(AppModelWiring, KeepingARecoveryWhoseMarkerIsGoneLogsNothing)
{
    Rig rig;
    Rig::leaveMarker(rig.clock.now(), 600);
    AppModel& model = rig.launch();
    ASSERT_TRUE(model.recovery().isShown());
    // Another launch settled the offer meanwhile, or the data was erased.
    for (const QString& file : AppPaths::orphanedSessionMarkers())
        QFile::remove(file);
    QFile::remove(AppPaths::openSessionMarker());

    // With the marker files gone, Keep logs nothing and the question note stays.
    ASSERT_TRUE(rig.pressRecoveryButton("keep"));
    EXPECT_TRUE(rig.logged().isEmpty());
    EXPECT_EQ(rig.noteText(), QStringLiteral("Found 10 min from the previous run \u00b7 choose Keep or Discard"));
}

TEST(AppModelWiring, EraseDropsARecoveryCardWaitingBehindAnotherCard)
{
    Rig rig;
    int stopCard = 0;
    // A summary card holds the top-right slot, so the recovery card waits in its queue.
    ASSERT_TRUE(rig.slot.request(&stopCard, TopRightCardSlot::Kind::summary, {}));
    Rig::leaveMarker(rig.clock.now(), 600);
    AppModel& model = rig.launch();
    EXPECT_FALSE(model.recovery().isShown());
    EXPECT_TRUE(rig.slot.hasQueued());

    // Erasing drops the queued recovery card, so releasing the slot shows nothing.
    model.eraseEverything();
    rig.slot.release(&stopCard);
    test::processEvents();
    EXPECT_FALSE(model.recovery().isShown());
    EXPECT_FALSE(rig.slot.isHeld());
    EXPECT_TRUE(rig.logged().isEmpty());
    // The erase note is the last note; no recovery was logged.
    EXPECT_EQ(rig.noteText(), QStringLiteral("All local Forvale data was erased"));
}

TEST(AppModelWiring, EraseTakesAShownRecoveryCardDown)
{
    Rig rig;
    Rig::leaveMarker(rig.clock.now(), 600);
    AppModel& model = rig.launch();
    ASSERT_TRUE(model.recovery().isShown());
    // Erasing hides a visible recovery card and frees its slot.
    model.eraseEverything();
    EXPECT_FALSE(model.recovery().isShown());
    EXPECT_FALSE(rig.slot.isHeld());
}

TEST(AppModelWiring, AutoModeRetagsOnlyARunningSessionToAnotherKnownSkill)
{
    Rig rig;
    AppModel& model = rig.launch();
    AbstractAutoSkillMonitor& autoSkill = model.autoSkill();

    // A retag suggestion while idle is ignored; the selection stays building.
    emit autoSkill.retagSuggested(designId); // idle
    EXPECT_EQ(model.selectedSkillId(), buildingId);

    model.toggleForvale();
    rig.work(60);
    rig.clearLog();
    emit autoSkill.retagSuggested(buildingId); // already running
    // Retags to the running skill or to an unknown id do nothing.
    emit autoSkill.retagSuggested(QStringLiteral("deleted_skill"));
    EXPECT_TRUE(rig.log().isEmpty());
    // An automatic start is ignored while a session runs.
    emit autoSkill.autoStartSuggested(designId); // a session runs
    EXPECT_TRUE(rig.log().isEmpty());

    emit autoSkill.retagSuggested(designId);
    EXPECT_EQ(rig.tracker().currentSkillId(), designId);
    // A valid retag switches the running session's skill and flashes the capsule; the count of one
    // logged session is checked right after.
    EXPECT_EQ(rig.log(), QStringList({ QStringLiteral("notch.retag(product_design, flash=true)") }));
    EXPECT_EQ(rig.logged().size(), 1);

    EXPECT_EQ(autoSkill.sessionState(), TrackerCore::State::running);
    EXPECT_EQ(autoSkill.sessionSkillId(), designId);
    // With the model gone, the monitor reads the session as idle with no bundle id.
    rig.model.reset();
    EXPECT_EQ(autoSkill.sessionState(), TrackerCore::State::idle);
    EXPECT_EQ(autoSkill.sessionBundleId(), std::nullopt);
}

TEST(AppModelWiring, TagPromptAnswersBecomeRules)
{
    Rig rig;
    AppModel& model = rig.launch();
    AbstractAutoSkillMonitor& autoSkill = model.autoSkill();
    model.toggleForvale();
    rig.work(60);

    // One answer to the tag prompt, the calls it should record, and the skill running after it.
    struct Case {
        const char* what;
        TagOutcome outcome;
        QStringList expected;
        QString skillAfter;
    };
    // Cases run in order on the same session, so the skill stays building until the last case
    // moves it to marketing.
    const std::vector<Case> cases {
        { "ignore", TagOutcome::ignore(),
            { QStringLiteral("autoSkill.setRule(org.app, ignore)"),
                QStringLiteral("autoSkill.noteTagPromptResolved(org.app)") },
            buildingId },
        { "dismiss", TagOutcome::dismiss(), { QStringLiteral("autoSkill.noteTagPromptResolved(org.app)") },
            buildingId },
        { "the running skill", TagOutcome::tagged(buildingId),
            { QStringLiteral("autoSkill.setRule(org.app, building)"),
                QStringLiteral("autoSkill.noteTagPromptResolved(org.app)") },
            buildingId },
        { "a skill gone meanwhile", TagOutcome::tagged(QStringLiteral("gone")),
            { QStringLiteral("autoSkill.noteTagPromptResolved(org.app)") }, buildingId },
        { "another skill", TagOutcome::tagged(marketingId),
            { QStringLiteral("autoSkill.setRule(org.app, marketing)"),
                QStringLiteral("notch.retag(marketing, flash=true)"),
                QStringLiteral("autoSkill.noteTagPromptResolved(org.app)") },
            marketingId },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.clearLog();
        // The prompt is shown with isCounting=true because a session runs.
        emit autoSkill.tagPromptSuggested(QStringLiteral("org.app"), QStringLiteral("App"));
        EXPECT_EQ(rig.log(),
            QStringList({
                QStringLiteral("tagPrompt.show(App, skills=6, isCounting=true, isBrowser=false)"),
            }));
        rig.clearLog();
        // Every answer ends by telling the monitor the prompt was resolved; a rule is set only for
        // ignore or a known skill, and only a different skill retags.
        rig.fakes.tagPrompt.resolve(c.outcome);
        EXPECT_EQ(rig.log(), c.expected);
        EXPECT_EQ(rig.tracker().currentSkillId(), c.skillAfter);
    }
    // The session now belongs to the application that was tagged.
    EXPECT_EQ(autoSkill.sessionBundleId(), QStringLiteral("org.app"));
}

TEST(AppModelWiring, RefusedTagPromptMayAskAgain)
{
    Rig rig;
    AppModel& model = rig.launch();
    // The prompt controller refuses the slot, so the prompt cannot stay up.
    rig.fakes.tagPrompt.grantsSlot = false;
    emit model.autoSkill().tagPromptSuggested(QStringLiteral("org.app"), QStringLiteral("App"));
    // A refused prompt ends by forgetting the offer, so the monitor may offer it again.
    EXPECT_EQ(rig.log().last(), QStringLiteral("autoSkill.forgetPromptOffer(org.app)"));
    // One show call with isCounting=false, since no session runs.
    EXPECT_TRUE(rig.log().filter(QStringLiteral("isCounting=false")).size() == 1);
}

TEST(AppModelWiring, UserSwitchOffersToFileTheFrontmostApplication)
{
    // rule is the stored rule for the frontmost app, mayOffer is the fake's cool-down answer, and
    // asks says whether a correction prompt is expected.
    struct Case {
        const char* what;
        std::optional<QString> rule;
        bool autoEnabled;
        bool mayOffer;
        bool asks;
    };
    const std::vector<Case> cases {
        { "no rule", std::nullopt, true, true, true },
        { "a rule for another skill", buildingId, true, true, true },
        { "the rule already says so", marketingId, true, true, false },
        { "ignored application", QStringLiteral("ignore"), true, true, false },
        { "Auto mode off", std::nullopt, false, true, false },
        { "cooling down", std::nullopt, true, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.settings.setAutoModeEnabled(c.autoEnabled);
        rig.fakes.autoSkill.frontmostApp
            = AbstractAutoSkillMonitor::App { QStringLiteral("org.editor"), QStringLiteral("Editor") };
        if (c.rule)
            rig.fakes.autoSkill.rules.insert(QStringLiteral("org.editor"), *c.rule);
        rig.fakes.autoSkill.mayOffer = c.mayOffer;
        AppModel& model = rig.launch();
        model.toggleForvale();
        rig.work(60);
        // A human switch to marketing may offer to file the frontmost app under marketing.
        model.selectSkill(marketingId, Origin::human);
        const QStringList asked = rig.logOf(QStringLiteral("tagPrompt.showCorrection"));
        // Asked only with auto mode on, an offer allowed, and no rule that already says marketing
        // or ignore.
        EXPECT_EQ(asked.size(), c.asks ? 1 : 0);
        if (!c.asks)
            continue;
        EXPECT_EQ(asked[0], QStringLiteral("tagPrompt.showCorrection(Editor, marketing)"));
        rig.clearLog();
        // Accepting writes the rule for marketing and resolves the prompt.
        rig.fakes.tagPrompt.resolveCorrection(true);
        EXPECT_EQ(rig.log(),
            QStringList({
                QStringLiteral("autoSkill.setRule(org.editor, marketing)"),
                QStringLiteral("autoSkill.noteTagPromptResolved(org.editor)"),
            }));
    }
}

TEST(AppModelWiring, DeclinedOrRefusedCorrectionSetsNoRule)
{
    Rig rig;
    rig.settings.setAutoModeEnabled(true);
    rig.fakes.autoSkill.frontmostApp
        = AbstractAutoSkillMonitor::App { QStringLiteral("org.editor"), QStringLiteral("Editor") };
    AppModel& model = rig.launch();
    model.toggleForvale();
    model.selectSkill(marketingId, Origin::human);
    rig.clearLog();
    // Declining only resolves the prompt; no rule is written.
    rig.fakes.tagPrompt.resolveCorrection(false);
    EXPECT_EQ(rig.log(), QStringList({ QStringLiteral("autoSkill.noteTagPromptResolved(org.editor)") }));

    // With the slot refused, the next switch forgets the offer for the editor.
    rig.fakes.tagPrompt.grantsSlot = false;
    model.selectSkill(designId, Origin::human);
    EXPECT_EQ(rig.logOf(QStringLiteral("autoSkill.forgetPromptOffer")),
        QStringList({ QStringLiteral("autoSkill.forgetPromptOffer(org.editor)") }));
}

TEST(AppModelWiring, IdleCardStartsAndEditsThroughTheModel)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.ensureIdleNotch();
    test::FakeNotchStatusController& notch = rig.fakes.notch;
    using Shown = test::FakeNotchStatusController::Shown;
    ASSERT_EQ(notch.shown, Shown::idleCard);

    // Adding, editing and deleting skills from the idle card go through the model, which reports
    // each by note; the added skill is addressed by the id "reading".
    notch.addSkill(QStringLiteral("Reading"), 0x123456);
    EXPECT_EQ(rig.noteText(), QStringLiteral("Added Reading"));
    notch.editSkill(QStringLiteral("reading"), QStringLiteral("Study"), 0x123456);
    EXPECT_EQ(rig.noteText(), QStringLiteral("Saved Study"));
    notch.deleteSkill(QStringLiteral("reading"));
    EXPECT_EQ(rig.noteText(), QStringLiteral("Deleted Study"));

    // A chip on the idle card starts its skill; the capsule's chip then switches it.
    notch.pickChip(marketingId);
    EXPECT_EQ(rig.tracker().currentSkillId(), marketingId);
    ASSERT_EQ(notch.shown, Shown::capsule);
    rig.work(60);
    notch.pickChip(designId);
    EXPECT_EQ(rig.tracker().currentSkillId(), designId);
    // Switching by the capsule's chip during a session shows a single retag toast.
    EXPECT_EQ(rig.logOf(QStringLiteral("retagToast")).size(), 1);
    // Tapping the capsule body stops the session.
    notch.tapBody();
    EXPECT_EQ(rig.tracker().state(), TrackerCore::State::idle);
}

TEST(AppModelWiring, IdleCardReturnsOnRequestOnlyAfterOnboarding)
{
    Rig rig;
    rig.settings.setOnboardDone(false);
    AppModel& model = rig.launch();
    model.ensureIdleNotch();
    // While onboarding runs, a request for the idle card does nothing.
    EXPECT_TRUE(rig.log().isEmpty());
    model.markWelcomeDone();
    model.ensureIdleNotch();
    EXPECT_EQ(rig.log(), QStringList({ idleCard }));
    // Never over a running capsule.
    model.toggleForvale();
    rig.clearLog();
    // With a session running the idle card is not shown over the capsule.
    model.ensureIdleNotch();
    EXPECT_TRUE(rig.log().isEmpty());
}

TEST(AppModelWiring, IdleCardIntroFlashesOnce)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.flashIdleNotchIntroIfNeeded();
    ASSERT_EQ(rig.delayed.size(), 1u);
    // The intro flash is queued 700 ms later and marked as done only when it runs.
    EXPECT_EQ(rig.delayed[0].delay, 700ms);
    rig.runDelayed();
    EXPECT_EQ(rig.log(), QStringList({ QStringLiteral("notch.flashIdleCard()") }));
    EXPECT_TRUE(rig.settings.isNotchIntroFlashed());

    // Once marked, a later request queues nothing.
    model.flashIdleNotchIntroIfNeeded();
    EXPECT_TRUE(rig.delayed.empty());

    // Not under Reduce Motion, nor while a session runs; a later launch tries again.
    for (const bool running : { false, true }) {
        Rig other;
        // First pass: Reduce Motion with no session; second: motion allowed but a session running.
        other.workspace.reducesMotion = !running;
        AppModel& otherModel = other.launch();
        if (running)
            otherModel.toggleForvale();
        // Clears callbacks queued by the launch and start so only the intro request is checked.
        other.delayed.clear();
        otherModel.flashIdleNotchIntroIfNeeded();
        EXPECT_TRUE(other.delayed.empty());
        // The flag stays unset, so a later launch can still flash.
        EXPECT_FALSE(other.settings.isNotchIntroFlashed());
    }
}

TEST(AppModelWiring, IntroFlashSkipsASessionStartedMeanwhile)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.flashIdleNotchIntroIfNeeded();
    model.toggleForvale();
    rig.clearLog();
    // Keeps only the intro flash, dropping the capsule flash the start queued after it.
    rig.delayed.erase(rig.delayed.begin() + 1, rig.delayed.end());
    rig.runDelayed();
    // The intro flash sees a running session and records nothing.
    EXPECT_TRUE(rig.log().isEmpty());
}
