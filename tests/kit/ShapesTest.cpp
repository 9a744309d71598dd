#include "kit/Shapes.h"

#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace forvale;

TEST(Shapes, ContinuousRoundedRectStaysInsideAndRoundsItsCorners)
{
    const QRectF rect(10, 10, 200, 100);
    const QPainterPath path = continuousRoundedRect(rect, 15);
    EXPECT_TRUE(rect.adjusted(-0.01, -0.01, 0.01, 0.01).contains(path.boundingRect()));
    EXPECT_DOUBLE_EQ(path.boundingRect().width(), 200);
    EXPECT_TRUE(path.contains(rect.center()));
    EXPECT_TRUE(path.contains(QPointF(110, 10.5)));
    EXPECT_FALSE(path.contains(QPointF(11, 11)));
    // The corner's apex lies about 0.29 radii in from the corner along the diagonal.
    EXPECT_FALSE(path.contains(QPointF(10 + 15 * 0.25, 10 + 15 * 0.25)));
    EXPECT_TRUE(path.contains(QPointF(10 + 15 * 0.33, 10 + 15 * 0.33)));
    // A radius too large for the shape is limited so the corners still fit.
    const QPainterPath small = continuousRoundedRect(QRectF(0, 0, 20, 20), 30);
    EXPECT_TRUE(small.contains(QPointF(10, 10)));
    EXPECT_DOUBLE_EQ(small.boundingRect().width(), 20);
}

TEST(Shapes, InnerStrokeStaysInsideTheOutline)
{
    const QRectF rect(0, 0, 100, 40);
    EXPECT_EQ(innerStrokeRoundedRect(rect, 9, 2).boundingRect(), QRectF(1, 1, 98, 38));
    EXPECT_EQ(innerStrokeCapsule(rect, 1).boundingRect(), QRectF(0.5, 0.5, 99, 39));
    EXPECT_EQ(innerStrokeEllipse(rect, 0.6).boundingRect(), QRectF(0.3, 0.3, 99.4, 39.4));
}

TEST(Shapes, ShadowSpreadsAboutTheBlurRadiusAndFollowsTheOffset)
{
    QPainterPath square;
    square.addRect(QRectF(40, 40, 20, 20));
    const QImage image = test::render(
        100, 100, Qt::black, [&](QPainter& p) { paintShadow(p, square, QColor(255, 0, 0, 255), 6, QPointF(0, 4)); });
    EXPECT_GT(image.pixelColor(50, 50).red(), 240);
    EXPECT_GT(image.pixelColor(50, 65).red(), 40); // below, pushed by the offset
    EXPECT_LT(image.pixelColor(50, 36).red(), image.pixelColor(50, 65).red());
    EXPECT_LT(image.pixelColor(50, 80).red(), 3);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::black));

    const QImage none
        = test::render(100, 100, Qt::black, [&](QPainter& p) { paintShadow(p, square, QColor(255, 0, 0, 0), 6); });
    EXPECT_EQ(none.pixelColor(50, 50), QColor(Qt::black));
}

