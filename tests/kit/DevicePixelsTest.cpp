#include "kit/DevicePixels.h"

#include <gtest/gtest.h>

using namespace forvale;

// Qt scales a screen's content about its top-left corner, which stays where the display server has it: a screen
// right of another keeps its left edge at 2880 pixels at scale 2, not 5760. Fractions of a pixel are covered whole.
TEST(DevicePixels, ScaledAboutTheScreensCornerCoveringEveryPixelTouched)
{
    const struct {
        const char* name;
        QRectF points;
        qreal ratio;
        QPointF screenOrigin;
        QRect pixels;
    } cases[] = {
        { "scale 1", QRectF(605, 0, 230, 10), 1, {}, QRect(605, 0, 230, 10) },
        { "scale 2", QRectF(605, 0, 230, 10), 2, {}, QRect(1210, 0, 460, 20) },
        { "scale 1.25, fractions", QRectF(605, 0, 230, 10), 1.25, {}, QRect(756, 0, 288, 13) },
        { "a second screen at scale 2", QRectF(2880 + 605, 0, 230, 10), 2, QPointF(2880, 0),
            QRect(2880 + 1210, 0, 460, 20) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toDevicePixels(c.points, c.ratio, c.screenOrigin), c.pixels);
    }
    // A window's region: each rectangle on its own.
    const QRegion region = toDevicePixels(QRegion(QRect(0, 0, 10, 10)) + QRegion(QRect(20, 0, 5, 5)), 1.5);
    EXPECT_EQ(region, QRegion(QRect(0, 0, 15, 15)) + QRegion(QRect(30, 0, 8, 8)));
}
