#include "kit/MenuBarIcon.h"

#include "kit/Color.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cmath>

using namespace forvale;

namespace {

// The pixel under a point of the 18 × 18 design, given with the origin at the bottom left and y upwards.
QColor pixelAt(const QImage& image, qreal x, qreal yUp)
{
    return image.pixelColor(int(x * MenuBarIcon::scale), int((MenuBarIcon::pointSize - yUp) * MenuBarIcon::scale));
}

} // namespace

TEST(MenuBarIcon, BrickIsAnEighteenPointShapeOfSevenBricks)
{
    const QImage brick = MenuBarIcon::brick();
    EXPECT_EQ(brick.size(), QSize(36, 36));
    EXPECT_EQ(brick.deviceIndependentSize(), QSizeF(18, 18));

    struct Point {
        qreal x, y;
        bool filled;
        const char* where;
    };
    const Point points[] = {
        { 4.5, 3.0, true, "bottom course, left" },
        { 12.5, 3.0, true, "bottom course, right" },
        { 3.5, 7.5, true, "middle course, left" },
        { 10.0, 7.5, true, "middle course, centre" },
        { 15.5, 7.5, true, "middle course, sliver" },
        { 4.5, 11.8, true, "top course" },
        { 12.6, 13.6, true, "the tilted brick's centre" },
        { 14.05, 15.2, true, "the tilted brick's raised end (tilted counter-clockwise)" },
        { 4.5, 5.3, false, "joint between bottom and middle courses" },
        { 6.5, 7.5, false, "joint inside the middle course" },
        { 15.0, 11.8, false, "beside the top course, below the tilted brick" },
        { 16.8, 16.8, false, "top right corner" },
        { 0.5, 0.5, false, "bottom left corner" },
    };
    for (const Point& point : points) {
        const QColor pixel = pixelAt(brick, point.x, point.y);
        if (point.filled) {
            EXPECT_EQ(pixel.alpha(), 255) << point.where;
            EXPECT_EQ(pixel.rgb() & 0xFFFFFF, 0u) << point.where; // black: the tray tints it
        } else {
            EXPECT_EQ(pixel.alpha(), 0) << point.where;
        }
    }
}

TEST(MenuBarIcon, BrickIsDrawnOnce)
{
    EXPECT_EQ(MenuBarIcon::brick().cacheKey(), MenuBarIcon::brick().cacheKey());
}

// Every pixel of the row just below the centre, away from the edges of the discs, against the halo and core of the
// phase: core over halo inside the core, the halo alone in the ring, nothing outside.
TEST(MenuBarIcon, DotBreathesThroughEightPhases)
{
    struct Phase {
        int phase;
        qreal coreRadius, coreAlpha, haloRadius, haloAlpha;
    };
    const Phase phases[] = {
        { 0, 3.95, 0.81, 7.35, 0.18 },
        { 1, 4.339, 0.944, 7.739, 0.237 },
        { 2, 4.5, 1.0, 7.9, 0.26 },
        { 3, 4.339, 0.944, 7.739, 0.237 },
        { 4, 3.95, 0.81, 7.35, 0.18 },
        { 5, 3.561, 0.676, 6.961, 0.123 },
        { 6, 3.4, 0.62, 6.8, 0.1 },
        { 7, 3.561, 0.676, 6.961, 0.123 },
    };
    const quint32 orange = 0xFF9F0A;
    const QColor base = colorFromHexRGB(orange);
    for (const Phase& p : phases) {
        const QImage dot = MenuBarIcon::statusDot(orange, p.phase, false);
        ASSERT_EQ(dot.size(), QSize(36, 36));
        const int row = 18; // covers y 9.0 to 9.5 of the design
        for (int column = 0; column < dot.width(); ++column) {
            const qreal dx = (column + 0.5) / MenuBarIcon::scale - 9;
            const qreal dy = (row + 0.5) / MenuBarIcon::scale - 9;
            const qreal distance = std::hypot(dx, dy);
            if (std::abs(distance - p.coreRadius) < 0.45 || std::abs(distance - p.haloRadius) < 0.45)
                continue; // antialiased edge
            qreal alpha = 0;
            if (distance < p.coreRadius)
                alpha = p.coreAlpha + p.haloAlpha * (1 - p.coreAlpha);
            else if (distance < p.haloRadius)
                alpha = p.haloAlpha;
            const QColor pixel = dot.pixelColor(column, row);
            EXPECT_NEAR(pixel.alpha(), alpha * 255, 3) << "phase " << p.phase << " column " << column;
            if (alpha > 0.5) {
                EXPECT_NEAR(pixel.red(), base.red(), 3) << "phase " << p.phase;
                EXPECT_NEAR(pixel.green(), base.green(), 3) << "phase " << p.phase;
                EXPECT_NEAR(pixel.blue(), base.blue(), 3) << "phase " << p.phase;
            }
        }
    }
}

