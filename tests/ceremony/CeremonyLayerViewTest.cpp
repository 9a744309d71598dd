#include "ceremony/CeremonyLayerView.h"

#include "ceremony/CeremonyFrameRenderer.h"
#include "ceremony/CeremonyOverlayWindow.h"
#include "support/FakeClock.h"
#include "support/FakeWindowFrames.h"
#include "support/PaintCount.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>

using namespace forvale;
using forvale::test::FakeClock;

namespace {

std::unique_ptr<CeremonyFrameRenderer> renderer(CeremonyVariant variant, QSize size, bool caption = true)
{
    QRandomGenerator random(5);
    CeremonyGridModel model = CeremonyGridModel::build(variant, QSizeF(size), QStringLiteral("Design"), random);
    if (!caption) {
        model.captionImage = QImage();
        model.captionSize = QSizeF();
    }
    return std::make_unique<CeremonyFrameRenderer>(std::move(model));
}

// A view over a 900 × 600 screen whose play began at the clock's present time.
struct LayerViewFixture : ::testing::Test {
    FakeClock clock;
    QDateTime start = clock.now();
    std::unique_ptr<CeremonyLayerView> view;

    CeremonyLayerView& make(CeremonyVariant variant = CeremonyVariant::rain, bool caption = true)
    {
        view = std::make_unique<CeremonyLayerView>(renderer(variant, QSize(900, 600), caption), clock, start);
        view->resize(900, 600);
        return *view;
    }
    void at(int ms) { clock.set(start.addMSecs(ms)); }
};

} // namespace

TEST_F(LayerViewFixture, ViewShownLateStartsMidCeremony)
{
    CeremonyLayerView& layers = make();
    at(1000);
    layers.show();
    EXPECT_TRUE(layers.isRunning());
    EXPECT_EQ(layers.framesDrawn(), 1);
    EXPECT_DOUBLE_EQ(layers.lastFrameTime(), 1.0);
    EXPECT_TRUE(layers.layers().visible);
}

TEST_F(LayerViewFixture, AFasterViewRunsTheCeremonysTimeFaster)
{
    view = std::make_unique<CeremonyLayerView>(renderer(CeremonyVariant::nova, QSize(900, 600)), clock, start, 2.0);
    view->resize(900, 600);
    at(500);
    view->show();
    EXPECT_DOUBLE_EQ(view->lastFrameTime(), 1.0);
    at(1540);
    view->step();
    EXPECT_TRUE(view->layers().visible);
    EXPECT_DOUBLE_EQ(view->lastFrameTime(), 3.08);
    at(1560);
    view->step();
    EXPECT_TRUE(view->isFinished()) << "ended at 3.1 s of its own time";
}

TEST_F(LayerViewFixture, DrawsAtMostSeventyFiveFramesASecond)
{
    CeremonyLayerView& layers = make();
    layers.show();
    ASSERT_EQ(layers.framesDrawn(), 1);
    const struct {
        int ms;
        int frames;
    } refreshes[] = { { 5, 1 }, { 12, 1 }, { 13, 2 }, { 20, 2 }, { 30, 3 }, { 100, 4 } };
    for (const auto& refresh : refreshes) {
        at(refresh.ms);
        layers.step();
        EXPECT_EQ(layers.framesDrawn(), refresh.frames) << refresh.ms;
    }
    // The time is the clock's since the play began, not a count of refreshes.
    EXPECT_DOUBLE_EQ(layers.lastFrameTime(), 0.1);
}

TEST_F(LayerViewFixture, HidesItsLayersAndStopsAtTheEnd)
{
    CeremonyLayerView& layers = make();
    layers.show();
    at(3080);
    layers.step();
    EXPECT_TRUE(layers.layers().visible);
    const int frames = layers.framesDrawn();
    at(3100);
    layers.step();
    EXPECT_TRUE(layers.isFinished());
    EXPECT_FALSE(layers.isRunning());
    EXPECT_FALSE(layers.layers().visible);
    at(3200);
    layers.step();
    EXPECT_EQ(layers.framesDrawn(), frames);
    // A finished ceremony does not start again when shown again.
    layers.hide();
    layers.show();
    EXPECT_FALSE(layers.isRunning());
    // What is left on screen is clear.
    const QImage image = layers.grab().toImage();
    EXPECT_EQ(image.pixelColor(450, 300).alpha(), 0);
}

TEST_F(LayerViewFixture, LeavingTheWindowStopsDrawing)
{
    CeremonyLayerView& layers = make();
    layers.show();
    ASSERT_TRUE(layers.isRunning());
    layers.hide();
    EXPECT_FALSE(layers.isRunning());
    at(500);
    layers.show();
    EXPECT_TRUE(layers.isRunning());
    EXPECT_DOUBLE_EQ(layers.lastFrameTime(), 0.5);
}

TEST_F(LayerViewFixture, PlacesTitleCaptionAndFieldOnTheScreen)
{
    CeremonyLayerView& layers = make(CeremonyVariant::nova);
    layers.show();
    at(500);
    layers.step();
    // The supernova shakes everything at its detonation.
    EXPECT_NE(layers.layers().shake, QPointF(0, 0));
    EXPECT_NEAR(layers.layers().captionOpacity, 0.32, 1e-9);
    EXPECT_EQ(layers.layers().captionCentre, QPointF(450, 600 - 46));

    at(1850);
    layers.step();
    EXPECT_EQ(layers.layers().shake, QPointF(0, 0));
    EXPECT_NEAR(layers.layers().titleOpacity, 0.875, 1e-9);
    // Settling from 4 points below the centre: half a point below at 1.85 s.
    EXPECT_NEAR(layers.layers().titleCentre.y(), 300.5, 1e-9);
    EXPECT_EQ(layers.layers().titleCentre.x(), 450);
    at(2900);
    layers.step();
    EXPECT_NEAR(layers.layers().titleCentre.y(), 300 - 23, 1e-9); // leaving upwards
}

