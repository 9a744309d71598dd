#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "platform/FreedMemory.h"
#include "wrapped/AmbientDotField.h"
#include "wrapped/WrappedGlass.h"

#include "support/FakeMotionClock.h"

#include "kit/KitTestSupport.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

#include <sys/resource.h>

using namespace forvale;
using test::FakeMotionClock;

namespace {

// The allocator as the application sets it at its start: a block under a megabyte comes from the heap, whose top goes
// back to the system once freed.
[[maybe_unused]] const bool allocationPolicySet = (keepLargeAllocationsMapped(), true);

void setActive(QWidget& widget, bool active)
{
    QEvent event(active ? QEvent::WindowActivate : QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&widget, &event);
}

double frac(double x)
{
    return x - std::floor(x);
}

// The first 8-second windows from `from` on whose star shows and does not show.
double windowWithStar(bool shows, double from = 0)
{
    for (int k = int(std::ceil(from / 8));; ++k) {
        if ((frac(k * 0.318309) > 0.42) == shows)
            return 8.0 * k;
    }
}

} // namespace

TEST(AmbientDotField, HasFortySixFixedDotsInThreeGroups)
{
    const QList<AmbientDotField::Dot>& dots = AmbientDotField::dots();
    ASSERT_EQ(dots.size(), 46);
    const AmbientDotField::Dot& first = dots[0];
    EXPECT_DOUBLE_EQ(first.baseX, 0.03);
    EXPECT_DOUBLE_EQ(first.baseY, 0.03);
    EXPECT_DOUBLE_EQ(first.ampX, 2);
    EXPECT_DOUBLE_EQ(first.ampY, 1.5);
    EXPECT_DOUBLE_EQ(first.radius, 1);
    EXPECT_EQ(first.group, 0);
    int counts[3] = {};
    for (int i = 0; i < dots.size(); ++i) {
        const AmbientDotField::Dot& dot = dots[i];
        ++counts[dot.group];
        const int expectedGroup = (i % 10 == 7 || i % 10 == 8) ? 1 : (i % 10 == 9 ? 2 : 0);
        EXPECT_EQ(dot.group, expectedGroup) << i;
        EXPECT_GE(dot.baseX, 0.03);
        EXPECT_LE(dot.baseX, 0.97);
        EXPECT_GE(dot.speed, 0.08);
        EXPECT_LE(dot.speed, 0.2);
        EXPECT_GE(dot.radius, 1);
        EXPECT_LE(dot.radius, 1.5);
    }
    EXPECT_EQ(counts[0], 34);
    EXPECT_EQ(counts[1], 8);
    EXPECT_EQ(counts[2], 4);
}

TEST(AmbientDotField, ShootingStarCrossesTheFirstSecondOfSomeWindows)
{
    const QSizeF size(600, 400);
    const double with = windowWithStar(true);
    const double without = windowWithStar(false);
    EXPECT_FALSE(AmbientDotField::shootingStar(size, without + 0.5));
    ASSERT_TRUE(AmbientDotField::shootingStar(size, with + 0.5));
    EXPECT_FALSE(AmbientDotField::shootingStar(size, with + 1.1)); // gone at 1.1 s
    EXPECT_FALSE(AmbientDotField::shootingStar(size, with + 5));

    // It starts 120 left of the field, fades in over the first 15 % and is past the right edge at the end.
    const auto start = AmbientDotField::shootingStar(size, with);
    ASSERT_TRUE(start);
    EXPECT_DOUBLE_EQ(start->head.x(), -120);
    EXPECT_DOUBLE_EQ(start->alpha, 0);
    EXPECT_DOUBLE_EQ(AmbientDotField::shootingStar(size, with + 0.165 + 1e-9)->alpha, 1.0);
    const auto late = AmbientDotField::shootingStar(size, with + 1.0999);
    EXPECT_GT(late->head.x(), 600);
    EXPECT_LT(late->alpha, 0.01);
    // It falls 0.22 for every unit it travels.
    const auto a = AmbientDotField::shootingStar(size, with + 0.3);
    const auto b = AmbientDotField::shootingStar(size, with + 0.6);
    EXPECT_NEAR((b->head.y() - a->head.y()) / (b->head.x() - a->head.x()), 0.22, 1e-9);
}