TEST(Shapes, AShadowIsBlurredOnceAndServedAgainWhereverTheShapeLies)
{
    // A size no other test draws, so what this test counts is its own.
    QPainterPath shape = continuousRoundedRect(QRectF(20, 20, 37.25, 23.5), 8);
    const auto draw = [&](const QPainterPath& path, const QColor& color, qreal radius) {
        return test::render(120, 100, Qt::black, [&](QPainter& p) { paintShadow(p, path, color, radius, { 0, 4 }); });
    };
    const ShadowCacheStats before = shadowCacheStats();
    const QImage first = draw(shape, QColor(255, 0, 0), 9);
    EXPECT_EQ(shadowCacheStats().builds, before.builds + 1);

    // Moved by whole pixels: the same pixels, moved, and no second blur.
    const QImage moved = draw(shape.translated(13, 7), QColor(255, 0, 0), 9);
    EXPECT_EQ(shadowCacheStats().builds, before.builds + 1);
    EXPECT_EQ(shadowCacheStats().hits, before.hits + 1);
    for (const QPoint& at : { QPoint(40, 30), QPoint(22, 50), QPoint(60, 66), QPoint(12, 20) })
        EXPECT_EQ(moved.pixel(at + QPoint(13, 7)), first.pixel(at)) << at.x() << "," << at.y();

    // Anything that changes the pixels is a shadow of its own.
    struct Case {
        const char* what;
        QPainterPath path;
        QColor color;
        qreal radius;
    };
    QPainterPath wider = continuousRoundedRect(QRectF(20, 20, 38.25, 23.5), 8);
    const Case cases[] = {
        { "another colour", shape, QColor(0, 0, 255), 9 },
        { "another radius", shape, QColor(255, 0, 0), 4 },
        { "another size", wider, QColor(255, 0, 0), 9 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 builds = shadowCacheStats().builds;
        const QImage other = draw(c.path, c.color, c.radius);
        EXPECT_EQ(shadowCacheStats().builds, builds + 1);
        EXPECT_NE(other, first);
    }
}

TEST(Shapes, ARoundedRectShadowMatchesItsOwnBlurAtEverySizeFromOneBlur)
{
    // A capsule growing frame by frame: every size is drawn from the one blurred template, and looks as the
    // shape's own blur does.
    const QColor color(0, 0, 0, 115);
    const qint64 builds = shadowCacheStats().builds;
    for (const QSizeF& size : { QSizeF(180.5, 37), QSizeF(260, 64.25), QSizeF(331, 90) }) {
        SCOPED_TRACE(size.width());
        const QRectF rect(QPointF(24.5, 18), size);
        const auto draw = [&](bool stretched) {
            return test::render(400, 160, Qt::white, [&](QPainter& p) {
                if (stretched)
                    paintRoundedRectShadow(p, rect, 11, color, 9, { 0, 4 });
                else
                    paintShadow(p, continuousRoundedRect(rect, 11), color, 9, { 0, 4 });
            });
        };
        const QImage stretched = draw(true);
        const QImage own = draw(false);
        int worst = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x)
                worst = std::max(worst, std::abs(qGray(own.pixel(x, y)) - qGray(stretched.pixel(x, y))));
        // The slices land on fractional positions a little differently from the one image: a few levels at most.
        EXPECT_LE(worst, 6);
    }
    // Three sizes, their own blurs, and a template for each height: the two too short to stretch are blurred at
    // their own height.
    EXPECT_EQ(shadowCacheStats().builds, builds + 3 + 3);
}

TEST(Shapes, ACapsuleGrowingWithinOnePixelOfHeightTooShortToStretchIsBlurredOnce)
{
    // A capsule's frames as it grows: its width by whole steps, its height by fractions of the same pixel.
    const QColor color(0, 0, 0, 90);
    const qint64 builds = shadowCacheStats().builds;
    for (qreal width = 120; width < 330; width += 7.25) {
        SCOPED_TRACE(width);
        const QRectF rect(QPointF(30, 20), QSizeF(width, 35.7 + std::fmod(width, 0.7)));
        const auto draw = [&](bool stretched) {
            return test::render(400, 100, Qt::white, [&](QPainter& p) {
                if (stretched)
                    paintRoundedRectShadow(p, rect, 11, color, 9, { 0, 4 });
                else
                    paintShadow(p, continuousRoundedRect(rect, 11), color, 9, { 0, 4 });
            });
        };
        const qint64 before = shadowCacheStats().builds;
        const QImage stretched = draw(true);
        EXPECT_EQ(shadowCacheStats().builds, before + (width == 120 ? 1 : 0));
        if (int(width) % 3 == 0) { // a few of the sizes against their own blur
            const QImage own = draw(false);
            int worst = 0;
            for (int y = 0; y < own.height(); ++y)
                for (int x = 0; x < own.width(); ++x)
                    worst = std::max(worst, std::abs(qGray(own.pixel(x, y)) - qGray(stretched.pixel(x, y))));
            EXPECT_LE(worst, 6);
        }
    }
    EXPECT_GE(shadowCacheStats().builds, builds + 1);
}
