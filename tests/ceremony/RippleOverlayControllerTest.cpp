#include "ceremony/RippleOverlayController.h"

#include "ceremony/CeremonyFrameRenderer.h"
#include "ceremony/CeremonyLayerView.h"
#include "ceremony/CeremonyOverlayWindow.h"
#include "ceremony/TimedOverlayView.h"
#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "support/FakeWindowFrames.h"
#include "support/FakeWorkspace.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QImage>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

using namespace forvale;
using namespace std::chrono_literals;
using forvale::test::FakeClock;
using forvale::test::FakeWorkspace;

namespace {

const QColor skillViolet(0x7A, 0x78, 0xFF);
const QRect leftFrame(0, 0, 800, 600);
const QRect rightFrame(800, 0, 640, 480);

// A controller on two screens with a compositing manager, whose delayed steps run when the test moves the fake
// clock past them.
struct RippleOverlayControllerFixture : ::testing::Test {
    struct Pending {
        QDateTime due;
        std::function<void()> step;
    };

    FakeClock clock;
    AppSettings settings;
    FakeWorkspace workspace;
    QList<QRect> screens { leftFrame, rightFrame };
    std::vector<Pending> pending;
    QDateTime began = clock.now();
    std::unique_ptr<RippleOverlayController> controller;

    RippleOverlayControllerFixture()
    {
        workspace.composites = true;
        controller = std::make_unique<RippleOverlayController>(RippleOverlayController::Services {
            clock,
            settings,
            workspace,
            [this] { return screens; },
            [this](std::chrono::milliseconds delay, std::function<void()> step) {
                pending.push_back({ clock.now().addMSecs(delay.count()), std::move(step) });
            },
        });
    }

    void play(CeremonyShow show) { controller->play(show, skillViolet, 0x7A78FF, QStringLiteral("Design")); }

    // Moves the clock to `ms` after the test began, running every delayed step that has come due, in time order.
    void at(qint64 ms)
    {
        const QDateTime target = began.addMSecs(ms);
        for (;;) {
            auto next = std::min_element(
                pending.begin(), pending.end(), [](const Pending& a, const Pending& b) { return a.due < b.due; });
            if (next == pending.end() || next->due > target)
                break;
            clock.set(next->due);
            std::function<void()> step = std::move(next->step);
            pending.erase(next);
            step();
        }
        clock.set(target);
    }

    // The content of each open overlay, by name.
    QStringList showing() const
    {
        QStringList names;
        for (const auto& window : controller->windows())
            names.append(window ? window->content()->objectName() : QStringLiteral("(gone)"));
        return names;
    }

    // Waits for the native ceremony's preparation on its queue to come back.
    bool waitForWindows(qsizetype count)
    {
        return test::waitUntil([&] { return static_cast<qsizetype>(controller->windows().size()) == count; }, 10000);
    }
};

} // namespace

TEST_F(RippleOverlayControllerFixture, ChoosesWhatToShowForEachShow)
{
    const QString ripple = QStringLiteral("collapseRipple");
    const QString fade = QStringLiteral("reducedMotionFade");
    const QString native = QStringLiteral("ceremonyLayers");
    const struct {
        CeremonyShow show;
        bool reduceMotion;
        QString content; // on each screen; empty for nothing
        qint64 closesAtMs;
    } cases[] = {
        { CeremonyShow::collapse(), false, ripple, 850 },
        { CeremonyShow::collapse(), true, fade, 1150 },
        // Reduce Motion turns every ceremony into the fade.
        { CeremonyShow::full(), true, fade, 1150 },
        { CeremonyShow::quick(), true, fade, 1150 },
        { CeremonyShow::milestone(3), true, fade, 1150 },
        // Without the ceremony page every start is drawn natively.
        { CeremonyShow::full(), false, native, 3200 },
        { CeremonyShow::quick(), false, native, 1500 },
        { CeremonyShow::milestone(3), false, native, 3400 },
    };
    qint64 now = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 reduce=%2").arg(int(c.show.kind())).arg(c.reduceMotion).toStdString());
        workspace.reducesMotion = c.reduceMotion;
        play(c.show);
        if (c.content.isEmpty()) {
            EXPECT_TRUE(controller->windows().empty());
            now += 5000;
            at(now);
            continue;
        }
        if (c.content == native) {
            ASSERT_TRUE(waitForWindows(2));
        }
        EXPECT_EQ(showing(), QStringList({ c.content, c.content }));
        EXPECT_EQ(controller->windows()[0]->geometry(), leftFrame);
        EXPECT_EQ(controller->windows()[1]->geometry(), rightFrame);
        at(now + c.closesAtMs - 1);
        EXPECT_EQ(controller->windows().size(), 2u);
        at(now + c.closesAtMs);
        EXPECT_TRUE(controller->windows().empty());
        now += 5000;
        at(now);
    }
}