TEST(MenuBarIcon, PausedDotIsDimmedWithAWhitePauseSign)
{
    const quint32 blue = 0x0A84FF;
    const QImage dot = MenuBarIcon::statusDot(blue, 0, true);

    // Both bars, nearly white over the dim dot.
    for (const qreal x : { 8.0, 10.0 }) {
        const QColor bar = pixelAt(dot, x, 9.0);
        EXPECT_GE(bar.red(), 235) << x;
        EXPECT_GE(bar.green(), 235) << x;
        EXPECT_GE(bar.blue(), 235) << x;
        EXPECT_NEAR(bar.alpha(), (0.9 + 0.1 * (0.45 + 0.12 * 0.55)) * 255, 3) << x;
    }
    // The core above the bars, at 0.45 over the halo at 0.12.
    const QColor core = dot.pixelColor(18, 23);
    EXPECT_NEAR(core.alpha(), (0.45 + 0.12 * 0.55) * 255, 3);
    EXPECT_NEAR(core.blue(), 0xFF, 3);
    // The halo ends at 6.8.
    EXPECT_NEAR(dot.pixelColor(2 * 9 + 12, 18).alpha(), 0.12 * 255, 3); // 6.25 from the centre
    EXPECT_EQ(dot.pixelColor(2 * 9 + 15, 18).alpha(), 0); // 7.75 from the centre
}

TEST(MenuBarIcon, DotsAreDrawnOncePerColourPhaseAndPause)
{
    // The cache lives as long as the process: colours no other test (or repetition) has drawn.
    static quint32 unused = 0x123456;
    const quint32 colour = unused;
    unused += 2;
    const qsizetype before = MenuBarIcon::dotCacheSize();
    const QImage first = MenuBarIcon::statusDot(colour, 3, false);
    EXPECT_EQ(MenuBarIcon::dotCacheSize(), before + 1);
    EXPECT_EQ(MenuBarIcon::statusDot(colour, 3, false).cacheKey(), first.cacheKey());
    EXPECT_EQ(MenuBarIcon::dotCacheSize(), before + 1);

    MenuBarIcon::statusDot(colour, 3, true);
    MenuBarIcon::statusDot(colour + 1, 3, false);
    EXPECT_EQ(MenuBarIcon::dotCacheSize(), before + 3);
    EXPECT_NE(MenuBarIcon::statusDot(colour, 3, true).cacheKey(), first.cacheKey());
}

TEST(MenuBarIcon, ApplicationIconIsTheBricksInWhiteOnTheAccentAtEverySize)
{
    const QIcon icon = MenuBarIcon::applicationIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int pixels : MenuBarIcon::applicationIconSizes) {
        SCOPED_TRACE(pixels);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(pixels, pixels)));
        const QImage image = MenuBarIcon::applicationImage(pixels);
        ASSERT_EQ(image.size(), QSize(pixels, pixels));
        // Clear corners, the tile's colour at its edge, white bricks in its middle.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        const QColor edge = image.pixelColor(pixels / 2, int(pixels * 0.08));
        EXPECT_GT(edge.blue(), edge.green() + 40);
        int white = 0;
        for (int y = 0; y < pixels; ++y) {
            for (int x = 0; x < pixels; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                white += pixel.red() > 235 && pixel.green() > 235 && pixel.blue() > 235 ? 1 : 0;
            }
        }
        EXPECT_GT(white, pixels * pixels / 20);
    }
}

TEST(MenuBarIcon, ApplicationIconDrawnOnDemandShowsWhatItsImagesOfEverySizeShowed)
{
    // The icon as a set of fixed images, one per size, as Qt serves them.
    QIcon fixed;
    for (const int pixels : MenuBarIcon::applicationIconSizes)
        fixed.addPixmap(QPixmap::fromImage(MenuBarIcon::applicationImage(pixels)));
    const QIcon icon = MenuBarIcon::applicationIcon();
    const QSize asked[] = { QSize(22, 22), QSize(52, 52), QSize(20, 30), QSize(40, 12), QSize(300, 300), QSize(8, 8) };
    for (const QSize& size : asked) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        EXPECT_EQ(icon.actualSize(size), fixed.actualSize(size));
        for (const QIcon::Mode mode : { QIcon::Normal, QIcon::Disabled }) {
            const QImage image = icon.pixmap(size, 1.0, mode).toImage();
            const QImage expected = fixed.pixmap(size, 1.0, mode).toImage();
            EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
    }
    EXPECT_EQ(icon.availableSizes(), fixed.availableSizes());
    // Painted into a square, as the panel's header does.
    QImage painted(28, 28, QImage::Format_ARGB32_Premultiplied);
    QImage paintedFixed = painted;
    painted.fill(Qt::transparent);
    paintedFixed.fill(Qt::transparent);
    {
        QPainter painter(&painted);
        icon.paint(&painter, painted.rect());
        QPainter fixedPainter(&paintedFixed);
        fixed.paint(&fixedPainter, paintedFixed.rect());
    }
    EXPECT_EQ(painted, paintedFixed);
}
