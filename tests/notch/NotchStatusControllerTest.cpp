/*
 * Drives NotchStatusController through fakes for the motion clock, the workspace and the pointer
 * watch, with screens and pointer position supplied as callbacks in its Services. The tests cover
 * how a screen is chosen and how the capsule window is placed and flagged. They also cover which
 * signals each kind of capsule forwards, and how a capsule behaves with and without a compositing
 * manager. Further tests cover tool tips, flash hold times, the debounced rebuild after screen
 * changes, the hide fade, and the pixel size of the hover strip at any scale. The last tests cover
 * the idle card built ahead during a session and reused after a stop.
 */
#include "notch/NotchStatusController.h"

#include "notch/NotchCapsuleView.h"
#include "notch/SkillPickChipView.h"
#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "support/FakeMotionClock.h"
#include "support/FakePointerZoneWatch.h"
#include "support/FakeWorkspace.h"
#include "support/NativeWindowsMade.h"
#include "support/TestEnvironment.h"
#include "tracking/TrackerCore.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace forvale;

namespace {

// The two areas are 656 wide and leave a 200-point housing from left + 656 to left + 856.
NotchScreen notched(qreal left)
{
    return NotchScreen { QRectF(left, 0, 1512, 982), 32, QRectF(left, 0, 656, 32), QRectF(left + 856, 0, 656, 32) };
}

NotchScreen plain(qreal left)
{
    return NotchScreen { QRectF(left, 0, 1920, 1080), 0, std::nullopt, std::nullopt };
}

// The ids run s0, s1 and so on, all with one colour. A count of 0 gives an empty list.
QList<Skill> skills(int count)
{
    QList<Skill> list;
    for (int i = 0; i < count; ++i)
        list.append(Skill(QStringLiteral("s%1").arg(i), QStringLiteral("Skill %1").arg(i), 0x5E5CE6));
    return list;
}

// Member order matters here. The tracker needs the clock and settings above it, and the controller
// needs motion and screens. The stops spy connects to the controller, so it comes after it. The
// screens callback reads the member at each call, so a test can reassign screens before a show or
// a screensChanged.
class NotchStatusControllerTest : public ::testing::Test {
public:
    NotchStatusControllerTest()
        : tracker(clock, clock, settings)
        , controller(NotchStatusController::Services { motion, [] { return DurationStyle(); },
              [this] { return screens; }, [](const QWidget&) { return std::optional<QPointF>(); } })
    {
    }

    void showSession(bool flash = false, int skillCount = 3)
    {
        const QList<Skill> list = skills(skillCount);
        // With skillCount 0 the current skill is the "x" fallback while the list passed stays
        // empty.
        controller.show(tracker, list.value(0, Skill(QStringLiteral("x"), QStringLiteral("X"), 0xFF375F)), list, flash);
    }
    void showIdle(bool flash = false, int skillCount = 3)
    {
        const QList<Skill> list = skills(skillCount);
        // list.value(0) yields a default-constructed Skill when the list is empty.
        controller.showIdlePrompt(tracker, list.value(0), list, flash);
    }

    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker;
    test::FakeMotionClock motion;
    NotchStatusController::ScreenList screens { { plain(0) }, 0 };
    NotchStatusController controller;
    QSignalSpy stops { &controller, &AbstractNotchStatusController::stopRequested };
};

} // namespace

