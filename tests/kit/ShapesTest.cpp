#include "kit/Shapes.h"

#include "KitTestSupport.h"

#include <gtest/gtest.h>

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