TEST_F(LayerViewFixture, ModelWithoutCaptionShowsNone)
{
    CeremonyLayerView& layers = make(CeremonyVariant::scan, false);
    at(1000);
    layers.show();
    EXPECT_EQ(layers.layers().captionOpacity, 0);
}

TEST_F(LayerViewFixture, TitleCardShowsOverTheDimmedScreen)
{
    CeremonyLayerView& layers = make(CeremonyVariant::wall);
    at(2300);
    layers.show();
    const QImage image = layers.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The plate dims the whole screen, edges included.
    EXPECT_GT(image.pixelColor(2, 2).alpha(), 30);
    EXPECT_GT(image.pixelColor(897, 597).alpha(), 30);
    // The title card is dark and nearly opaque at the centre, with white letters on it.
    bool hasWhite = false;
    for (int x = 250; x < 650 && !hasWhite; ++x)
        hasWhite = image.pixelColor(x, 300).lightness() > 200;
    EXPECT_TRUE(hasWhite);
}

// A frame repaints only what changed since the one shown (the field's changed parts, a layer that moved or faded,
// everything while it shakes or fades out): what the window shows after a run of frames must be the whole frame, on
// a scaled screen too, where the changed pixels become the points Qt repaints.
TEST_F(LayerViewFixture, RepaintingOnlyWhatChangedShowsTheWholeFrameAtEveryScale)
{
    for (const CeremonyVariant variant : { CeremonyVariant::nova, CeremonyVariant::rain, CeremonyVariant::wall }) {
        SCOPED_TRACE(static_cast<int>(variant));
        CeremonyLayerView& layers = make(variant);
        layers.show();
        for (int ms = 0; ms < 3000; ms += 16) {
            at(ms);
            layers.step();
            QCoreApplication::processEvents();
            if (ms % 400 != 0)
                continue;
            SCOPED_TRACE(ms);
            QImage shown = layers.screen()->grabWindow(layers.winId()).toImage();
            shown.setDevicePixelRatio(1);
            QImage whole(shown.size(), shown.format());
            whole.setDevicePixelRatio(layers.devicePixelRatioF());
            whole.fill(Qt::transparent);
            static_cast<QWidget&>(layers).render(&whole);
            whole.setDevicePixelRatio(1);
            ASSERT_EQ(shown, whole);
        }
    }
}

// Where the display can read the window's pixels itself, the layers draw each frame into them and put it on screen,
// and Qt paints nothing of the window: what is on screen after a run of frames, each repainting only what changed,
// must be the whole frame, as Qt would paint it, and no frame may be written while the display may still read the
// last. The window goes up right before the whole first frame. On a scaled screen the frames are the display's pixels,
// drawn at its resolution. Without such pixels, Qt paints the layers.
TEST_F(LayerViewFixture, FramesPutOnScreenByTheLayersAreTheFramesQtWouldPaintAtEveryScale)
{
    for (const CeremonyVariant variant : { CeremonyVariant::nova, CeremonyVariant::rain, CeremonyVariant::wall }) {
        SCOPED_TRACE(static_cast<int>(variant));
        test::FakeWindowFrames* frames = nullptr;
        CeremonyOverlayWindow window(QRect(0, 0, 900, 600), new QWidget);
        window.createAhead(test::FakeWindowFrames::factory(&frames));
        ASSERT_NE(frames, nullptr);
        const double ratio = window.devicePixelRatioF();
        ASSERT_EQ(frames->size(), (QSizeF(900, 600) * ratio).toSize());
        test::PaintCount paints;
        window.installEventFilter(&paints);
        auto* layers = new CeremonyLayerView(renderer(variant, QSize(900, 600)), clock, start);
        window.setLayers(layers);
        ASSERT_TRUE(layers->drawsItself());

        at(0);
        window.show();
        EXPECT_EQ(frames->maps, 1);
        EXPECT_TRUE(frames->mappedBeforeAnyShow);
        EXPECT_EQ(frames->shows, 1) << "the first frame comes with the show";
        for (int ms = 0; ms < 3300; ms += 16) {
            at(ms);
            layers->step();
            QCoreApplication::processEvents();
            if (ms % 400 != 0 && ms < 3200)
                continue;
            SCOPED_TRACE(ms);
            QImage whole(frames->screen.size(), frames->screen.format());
            whole.setDevicePixelRatio(ratio);
            whole.fill(Qt::transparent);
            static_cast<QWidget*>(layers)->render(&whole);
            whole.setDevicePixelRatio(1);
            ASSERT_EQ(frames->screen, whole);
        }
        EXPECT_TRUE(layers->isFinished());
        EXPECT_GT(frames->shows, 150);
        EXPECT_EQ(frames->writtenWhileRead, 0);
        EXPECT_EQ(paints.count, 0) << "Qt painted the window over the layers' frames";
    }
}

TEST_F(LayerViewFixture, WithoutSharedPixelsQtPaintsTheLayers)
{
    CeremonyOverlayWindow window(QRect(0, 0, 900, 600), new QWidget);
    window.createAhead([](quintptr, QSize) { return std::unique_ptr<WindowFrames>(); });
    EXPECT_EQ(window.frames(), nullptr);
    test::PaintCount paints;
    window.installEventFilter(&paints);
    auto* layers = new CeremonyLayerView(renderer(CeremonyVariant::wall, QSize(900, 600)), clock, start);
    window.setLayers(layers);
    EXPECT_FALSE(layers->drawsItself());
    at(2300);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return paints.count > 0; }));
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_GT(shown.pixelColor(2, 2).alpha(), 30) << "the plate dims the screen";
}
