/*
 * Checks how NotchMetrics turns a described screen into capsule geometry. A screen with a full
 * housing description takes its width, depth and centre from the gap between its two top areas.
 * Any other screen falls back to fixed sizes at the frame's top centre. Every frame except
 * windowFrame is window-local, with y measured down from the window's top edge. windowFrame places
 * the window on the desktop, centred on the anchor and hanging from the screen's top.
 */
#include "notch/NotchMetrics.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

// A 1440-point screen whose camera housing spans x 620 to 820, 32 points deep.
NotchScreen notchedScreen(qreal notchWidth = 200, qreal notchHeight = 32)
{
    // The left area covers x 0 to 620 and the right area starts at left + notchWidth, so with the
    // defaults the gap is 620 to 820 and its centre is 720.
    const qreal left = 620;
    return NotchScreen { QRectF(0, 0, 1440, 900), notchHeight, QRectF(0, 0, left, notchHeight),
        QRectF(left + notchWidth, 0, 1440 - left - notchWidth, notchHeight) };
}

// No inset and no top areas. The default frame sits at (100, 50), so placement shows up relative
// to the screen's own origin.
NotchScreen plainScreen(const QRectF& frame = QRectF(100, 50, 1440, 900))
{
    return NotchScreen { frame, 0, std::nullopt, std::nullopt };
}

} // namespace

TEST(NotchMetrics, NotchedScreenTakesItsGeometryFromTheHousing)
{
    const NotchMetrics metrics(notchedScreen());
    EXPECT_TRUE(metrics.hasNotch());
    EXPECT_EQ(metrics.notchWidth(), 200);
    EXPECT_EQ(metrics.notchHeight(), 32);
    // The anchor is the midpoint of the housing's two edges: (620 + 820) / 2 = 720.
    EXPECT_EQ(metrics.anchorCenterX(), 720);
    EXPECT_EQ(metrics.collapsedSize(), QSizeF(200, 32));
    EXPECT_EQ(metrics.bottomRadius(), 12);
    EXPECT_EQ(metrics.capsuleHeight(), 90);
    // The window is centred on the anchor, so windowFrame's left is 720 - 508 / 2 = 466. The
    // collapsed shape is centred within the window, so its left is (508 - 200) / 2 = 154.
    EXPECT_EQ(metrics.windowSize(), QSizeF(508, 114));
    // Measured from the bottom the capsule sits 24 up and is 90 high, and the collapsed frame is (154, 82, 200, 32):
    // both touch the window's top edge.
    EXPECT_EQ(metrics.capsuleFrame(342), QRectF(83, 0, 342, 90));
    EXPECT_EQ(metrics.collapsedFrame(), QRectF(154, 0, 200, 32));
    // Here the hover zone has the collapsed shape's x and width but reaches 38 deep, 6 below the
    // 32-point housing.
    EXPECT_EQ(metrics.hoverZone(), QRectF(154, 0, 200, 38));
    EXPECT_EQ(metrics.windowFrame(notchedScreen()), QRectF(466, 0, 508, 114));
}

TEST(NotchMetrics, ScreenWithoutNotchUsesTheTopCentre)
{
    const NotchMetrics metrics(plainScreen(), 40);
    EXPECT_FALSE(metrics.hasNotch());
    EXPECT_EQ(metrics.notchWidth(), 230);
    EXPECT_EQ(metrics.notchHeight(), 0);
    // Without a notch the anchor is the frame's horizontal centre in desktop coordinates: 100 +
    // 1440 / 2 = 820.
    EXPECT_EQ(metrics.anchorCenterX(), 820);
    EXPECT_EQ(metrics.collapsedSize(), QSizeF(198, 0.5));
    EXPECT_EQ(metrics.bottomRadius(), 18);
    EXPECT_EQ(metrics.capsuleHeight(), 98);
    EXPECT_EQ(metrics.windowSize(), QSizeF(538, 122));
    EXPECT_EQ(metrics.hoverZone(), QRectF(154, 0, 230, 10));
    // The collapsed shape is centred in the 538-wide window: (538 - 198) / 2 = 170. The hover zone
    // and capsule use the 230-point fallback width: (538 - 230) / 2 = 154.
    EXPECT_EQ(metrics.collapsedFrame(), QRectF(170, 0, 198, 0.5));
    // A wanted width of 0 is raised to the notch width, here the 230-point fallback.
    EXPECT_EQ(metrics.capsuleFrame(0), QRectF(154, 0, 230, 98));
    // The window hangs from the screen's top edge, wherever the screen lies on the desktop.
    EXPECT_EQ(metrics.windowFrame(plainScreen()), QRectF(551, 50, 538, 122));
}