// The quick start's native ceremony is the whole supernova, faster, over before its show's hard stop; the milestone's
// shows its hours where the full one names its sequence, and the quick one shows no caption.
TEST_F(RippleOverlayControllerFixture, QuickAndMilestoneStartsHaveNativeFormsOfTheirOwn)
{
    const struct {
        CeremonyShow show;
        QString caption; // empty: none
        qint64 endsAtMs; // the native layers are gone
    } cases[] = {
        { CeremonyShow::full(), QString(), 3100 },
        { CeremonyShow::quick(), QString(), 1300 },
        { CeremonyShow::milestone(10), QStringLiteral("10 HOURS"), 3100 },
        { CeremonyShow::milestone(0), QStringLiteral("1 HOUR"), 3100 },
    };
    qint64 now = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.toStdString() + " " + std::to_string(static_cast<int>(c.show.kind())));
        play(c.show);
        ASSERT_TRUE(waitForWindows(2));
        auto* layers = dynamic_cast<CeremonyLayerView*>(controller->windows()[0]->content());
        ASSERT_NE(layers, nullptr);
        const CeremonyGridModel& model = layers->renderer().model();
        if (c.show.kind() != CeremonyShow::Kind::full) {
            EXPECT_EQ(model.variant, CeremonyVariant::nova);
            EXPECT_EQ(
                model.captionImage, c.caption.isEmpty() ? QImage() : CeremonyGridModel::renderCaption(c.caption).image);
        }
        at(now + c.endsAtMs - 20);
        layers->step();
        EXPECT_TRUE(layers->layers().visible);
        EXPECT_GT(layers->lastFrameTime(), CeremonyGridModel::endTime - 0.1) << "the whole ceremony was played";
        at(now + c.endsAtMs);
        layers->step();
        EXPECT_TRUE(layers->isFinished());
        EXPECT_LE(c.endsAtMs, RippleOverlayController::hardStopDelay(c.show).count());
        now += 5000;
        at(now);
    }
}

TEST_F(RippleOverlayControllerFixture, EachShowHasItsHardStop)
{
    const struct {
        CeremonyShow show;
        std::chrono::milliseconds hardStop;
    } cases[] = {
        { CeremonyShow::milestone(10), 3400ms },
        { CeremonyShow::full(), 3200ms },
        { CeremonyShow::quick(), 1500ms },
        { CeremonyShow::collapse(), 3200ms },
    };
    workspace.composites = false; // the stops alone
    for (const auto& c : cases) {
        EXPECT_EQ(RippleOverlayController::hardStopDelay(c.show), c.hardStop);
        play(c.show);
        EXPECT_EQ(controller->hardStopCeiling(), c.hardStop);
    }
    EXPECT_EQ(CeremonyShow::milestone(2), CeremonyShow::milestone(2));
    EXPECT_NE(CeremonyShow::milestone(2), CeremonyShow::milestone(3));
}

TEST_F(RippleOverlayControllerFixture, NewerPlayMakesEveryOlderStepHarmless)
{
    play(CeremonyShow::collapse());
    ASSERT_EQ(controller->generation(), 1);
    at(500);
    // The first play's windows close at once and the second's take their place.
    const auto first = controller->windows();
    play(CeremonyShow::collapse());
    EXPECT_EQ(controller->generation(), 2);
    EXPECT_TRUE(
        std::none_of(first.begin(), first.end(), [](const auto& window) { return window && window->isVisible(); }));
    EXPECT_EQ(controller->windows().size(), 2u);
    // The first play's close at 850 ms finds a newer generation.
    at(1349);
    EXPECT_EQ(controller->windows().size(), 2u);
    at(1350);
    EXPECT_TRUE(controller->windows().empty());

    // A full ceremony at 3000 ms: the first two plays' hard stops (3200 and 3700 ms) leave it alone.
    at(3000);
    play(CeremonyShow::full());
    ASSERT_TRUE(waitForWindows(2));
    at(3700);
    EXPECT_EQ(controller->windows().size(), 2u);
    at(6199);
    EXPECT_EQ(controller->windows().size(), 2u);
    at(6200);
    EXPECT_TRUE(controller->windows().empty());
}

