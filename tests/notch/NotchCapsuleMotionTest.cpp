/*
 * Tests that drive NotchCapsuleMotion with a fake clock and check the frame it aims for
 * (capsuleFrame) against the frame it shows (displayedFrame). They also check the row, shadow, dot
 * and view opacities, the dot's pulse, and the frame interval it asks the clock for. Expanding and
 * collapsing move over time, with the row fading in after the capsule starts and gone before it
 * ends. morphEnded, collapseEnded, pulseFrame and fadedOut mark these points. When the clock
 * reports reduce motion, changes happen at once. A frame interval of nullopt means nothing is
 * moving and no frames are requested.
 */
#include "notch/NotchCapsuleMotion.h"

#include "support/FakeMotionClock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace forvale;

namespace {

// A narrow collapsed capsule, an expanded one and a wider expanded one, all on the top edge.
const QRectF collapsed(860, 0, 200, 32);
const QRectF expanded(780, 0, 360, 90);
const QRectF wider(740, 0, 440, 90);

class NotchCapsuleMotionTest : public ::testing::Test {
protected:
    // Declared before motion, so the clock exists before motion is built from it.
    test::FakeMotionClock clock;
    NotchCapsuleMotion motion { clock, collapsed };
};

// True only when the shown frame matches neither end and its width lies strictly between theirs.
// Between 200 and 360 wide, a frame 280 wide passes.
bool isBetween(const QRectF& shown, const QRectF& from, const QRectF& to)
{
    return shown != from && shown != to && shown.width() > std::min(from.width(), to.width())
        && shown.width() < std::max(from.width(), to.width());
}

} // namespace

TEST_F(NotchCapsuleMotionTest, ExpandsOnASpringWithTheRowFadingInAfterAMoment)
{
    QSignalSpy ended(&motion, &NotchCapsuleMotion::morphEnded);
    motion.expand(expanded);
    EXPECT_TRUE(motion.isExpanded());
    EXPECT_EQ(motion.capsuleFrame(), expanded);
    EXPECT_EQ(motion.displayedFrame(), collapsed) << "it grows from where it shows";
    EXPECT_EQ(motion.rowOpacity(), 0);
    EXPECT_EQ(motion.shadowOpacity(), NotchCapsuleMotion::expandedShadowOpacity);
    EXPECT_EQ(motion.frameInterval(), MotionClock::frameInterval);

    clock.advanceInFrames(0.08);
    EXPECT_TRUE(isBetween(motion.displayedFrame(), collapsed, expanded));
    EXPECT_EQ(motion.rowOpacity(), 0) << "the row waits for the capsule";
    clock.advanceInFrames(0.2);
    EXPECT_GT(motion.rowOpacity(), 0);
    EXPECT_LT(motion.rowOpacity(), 1);
    clock.advanceInFrames(1.5);
    EXPECT_EQ(motion.displayedFrame(), expanded);
    EXPECT_EQ(motion.rowOpacity(), 1);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(motion.isMorphing());
    EXPECT_EQ(motion.frameInterval(), std::nullopt) << "at rest no frame wakes the application";

    // Expanding again while already expanded changes neither the target nor the motion.
    motion.expand(wider); // already expanded: nothing moves
    EXPECT_EQ(motion.capsuleFrame(), expanded);
}

TEST_F(NotchCapsuleMotionTest, CollapsesEasingInAndSaysSoOnceDown)
{
    motion.expand(expanded);
    clock.advanceInFrames(2);
    QSignalSpy down(&motion, &NotchCapsuleMotion::collapseEnded);
    motion.collapse();
    EXPECT_FALSE(motion.isExpanded());
    EXPECT_EQ(motion.capsuleFrame(), collapsed);
    clock.advanceInFrames(0.05);
    const QRectF early = motion.displayedFrame();
    EXPECT_TRUE(isBetween(early, expanded, collapsed));
    // Soon after the collapse starts, less than a tenth of the 160 px difference is covered, so
    // the width is still above 344.
    EXPECT_GT(early.width() - collapsed.width(), 0.9 * (expanded.width() - collapsed.width()))
        << "easing in, it leaves slowly";
    clock.advanceInFrames(0.1);
    EXPECT_EQ(motion.rowOpacity(), 0) << "the row is gone before the capsule";
    EXPECT_EQ(down.count(), 0);
    clock.advanceInFrames(0.1);
    EXPECT_EQ(motion.displayedFrame(), collapsed);
    EXPECT_EQ(down.count(), 1);
    EXPECT_EQ(motion.shadowOpacity(), 0);
    EXPECT_EQ(motion.frameInterval(), std::nullopt);
    motion.collapse();
    EXPECT_EQ(down.count(), 1);
}

