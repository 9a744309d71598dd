#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Surfaces.h"

#include "KitTestSupport.h"

#include <gtest/gtest.h>

using namespace forvale;
using test::over;
using test::pixelNear;
using test::render;

namespace {

const QColor black(Qt::black);
const QColor white(Qt::white);

} // namespace

TEST(DarkWindowGlass, LaysTheTranslucentBaseWithATopSheen)
{
    const QImage image = render(300, 300, white, [](QPainter& p) { paintDarkWindowGlass(p, QRectF(0, 0, 300, 300)); });
    const QColor body = over(withOpacity(DarkUI::base(), 0.94), white);
    EXPECT_TRUE(pixelNear(image, 150, 250, body));
    EXPECT_TRUE(pixelNear(image, 150, 130, body));
    // The sheen fades from white 0.07 at the top edge to nothing 120 down.
    EXPECT_TRUE(pixelNear(image, 150, 0, over(DarkUI::white(0.07 * (1 - 0.5 / 120)), body)));
    EXPECT_TRUE(pixelNear(image, 150, 60, over(DarkUI::white(0.07 * (1 - 60.5 / 120)), body)));
}

TEST(DarkTopStrip, BandReachesOneHundredFortyAboveTheStripWithADividerBelow)
{
    for (const qreal height : { 30.0, 46.0 }) {
        const QRectF strip(0, 200, 400, height);
        const QRectF band = darkTopStripBand(strip);
        EXPECT_DOUBLE_EQ(band.height(), height + 140);
        EXPECT_DOUBLE_EQ(band.bottom(), strip.bottom());
        EXPECT_DOUBLE_EQ(band.width(), strip.width());
    }
    const QImage image = render(400, 200, black, [](QPainter& p) { paintDarkTopStrip(p, QRectF(0, 160, 400, 30)); });
    const QColor band = over(withOpacity(DarkUI::base(), 0.92), black);
    EXPECT_TRUE(pixelNear(image, 200, 25, band)); // above the strip, still the band
    EXPECT_TRUE(pixelNear(image, 200, 175, band)); // inside the strip
    EXPECT_TRUE(pixelNear(image, 200, 15, black)); // above the band
    EXPECT_TRUE(pixelNear(image, 200, 189, over(DarkUI::hairline(), band)));
}

TEST(DarkCard, FillsWithTheCardColourUnderASheenAndAnInnerHairline)
{
    const QImage image = render(200, 120, black, [](QPainter& p) { paintDarkCard(p, QRectF(10, 10, 180, 100)); });
    const QColor fill = over(DarkUI::card(), black);
    EXPECT_TRUE(pixelNear(image, 100, 80, fill)); // below the sheen's third
    const QColor sheened = over(DarkUI::white(0.08 * (1 - 0.5 / 34)), fill);
    EXPECT_TRUE(pixelNear(image, 100, 10, over(DarkUI::hairline(), sheened), 3));
    EXPECT_TRUE(pixelNear(image, 60, 109, over(DarkUI::hairline(), fill)));
    // The border stays inside the card's bounds, and the corners are rounded off.
    EXPECT_TRUE(pixelNear(image, 100, 9, black, 0));
    EXPECT_TRUE(pixelNear(image, 9, 60, black, 0));
    EXPECT_TRUE(pixelNear(image, 10, 10, black, 1));
}

TEST(GlassChipBackground, FillFollowsTintAndHoverWithTheSameHairline)
{
    struct Case {
        std::optional<QColor> tint;
        bool hovering;
        QColor fill;
    };
    const QColor tint = DarkUI::accent();
    const Case cases[] = {
        { std::nullopt, false, DarkUI::white(0.06) },
        { std::nullopt, true, DarkUI::white(0.10) },
        { tint, false, withOpacity(tint, 0.18) },
        { tint, true, withOpacity(tint, 0.24) },
    };
    for (const Case& c : cases) {
        const QImage image = render(120, 40, black,
            [&](QPainter& p) { paintGlassChipBackground(p, QRectF(10, 5, 100, 30), c.tint, c.hovering); });
        const QColor fill = over(c.fill, black);
        EXPECT_TRUE(pixelNear(image, 60, 28, fill)) << c.hovering << c.tint.has_value();
        EXPECT_TRUE(pixelNear(image, 60, 34, over(DarkUI::white(0.08), fill))) << c.hovering << c.tint.has_value();
        EXPECT_TRUE(
            pixelNear(image, 60, 5, over(DarkUI::white(0.08), over(DarkUI::white(0.12 * (1 - 0.5 / 13.5)), fill)), 3));
    }
}

