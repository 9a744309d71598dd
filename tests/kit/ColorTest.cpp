#include "kit/Color.h"
#include "kit/DarkUI.h"

#include "KitTestSupport.h"

#include <gtest/gtest.h>

using namespace forvale;

TEST(Color, HexRGBTakesTheLowTwentyFourBitsAsOpaqueSRGB)
{
    struct Case {
        quint32 hex;
        int red, green, blue;
    };
    const Case cases[] = {
        { 0x7A78FF, 122, 120, 255 },
        { 0xFF7A78FF, 122, 120, 255 },
        { 0x01000000, 0, 0, 0 },
        { 0x0A0A0F, 10, 10, 15 },
        { 0xFFFFFF, 255, 255, 255 },
        { 0x30D158, 0x30, 0xD1, 0x58 },
    };
    for (const Case& c : cases) {
        const QColor color = colorFromHexRGB(c.hex);
        EXPECT_EQ(color.spec(), QColor::Rgb) << std::hex << c.hex;
        EXPECT_EQ(color.red(), c.red) << std::hex << c.hex;
        EXPECT_EQ(color.green(), c.green) << std::hex << c.hex;
        EXPECT_EQ(color.blue(), c.blue) << std::hex << c.hex;
        EXPECT_EQ(color.alpha(), 255) << std::hex << c.hex;
    }
    EXPECT_FLOAT_EQ(colorFromHexRGB(0x7A78FF).redF(), 122.0f / 255.0f);
}

TEST(Color, GlassLightenedBlendsTowardWhite)
{
    const QColor accent = colorFromHexRGB(0x7A78FF);
    EXPECT_TRUE(test::sameColor(glassLightened(accent, 0), accent, 0));
    EXPECT_TRUE(test::sameColor(glassLightened(accent, 1), QColor(Qt::white), 0));
    // The default fraction is a quarter of the way.
    const QColor quarter = glassLightened(accent);
    EXPECT_NEAR(quarter.redF(), 122 / 255.0 + (1 - 122 / 255.0) * 0.25, 1e-3);
    EXPECT_NEAR(quarter.greenF(), 120 / 255.0 + (1 - 120 / 255.0) * 0.25, 1e-3);
    EXPECT_NEAR(quarter.blueF(), 1.0, 1e-3);
    // Opacity blends too, and fractions outside 0...1 are held to the ends.
    EXPECT_NEAR(glassLightened(DarkUI::white(0.5), 0.5).alphaF(), 0.75, 1e-3);
    EXPECT_TRUE(test::sameColor(glassLightened(accent, 3), QColor(Qt::white), 0));
    EXPECT_TRUE(test::sameColor(glassLightened(accent, -1), accent, 0));
}

TEST(Color, GlassLightenedWorksInSRGBAndTurnsAnInvalidColourWhite)
{
    const QColor hsv = QColor::fromHsv(200, 180, 120);
    const QColor lightened = glassLightened(hsv, 0);
    EXPECT_EQ(lightened.spec(), QColor::Rgb);
    EXPECT_TRUE(test::sameColor(lightened, hsv.toRgb(), 0));
    EXPECT_TRUE(test::sameColor(glassLightened(QColor(), 0), QColor(Qt::white), 0));
}

TEST(Color, TokensHoldTheKitsValues)
{
    EXPECT_EQ(DarkUI::base(), QColor(10, 10, 15));
    EXPECT_EQ(DarkUI::accent(), QColor(0x7A, 0x78, 0xFF));
    EXPECT_EQ(DarkUI::danger(), QColor(0xFF, 0x64, 0x82));
    EXPECT_NEAR(DarkUI::card().alphaF(), 0.06, 1e-3);
    EXPECT_EQ(DarkUI::card().rgb() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NEAR(DarkUI::hairline().alphaF(), 0.08, 1e-3);
    EXPECT_EQ(DarkUI::hairline().rgb() & 0xFFFFFF, 0xFFFFFFu);
    // "X at α" multiplies the opacity the colour already has.
    EXPECT_NEAR(withOpacity(DarkUI::hairline(), 0.5).alphaF(), 0.04, 1e-3);
}

TEST(Color, ContrastFollowsTheRelativeLuminanceOfBothColours)
{
    EXPECT_NEAR(relativeLuminance(Qt::white), 1, 1e-6);
    EXPECT_NEAR(relativeLuminance(Qt::black), 0, 1e-6);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21, 1e-6);
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21, 1e-6);
    // Mid grey 0x777777 is the lightest grey that white text passes on.
    EXPECT_NEAR(contrastRatio(Qt::white, colorFromHexRGB(0x777777)), 4.48, 0.01);
    EXPECT_EQ(composited(withOpacity(Qt::white, 0.5), Qt::black).red(), 128);
}

TEST(Color, TextOnASkillColourReadsAtFourAndAHalfToOne)
{
    struct Case {
        quint32 fill;
        bool white;
    };
    const Case cases[] = {
        { 0xFFD60A, false }, // the yellow skill
        { 0x30D158, false }, // a light green
        { 0x0A0A0F, true },
        { 0x3A3A8C, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fill);
        const QColor background = colorFromHexRGB(c.fill);
        const QColor text = readableTextOn(background);
        EXPECT_EQ(text == QColor(Qt::white), c.white);
        EXPECT_GE(contrastRatio(text, background), readableContrast);
    }
}