TEST_F(RippleOverlayControllerFixture, SecondStartReplacesAPreparationStillRunning)
{
    play(CeremonyShow::full());
    const int firstVariant = controller->lastVariantIndex();
    play(CeremonyShow::full());
    const int secondVariant = controller->lastVariantIndex();
    EXPECT_NE(firstVariant, secondVariant);
    // Both are prepared in turn; only the second is shown.
    ASSERT_TRUE(waitForWindows(2));
    test::processEvents();
    ASSERT_EQ(controller->windows().size(), 2u);
    for (const auto& window : controller->windows()) {
        const auto* layers = dynamic_cast<const CeremonyLayerView*>(window->content());
        ASSERT_NE(layers, nullptr);
        EXPECT_EQ(CeremonyVariants::rawValue(layers->renderer().model().variant), secondVariant);
    }
    // The first play's hard stop does not cut the second short.
    at(3199);
    EXPECT_EQ(controller->windows().size(), 2u);
    at(3200);
    EXPECT_TRUE(controller->windows().empty());
}

TEST_F(RippleOverlayControllerFixture, VariantNeverRepeatsAndOnlyFullStartsPickOne)
{
    workspace.composites = false; // picks without drawing
    EXPECT_EQ(controller->lastVariantIndex(), -1);
    std::set<int> seen;
    int last = -1;
    for (int i = 0; i < 60; ++i) {
        play(CeremonyShow::full());
        const int picked = controller->lastVariantIndex();
        ASSERT_GE(picked, 0);
        ASSERT_LT(picked, 5);
        EXPECT_NE(picked, last);
        seen.insert(picked);
        last = picked;
        for (CeremonyShow other : { CeremonyShow::quick(), CeremonyShow::collapse(), CeremonyShow::milestone(1) }) {
            play(other);
            EXPECT_EQ(controller->lastVariantIndex(), last);
        }
    }
    EXPECT_EQ(seen.size(), 5u);
}

TEST_F(RippleOverlayControllerFixture, DisabledPlaysNothingAndLeavesARunningOverlay)
{
    play(CeremonyShow::collapse());
    ASSERT_EQ(controller->windows().size(), 2u);
    settings.setCeremonyDisabled(true);
    for (CeremonyShow show : { CeremonyShow::full(), CeremonyShow::collapse(), CeremonyShow::quick() })
        play(show);
    EXPECT_EQ(controller->generation(), 1);
    EXPECT_EQ(controller->hardStopCeiling(), 3200ms);
    EXPECT_EQ(controller->lastVariantIndex(), -1);
    EXPECT_EQ(showing(), QStringList({ QStringLiteral("collapseRipple"), QStringLiteral("collapseRipple") }));
    at(850);
    EXPECT_TRUE(controller->windows().empty());
}

TEST_F(RippleOverlayControllerFixture, DisplayUnpluggedWhilePreparingLeavesTheOthers)
{
    play(CeremonyShow::full());
    screens = { rightFrame };
    ASSERT_TRUE(waitForWindows(1));
    test::processEvents();
    ASSERT_EQ(controller->windows().size(), 1u);
    EXPECT_EQ(controller->windows()[0]->geometry(), rightFrame);
    // Its buffer was made for that screen's size.
    const auto* layers = static_cast<const CeremonyLayerView*>(controller->windows()[0]->content());
    EXPECT_EQ(layers->renderer().model().width, 640);
}

TEST_F(RippleOverlayControllerFixture, WithoutACompositingManagerNoOverlayOpens)
{
    // The clear parts of a translucent window are black without one: no overlay rather than a black screen.
    workspace.composites = false;
    for (CeremonyShow show : { CeremonyShow::collapse(), CeremonyShow::full() })
        play(show);
    workspace.reducesMotion = true;
    play(CeremonyShow::full());
    test::processEvents();
    EXPECT_TRUE(controller->windows().empty());
    EXPECT_EQ(controller->generation(), 3);
}