TEST(AmbientDotField, MovesOnlyWhileItsWindowIsActive)
{
    FakeMotionClock clock;
    AmbientDotField field(clock);
    field.resize(300, 200);
    field.show();
    clock.advance(windowWithStar(false, clock.now()) + 2 - clock.now());
    setActive(field, true);
    EXPECT_TRUE(field.isAnimating());
    const double started = clock.now();
    clock.advance(AmbientDotField::driftFrameInterval - 0.001);
    EXPECT_DOUBLE_EQ(field.frameTime(), started); // not a frame yet
    clock.advance(0.002);
    EXPECT_NEAR(field.frameTime(), started + AmbientDotField::driftFrameInterval, 1e-9);

    setActive(field, false);
    EXPECT_FALSE(field.isAnimating());
    const double frozen = field.frameTime();
    clock.advance(3);
    EXPECT_DOUBLE_EQ(field.frameTime(), frozen);
    // Back in step with the clock, not where it stopped.
    setActive(field, true);
    EXPECT_DOUBLE_EQ(field.frameTime(), clock.now());

    field.hide();
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(AmbientDotField, DriftsAtFifteenFramesASecondAndTheStarCrossesAtThirty)
{
    // Frames counted over stretches of the clock: a window without a star, one whose star crosses in its first 1.1 s
    // (entered a little before the star, so its first moment is not missed), and the rest of that window.
    FakeMotionClock clock;
    AmbientDotField field(clock);
    field.resize(460, 640);
    field.show();
    const double noStar = windowWithStar(false, clock.now() + 8);
    const double star = windowWithStar(true, noStar + 8);
    const auto framesBetween = [&](double from, double to) {
        clock.advance(from - clock.now());
        int frames = 0;
        double shown = field.frameTime();
        double firstStarFrame = -1;
        while (clock.now() < to - 1e-9) {
            clock.advance(0.001);
            if (field.frameTime() != shown) {
                shown = field.frameTime();
                ++frames;
                if (firstStarFrame < 0 && AmbientDotField::shootingStar(QSizeF(field.size()), shown))
                    firstStarFrame = shown;
            }
        }
        return std::pair(frames, firstStarFrame);
    };
    clock.advance(noStar + 1 - clock.now());
    setActive(field, true);
    EXPECT_NEAR(framesBetween(noStar + 2, noStar + 6).first, 4 * 15, 1);
    const auto [crossing, firstStarFrame] = framesBetween(star - 0.5, star + 1.2);
    // Half a second of drift, then 1.2 s at the full rate.
    EXPECT_NEAR(crossing, 0.5 * 15 + 1.2 * 30, 2);
    EXPECT_GE(firstStarFrame, star);
    EXPECT_LE(firstStarFrame, star + AmbientDotField::frameInterval + 1e-9);
    EXPECT_NEAR(framesBetween(star + 2, star + 7).first, 5 * 15, 1);
}

TEST(AmbientDotField, ReduceMotionIsOneStillFrameWithoutAStar)
{
    FakeMotionClock clock;
    clock.reducesMotion = true;
    AmbientDotField field(clock);
    field.resize(300, 200);
    field.show();
    setActive(field, true);
    EXPECT_FALSE(field.isAnimating());
    EXPECT_EQ(clock.activeTimers(), 0);
    EXPECT_DOUBLE_EQ(field.frameTime(), 0);
}

TEST(AmbientDotField, PaintsTheColouredDotsWithHalosAndTheStarOnlyWhenAsked)
{
    const QSize size(600, 400);
    const double t = windowWithStar(true) + 0.3;
    const auto draw = [&](bool withStar) {
        return test::render(size.width(), size.height(), Qt::black,
            [&](QPainter& p) { AmbientDotField::paintField(p, QSizeF(size), t, withStar); });
    };
    const QImage plain = draw(false);
    const QImage starry = draw(true);
    const QPointF head = AmbientDotField::shootingStar(QSizeF(size), t)->head;
    ASSERT_TRUE(QRectF(0, 0, 600, 400).contains(head));
    EXPECT_GT(starry.pixelColor(head.toPoint()).lightness(), plain.pixelColor(head.toPoint()).lightness() + 40);

    // A violet dot: its centre in the violet at its alpha, its halo faint around it.
    const AmbientDotField::Dot& violet = AmbientDotField::dots()[7];
    const QPointF centre = AmbientDotField::position(violet, QSizeF(size), t);
    const double alpha = AmbientDotField::alpha(violet, t);
    const QColor core = plain.pixelColor(centre.toPoint());
    EXPECT_GT(core.blue(), core.green());
    const QPointF inHalo = centre + QPointF(violet.radius * 2, 0);
    const QColor halo = plain.pixelColor(inHalo.toPoint());
    EXPECT_TRUE(test::sameColor(halo, test::over(withOpacity(DarkUI::accent(), alpha * 0.2), Qt::black), 4));
}

TEST(AmbientDotField, AFrameRedrawsOnlyWhereADotOrTheStarMoved)
{
    // Every pixel that changes from one frame to the next lies in the region the frame repaints, and that region
    // is a small part of the window: the glass and the cards beneath stay as drawn.
    const QSizeF size(460, 640);
    const auto frameAt = [&](double t) {
        return test::render(int(size.width()), int(size.height()), Qt::black,
            [&](QPainter& painter) { AmbientDotField::paintField(painter, size, t, true); });
    };
    // A frame apart: without a star, during one and as it ends; and across a long pause (a window inactive).
    const double star = windowWithStar(true);
    const double noStar = windowWithStar(false);
    const struct {
        double from;
        double to;
    } cases[] = { { noStar + 3, noStar + 3 + 1.0 / 30 }, { star + 0.5, star + 0.5 + 1.0 / 30 },
        { star + 1.08, star + 1.08 + 1.0 / 30 }, { 40.0, 47.3 } };
    bool sawStar = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        sawStar = sawStar || AmbientDotField::shootingStar(size, c.from).has_value();
        const QImage before = frameAt(c.from);
        const QImage after = frameAt(c.to);
        const QRegion region = AmbientDotField::changedRegion(size, c.from, c.to, true);
        int changed = 0;
        int outside = 0;
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                if (before.pixel(x, y) == after.pixel(x, y))
                    continue;
                ++changed;
                if (!region.contains(QPoint(x, y)))
                    ++outside;
            }
        }
        EXPECT_GT(changed, 0);
        EXPECT_EQ(outside, 0);
        qint64 area = 0;
        for (const QRect& rect : region)
            area += qint64(rect.width()) * rect.height();
        EXPECT_LT(area, size.width() * size.height() / 10);
    }
    EXPECT_TRUE(sawStar) << "one of the moments falls in a star's crossing";
}

