#include "wrapped/CelebrationBurst.h"
#include "wrapped/DotBurst.h"
#include "wrapped/PulseRing.h"

#include "support/FakeMotionClock.h"
#include "support/PaintCount.h"
#include "support/PooledThreads.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace forvale;
using test::FakeMotionClock;

namespace {

const QList<QColor> three { Qt::red, Qt::green, Qt::blue };

} // namespace

TEST(DotBurst, FliesOutFadesInAndFadesOutWithinItsDuration)
{
    const QSizeF size(390, 120);
    struct Case {
        double elapsed;
        qsizetype dots;
        double opacity;
    };
    const Case cases[] = {
        { -0.01, 0, 0 }, // not started
        { 0, 30, 0 }, // all at the centre, invisible
        { 0.135, 30, 0.9 }, // t = 0.15: full
        { 0.63, 30, 0.9 }, // t = 0.7: about to fade
        { 0.765, 30, 0.45 }, // t = 0.85: half faded
        { 0.9, 30, 0 }, // t = 1: gone
        { 0.91, 0, 0 }, // over
    };
    for (const Case& c : cases) {
        const QList<BurstDot> dots = dotBurstFrame(size, c.elapsed, 0.9, three);
        ASSERT_EQ(dots.size(), c.dots) << c.elapsed;
        for (const BurstDot& dot : dots)
            EXPECT_NEAR(dot.color.alphaF(), c.opacity, 0.005) << c.elapsed;
    }
    for (const BurstDot& dot : dotBurstFrame(size, 0, 0.9, three))
        EXPECT_EQ(dot.centre, QPointF(195, 60));
    // At the end the cloud has spread, flattened, and sunk 12.
    for (const BurstDot& dot : dotBurstFrame(size, 0.9, 0.9, three)) {
        const QPointF away = dot.centre - QPointF(195, 72);
        EXPECT_LE(std::abs(away.y()), 122 * 0.6 + 1e-9);
        EXPECT_GE(std::hypot(away.x(), away.y() / 0.6), 54 - 1e-9);
    }
    EXPECT_TRUE(dotBurstFrame(size, 0.3, 0.9, {}).isEmpty());
}

TEST(DotBurst, UsesItsColoursInTurn)
{
    const QList<BurstDot> dots = dotBurstFrame(QSizeF(390, 120), 0.3, 0.9, three);
    for (int i = 0; i < dots.size(); ++i) {
        const QColor& expected = three[i % 3];
        EXPECT_EQ(dots[i].color.rgb(), expected.rgb()) << i;
    }
    for (const BurstDot& dot : dotBurstFrame(QSizeF(390, 120), 0.3, 0.9, { Qt::yellow }))
        EXPECT_EQ(dot.color.rgb(), QColor(Qt::yellow).rgb());
}