TEST_F(RippleOverlayControllerFixture, OverlayIsClickThroughAboveEverythingAndNeverFocused)
{
    play(CeremonyShow::collapse());
    ASSERT_FALSE(controller->windows().empty());
    const CeremonyOverlayWindow& window = *controller->windows()[0];
    const Qt::WindowFlags flags = window.windowFlags();
    for (Qt::WindowType flag : { Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowTransparentForInput,
             Qt::WindowDoesNotAcceptFocus, Qt::X11BypassWindowManagerHint })
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isActiveWindow());
    EXPECT_EQ(window.content()->geometry(), QRect(QPoint(0, 0), leftFrame.size()));
}

// A quick or milestone start opens in the overlays made ahead for the next full start, which are made again once it is
// over, so that the full start after it still only maps its windows.
TEST_F(RippleOverlayControllerFixture, QuickAndMilestoneStartsOpenInTheWindowsMadeAhead)
{
    at(RippleOverlayController::prepareAheadDelay.count());
    ASSERT_TRUE(test::waitUntil(
        [&] { return controller->isPreparedAhead() && controller->windowsAhead().size() == 2u; }, 10000));
    qint64 now = RippleOverlayController::prepareAheadDelay.count();
    for (CeremonyShow show : { CeremonyShow::quick(), CeremonyShow::milestone(10) }) {
        SCOPED_TRACE(static_cast<int>(show.kind()));
        const std::vector<const CeremonyOverlayWindow*> ahead = controller->windowsAhead();
        play(show);
        ASSERT_TRUE(waitForWindows(2));
        for (std::size_t w = 0; w < 2; ++w)
            EXPECT_EQ(controller->windows()[w].data(), ahead[w]) << "a window of its own was made at the play";
        EXPECT_TRUE(controller->windowsAhead().empty());
        EXPECT_TRUE(controller->isPreparedAhead()) << "the full start's ceremony stays built";

        now += RippleOverlayController::hardStopDelay(show).count();
        at(now);
        EXPECT_TRUE(controller->windows().empty());
        EXPECT_TRUE(controller->windowsAhead().empty()) << "made in the step that took the overlays down";
        now += RippleOverlayController::windowsAheadGap.count();
        at(now);
        const std::vector<const CeremonyOverlayWindow*> again = controller->windowsAhead();
        ASSERT_EQ(again.size(), 2u);
        for (const CeremonyOverlayWindow* window : again) {
            EXPECT_TRUE(window->testAttribute(Qt::WA_WState_Created));
            EXPECT_FALSE(window->isVisible());
        }
        test::processEvents();
        now += 1000;
        at(now);
    }
    const std::vector<const CeremonyOverlayWindow*> ahead = controller->windowsAhead();
    play(CeremonyShow::full());
    ASSERT_EQ(controller->windows().size(), 2u) << "it waited for the queue";
    for (std::size_t w = 0; w < 2; ++w)
        EXPECT_EQ(controller->windows()[w].data(), ahead[w]);
}

// A full start that comes while its ceremony is still being built ahead (soon after a launch) opens that one as soon
// as it is built, in the windows made while it was built, with the play's own title following, rather than queueing
// a second build behind it; stopped before then, it shows nothing. The build's answer reaches the controller only
// through the event loop, so each play below surely comes while it is out.
TEST_F(RippleOverlayControllerFixture, AFullStartDuringTheBuildAheadTakesThatBuild)
{
    at(RippleOverlayController::prepareAheadDelay.count());
    const std::vector<const CeremonyOverlayWindow*> ahead = controller->windowsAhead();
    ASSERT_EQ(ahead.size(), 2u) << "the windows wait for the build";
    for (const CeremonyOverlayWindow* window : ahead) {
        EXPECT_TRUE(window->testAttribute(Qt::WA_WState_Created));
        EXPECT_FALSE(window->isVisible());
    }
    play(CeremonyShow::full());
    EXPECT_TRUE(controller->windows().empty());
    ASSERT_TRUE(waitForWindows(2));
    for (std::size_t w = 0; w < 2; ++w)
        EXPECT_EQ(controller->windows()[w].data(), ahead[w]) << "a window of its own was made at the play";
    EXPECT_FALSE(controller->isPreparedAhead()) << "the play built a ceremony of its own behind the one ahead";
    const auto* layers = dynamic_cast<const CeremonyLayerView*>(controller->windows()[0]->content());
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(CeremonyVariants::rawValue(layers->renderer().model().variant), controller->lastVariantIndex());
    EXPECT_TRUE(test::waitUntil([&] { return layers->renderer().hasTitle(); }, 10000)) << "the skill's title";

    const qint64 next = RippleOverlayController::prepareAheadDelay.count()
        + RippleOverlayController::hardStopDelay(CeremonyShow::full()).count()
        + RippleOverlayController::windowsAheadGap.count();
    at(next);
    EXPECT_TRUE(controller->windows().empty());
    play(CeremonyShow::full());
    controller->dismiss();
    ASSERT_TRUE(test::waitUntil([&] { return !controller->windowsAhead().empty() || !controller->windows().empty(); }));
    EXPECT_TRUE(controller->windows().empty()) << "a stopped play opened once its ceremony was built";
}