// A frame of the drifting dots repaints some eighty small boxes over the window's backdrop: drawn each under a clip
// of its own box (the backdrop's copied parts, each dot), no surface is drawn under the repaint's whole clip, which
// the raster engine first laid out in most of a megabyte of memory fresh from the system, at every frame (2.85-3.1 %
// of a core for the recap at rest). The pixels are those drawn under the whole clip.
TEST(AmbientDotField, AFrameOverTheBackdropTakesNoFreshMemoryAndDrawsTheSamePixels)
{
    FakeMotionClock clock;
    QWidget window;
    window.resize(440, 660);
    auto* glass = new WrappedGlass(std::nullopt, &window);
    glass->resize(window.size());
    auto* field = new AmbientDotField(clock, &window);
    field->resize(window.size());
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return glass->surface().isValid(); }, 10000));
    const QSizeF size(window.size());
    const double step = AmbientDotField::driftFrameInterval;
    const double start = windowWithStar(false) + 2;
    const auto faults = [] {
        rusage usage {};
        ::getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    };
    // The frames as the window shows them, the first ones before anything is counted.
    double t = start;
    const auto frame = [&] {
        clock.advance(t + step - clock.now());
        window.repaint(AmbientDotField::changedRegion(size, t, t + step, true));
        t += step;
    };
    for (int i = 0; i < 5; ++i)
        frame();
    const long before = faults();
    for (int i = 0; i < 30; ++i)
        frame();
    // A sanitizer's allocator stands in for the C library's and takes fresh memory its own way.
    if (!test::isSanitized)
        EXPECT_LT(faults() - before, 30) << "the frames took fresh memory";

    // Each dot under its own box draws what the whole clip draws, at every scale.
    for (const double ratio : { 1.0, 1.5, 2.0 }) {
        SCOPED_TRACE(ratio);
        const QRegion region = AmbientDotField::changedRegion(size, start, start + step, true);
        const auto draw = [&](AmbientDotField::Clip clip) {
            QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::black);
            QPainter painter(&image);
            painter.setClipRegion(region);
            AmbientDotField::paintField(painter, size, start + step, true, clip);
            return image;
        };
        EXPECT_EQ(draw(AmbientDotField::Clip::eachItsOwn), draw(AmbientDotField::Clip::whole));
    }
}
