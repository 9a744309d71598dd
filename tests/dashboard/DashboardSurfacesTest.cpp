/*
 * Tests the dashboard's painted surfaces and two of its widgets: the palette colours, the glass
 * background, the card background, the card's content inset and size policy, and the section
 * header's styling. The paint tests draw onto an image filled with a known backdrop and compare
 * pixels against tokens blended onto that backdrop with over. The widget tests build a widget, lay
 * it out and read back its geometry, font and palette.
 */
#include "dashboard/DashPalette.h"
#include "dashboard/DashboardCard.h"
#include "dashboard/DashboardSurfaces.h"
#include "dashboard/SectionHeader.h"
#include "kit/Color.h"
#include "kit/DarkUI.h"

#include "kit/KitTestSupport.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace forvale;
using test::over;
using test::pixelNear;
using test::render;

// The base, card, hairline and violet are the kit's tokens, which ColorTest pins.
TEST(DashPalette, HoldsTheDashboardColours)
{
    struct Case {
        const char* name;
        QColor actual, expected;
    };
    const Case cases[] = {
        { "pink", DashPalette::pink, colorFromHexRGB(0xFF375F) },
        { "amber", DashPalette::amber, colorFromHexRGB(0xFF9F0A) },
        { "sky", DashPalette::sky, colorFromHexRGB(0x64D2FF) },
    };
    for (const Case& c : cases)
        EXPECT_TRUE(test::sameColor(c.actual, c.expected)) << c.name;
}

TEST(DashboardGlass, LaysTheTranslucentBaseUnderAGlowFromTheTopCentre)
{
    const QImage image
        = render(1000, 600, Qt::white, [](QPainter& p) { paintDashboardGlass(p, QRectF(0, 0, 1000, 600)); });
    // The body is the base at 0.94 opacity over the white backdrop, so a little white shows
    // through; every glow check is composed onto this colour.
    const QColor body = over(withOpacity(DarkUI::base(), 0.94), Qt::white);
    // The glow is white 0.06 at the top centre and gone 420 out, at the sides and lower down.
    EXPECT_TRUE(pixelNear(image, 500, 0, over(DarkUI::white(0.06), body)));
    // At 210, half of the 420 reach, the glow is expected at half its top strength.
    EXPECT_TRUE(pixelNear(image, 500, 210, over(DarkUI::white(0.03), body)));
    EXPECT_TRUE(pixelNear(image, 500, 500, body));
    // Points 20 and 980 are 480 from the centre, beyond the 420 reach, so only the body shows
    // there.
    EXPECT_TRUE(pixelNear(image, 20, 0, body));
    EXPECT_TRUE(pixelNear(image, 980, 0, body));
}

TEST(DashboardCardBackground, KeepsTheSheenInTheTopThirdOfAnyHeightAndTheOutlineInside)
{
    for (const int height : { 80, 300 }) {
        const QImage image = render(200, height + 20, Qt::black,
            [&](QPainter& p) { paintDashboardCardBackground(p, QRectF(10, 10, 180, height)); });
        const QColor fill = over(DarkUI::card(), Qt::black);
        // The sheen ends at 34% of the height below the card's top at 10: 37 for a height of 80
        // and 112 for 300; two rows further must be plain fill.
        const int sheenEnd = 10 + int(height * 0.34);
        EXPECT_TRUE(pixelNear(image, 100, sheenEnd + 2, fill)) << height;
        // An eighth of the way down lies inside the sheen for both heights, so red must rise more
        // than 2 above the fill.
        EXPECT_GT(image.pixelColor(100, 10 + height / 8).red(), fill.red() + 2) << height; // sheen still showing
        // The card's last row, inside its rectangle, carries the hairline over the fill.
        EXPECT_TRUE(pixelNear(image, 100, 10 + height - 1, over(DarkUI::hairline(), fill))) << height;
        // The outline is drawn inside: nothing outside the card's rectangle.
        EXPECT_TRUE(pixelNear(image, 100, 9, Qt::black, 0)) << height;
        // The row at 10 plus the height is the first one below the card, and a tolerance of 0
        // demands exact black.
        EXPECT_TRUE(pixelNear(image, 100, 10 + height, Qt::black, 0)) << height;
        EXPECT_TRUE(pixelNear(image, 9, 10 + height / 2, Qt::black, 0)) << height;
    }
}

TEST(DashboardCard, KeepsNarrowContentAtTheTopLeftTwelveInside)
{
    DashboardCard card;
    auto* content = new QWidget;
    content->setFixedSize(40, 20);
    // AlignLeft keeps the 40-wide widget from stretching across the card, so its position shows
    // the 12-pixel inset on both the top and the left.
    card.contentLayout()->addWidget(content, 0, Qt::AlignLeft);
    card.resize(300, 200);
    card.show();
    // Activating the layout sets the child geometry now, without waiting for queued layout events.
    card.layout()->activate();
    EXPECT_EQ(content->geometry(), QRect(12, 12, 40, 20));
    // The card takes the room its slot offers.
    EXPECT_EQ(card.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(card.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

TEST(SectionHeader, ShowsTheTextInCapitalsWithWideLetterSpacing)
{
    const QString text = QStringLiteral("Hours by skill, and a long heading that keeps going");
    SectionHeader header(text);
    EXPECT_EQ(header.text(), QStringLiteral("HOURS BY SKILL, AND A LONG HEADING THAT KEEPS GOING"));
    EXPECT_EQ(header.textFormat(), Qt::PlainText);
    EXPECT_EQ(header.font().letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_NEAR(header.font().letterSpacing(), 1.3, 0.01);
    EXPECT_EQ(header.font().weight(), QFont::DemiBold);
    EXPECT_TRUE(test::sameColor(header.palette().color(QPalette::WindowText), DarkUI::white(0.6)));
    // Nothing cuts a long heading short.
    EXPECT_FALSE(header.wordWrap());
    // The size hint covers the whole text advance, so a layout cannot narrow the header below its
    // full heading.
    EXPECT_GE(header.minimumSizeHint().width(), QFontMetrics(header.font()).horizontalAdvance(header.text()));
}