TEST_F(NotchCapsuleMotionTest, AnExpansionDuringTheCollapseWinsFromWhereTheCapsuleIs)
{
    motion.expand(expanded);
    clock.advanceInFrames(2);
    QSignalSpy down(&motion, &NotchCapsuleMotion::collapseEnded);
    motion.collapse();
    clock.advanceInFrames(0.12);
    const QRectF midway = motion.displayedFrame();
    // An expansion cut into a collapse starts from the shown frame, with no jump back to either
    // end.
    motion.expand(expanded);
    EXPECT_EQ(motion.displayedFrame(), midway);
    clock.advanceInFrames(2);
    EXPECT_EQ(down.count(), 0);
    EXPECT_EQ(motion.displayedFrame(), expanded);
    EXPECT_EQ(motion.shadowOpacity(), NotchCapsuleMotion::expandedShadowOpacity);
}

TEST_F(NotchCapsuleMotionTest, ANewWidthRetargetsTheRunningMotionOrMovesAtOnce)
{
    // retarget returns false when it changes nothing, as here while collapsed or when given the
    // current target.
    EXPECT_FALSE(motion.retarget(wider)) << "collapsed, there is no expanded frame to change";
    motion.expand(expanded);
    clock.advanceInFrames(0.05);
    EXPECT_TRUE(motion.retarget(wider));
    EXPECT_NE(motion.displayedFrame(), wider) << "the spring heads there";
    clock.advanceInFrames(2);
    EXPECT_EQ(motion.displayedFrame(), wider);
    EXPECT_FALSE(motion.retarget(wider));
    EXPECT_TRUE(motion.retarget(expanded));
    // With no motion running, a new target is shown at once.
    EXPECT_EQ(motion.displayedFrame(), expanded) << "at rest it jumps";
}

TEST_F(NotchCapsuleMotionTest, TheDotPulsesAfterAPauseAtHalfTheDisplaysRate)
{
    motion.expand(expanded);
    motion.startPulse();
    EXPECT_EQ(motion.pulseDepth(), 0);
    clock.advanceInFrames(NotchCapsuleMotion::pulseDelay);
    EXPECT_NEAR(motion.pulseDepth(), 0, 1e-9);
    clock.advanceInFrames(NotchCapsuleMotion::pulseHalfPeriod);
    // At full depth the dot shows at 0.45 opacity, scaled by a further 0.4 when dotOpacity is
    // asked with true, and drawn at 0.7 of its size.
    EXPECT_NEAR(motion.pulseDepth(), 1, 1e-6);
    EXPECT_NEAR(motion.dotOpacity(false), 0.45, 1e-6);
    EXPECT_NEAR(motion.dotOpacity(true), 0.4 * 0.45, 1e-6);
    EXPECT_NEAR(motion.dotScale(), 0.7, 1e-6);
    EXPECT_EQ(motion.frameInterval(), NotchCapsuleMotion::pulseFrameInterval) << "the pulse alone runs slower";

    QSignalSpy frames(&motion, &NotchCapsuleMotion::pulseFrame);
    clock.advance(1.0);
    // With only the pulse running, one second brings about 30 pulseFrame signals, give or take
    // one.
    EXPECT_NEAR(double(frames.count()), 30, 1);
    clock.advance(NotchCapsuleMotion::pulseHalfPeriod - 1.0);
    EXPECT_NEAR(motion.pulseDepth(), 0, 1e-6) << "half a cycle on, the dot is whole again";

    motion.retarget(wider);
    EXPECT_EQ(motion.frameInterval(), NotchCapsuleMotion::pulseFrameInterval) << "a jump needs no frames";
    motion.collapse();
    EXPECT_FALSE(motion.isPulsing());
    EXPECT_EQ(motion.dotOpacity(false), 1);
    EXPECT_EQ(motion.frameInterval(), MotionClock::frameInterval) << "the collapse gets every frame again";
}

