#include "ceremony/CeremonyFades.h"

#include "ceremony/CeremonyOverlayWindow.h"
#include "ceremony/TimedOverlayView.h"
#include "support/FakeClock.h"
#include "support/FakeWindowFrames.h"
#include "support/PaintCount.h"
#include "support/PooledThreads.h"
#include "support/TestEnvironment.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>

using namespace forvale;
using forvale::test::FakeClock;

namespace {

const QColor violet(0x7A, 0x78, 0xFF);

QImage painted(void (*paint)(QPainter&, QSizeF, double, const QColor&), QSize size, double t)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QSizeF(size), t, violet);
    painter.end();
    return image;
}

} // namespace

TEST(CollapseRipple, RingClosesInOnTheCentre)
{
    const QSizeF screen(1440, 900);
    const double start = 1.05 * std::hypot(720.0, 450.0); // about 891.5 points
    const struct {
        double t;
        std::optional<double> radius;
        double opacity;
    } cases[] = {
        { -0.01, std::nullopt, 0 },
        { 0, start, 0.15 },
        { 0.3, 0.75 * start, 0.325 },
        { 0.59, (1 - std::pow(0.59 / 0.6, 2)) * start, 0.5 * (0.3 + 0.7 * 0.59 / 0.6) },
        { 0.6, std::nullopt, 0 },
        { 2, std::nullopt, 0 },
    };
    for (const auto& c : cases) {
        const auto ring = CollapseRipple::ringAt(c.t, screen);
        ASSERT_EQ(ring.has_value(), c.radius.has_value()) << c.t;
        if (!ring)
            continue;
        EXPECT_NEAR(ring->radius, *c.radius, 1e-9) << c.t;
        EXPECT_NEAR(ring->opacity, c.opacity, 1e-9) << c.t;
        EXPECT_EQ(ring->centre, QPointF(720, 450));
    }
    EXPECT_NEAR(start, 891.5, 0.1);
}

TEST(CollapseRipple, TinyCanvasDrawsNothingOnceTheRingIsAPoint)
{
    // The half diagonal of 2 × 2 is √2, so the ring starts at 1.48 points and falls below 1 at about 0.35 s.
    EXPECT_TRUE(CollapseRipple::ringAt(0.3, QSizeF(2, 2)).has_value());
    EXPECT_FALSE(CollapseRipple::ringAt(0.4, QSizeF(2, 2)).has_value());
    EXPECT_FALSE(CollapseRipple::ringAt(0, QSizeF(0, 0)).has_value());
}

TEST(CollapseRipple, StrokesTheRingInTheAccent)
{
    const QImage image = painted(&CollapseRipple::paint, QSize(400, 300), 0.3);
    const double radius = 0.75 * 1.05 * 250; // half diagonal of 400 × 300 is 250
    const QColor onRing = image.pixelColor(static_cast<int>(200 + radius), 150);
    EXPECT_NEAR(onRing.alphaF(), 0.325, 0.05);
    EXPECT_GT(onRing.blue(), onRing.green());
    EXPECT_EQ(image.pixelColor(200, 150).alpha(), 0); // inside the ring
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(
        painted(&CollapseRipple::paint, QSize(400, 300), 0.6), painted(&CollapseRipple::paint, QSize(400, 300), -1));
}