TEST(GlassBar, TrackAndFillDrawTheirGradients)
{
    const QImage track = render(120, 40, black, [](QPainter& p) { paintGlassBarTrack(p, QRectF(10, 10, 100, 20)); });
    const QColor trackFill = over(DarkUI::white(0.06), black);
    EXPECT_TRUE(pixelNear(track, 60, 20, over(DarkUI::white(0.09 * (1 - 10.5 / 20)), trackFill)));
    EXPECT_TRUE(pixelNear(track, 60, 29, over(DarkUI::white(0.08), over(DarkUI::white(0.09 * 0.5 / 20), trackFill))));

    const QColor green = colorFromHexRGB(0x30D158);
    const QImage fill
        = render(120, 80, black, [&](QPainter& p) { paintGlassBarFill(p, QRectF(10, 10, 100, 40), green); });
    // Low in the bar the sheen is gone and the gradient has nearly reached the colour itself.
    const qreal t = 38.5 / 40;
    const QColor top = glassLightened(green, 0.28);
    const auto mix = [&](float from, float to) { return static_cast<float>(from + (to - from) * t); };
    const QColor expected = QColor::fromRgbF(
        mix(top.redF(), green.redF()), mix(top.greenF(), green.greenF()), mix(top.blueF(), green.blueF()));
    EXPECT_TRUE(pixelNear(fill, 60, 48, expected, 3));
    // The bar casts a soft shadow of its colour just below it, and nothing far away.
    const QColor shadow = fill.pixelColor(60, 52);
    EXPECT_GT(shadow.green(), 8);
    EXPECT_GT(shadow.green(), shadow.red());
    EXPECT_TRUE(pixelNear(fill, 60, 75, black, 0));
}

TEST(GlassDot, FilledDotCastsAShadowInItsColourAndAnEmptyOneNone)
{
    const QColor violet = colorFromHexRGB(0x7A78FF);
    const QImage filled
        = render(60, 30, black, [&](QPainter& p) { paintGlassDot(p, QRectF(0, 0, 60, 30), violet, true); });
    const QImage empty
        = render(60, 30, black, [&](QPainter& p) { paintGlassDot(p, QRectF(0, 0, 60, 30), violet, false); });
    // The circle fits the shorter side, centred: it spans x 15 to 45.
    const QColor glow = filled.pixelColor(13, 15);
    EXPECT_GT(glow.blue(), 5);
    EXPECT_GT(glow.blue(), glow.red());
    EXPECT_TRUE(pixelNear(empty, 13, 15, black, 0));
    EXPECT_TRUE(pixelNear(empty, 30, 14, over(DarkUI::white(0.05), black)));
    // The bottom of a filled body is close to the colour itself.
    EXPECT_TRUE(pixelNear(filled, 30, 27, violet, 12));
}

TEST(GlassDotPainter, DrawsGlowBodyAndEmptyLowerGlow)
{
    const QColor violet = colorFromHexRGB(0x7A78FF);
    const QImage filled
        = render(100, 100, black, [&](QPainter& p) { GlassDotPainter::drawFilled(p, QPointF(50, 50), 10, violet); });
    const qreal t = (58.5 - 40) / 20;
    const QColor top = glassLightened(violet, 0.35);
    EXPECT_TRUE(pixelNear(filled, 50, 58,
        QColor::fromRgbF(static_cast<float>(top.redF() + (violet.redF() - top.redF()) * t),
            static_cast<float>(top.greenF() + (violet.greenF() - top.greenF()) * t),
            static_cast<float>(top.blueF() + (violet.blueF() - top.blueF()) * t)),
        3));
    // The radial glow reaches past the body and fades out before 1.55 radii.
    EXPECT_GT(filled.pixelColor(50, 63).blue(), 3);
    EXPECT_TRUE(pixelNear(filled, 50, 70, black, 0));

    const QImage empty
        = render(100, 100, black, [](QPainter& p) { GlassDotPainter::drawEmpty(p, QPointF(50, 50), 10); });
    const QColor body = over(DarkUI::white(0.05), black);
    EXPECT_TRUE(pixelNear(empty, 50, 44, body));
    EXPECT_TRUE(pixelNear(empty, 50, 58, over(DarkUI::white(0.13 * (8.5 / 10)), body)));
    EXPECT_TRUE(pixelNear(empty, 50, 63, black, 0));
}

TEST(DarkDivider, IsOneHairlinePixelHigh)
{
    const QImage image = render(50, 6, black, [](QPainter& p) { paintDarkDivider(p, QRectF(0, 2, 50, 10)); });
    EXPECT_TRUE(pixelNear(image, 25, 2, over(DarkUI::hairline(), black)));
    EXPECT_TRUE(pixelNear(image, 25, 3, black, 0));
    EXPECT_TRUE(pixelNear(image, 25, 1, black, 0));
}