// Where the display reads a window's pixels itself, the overlays made ahead get such pixels with them, and the
// native ceremony of the play that takes them draws into them; the ripple's windows, made at its play, are Qt's.
TEST_F(RippleOverlayControllerFixture, OverlaysMadeAheadCarryThePixelsTheDisplayReadsAtEveryScale)
{
    std::vector<test::FakeWindowFrames*> made;
    controller = std::make_unique<RippleOverlayController>(RippleOverlayController::Services {
        .clock = clock,
        .settings = settings,
        .workspace = workspace,
        .screenFrames = [this] { return screens; },
        .schedule =
            [this](std::chrono::milliseconds delay, std::function<void()> step) {
                pending.push_back({ clock.now().addMSecs(delay.count()), std::move(step) });
            },
        .windowFrames =
            [&made](quintptr, QSize size) {
                made.push_back(new test::FakeWindowFrames(size));
                return std::unique_ptr<WindowFrames>(made.back());
            },
    });
    at(RippleOverlayController::prepareAheadDelay.count());
    ASSERT_TRUE(test::waitUntil([&] { return controller->isPreparedAhead(); }, 10000));
    const std::vector<const CeremonyOverlayWindow*> ahead = controller->windowsAhead();
    ASSERT_EQ(ahead.size(), 2u);
    ASSERT_EQ(made.size(), 2u);
    for (std::size_t w = 0; w < 2; ++w) {
        EXPECT_EQ(ahead[w]->frames(), made[w]);
        // The display's pixels, on a scaled screen more than the window's points.
        EXPECT_EQ(made[w]->size(), (QSizeF(ahead[w]->size()) * ahead[w]->devicePixelRatioF()).toSize());
        // Up out of sight already, so the play only moves it into place.
        EXPECT_EQ(made[w]->standBys, 1);
        EXPECT_EQ(made[w]->maps, 0);
        EXPECT_FALSE(ahead[w]->isVisible());
    }

    play(CeremonyShow::full());
    ASSERT_EQ(controller->windows().size(), 2u);
    for (std::size_t w = 0; w < 2; ++w) {
        const auto* layers = dynamic_cast<const CeremonyLayerView*>(controller->windows()[w]->content());
        ASSERT_NE(layers, nullptr);
        EXPECT_TRUE(layers->drawsItself());
        EXPECT_EQ(made[w]->maps, 1);
        EXPECT_GE(made[w]->shows, 1) << "the first frame came with the show";
    }

    // The collapse ripple borrows the windows made ahead for the next full start, and draws through their pixels
    // too; the next full start gets new ones as soon as the ripple's have closed.
    at(RippleOverlayController::prepareAheadDelay.count() + 4000);
    ASSERT_TRUE(test::waitUntil(
        [&] { return controller->isPreparedAhead() && controller->windowsAhead().size() == 2; }, 10000));
    made.clear();
    const std::vector<const CeremonyOverlayWindow*> borrowed = controller->windowsAhead();
    controller->play(CeremonyShow::collapse(), skillViolet, 0x7A78FF, std::nullopt);
    ASSERT_EQ(controller->windows().size(), 2u);
    for (std::size_t w = 0; w < 2; ++w) {
        const CeremonyOverlayWindow* window = controller->windows()[w];
        EXPECT_EQ(window, borrowed[w]);
        const auto* ripple = dynamic_cast<const TimedOverlayView*>(window->content());
        ASSERT_NE(ripple, nullptr);
        EXPECT_TRUE(ripple->drawsItself());
    }
    EXPECT_TRUE(controller->windowsAhead().empty());
    const qint64 closed
        = RippleOverlayController::prepareAheadDelay.count() + 4000 + RippleOverlayController::rippleCloseDelay.count();
    at(closed);
    EXPECT_TRUE(controller->windows().empty());
    EXPECT_TRUE(controller->windowsAhead().empty()) << "made in the step that took the ripple down";
    at(closed + RippleOverlayController::windowsAheadGap.count());
    EXPECT_EQ(controller->windowsAhead().size(), 2u) << "no windows made ahead again for the next full start";
    ASSERT_EQ(made.size(), 2u);
    for (const test::FakeWindowFrames* frames : made)
        EXPECT_EQ(frames->standBys, 1);
}

