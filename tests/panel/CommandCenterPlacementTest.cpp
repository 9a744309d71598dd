/*
 * Checks where anchoredOrigin puts the command-center panel beside a tray icon, and the corner
 * topRightOrigin gives when no icon is known. Each table row passes an icon rectangle, the screens
 * and a panel size, then compares the returned top-left point. The expected points keep 8 points
 * from the available area's edges and 4 from the icon.
 */
#include "panel/CommandCenterPlacement.h"

#include <gtest/gtest.h>

using namespace forvale;
using namespace forvale::CommandCenterPlacement;

namespace {

// A 1440 × 900 screen with a 24-high bar at the top that the available area leaves out.
const ScreenArea topBarScreen { QRectF(0, 0, 1440, 900), QRectF(0, 24, 1440, 876) };
// Half of this width, 188, is what centring takes from the icon's middle.
const QSizeF panelSize(376, 420);

} // namespace

// PrintTo sits in Qt's namespace so GoogleTest finds it by argument-dependent lookup and prints a
// failing QPointF as its two coordinates.
QT_BEGIN_NAMESPACE
void PrintTo(const QPointF& point, std::ostream* os)
{
    *os << "(" << point.x() << ", " << point.y() << ")";
}
QT_END_NAMESPACE

TEST(CommandCenterPlacement, AnchorsUnderTheTrayIconWithinTheMargins)
{
    struct Case {
        const char* name;
        QRectF button;
        QSizeF size;
        QPointF origin;
    };
    // Worked numbers: the icon at 600 has its middle at 612, and 612 − 188 is 424. At 1400 the
    // middle is 1412, which would give 1224, but the right edge may reach only 1432, so x is 1432
    // − 376 = 1056. The 1000-high panel ends 8 above the bottom, 892 − 1000 = −108. The 1500-wide
    // one ends at 1432, so x is −68.
    const Case cases[] = {
        { "centred under the icon, 8 below the bar", QRectF(600, 0, 24, 24), panelSize, QPointF(424, 32) },
        { "near the right end: pushed left to 8 inside", QRectF(1400, 0, 24, 24), panelSize, QPointF(1056, 32) },
        { "near the left end: pushed right to 8 inside", QRectF(10, 0, 24, 24), panelSize, QPointF(8, 32) },
        { "halves round away from zero", QRectF(600.5, 0, 24, 24), QSizeF(376, 420), QPointF(425, 32) },
        { "too tall: the bottom margin wins, beside the icon", QRectF(600, 0, 24, 24), QSizeF(376, 1000),
            QPointF(600 - 4 - 376, -108) },
        { "too wide: the right margin wins", QRectF(600, 0, 24, 24), QSizeF(1500, 420), QPointF(-68, 32) },
    };
    for (const Case& c : cases) {
        const auto origin = anchoredOrigin(c.button, { topBarScreen }, c.size);
        // ASSERT ends the test at the first empty result, before the dereference below.
        ASSERT_TRUE(origin.has_value()) << c.name;
        EXPECT_EQ(*origin, c.origin) << c.name;
    }
}

TEST(CommandCenterPlacement, NoAnchorWithoutAUsableIcon)
{
    struct Case {
        const char* name;
        QRectF button;
        QList<ScreenArea> screens;
    };
    const Case cases[] = {
        { "empty rectangle (the tray tells nothing)", QRectF(), { topBarScreen } },
        { "zero width", QRectF(600, 0, 0, 24), { topBarScreen } },
        { "zero height", QRectF(600, 0, 24, 0), { topBarScreen } },
        { "no screen under the icon", QRectF(3000, 0, 24, 24), { topBarScreen } },
        { "no screens at all", QRectF(600, 0, 24, 24), {} },
    };
    for (const Case& c : cases)
        EXPECT_FALSE(anchoredOrigin(c.button, c.screens, panelSize).has_value()) << c.name;
}

// Wherever the tray puts the icon, the panel (its transparent margin included) leaves the whole icon clickable.
TEST(CommandCenterPlacement, NeverCoversAKnownIcon)
{
    const ScreenArea bottomBarScreen { QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 860) };
    const ScreenArea noBarScreen { QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 900) };
    struct Case {
        const char* name;
        QRectF button;
        ScreenArea screen;
        QSizeF size;
        QPointF origin;
    };
    // The top-tray row takes y 27 from the icon's bottom, 23, plus the 4 gap. The side-tray row
    // puts x 4 right of the icon's edge at 24, and sets y to 12 so the 880-high panel ends at 892.
    const Case cases[] = {
        { "a bottom bar: above the icon", QRectF(1400, 870, 24, 24), bottomBarScreen, panelSize,
            QPointF(1056, 870 - 4 - 420) },
        { "a top tray that reserves no room: under the icon", QRectF(1417, 1, 22, 22), noBarScreen, QSizeF(376, 533),
            QPointF(1056, 27) },
        { "inside the area, mid-screen: under the icon", QRectF(600, 0, 24, 24), noBarScreen, panelSize,
            QPointF(424, 28) },
        { "a side tray and a panel nearly as tall as the screen: beside the icon", QRectF(0, 400, 24, 24), noBarScreen,
            QSizeF(376, 880), QPointF(28, 12) },
    };
    for (const Case& c : cases) {
        const auto origin = anchoredOrigin(c.button, { c.screen }, c.size);
        ASSERT_TRUE(origin.has_value()) << c.name;
        EXPECT_EQ(*origin, c.origin) << c.name;
        // The exact point is checked first; this then checks the property the test is named for.
        EXPECT_FALSE(QRectF(*origin, c.size).intersects(c.button)) << c.name;
    }
}

TEST(CommandCenterPlacement, UsesTheScreenUnderTheIcon)
{
    const ScreenArea left { QRectF(0, 0, 1440, 900), QRectF(0, 24, 1440, 876) };
    const ScreenArea right { QRectF(1440, 0, 1920, 1080), QRectF(1440, 30, 1920, 1050) };
    // Only the right screen holds the icon at 3300, so its area sets the margins. x is its right
    // edge 3360 less 376 and 8, and y is its available top 30 plus 8.
    const auto origin = anchoredOrigin(QRectF(3300, 0, 30, 30), { left, right }, panelSize);
    ASSERT_TRUE(origin.has_value());
    EXPECT_EQ(*origin, QPointF(1440 + 1920 - 376 - 8, 38));
}

// The corner keeps 12 from the area's right edge: 1440 − 376 − 12 = 1052, and 800 − 376 − 12 =
// 412.
TEST(CommandCenterPlacement, FallbackCornerIsTopRightOfTheAvailableArea)
{
    // Clear of the top 32, where a tray that tells no position may sit.
    EXPECT_EQ(topRightOrigin(QRectF(0, 24, 1440, 876), panelSize), QPointF(1440 - 376 - 12, 24 + 32));
    // Taller than the area: the bottom stays 8 above the area's bottom.
    EXPECT_EQ(topRightOrigin(QRectF(0, 0, 800, 600), QSizeF(376, 700)), QPointF(412, 600 - 700 - 8));
}
