#include "kit/Easing.h"
#include "kit/MotionClock.h"
#include "kit/WrappedFonts.h"
#include "kit/CeremonyFonts.h"
#include "kit/DarkUI.h"

#include "support/FakeMotionClock.h"
#include "support/FakeWorkspace.h"
#include "support/TestEnvironment.h"

#include <QFontDatabase>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace forvale;

TEST(SystemMotionClock, DelayedStepsRunOnceAndNeverAfterTheirOwnerIsGone)
{
    bool reduce = false;
    SystemMotionClock clock([&] { return reduce; });
    EXPECT_FALSE(clock.reduceMotion());
    reduce = true;
    EXPECT_TRUE(clock.reduceMotion()); // asked afresh every time

    QObject owner;
    int ran = 0;
    QPointer<MotionTimer> timer = clock.after(&owner, 0, [&] { ++ran; });
    EXPECT_EQ(timer->parent(), &owner);
    ASSERT_TRUE(test::waitUntil([&] { return ran == 1; }));
    // The one-shot timer removes itself once it has fired.
    EXPECT_TRUE(test::waitUntil([&] { return timer.isNull(); }));

    auto doomed = std::make_unique<QObject>();
    bool ranForDoomed = false;
    clock.after(doomed.get(), 0, [&] { ranForDoomed = true; });
    doomed.reset();
    test::processEvents();
    test::processEvents();
    EXPECT_FALSE(ranForDoomed);
}

// The desktop's Reduce Motion turned off or on reaches what holds motion through the clock, once per change, and the
// clock answers the new way.
TEST(SystemMotionClock, FollowsTheWorkspacesReduceMotionAsItChanges)
{
    test::FakeWorkspace workspace;
    SystemMotionClock clock([&workspace] { return workspace.reduceMotion(); });
    clock.follow(workspace);
    QSignalSpy heard(&clock.reduceMotionChanges(), &ReduceMotionChanges::changed);
    workspace.setReducesMotion(true);
    EXPECT_EQ(heard.count(), 1);
    EXPECT_TRUE(clock.reduceMotion());
    workspace.setReducesMotion(false);
    EXPECT_EQ(heard.count(), 2);
    EXPECT_FALSE(clock.reduceMotion());
}

TEST(SystemMotionClock, TimeOnlyMovesForward)
{
    SystemMotionClock clock({});
    EXPECT_FALSE(clock.reduceMotion());
    const double first = clock.now();
    EXPECT_GE(clock.now(), first);
}

// Animations' frame timers fall on the clock's multiples of their intervals wherever each was started: one at a
// thirtieth and one at a fifteenth of a second wake the process 30 times a second between them, not 45, and each frame
// of the slower one is one of the faster one's.
TEST(MotionClock, FrameTimersOfOneClockShareTheirFrames)
{
    test::FakeMotionClock clock;
    QObject owner;
    QList<double> fast;
    QList<double> slow;
    MotionTimer* thirtieths = clock.createFrameTimer(&owner, [&] { fast.append(clock.now()); });
    MotionTimer* fifteenths = clock.createFrameTimer(&owner, [&] { slow.append(clock.now()); });
    EXPECT_FALSE(thirtieths->isActive());
    EXPECT_EQ(thirtieths->parent(), &owner);
    clock.advance(0.0123);
    thirtieths->start(1.0 / 30, true);
    clock.advance(0.0411);
    fifteenths->start(1.0 / 15, true);
    // The moments anything fires, one wakeup at a time.
    const auto wakeupsOver = [&](double seconds) {
        int wakeups = 0;
        const double end = clock.now() + seconds;
        while (clock.now() < end - 1e-9) {
            const qsizetype fired = fast.size() + slow.size();
            clock.advanceToNextTimer(end - clock.now());
            wakeups += fast.size() + slow.size() > fired ? 1 : 0;
        }
        return wakeups;
    };
    EXPECT_NEAR(wakeupsOver(3), 90, 1);
    EXPECT_NEAR(double(slow.size()), 45, 1);
    for (const double t : std::as_const(slow)) {
        EXPECT_TRUE(fast.contains(t)) << t;
        EXPECT_NEAR(std::remainder(t, 1.0 / 15), 0, 1e-9);
    }

    thirtieths->stop();
    EXPECT_NEAR(wakeupsOver(2), 30, 1);
    fifteenths->stop();
    EXPECT_EQ(clock.activeTimers(), 0);
    EXPECT_EQ(wakeupsOver(1), 0);
    fifteenths->start(1.0 / 15, true);
    EXPECT_EQ(clock.activeTimers(), 1);
    delete fifteenths; // its owner gone
    EXPECT_EQ(clock.activeTimers(), 0);
}