// An overlay made ahead has its drawing surface written already, clear, and unshown: the first frame of the first
// play after a launch then faults in no fresh page and pays for no first paint, which took it past 150 ms.
TEST(CeremonyOverlayWindow, MadeAheadItsSurfaceIsClearAndInMemoryBeforeItShows)
{
    // Larger than any block the allocator would take from memory it already holds, so its pages start out absent.
    const QRect frame(0, 0, 4096, 2304);
    CeremonyOverlayWindow window(frame, new QWidget);
    window.createAhead();
    EXPECT_FALSE(window.isVisible());
    ASSERT_NE(window.backingStore(), nullptr);
    const auto* surface = dynamic_cast<const QImage*>(window.backingStore()->paintDevice());
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->size(), frame.size());

    // Asked before any pixel is read below, since reading an absent page maps one.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<std::uintptr_t>(surface->constBits()) + page - 1) & ~(page - 1);
    const auto to
        = (reinterpret_cast<std::uintptr_t>(surface->constBits()) + static_cast<std::uintptr_t>(surface->sizeInBytes()))
        & ~(page - 1);
    ASSERT_GT(to, from);
    std::vector<unsigned char> resident((to - from) / page);
    ASSERT_EQ(::mincore(reinterpret_cast<void*>(from), to - from, resident.data()), 0);
    const auto absent = std::count_if(resident.begin(), resident.end(), [](unsigned char p) { return !(p & 1); });
    EXPECT_EQ(absent, 0) << "of " << resident.size() << " pages";

    const auto* pixels = reinterpret_cast<const quint32*>(surface->constBits());
    const qsizetype count = surface->sizeInBytes() / qsizetype(sizeof(quint32));
    EXPECT_EQ(std::count(pixels, pixels + count, 0u), count) << "every pixel clear";
}

TEST_F(RippleOverlayControllerFixture, BlackoutDefaultsToOn)
{
    EXPECT_TRUE(settings.isCeremonyBlackout());
    EXPECT_FALSE(settings.store().contains(QStringLiteral("ceremony.blackout")));
    settings.setCeremonyBlackout(false);
    EXPECT_FALSE(settings.isCeremonyBlackout());
    // The switch is off unless the user turned it on.
    EXPECT_FALSE(settings.isCeremonyDisabled());
}

// The controller goes while its preparation's thread still builds ceremonies for it (an application quitting just
// after a start): the work finishes on the queue, and nothing it hands back reaches the controller that is gone. Run
// under AddressSanitizer, a use of the controller's memory after it has gone stops the test.
TEST_F(RippleOverlayControllerFixture, GoesWhileItsPreparationStillWorks)
{
    // Large screens, several plays and a prepared-ahead build queued: the queue is busy well past the destruction.
    const auto overlays = [] {
        int count = 0;
        for (const QWidget* widget : QApplication::topLevelWidgets())
            count += dynamic_cast<const CeremonyOverlayWindow*>(widget) ? 1 : 0;
        return count;
    };
    // Other tests' windows, gone or going.
    test::processEvents();
    const int before = overlays();
    screens = { QRect(0, 0, 2560, 1440), QRect(2560, 0, 2560, 1440), QRect(5120, 0, 2560, 1440) };
    at(RippleOverlayController::prepareAheadDelay.count());
    play(CeremonyShow::full());
    play(CeremonyShow::quick());
    play(CeremonyShow::milestone(3));
    play(CeremonyShow::full());
    controller.reset();
    // What the queue posted back for the controller finds nothing to act on.
    test::processEvents();
    EXPECT_EQ(overlays(), before) << "a window of the controller outlived it";
    at(60000);
    test::processEvents();
    EXPECT_EQ(overlays(), before);
}
