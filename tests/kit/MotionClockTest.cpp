#include "kit/Easing.h"
#include "kit/MotionClock.h"
#include "kit/WrappedFonts.h"
#include "kit/CeremonyFonts.h"
#include "kit/DarkUI.h"

#include "support/FakeWorkspace.h"
#include "support/TestEnvironment.h"

#include <QFontDatabase>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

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