TEST(DotBurst, StopsDrawingFramesOnceItIsOver)
{
    FakeMotionClock clock;
    DotBurst burst(clock.now() + 0.2, three, 0.9, clock);
    burst.show();
    EXPECT_TRUE(burst.isAnimating());
    clock.advanceInFrames(1.2);
    EXPECT_FALSE(burst.isAnimating());
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(CelebrationBurst, PlaysFromItsDelayForOneSecondUnlessItLeftFirst)
{
    FakeMotionClock clock;
    const double appeared = clock.now();
    CelebrationBurst stays(three, 0.6, clock);
    stays.show();
    clock.advanceInFrames(0.59);
    EXPECT_FALSE(stays.isPlaying());
    clock.advanceInFrames(0.02);
    ASSERT_TRUE(stays.isPlaying());
    EXPECT_NEAR(*stays.start() - appeared, 0.6, 1e-9);
    clock.advanceInFrames(0.98);
    EXPECT_TRUE(stays.isPlaying());
    clock.advanceInFrames(0.02);
    EXPECT_TRUE(stays.isDone());
    EXPECT_FALSE(stays.isPlaying());
    // It plays once: showing it again schedules nothing.
    stays.hide();
    stays.show();
    EXPECT_EQ(clock.activeTimers(), 0);

    CelebrationBurst leaves(three, 0.6, clock);
    leaves.show();
    clock.advanceInFrames(0.3);
    leaves.hide();
    clock.advanceInFrames(2);
    EXPECT_TRUE(leaves.isTorn());
    EXPECT_FALSE(leaves.start());
}

TEST(CelebrationBurst, NeverShowsUnderReduceMotionAndLeavesNoTimerBehind)
{
    FakeMotionClock clock;
    clock.reducesMotion = true;
    CelebrationBurst still(three, 0.2, clock);
    still.show();
    EXPECT_EQ(clock.activeTimers(), 0);
    clock.advance(2);
    EXPECT_FALSE(still.start());

    clock.reducesMotion = false;
    {
        CelebrationBurst gone(three, 0.2, clock);
        gone.show();
        clock.advanceInFrames(0.5); // playing
        EXPECT_GT(clock.activeTimers(), 0);
    }
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(PulseRing, SwellsAndFadesInCyclesAfterItsDelay)
{
    struct Case {
        double seconds;
        qreal scale, opacity;
    };
    const Case cases[] = {
        { 0, 1, 0.75 },
        { 1.19, 1, 0.75 },
        { 1.2, 1, 0.75 }, // a cycle starts from rest
        { 2.799, 1.9, 0 }, // and ends swollen and clear
        { 2.8001, 1, 0.75 }, // then starts again
        { 2.8 + 1.6 * 3, 1, 0.75 },
    };
    for (const Case& c : cases) {
        const PulseRingLook look = pulseRingLook(c.seconds);
        EXPECT_NEAR(look.scale, c.scale, 0.002) << c.seconds;
        EXPECT_NEAR(look.opacity, c.opacity, 0.002) << c.seconds;
    }
    // An ease-out: past half of the swell at half of the cycle.
    EXPECT_GT(pulseRingLook(2.0).scale, 1.45);
}

TEST(PulseRing, RedrawsFastThroughTheFirstQuarterOfASwellAndSlowThroughTheRest)
{
    const double fast = pulseRingFrameInterval;
    const double slow = pulseRingSlowFrameInterval;
    EXPECT_DOUBLE_EQ(slow, 2 * fast); // the slow frames are every other fast one
    struct Case {
        double seconds, interval;
    };
    const Case cases[] = {
        { 1.2, fast }, // a swell starts
        { 1.2 + 0.39, fast },
        { 1.2 + 0.41, slow }, // past its first quarter
        { 1.2 + 1.5, slow },
        { 1.2 + 1.55, fast }, // the next swell starts before a slow frame would come
        { 2.8 + 0.1, fast },
        { 2.8 + 0.8, slow },
        { 2.8 + 1.6 * 5 + 0.2, fast },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(pulseRingFrameIntervalAfter(c.seconds), c.interval) << c.seconds;
}

TEST(PulseRing, PulsesOnlyOnScreenAndNeverUnderReduceMotion)
{
    FakeMotionClock clock;
    auto ring = std::make_unique<PulseRing>(Qt::cyan, 10, clock);
    EXPECT_EQ(ring->sizeHint(), QSize(21, 21));
    ring->resize(ring->sizeHint());
    ring->show();
    EXPECT_TRUE(ring->isPulsing());
    EXPECT_EQ(ring->ringFrame(), QRectF(5.5, 5.5, 10, 10));
    clock.advanceInFrames(2.0);
    EXPECT_GT(ring->look().scale, 1.4);
    ring->hide();
    EXPECT_EQ(clock.activeTimers(), 0);
    ring->show();
    EXPECT_EQ(clock.activeTimers(), 1);
    ring.reset();
    EXPECT_EQ(clock.activeTimers(), 0);

    clock.reducesMotion = true;
    PulseRing still(Qt::cyan, 10, clock);
    still.show();
    clock.advanceInFrames(3);
    EXPECT_FALSE(still.isPulsing());
    EXPECT_EQ(still.look(), PulseRingLook());
    EXPECT_EQ(clock.activeTimers(), 0);
}

// The ring swells some 20 frames a second for as long as the recap's rhythm page is on screen. Drawn afresh, its
// antialiased stroke was spread over Qt's pooled threads at every frame and woke them all; its frames are copies of
// images drawn once, which look as the ring drawn afresh does.
TEST(PulseRing, ItsFramesWakeNoPooledThreadAndLookAsTheRingDrawnAfresh)
{
    FakeMotionClock clock;
    QWidget page;
    page.resize(60, 60);
    auto* ring = new PulseRing(Qt::cyan, 14, clock, &page);
    ring->resize(ring->sizeHint());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    test::PaintCount paints;
    ring->installEventFilter(&paints);
    const auto frames = [&](double seconds) {
        for (double shown = 0; shown < seconds; shown += pulseRingFrameInterval) {
            clock.advance(pulseRingFrameInterval);
            ring->repaint();
        }
    };
    // The first swell draws what the next ones copy.
    frames(pulseRingDelay + pulseRingPeriod);
    const QMap<QString, qint64> before = test::pooledThreadSwitchesAtRest();
    const int painted = paints.count;
    frames(2 * pulseRingPeriod);
    EXPECT_GT(paints.count - painted, 90);
    EXPECT_EQ(test::pooledThreadsWokenSince(before), (QMap<QString, qint64>()));

    // Back at the start of a swell, where its image stands for exactly the ring's look.
    clock.advance(pulseRingPeriod - std::fmod(clock.now() - pulseRingDelay, pulseRingPeriod) + 0.001);
    ASSERT_NEAR(ring->look().scale, 1, 0.002);
    QImage afresh(ring->size(), QImage::Format_ARGB32_Premultiplied);
    afresh.fill(Qt::transparent);
    QPainter painter(&afresh);
    paintPulseRing(painter, ring->ringFrame(), Qt::cyan, ring->look());
    painter.end();
    const QImage copied = ring->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(copied.size(), afresh.size());
    int worst = 0;
    int drawn = 0;
    for (int y = 0; y < afresh.height(); ++y) {
        for (int x = 0; x < afresh.width(); ++x) {
            drawn += qAlpha(afresh.pixel(x, y)) > 0 ? 1 : 0;
            worst = std::max(worst, std::abs(qAlpha(afresh.pixel(x, y)) - qAlpha(copied.pixel(x, y))));
        }
    }
    EXPECT_GT(drawn, 20);
    EXPECT_LE(worst, 4); // the opacity applied to the copy rounds apart from the stroke's own
}