// Wanted widths round up to an even number (341 and 340.2 give 342), are clamped between 200 and
// 460 on this screen, and stay centred at half the window width, 254.
TEST(NotchMetrics, CapsuleWidthIsClampedAndEven)
{
    const NotchMetrics metrics(notchedScreen());
    const struct {
        qreal wanted;
        qreal width;
    } cases[] = { { 341, 342 }, { 342, 342 }, { 340.2, 342 }, { 1000, 460 }, { 100, 200 }, { 459.5, 460 } };
    for (const auto& c : cases) {
        const QRectF frame = metrics.capsuleFrame(c.wanted);
        EXPECT_EQ(frame.width(), c.width) << c.wanted;
        EXPECT_EQ(frame.center().x(), metrics.windowSize().width() / 2) << c.wanted;
    }
}

// A screen counts as notched only with a positive top inset, both top areas, and a gap between
// them. In the touching case the right area is moved to start at 620, leaving no gap.
TEST(NotchMetrics, OnlyAFullDescriptionOfTheHousingIsANotch)
{
    NotchScreen noInset = notchedScreen();
    noInset.topInset = 0;
    NotchScreen noLeft = notchedScreen();
    noLeft.auxiliaryTopLeft.reset();
    NotchScreen noRight = notchedScreen();
    noRight.auxiliaryTopRight.reset();
    NotchScreen touching = notchedScreen();
    touching.auxiliaryTopRight->moveLeft(touching.auxiliaryTopLeft->right());
    const struct {
        const char* name;
        NotchScreen screen;
        bool notch;
    } cases[] = { { "full", notchedScreen(), true }, { "no inset", noInset, false }, { "no left area", noLeft, false },
        { "no right area", noRight, false }, { "areas touching", touching, false } };
    for (const auto& c : cases) {
        EXPECT_EQ(NotchMetrics::screenHasNotch(c.screen), c.notch) << c.name;
        const NotchMetrics metrics(c.screen);
        // Every non-notch case falls back to width 230. The anchor stays 720 either way, because
        // the frame's centre and the housing's centre coincide on this screen.
        EXPECT_EQ(metrics.notchWidth(), c.notch ? 200 : 230) << c.name;
        EXPECT_EQ(metrics.anchorCenterX(), 720) << c.name;
    }
}

// The y flip is container height - y - height: 114 - 82 - 32 = 0, and 100 - 0 - 30 = 70.
TEST(NotchMetrics, ConvertsFromTheBottomLeftWithinItsContainer)
{
    EXPECT_EQ(NotchMetrics::fromBottomLeft(QRectF(154, 82, 200, 32), 114), QRectF(154, 0, 200, 32));
    EXPECT_EQ(NotchMetrics::fromBottomLeft(QRectF(10, 0, 20, 30), 100), QRectF(10, 70, 20, 30));
}

TEST(NotchMetrics, LinuxScreensReportNoNotch)
{
    // This test needs a running QGuiApplication with a primary screen. Its real geometry must come
    // through NotchScreen::of unchanged as the frame.
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const NotchScreen described = NotchScreen::of(*screen);
    EXPECT_EQ(described.frame, QRectF(screen->geometry()));
    EXPECT_FALSE(NotchMetrics(described).hasNotch());
}