// Preference runs: a notched screen first, even when another is main, then the main index, then
// the first screen on -1, and nothing for an empty list.
TEST(NotchStatusControllerScreens, ChoosesTheNotchedScreenElseTheMainElseTheFirst)
{
    struct Case {
        const char* name;
        NotchStatusController::ScreenList list;
        std::optional<qreal> chosenLeft;
    };
    const Case cases[] = {
        { "notched built-in beside a main external", { { plain(0), notched(1920) }, 0 }, 1920 },
        { "no notch: the main screen", { { plain(0), plain(1920) }, 1 }, 1920 },
        { "no main: the first", { { plain(0), plain(1920) }, -1 }, 0 },
        { "no screen at all", { {}, -1 }, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<NotchScreen> chosen = NotchStatusController::chooseScreen(c.list);
        // Asserting here keeps the dereference of chosenLeft below to the cases where both values
        // hold.
        ASSERT_EQ(chosen.has_value(), c.chosenLeft.has_value());
        if (chosen) {
            EXPECT_EQ(chosen->frame.left(), *c.chosenLeft);
        }
    }
}

TEST_F(NotchStatusControllerTest, ShowsACollapsedCapsuleAtTheTopCentreThatNeverTakesFocus)
{
    screens = { { plain(0), notched(1920) }, 0 };
    showSession();
    NotchCapsuleView* capsule = controller.capsule();
    ASSERT_NE(capsule, nullptr);
    EXPECT_TRUE(capsule->isVisible());
    EXPECT_FALSE(capsule->isExpanded());
    EXPECT_TRUE(capsule->metrics().hasNotch());
    EXPECT_EQ(QRectF(capsule->geometry()), capsule->metrics().windowFrame(notched(1920)));
    // The notch's centre on the screen at 1920 is the left area's end plus half the housing: 1920
    // + 656 + 100.
    EXPECT_EQ(QRectF(capsule->geometry()).center().x(), 1920 + 656 + 100);
    EXPECT_EQ(capsule->geometry().top(), 0);
    EXPECT_TRUE(capsule->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(capsule->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(capsule->testAttribute(Qt::WA_ShowWithoutActivating));
    // While collapsed, the mask limits the window to the hover zone, so only the strip takes
    // input.
    EXPECT_EQ(capsule->mask(), QRegion(capsule->metrics().hoverZone().toAlignedRect()));
    ASSERT_TRUE(controller.lastArgs().has_value());
    EXPECT_FALSE(controller.lastArgs()->idlePrompt);

    // The tap is sent after an expand, and it counts as one stop request.
    capsule->expand();
    emit capsule->tapped();
    EXPECT_EQ(stops.size(), 1);
}

// The running capsule stops or switches; the idle card starts, and only it edits skills. Each tells its own request.
TEST_F(NotchStatusControllerTest, EachKindOfCapsuleTellsItsOwnRequests)
{
    using Notch = AbstractNotchStatusController;
    QSignalSpy starts(&controller, &Notch::startRequested);
    QSignalSpy switches(&controller, &Notch::skillPicked);
    QSignalSpy startsWith(&controller, &Notch::startWithSkillRequested);
    QSignalSpy deletes(&controller, &Notch::deleteSkillRequested);
    // Each click expands the capsule, runs the motion clock 2 seconds, and clicks inside the chip
    // at index.
    const auto clickChip = [this](int index) {
        controller.capsule()->expand();
        motion.advance(2);
        QTest::mouseClick(controller.capsule()->chipViews().at(index), Qt::LeftButton, {}, QPoint(8, 8));
    };

    showSession();
    EXPECT_FALSE(controller.capsule()->chipMayEdit());
    clickChip(1);
    // The running capsule's delete request must not surface as deleteSkillRequested.
    controller.capsule()->chipRequestsDelete(skills(3).at(1));
    // Pending events are delivered before the spies are read.
    test::processEvents();
    emit controller.capsule()->tapped();
    ASSERT_EQ(switches.size(), 1);
    EXPECT_EQ(switches.front().at(0).toString(), QStringLiteral("s1"));
    EXPECT_EQ(stops.size(), 1);
    EXPECT_TRUE(deletes.isEmpty()) << "the running capsule edits nothing";

    // The same controller and spies carry on, so the earlier switch and stop counts must stay at 1
    // while the idle card adds its own requests.
    showIdle();
    EXPECT_TRUE(controller.capsule()->chipMayEdit());
    clickChip(2);
    controller.capsule()->chipRequestsDelete(skills(3).at(1));
    test::processEvents();
    emit controller.capsule()->tapped();
    ASSERT_EQ(startsWith.size(), 1);
    EXPECT_EQ(startsWith.front().at(0).toString(), QStringLiteral("s2"));
    EXPECT_EQ(starts.size(), 1);
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_EQ(deletes.front().at(0).toString(), QStringLiteral("s1"));
    EXPECT_EQ(switches.size(), 1);
    EXPECT_EQ(stops.size(), 1);
}

TEST_F(NotchStatusControllerTest, WithoutACompositorTheCollapsedCapsuleHidesAndWatchesTheStrip)
{
    // Each pass builds its own controller. Its pointer callback returns the local pointer by
    // reference, so assigning pointer moves the reported position.
    for (const bool composites : { true, false }) {
        SCOPED_TRACE(composites ? "compositor" : "none");
        test::FakeWorkspace workspace;
        workspace.composites = composites;
        std::optional<QPointF> pointer;
        NotchStatusController own(NotchStatusController::Services { motion, [] { return DurationStyle(); },
            [this] { return screens; }, [&pointer](const QWidget&) { return pointer; }, &workspace });
        own.showIdlePrompt(tracker, skills(3).value(0), skills(3), false);
        NotchCapsuleView* capsule = own.capsule();
        ASSERT_NE(capsule, nullptr);
        EXPECT_EQ(capsule->isVisible(), composites) << "a bare window would show its clear strip black";
        // Without a compositing manager the collapsed window stays hidden and a pointer watch
        // stands in for its enter event.
        EXPECT_EQ(capsule->isWatchingPointer(), !composites);

        // With a compositor the window's own enter event opens it; without one the watch does.
        pointer = capsule->metrics().hoverZone().center();
        // One watch interval lets the watch see the pointer at the hover zone's centre. With a
        // compositor no enter event is sent here, so that capsule stays collapsed.
        motion.advance(NotchCapsuleView::pointerWatchInterval);
        EXPECT_EQ(capsule->isExpanded(), !composites);
        motion.advanceInFrames(1);
        EXPECT_TRUE(capsule->isVisible());
        // Each pass hides its capsule and runs a frame before the pass's workspace and controller
        // go out of scope.
        own.hide();
        motion.advanceInFrames(1);
    }
}

TEST_F(NotchStatusControllerTest, NewSkillRowOnlyInTheIdlePromptBelowTheLimit)
{
    struct Case {
        const char* name;
        bool idle;
        int skillCount;
        bool addRow;
        const char* toolTip;
    };
    // The add row appears only on the idle card, below 8 skills. A session without skills has its
    // own tool tip.
    const Case cases[] = {
        { "idle, 7 skills", true, 7, true, "Click a skill to start forvale" },
        { "idle, 8 skills", true, 8, false, "Click a skill to start forvale" },
        { "session, 7 skills", false, 7, false, "Click a skill to switch. Click anywhere else to stop." },
        { "session, no skills", false, 0, false, "Click to end the session" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.idle)
            showIdle(false, c.skillCount);
        else
            showSession(false, c.skillCount);
        ASSERT_NE(controller.capsule(), nullptr);
        EXPECT_EQ(controller.capsule()->showsAddRow(), c.addRow);
        EXPECT_EQ(controller.capsule()->chipViews().size(), c.skillCount);
        EXPECT_EQ(controller.capsule()->toolTip(), QString::fromUtf8(c.toolTip));
        // The row height is the capsule height less the notch depth, and 6 less again when chips
        // are shown without the add row.
        EXPECT_EQ(controller.capsule()->rowHeight(),
            controller.capsule()->metrics().capsuleHeight() - controller.capsule()->metrics().notchHeight()
                - (c.skillCount > 0 && !c.addRow ? 6 : 0));
    }
}

// While the tracker cannot save (here: no byte can be written, so the running session has no marker), the capsule's
// tool tip carries the storage error under its own words, for exactly as long as the error stands.
TEST_F(NotchStatusControllerTest, TheToolTipCarriesTheStorageErrorWhileItStands)
{
    const QString own = QStringLiteral("Click a skill to switch. Click anywhere else to stop.");
    // A file-size limit of 0 makes every write fail. SIGXFSZ is ignored so that exceeding the
    // limit returns an error instead of ending the process.
    rlimit previous {};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit noRoom = previous;
    noRoom.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &noRoom);
    ASSERT_TRUE(tracker.start(skills(3).value(0), 0).has_value());
    showSession();
    ASSERT_NE(controller.capsule(), nullptr);
    EXPECT_EQ(controller.capsule()->toolTip(), own);
    // Draining the tracker's I/O and then processing events lets the failed write become a storage
    // error and reach the capsule's tool tip.
    tracker.drainPendingIO();
    test::processEvents();
    const std::optional<QString> error = tracker.storageError();
    ASSERT_TRUE(error.has_value());
    // The error is appended to the capsule's own text after a newline.
    EXPECT_EQ(controller.capsule()->toolTip(), own + QLatin1Char('\n') + *error);
    // A capsule shown while the error stands says so from the first.
    showSession();
    EXPECT_EQ(controller.capsule()->toolTip(), own + QLatin1Char('\n') + *error);

    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    clock.advance(60);
    tracker.tick();
    tracker.drainPendingIO();
    test::processEvents();
    EXPECT_EQ(tracker.storageError(), std::nullopt);
    EXPECT_EQ(controller.capsule()->toolTip(), own);
    (void)tracker.stop();
}

TEST_F(NotchStatusControllerTest, EachPresentationReplacesTheLastOne)
{
    showIdle();
    const QPointer<NotchCapsuleView> first = controller.capsule();
    showSession();
    // The earlier widget still exists, since the QPointer is not null, but it is hidden at once
    // instead of fading.
    EXPECT_NE(controller.capsule(), first.data());
    ASSERT_FALSE(first.isNull());
    EXPECT_FALSE(first->isVisible()) << "the earlier capsule goes at once";
}

TEST_F(NotchStatusControllerTest, FlashesHoldForTheirOwnTimes)
{
    struct Case {
        const char* name;
        std::function<void(NotchStatusControllerTest&)> present;
        double hold;
    };
    // A session-start flash holds 2.0 seconds and an idle-card flash holds 1.6. A later flash call
    // holds for its full time from that call.
    const Case cases[] = {
        { "session start", [](NotchStatusControllerTest& t) { t.showSession(true); }, 2.0 },
        { "idle prompt", [](NotchStatusControllerTest& t) { t.showIdle(true); }, 1.6 },
        { "late start flash",
            [](NotchStatusControllerTest& t) {
                t.showSession(false);
                t.motion.advance(1.3);
                // After 1.3 seconds with no flash the capsule is still collapsed, so the expansion
                // checked below comes from flashSessionStart.
                EXPECT_FALSE(t.controller.capsule()->isExpanded());
                t.controller.flashSessionStart();
            },
            2.0 },
        { "intro flash of the idle card",
            [](NotchStatusControllerTest& t) {
                t.showIdle(false);
                t.controller.flashIdleCard();
            },
            1.6 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.present(*this);
        ASSERT_NE(controller.capsule(), nullptr);
        EXPECT_TRUE(controller.capsule()->isExpanded());
        // Checking 0.01 before and 0.01 after the hold time brackets the moment the capsule
        // collapses.
        motion.advance(c.hold - 0.01);
        EXPECT_TRUE(controller.capsule()->isExpanded());
        motion.advance(0.02);
        EXPECT_FALSE(controller.capsule()->isExpanded());
    }
}

TEST_F(NotchStatusControllerTest, ABurstOfScreenChangesRebuildsOnceWithTheRetaggedSkill)
{
    screens = { { plain(0) }, 0 };
    showSession();
    const Skill switched(QStringLiteral("new"), QStringLiteral("Switched"), 0x30D158);
    controller.retag(switched, true);
    EXPECT_EQ(controller.capsule()->skill().id(), switched.id());
    EXPECT_EQ(controller.lastArgs()->skill.id(), switched.id());
    const QPointer<NotchCapsuleView> before = controller.capsule();

    // Three displays reconfigured in quick succession; the notched one appears with the last.
    controller.screensChanged();
    motion.advance(0.3);
    controller.screensChanged();
    motion.advance(0.3);
    // The notched screen is set before the last call, and the rebuild reads the screens when it
    // runs.
    screens = { { plain(0), notched(1920) }, 0 };
    controller.screensChanged();
    motion.advance(0.69);
    EXPECT_EQ(controller.capsule(), before.data());
    motion.advance(0.02);
    ASSERT_NE(controller.capsule(), before.data());
    EXPECT_FALSE(controller.isRebuildPending());

    NotchCapsuleView* rebuilt = controller.capsule();
    EXPECT_TRUE(rebuilt->metrics().hasNotch()) << "it moves to the notched screen";
    // The retag updated lastArgs as well as the capsule, and the rebuild is made from lastArgs.
    EXPECT_EQ(rebuilt->skill().id(), switched.id());
    EXPECT_FALSE(rebuilt->isExpanded()) << "back collapsed, without a flash";
    EXPECT_FALSE(rebuilt->isIdlePrompt());
    rebuilt->expand();
    emit rebuilt->tapped();
    EXPECT_EQ(stops.size(), 1) << "the rebuilt capsule's requests still reach the model";
}

TEST_F(NotchStatusControllerTest, HideFadesOutOrGoesAtOnceUnderReduceMotion)
{
    for (bool reduceMotion : { false, true }) {
        SCOPED_TRACE(reduceMotion ? "reduce motion" : "motion");
        motion.reducesMotion = reduceMotion;
        showSession(true);
        const QPointer<NotchCapsuleView> shown = controller.capsule();
        // A rebuild is left pending just before the hide, to show that the hide cancels it.
        controller.screensChanged();
        controller.hide();
        EXPECT_EQ(controller.capsule(), nullptr);
        EXPECT_FALSE(controller.lastArgs().has_value());
        EXPECT_FALSE(controller.isRebuildPending()) << "a pending rebuild goes with it";
        if (!reduceMotion) {
            ASSERT_FALSE(shown.isNull());
            EXPECT_TRUE(shown->isVisible());
            // The fade-out outlasts 0.27 of these frame units and is over by 0.30.
            motion.advanceInFrames(0.27);
            EXPECT_TRUE(shown->isVisible());
            motion.advanceInFrames(0.03);
        }
        // Under reduce motion the capsule goes at once: it is either deleted or hidden.
        EXPECT_TRUE(shown.isNull() || !shown->isVisible());
        motion.advance(1);
        EXPECT_EQ(controller.capsule(), nullptr);
    }
}

TEST_F(NotchStatusControllerTest, NothingShownMeansNothingToDo)
{
    // With no screen, nothing is built, nothing is recorded, and every later call leaves the
    // controller empty.
    screens = { {}, -1 };
    showSession(true);
    EXPECT_EQ(controller.capsule(), nullptr);
    EXPECT_FALSE(controller.lastArgs().has_value());
    controller.screensChanged();
    EXPECT_FALSE(controller.isRebuildPending());
    controller.retag(Skill(QStringLiteral("a"), QStringLiteral("A"), 0xFF375F), true);
    EXPECT_FALSE(controller.lastArgs().has_value());
    controller.flashSessionStart();
    controller.flashIdleCard();
    controller.hide();
    EXPECT_EQ(controller.capsule(), nullptr);
}

// The display server takes the hover strip in its own pixels: the window's input region with a compositing manager,
// the watched zone of the screen without one. At any scale they cover the strip's points whole and reach no further
// than the pixels those points touch. Run at scale 1 with the rest, and again at 1.25, 1.5 and 2.
TEST(NotchStatusControllerScale, TheStripReachesTheDesktopInPixelsAtEveryScale)
{
    // The ratio comes from the running application, so the same test checks whatever scale it is
    // started with.
    const qreal ratio = qApp->devicePixelRatio();
    for (const bool compositing : { true, false }) {
        SCOPED_TRACE(compositing ? "with a compositing manager" : "without one");
        test::FakeClock clock;
        AppSettings settings;
        TrackerCore tracker(clock, clock, settings);
        test::FakeMotionClock motion;
        test::FakeWorkspace workspace;
        workspace.composites = compositing;
        // With limitsInput set, the fake workspace records each input region set on the window.
        workspace.limitsInput = true;
        test::FakePointerZoneWatch watch;
        NotchStatusController controller(NotchStatusController::Services { motion, [] { return DurationStyle(); },
            [] {
                return NotchStatusController::ScreenList { { plain(0) }, 0 };
            },
            [](const QWidget&) { return std::optional<QPointF>(); }, &workspace, &watch });
        controller.showIdlePrompt(tracker, skills(3).value(0), skills(3), false);
        NotchCapsuleView* capsule = controller.capsule();
        ASSERT_NE(capsule, nullptr);
        ASSERT_EQ(capsule->devicePixelRatioF(), ratio);

        QRectF strip = capsule->metrics().hoverZone();
        QRect pixels;
        if (compositing) {
            ASSERT_FALSE(workspace.inputRegions.isEmpty());
            pixels = workspace.inputRegions.last().boundingRect();
            EXPECT_EQ(workspace.inputRegions.last().rectCount(), 1);
        } else {
            ASSERT_TRUE(watch.isWatching());
            // The watched zone is in desktop coordinates, so the window-local strip is moved by
            // the window's top-left first.
            strip.translate(capsule->geometry().topLeft());
            pixels = watch.zone;
        }
        // Points are scaled to pixels. At 1.25, for example, a strip 10 points deep is 12.5
        // pixels, so the region must reach at least 12.5 and at most 13.5 pixels deep.
        const QRectF scaled(strip.topLeft() * ratio, strip.size() * ratio);
        EXPECT_TRUE(QRectF(pixels).contains(scaled)) << "the strip's points are covered whole";
        EXPECT_TRUE(scaled.adjusted(-1, -1, 1, 1).contains(QRectF(pixels))) << "and nothing beyond their pixels";
    }
}

namespace {

// A capsule controller on one plain screen, over a compositing manager or not.
struct CapsuleRig {
    // The workspace flags are set before any show, so the first capsule already sees them.
    explicit CapsuleRig(bool compositing)
    {
        workspace.composites = compositing;
        workspace.limitsInput = true;
    }
    void showSession() { controller.show(tracker, skills(3).value(0), skills(3), false); }
    void showIdle(const QList<Skill>& list = skills(3))
    {
        controller.showIdlePrompt(tracker, list.value(0), list, false);
    }

    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
    test::FakeMotionClock motion;
    test::FakeWorkspace workspace;
    test::FakePointerZoneWatch watch;
    NotchStatusController::ScreenList screens { { plain(0) }, 0 };
    // The controller is the last member, so the fakes it refers to exist first. Screens are read
    // live, as in the fixture above.
    NotchStatusController controller { NotchStatusController::Services { motion, [] { return DurationStyle(); },
        [this] { return screens; }, [](const QWidget&) { return std::optional<QPointF>(); }, &workspace, &watch } };
};

} // namespace

// A stop brings the idle card back: built ahead during the session with its native window, unshown, it is only mapped
// then. Shown, it is the card a fresh one is: its place, flags, input region or watched strip, and pixels, collapsed
// and expanded.
TEST(NotchStatusControllerAhead, TheIdleCardAfterAStopIsOnlyMappedAndIsTheCardAFreshOneIs)
{
    for (const bool compositing : { true, false }) {
        SCOPED_TRACE(compositing ? "with a compositing manager" : "without one");
        CapsuleRig rig(compositing);
        rig.showSession();
        // The card built ahead is absent 0.1 seconds before idleAheadDelay and present at it.
        rig.motion.advance(NotchStatusController::idleAheadDelay - 0.1);
        EXPECT_EQ(rig.controller.idleAhead(), nullptr) << "built during the start ceremony";
        rig.motion.advance(0.1);
        const QPointer<NotchCapsuleView> ahead = rig.controller.idleAhead();
        ASSERT_NE(ahead, nullptr);
        // Built ahead means the native window is already created and polished but not shown.
        EXPECT_TRUE(ahead->testAttribute(Qt::WA_WState_Created));
        EXPECT_TRUE(ahead->testAttribute(Qt::WA_WState_Polished)) << "left for the stop to do";
        EXPECT_FALSE(ahead->isVisible());
        EXPECT_TRUE(ahead->isIdlePrompt());

        // The stop, as the model does it.
        rig.controller.hide();
        // From here on, made counts the native windows created, so 0 means the card built ahead
        // was shown as it was.
        const test::NativeWindowsMade made;
        rig.showIdle();
        ASSERT_EQ(rig.controller.capsule(), ahead.data());
        EXPECT_EQ(made.count, 0) << "a native window was made as the idle card came";
        EXPECT_EQ(rig.controller.idleAhead(), nullptr);
        // The regions and zone are captured now, before the fresh rig adds its own, to be compared
        // with a newly built card.
        const QList<QRegion> aheadRegions = rig.workspace.inputRegions;
        const QRect aheadZone = rig.watch.zone;

        CapsuleRig fresh(compositing);
        fresh.showIdle();
        NotchCapsuleView* card = fresh.controller.capsule();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(ahead->geometry(), card->geometry());
        EXPECT_EQ(ahead->isVisible(), card->isVisible());
        EXPECT_EQ(ahead->mask(), card->mask());
        EXPECT_EQ(ahead->windowFlags(), card->windowFlags());
        EXPECT_EQ(ahead->toolTip(), card->toolTip());
        if (compositing) {
            ASSERT_FALSE(aheadRegions.isEmpty());
            ASSERT_FALSE(fresh.workspace.inputRegions.isEmpty());
            EXPECT_EQ(aheadRegions.last(), fresh.workspace.inputRegions.last());
            EXPECT_EQ(ahead->windowHandle()->flags(), card->windowHandle()->flags());
        } else {
            EXPECT_EQ(aheadZone, fresh.watch.zone);
        }
        // Both cards are expanded and run one frame, then their geometry, mask and rendered pixels
        // are compared.
        ahead->expand();
        card->expand();
        rig.motion.advanceInFrames(1);
        fresh.motion.advanceInFrames(1);
        EXPECT_EQ(ahead->geometry(), card->geometry());
        EXPECT_EQ(ahead->mask(), card->mask());
        EXPECT_EQ(ahead->grab().toImage(), card->grab().toImage());
        rig.controller.hide();
        fresh.controller.hide();
        rig.motion.advanceInFrames(1);
        fresh.motion.advanceInFrames(1);
    }
}

// The idle card built ahead is the one for the session's skill, its skills and the screens as they were: a retag
// builds it again later; skills changed since, or the screens, and the stop builds its own as before.
TEST(NotchStatusControllerAhead, AnIdleCardBuiltForAnotherSkillOrScreenIsNotShown)
{
    const Skill switched(QStringLiteral("new"), QStringLiteral("Switched"), 0x30D158);
    const struct {
        const char* name;
        std::function<void(CapsuleRig&)> change;
        QList<Skill> idleSkills;
    } cases[] = {
        { "the skills changed", [](CapsuleRig&) {}, skills(4) },
        { "the screens changed",
            [](CapsuleRig& rig) {
                rig.screens = { { plain(0), notched(1920) }, 0 };
                rig.controller.screensChanged();
            },
            skills(3) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapsuleRig rig(true);
        rig.showSession();
        rig.motion.advance(NotchStatusController::idleAheadDelay);
        const QPointer<NotchCapsuleView> ahead = rig.controller.idleAhead();
        ASSERT_NE(ahead, nullptr);
        c.change(rig);
        rig.controller.hide();
        const test::NativeWindowsMade made;
        rig.showIdle(c.idleSkills);
        ASSERT_NE(rig.controller.capsule(), nullptr);
        EXPECT_NE(rig.controller.capsule(), ahead.data());
        EXPECT_EQ(made.count, 1);
        EXPECT_TRUE(ahead.isNull()) << "the card built ahead is kept";
        // The new card is notched exactly when the notched screen was added.
        EXPECT_EQ(rig.controller.capsule()->metrics().hasNotch(), rig.screens.screens.size() > 1);
        rig.controller.hide();
        rig.motion.advanceInFrames(1);
    }

    CapsuleRig rig(true);
    rig.showSession();
    rig.motion.advance(NotchStatusController::idleAheadDelay);
    const QPointer<NotchCapsuleView> before = rig.controller.idleAhead();
    ASSERT_NE(before, nullptr);
    // A retag destroys the card built ahead at once. After another delay a new one is built for
    // the switched skill.
    rig.controller.retag(switched, true);
    EXPECT_TRUE(before.isNull());
    rig.motion.advance(NotchStatusController::idleAheadDelay);
    ASSERT_NE(rig.controller.idleAhead(), nullptr);
    EXPECT_EQ(rig.controller.idleAhead()->skill(), switched);
    rig.controller.hide();
    rig.motion.advanceInFrames(1);
}

// At rest (idle, or after the controller is gone) no idle card waits built: one at most, only during a session.
TEST(NotchStatusControllerAhead, NoIdleCardIsBuiltAheadAtRestOrOutlivesTheController)
{
    // The pointer lives outside the scope, so it can show that the card built ahead is destroyed
    // along with the controller.
    QPointer<NotchCapsuleView> ahead;
    {
        CapsuleRig rig(true);
        rig.showIdle();
        // While the idle card is showing, nothing is built ahead, even after twice the delay.
        rig.motion.advance(2 * NotchStatusController::idleAheadDelay);
        EXPECT_EQ(rig.controller.idleAhead(), nullptr) << "built ahead while idle";
        rig.showSession();
        rig.motion.advance(3 * NotchStatusController::idleAheadDelay);
        ahead = rig.controller.idleAhead();
        ASSERT_NE(ahead, nullptr);
        rig.controller.hide();
        rig.motion.advanceInFrames(1);
    }
    EXPECT_TRUE(ahead.isNull());
}
