/*
 * Pixel tests for the three static painting helpers, each drawing into a small image through the
 * kit's render helper and probing single pixels with pixelNear. paintBody is checked for its
 * corner shapes and for filling only the region it is handed, paintButton for the stop square
 * against the play triangle and the ring's tint, and paintDot for a scale that shrinks the dot
 * about its own centre.
 */
#include "notch/NotchCapsulePainter.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"

#include "kit/KitTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace forvale;
using test::pixelNear;
using test::render;

TEST(NotchCapsulePainter, TheBodyHasSquareTopCornersAndRoundedLowerOnes)
{
    const QRectF bounds(0, 0, 200, 40);
    const QImage whole = render(200, 40, Qt::white,
        [&](QPainter& p) { NotchCapsulePainter::paintBody(p, bounds, 12, QRegion(bounds.toRect())); });
    // The top corners stay black, so the body is square there; the two bottom corners at row 39
    // stay white, so the radius of 12 rounds only the lower ones.
    EXPECT_TRUE(pixelNear(whole, 0, 0, Qt::black));
    EXPECT_TRUE(pixelNear(whole, 199, 0, Qt::black));
    EXPECT_TRUE(pixelNear(whole, 0, 39, Qt::white));
    EXPECT_TRUE(pixelNear(whole, 199, 39, Qt::white));
    // The middle of the bottom edge is painted, with a wider tolerance of 40 for the antialiased
    // last row.
    EXPECT_TRUE(pixelNear(whole, 100, 39, Qt::black, 40));

    // A box inside the straight edges is filled plain, and nothing outside it.
    const QRect box(90, 10, 8, 8);
    // The box spans 90..97 by 10..17 and must lie wholly inside the straight-edged interior, or
    // the plain fill below would say nothing.
    ASSERT_TRUE(NotchCapsulePainter::interior(bounds, 12).contains(box));
    const QImage inside
        = render(200, 40, Qt::white, [&](QPainter& p) { NotchCapsulePainter::paintBody(p, bounds, 12, QRegion(box)); });
    // Only the region passed in is filled: (94,14) lies in the box and turns black, while (50,14)
    // is inside the body but outside the box and stays white.
    EXPECT_TRUE(pixelNear(inside, 94, 14, Qt::black));
    EXPECT_TRUE(pixelNear(inside, 50, 14, Qt::white));
}

TEST(NotchCapsulePainter, TheButtonIsAStopSquareOrAPlayTriangleWhereverItSits)
{
    const QRectF bounds(10, 10, 26, 26);
    const QColor skill = colorFromHexRGB(0x5E5CE6);
    const auto draw = [&](bool play) {
        return render(
            50, 50, Qt::black, [&](QPainter& p) { NotchCapsulePainter::paintButton(p, bounds, skill, play); });
    };
    const QImage stop = draw(false);
    const QImage play = draw(true);
    // The expected glyph colour is the two white layers composed over the black background with
    // test::over, matching how the button is drawn on black.
    const QColor mark = test::over(DarkUI::white(0.92), test::over(DarkUI::white(0.09), Qt::black));
    // The square's upper left is left of the triangle; the triangle's middle is in both.
    EXPECT_TRUE(pixelNear(stop, 19, 19, mark, 6));
    // A looser tolerance of 30 makes this a firm "not the mark": the triangle leaves the square's
    // upper left corner uncovered.
    EXPECT_FALSE(pixelNear(play, 19, 19, mark, 30));
    EXPECT_TRUE(pixelNear(play, 24, 23, mark, 6));
    EXPECT_TRUE(pixelNear(stop, 24, 23, mark, 6));
    // Only the play button has the ring in the skill's colour.
    EXPECT_GT(play.pixelColor(23, 11).blue(), stop.pixelColor(23, 11).blue() + 20);
}

TEST(NotchCapsulePainter, ThePulseShrinksTheDotAboutItsCentre)
{
    const QRectF dot(10, 10, 20, 20);
    const auto draw = [&](qreal scale) {
        return render(
            40, 40, Qt::black, [&](QPainter& p) { NotchCapsulePainter::paintDot(p, dot, Qt::white, 1, scale); });
    };
    const QImage full = draw(1);
    const QImage half = draw(0.5);
    EXPECT_TRUE(pixelNear(full, 20, 20, Qt::white));
    EXPECT_TRUE(pixelNear(half, 20, 20, Qt::white));
    // The dot spans 10..30 with its centre at (20,20); at scale 0.5 its radius falls from 10 to 5,
    // so x 13, seven points from the centre, is covered at full size and bare at half.
    EXPECT_TRUE(pixelNear(full, 13, 20, Qt::white));
    EXPECT_TRUE(pixelNear(half, 13, 20, Qt::black));
}