// The ring is stroked straight into the pixels, as the raster engine strokes it: as bright in all (the engine's comes
// a few hundredths short of its pen's width along the diagonals), and no pixel far off the engine's (which draws a
// circle as a polygon of short straight strokes, a fraction of a pixel off it on a small ring), at every scale, from
// the ring the screen cuts to the small one at the end.
TEST(CollapseRipple, StrokesTheRingAsTheRasterEngineDoes)
{
    const QSizeF size(500, 320);
    for (const double ratio : { 1.0, 1.25, 1.5, 2.0 }) {
        for (const double t : { 0.2, 0.35, 0.55 }) {
            SCOPED_TRACE(testing::Message() << ratio << "x at " << t);
            const int level = qRound(255 * CollapseRipple::ringAt(t, size)->opacity);
            const auto draw = [&](bool engine) {
                QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                image.setDevicePixelRatio(ratio);
                QPainter painter(&image);
                // A clip of its own leaves the stroke to the engine.
                if (engine)
                    painter.setClipRect(QRectF(QPointF(0, 0), size));
                CollapseRipple::paint(painter, size, t, violet);
                return image;
            };
            const QImage ours = draw(false);
            const QImage engine = draw(true);
            qint64 ourAlpha = 0;
            qint64 engineAlpha = 0;
            int worst = 0;
            for (int y = 0; y < ours.height(); ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(ours.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(engine.constScanLine(y));
                for (int x = 0; x < ours.width(); ++x) {
                    ourAlpha += qAlpha(a[x]);
                    engineAlpha += qAlpha(b[x]);
                    worst = std::max(worst, std::abs(qAlpha(a[x]) - qAlpha(b[x])));
                }
            }
            EXPECT_GT(engineAlpha, 0);
            EXPECT_NEAR(double(ourAlpha), double(engineAlpha), 0.06 * double(engineAlpha));
            EXPECT_LE(worst, level * 2 / 5) << "of the ring's " << level;
        }
    }
}

// The ripple and the fade are drawn on the thread that draws their frames, a full screen at the display's pixels:
// the raster engine handed their strokes and fills to the global pool's threads in batches and waited for them,
// dozens of times a frame.
TEST(TimedOverlayView, ItsFramesWakeNoPooledThread)
{
    const struct {
        const char* name;
        std::function<TimedOverlayView*(const FakeClock&, QDateTime)> make;
    } cases[] = {
        { "ripple",
            [](const FakeClock& clock, QDateTime start) { return new CollapseRippleView(clock, start, violet); } },
        { "fade",
            [](const FakeClock& clock, QDateTime start) { return new ReducedMotionFadeView(clock, start, violet); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        const QDateTime start = clock.now();
        test::FakeWindowFrames* frames = nullptr;
        CeremonyOverlayWindow window(QRect(0, 0, 1440, 900), new QWidget);
        window.createAhead(test::FakeWindowFrames::factory(&frames));
        ASSERT_NE(frames, nullptr);
        TimedOverlayView* view = c.make(clock, start);
        window.setTimedContent(view);
        const QMap<QString, qint64> before = test::pooledThreadSwitchesAtRest();
        window.show();
        for (const double t : { 0.1, 0.2, 0.3, 0.4, 0.5 }) {
            clock.set(start.addMSecs(static_cast<qint64>(t * 1000)));
            ASSERT_TRUE(test::waitUntil([&] { return std::abs(view->frameTime() - t) < 1e-9; }, 10000));
        }
        EXPECT_EQ(test::pooledThreadsWokenSince(before), (QMap<QString, qint64>()));
    }
}

TEST(ReducedMotionFade, VeilRisesAndFalls)
{
    const struct {
        double t;
        std::optional<double> veil;
    } cases[] = {
        { -0.01, std::nullopt },
        { 0, 0 },
        { 0.15, 0.11 },
        { 0.3, 0.22 },
        { 0.6, 0.11 },
        { 0.9, std::nullopt },
    };
    for (const auto& c : cases) {
        const auto veil = ReducedMotionFade::veilAt(c.t);
        ASSERT_EQ(veil.has_value(), c.veil.has_value()) << c.t;
        if (!veil)
            continue;
        EXPECT_NEAR(veil->veilOpacity, *c.veil, 1e-9) << c.t;
        EXPECT_NEAR(veil->glowOpacity, 0.9 * *c.veil, 1e-9) << c.t;
    }
}

// A ripple's frame repaints only the ring's area where it was and where it is: every pixel the ring draws, its
// smoothing included, lies within it, at any scale, and it is a thin band of the screen, not the screen.
TEST(CollapseRipple, TheRingsAreaHoldsEveryPixelItDrawsAndLittleMore)
{
    const QSizeF size(800, 500);
    for (const double ratio : { 1.0, 1.25, 1.5, 2.0 }) {
        for (const double t : { 0.15, 0.3, 0.45, 0.58 }) {
            SCOPED_TRACE(testing::Message() << ratio << "x at " << t);
            QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            image.setDevicePixelRatio(ratio);
            QPainter painter(&image);
            CollapseRipple::paint(painter, size, t, violet);
            painter.end();
            const QRegion area = CollapseRipple::area(size, t, ratio);
            qint64 drawn = 0;
            for (int y = 0; y < image.height(); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    if (row[x] == 0)
                        continue;
                    ++drawn;
                    ASSERT_TRUE(area.contains(QPoint(x, y))) << x << ", " << y;
                }
            }
            EXPECT_GT(drawn, 0);
            qint64 covered = 0;
            for (const QRect& rect : area)
                covered += qint64(rect.width()) * rect.height();
            EXPECT_LT(covered, qint64(image.width()) * image.height() / 5);
        }
    }
    EXPECT_TRUE(CollapseRipple::area(size, CollapseRipple::duration, 1).isEmpty());
}

TEST(ReducedMotionFade, VeilsTheScreenWithAGlowAtTheCentre)
{
    const QImage image = painted(&ReducedMotionFade::paint, QSize(800, 600), 0.3);
    const QColor corner = image.pixelColor(0, 0);
    EXPECT_NEAR(corner.alphaF(), 0.22, 0.01);
    EXPECT_EQ(corner.red(), 0);
    const QColor centre = image.pixelColor(400, 300);
    EXPECT_GT(centre.alphaF(), corner.alphaF());
    EXPECT_GT(centre.blue(), 100);
    // Beyond the glow's radius only the veil shows.
    EXPECT_EQ(image.pixelColor(400 + 230, 300), corner);
    // A black skill colour leaves only the veil.
    QImage dark(QSize(800, 600), QImage::Format_ARGB32_Premultiplied);
    dark.fill(Qt::transparent);
    QPainter painter(&dark);
    ReducedMotionFade::paint(painter, QSizeF(800, 600), 0.3, Qt::black);
    painter.end();
    EXPECT_EQ(dark.pixelColor(400, 300).red(), 0);
    EXPECT_EQ(dark.pixelColor(400, 300).blue(), 0);
}

TEST(TimedOverlayView, AnimatesOnlyUntilItsDrawingEnds)
{
    FakeClock clock;
    const QDateTime start = clock.now();
    CollapseRippleView ripple(clock, start, violet);
    ripple.resize(200, 100);
    ripple.show();
    EXPECT_TRUE(ripple.isAnimating());
    EXPECT_TRUE(ripple.testAttribute(Qt::WA_TransparentForMouseEvents));
    ripple.hide();
    EXPECT_FALSE(ripple.isAnimating());

    // Shown after the end of its drawing, nothing needs a timer.
    clock.advanceMs(950);
    ReducedMotionFadeView fade(clock, start, violet);
    fade.resize(200, 100);
    fade.show();
    EXPECT_FALSE(fade.isAnimating());
    EXPECT_NEAR(fade.elapsed(), 0.95, 1e-9);
}

// Where the display can read the window's pixels itself, the ripple and the fade draw each frame into them, at the
// display's resolution, and put it on screen, and Qt paints nothing of the window: what is on screen after each frame,
// the ripple's repainting only the ring where it was and where it is, must be the frame as Qt would paint it at that
// moment, up to the clear one after the end, none written while the display may still read the last. The window
// goes up right before the whole first frame.
TEST(TimedOverlayView, FramesPutOnScreenByTheViewAreTheFramesQtWouldPaintAtEveryScale)
{
    const struct {
        const char* name;
        double duration;
        std::function<TimedOverlayView*(const FakeClock&, QDateTime)> make;
    } cases[] = {
        { "ripple", CollapseRipple::duration,
            [](const FakeClock& clock, QDateTime start) { return new CollapseRippleView(clock, start, violet); } },
        { "fade", ReducedMotionFade::duration,
            [](const FakeClock& clock, QDateTime start) { return new ReducedMotionFadeView(clock, start, violet); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        const QDateTime start = clock.now();
        test::FakeWindowFrames* frames = nullptr;
        CeremonyOverlayWindow window(QRect(0, 0, 600, 400), new QWidget);
        window.createAhead(test::FakeWindowFrames::factory(&frames));
        ASSERT_NE(frames, nullptr);
        const double ratio = window.devicePixelRatioF();
        ASSERT_EQ(frames->size(), (QSizeF(600, 400) * ratio).toSize());
        test::PaintCount paints;
        window.installEventFilter(&paints);
        TimedOverlayView* view = c.make(clock, start);
        window.setTimedContent(view);
        ASSERT_TRUE(view->drawsItself());

        window.show();
        EXPECT_EQ(frames->maps, 1);
        EXPECT_TRUE(frames->mappedBeforeAnyShow);
        EXPECT_EQ(frames->shows, 1) << "the first frame comes with the show";
        for (const double t : { 0.0, 0.2, 0.45, c.duration + 0.05 }) {
            SCOPED_TRACE(t);
            clock.set(start.addMSecs(static_cast<qint64>(t * 1000)));
            ASSERT_TRUE(test::waitUntil([&] { return std::abs(view->frameTime() - t) < 1e-9; }, 10000));
            QImage whole(frames->screen.size(), frames->screen.format());
            whole.setDevicePixelRatio(ratio);
            whole.fill(Qt::transparent);
            static_cast<QWidget*>(view)->render(&whole);
            whole.setDevicePixelRatio(1);
            ASSERT_EQ(frames->screen, whole);
            if (t > c.duration)
                EXPECT_FALSE(view->isAnimating());
        }
        EXPECT_EQ(frames->writtenWhileRead, 0);
        EXPECT_EQ(paints.count, 0) << "Qt painted the window over the view's frames";
    }
}