TEST_F(NotchCapsuleMotionTest, FadesTheViewOutOnceAndMayBeTakenDownThen)
{
    auto owned = std::make_unique<NotchCapsuleMotion>(clock, collapsed);
    int faded = 0;
    // The slot destroys the motion from inside its own signal; the test checks that this works and
    // leaves no timers running on the clock.
    QObject::connect(owned.get(), &NotchCapsuleMotion::fadedOut, [&] {
        ++faded;
        owned.reset();
    });
    ASSERT_TRUE(owned->fadeOut());
    clock.advanceInFrames(NotchCapsuleMotion::fadeOutDuration / 2);
    // Halfway through the fade the view is near half opacity, within 0.07.
    EXPECT_NEAR(owned->viewOpacity(), 0.5, 0.07);
    clock.advanceInFrames(1);
    EXPECT_EQ(faded, 1);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(clock.activeTimers(), 0);
}

// The pulse follows the desktop's setting while it is wanted: it stops at rest when Reduce Motion comes on, starts
// again when it goes off, and stays stopped once stopped.
TEST_F(NotchCapsuleMotionTest, ThePulseFollowsReduceMotionAsItChanges)
{
    // Changes the flag and announces it, as the desktop would when the setting changes.
    const auto setReduceMotion = [this](bool on) {
        clock.reducesMotion = on;
        clock.announceReduceMotionChanged();
    };
    motion.expand(expanded);
    motion.startPulse();
    clock.advanceInFrames(NotchCapsuleMotion::pulseDelay + NotchCapsuleMotion::pulseHalfPeriod);
    ASSERT_NEAR(motion.pulseDepth(), 1, 1e-6);
    QSignalSpy frames(&motion, &NotchCapsuleMotion::pulseFrame);
    setReduceMotion(true);
    EXPECT_FALSE(motion.isPulsing());
    EXPECT_EQ(motion.pulseDepth(), 0);
    // Stopping the pulse sends one last frame so the dot is redrawn at rest.
    EXPECT_EQ(frames.count(), 1) << "the dot is drawn whole once";
    setReduceMotion(false);
    EXPECT_TRUE(motion.isPulsing());
    clock.advanceInFrames(NotchCapsuleMotion::pulseDelay + NotchCapsuleMotion::pulseHalfPeriod);
    EXPECT_NEAR(motion.pulseDepth(), 1, 1e-6);
    // An explicit stop wins: later changes to the setting do not restart the pulse.
    motion.stopPulse();
    setReduceMotion(true);
    setReduceMotion(false);
    EXPECT_FALSE(motion.isPulsing());
}

TEST_F(NotchCapsuleMotionTest, UnderReduceMotionEverythingJumps)
{
    clock.reducesMotion = true;
    QSignalSpy down(&motion, &NotchCapsuleMotion::collapseEnded);
    motion.expand(expanded);
    EXPECT_EQ(motion.displayedFrame(), expanded);
    EXPECT_EQ(motion.rowOpacity(), 1);
    motion.startPulse();
    EXPECT_FALSE(motion.isPulsing());
    motion.collapse();
    EXPECT_EQ(motion.displayedFrame(), collapsed);
    EXPECT_EQ(down.count(), 1);
    // Under reduce motion fadeOut refuses and returns false.
    EXPECT_FALSE(motion.fadeOut());
    EXPECT_EQ(motion.frameInterval(), std::nullopt);
}