// The steps due at one frame run in one pass: a step that stops or destroys another frame timer due then keeps it from
// firing, and a one-shot frame timer fires once, at the next multiple of its interval.
TEST(MotionClock, AFrameStepMayStopOrDestroyAnotherTimerDueAtTheSameFrame)
{
    test::FakeMotionClock clock;
    QObject owner;
    auto doomedOwner = std::make_unique<QObject>();
    int first = 0;
    int stopped = 0;
    int doomed = 0;
    int once = 0;
    MotionTimer* second = nullptr;
    MotionTimer* stopping = clock.createFrameTimer(&owner, [&] {
        ++first;
        second->stop();
        doomedOwner.reset();
    });
    second = clock.createFrameTimer(&owner, [&] { ++stopped; });
    MotionTimer* third = clock.createFrameTimer(doomedOwner.get(), [&] { ++doomed; });
    MotionTimer* oneShot = clock.createFrameTimer(&owner, [&] { ++once; });
    for (MotionTimer* timer : { stopping, second, third })
        timer->start(0.1, true);
    oneShot->start(0.1, false);
    clock.advance(0.1 - 0.001);
    EXPECT_EQ(first + once, 0);
    clock.advance(0.001);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(doomed, 0);
    clock.advance(1);
    EXPECT_EQ(first, 11);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(stopped + doomed, 0);
    stopping->stop();
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(Easing, EaseOutCubicAndTheStandardEaseOut)
{
    struct Case {
        double progress, value;
    };
    for (const Case c : { Case { -1, 0 }, Case { 0, 0 }, Case { 0.5, 0.875 }, Case { 1, 1 }, Case { 2, 1 } })
        EXPECT_DOUBLE_EQ(easeOutCubic(c.progress), c.value) << c.progress;
    const QEasingCurve curve = standardEaseOut();
    EXPECT_DOUBLE_EQ(curve.valueForProgress(0), 0);
    EXPECT_DOUBLE_EQ(curve.valueForProgress(1), 1);
    EXPECT_GT(curve.valueForProgress(0.5), 0.6); // fast first
}

TEST(WrappedFonts, HeroIsTheTitleFontElseTheSemiboldUIFontOfTheSameSize)
{
    CeremonyFonts::removeRegisteredFonts();
    if (!CeremonyFonts::titleFamily()) {
        for (const qreal size : { 12.0, 36.0 }) {
            const QFont hero = WrappedFonts::hero(size);
            EXPECT_EQ(hero.family(), DarkUI::uiFontFamily());
            EXPECT_EQ(hero.weight(), QFont::DemiBold);
            EXPECT_DOUBLE_EQ(hero.pointSizeF(), DarkUI::font(size).pointSizeF());
        }
    }
    // Asked at every call: once the title font is registered, the next call uses it.
    if (CeremonyFonts::registerBundledFonts()) {
        const QFont hero = WrappedFonts::hero(36);
        EXPECT_EQ(hero.family(), *CeremonyFonts::titleFamily());
        EXPECT_DOUBLE_EQ(hero.pointSizeF(), CeremonyFonts::titleFont(36).pointSizeF());
    }
    CeremonyFonts::removeRegisteredFonts();
}
