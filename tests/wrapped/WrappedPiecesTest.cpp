/*
 * Checks the recap's drawing pieces one at a time: the backdrop colour, the glass backdrop and
 * when it repaints, the card chrome and its padding, the empty dot wall's geometry, hour labels
 * for each locale and the two-line note card. Most checks render into a fixed-size image over a
 * known fill. They then compare pixels with colours composed by hand, stacking the layers in the
 * order the piece paints them.
 */
#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/LineLimitedLabel.h"
#include "kit/Surfaces.h"
#include "wrapped/EmptyWall.h"
#include "wrapped/HourLabel.h"
#include "wrapped/WrapPalette.h"
#include "wrapped/WrappedCardChrome.h"
#include "wrapped/WrappedGlass.h"
#include "wrapped/WrappedPageParts.h"
#include "wrapped/WrappedSurfaces.h"

#include "kit/KitTestSupport.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace forvale;
using test::over;
using test::pixelNear;
using test::render;

// The cards, hairlines and violet are the kit's tokens, which ColorTest pins.
TEST(WrapPalette, HoldsTheRecapColours)
{
    EXPECT_TRUE(test::sameColor(WrapPalette::backdrop, colorFromHexRGB(0x060609)));
}

TEST(WrappedGlass, DarkBaseUnderAWhiteGlowAndAFainterWiderTintGlow)
{
    const QColor tint = colorFromHexRGB(0xFF375F);
    // Paints the glass over white with or without the tint, so the untinted image is the reference
    // the tint's glow is read against.
    const auto draw = [&](std::optional<QColor> withTint) {
        return render(
            1000, 600, Qt::white, [&](QPainter& p) { paintWrappedGlass(p, QRectF(0, 0, 1000, 600), withTint); });
    };
    const QImage plain = draw(std::nullopt);
    const QImage tinted = draw(tint);
    // The base is the backdrop at 97 % over the white fill; at the bottom centre no glow reaches,
    // so the pixel is the base alone.
    const QColor body = over(withOpacity(colorFromHexRGB(0x060609), 0.97), Qt::white);
    EXPECT_TRUE(pixelNear(plain, 500, 599, body));
    // At the top centre the white glow adds 4.5 % white over the base, and the tint then lays 8 %
    // of its colour over that.
    EXPECT_TRUE(pixelNear(plain, 500, 0, over(DarkUI::white(0.045), body)));
    EXPECT_TRUE(pixelNear(tinted, 500, 0, over(withOpacity(tint, 0.08), over(DarkUI::white(0.045), body))));
    // 400 down the white glow is gone (radius 380) but the tint's reaches 430.
    EXPECT_TRUE(pixelNear(plain, 500, 400, body));
    // Between the two radii only the tint's glow is left, so the tinted image is redder there; at
    // 440, past both, it is the base again.
    EXPECT_GT(tinted.pixelColor(500, 400).red(), plain.pixelColor(500, 400).red());
    EXPECT_TRUE(pixelNear(tinted, 500, 440, body));
}

// The backdrop is told its tint at every page shown; it draws itself again only for another tint, as a whole
// backdrop drawn again held up a page turn's first frame.
TEST(WrappedGlass, DrawsAgainOnlyForAnotherTint)
{
    WrappedGlass glass(colorFromHexRGB(0xFF375F));
    glass.resize(440, 660);
    const auto paints = [&] {
        glass.grab();
        return glass.surface().paintCount();
    };
    // The first grab paints once; after it the count rises only when the tint given differs from
    // the last, a change to or from none included.
    const int first = paints();
    ASSERT_EQ(first, 1);
    const struct {
        const char* name;
        std::optional<QColor> tint;
        int drawn;
    } steps[] = {
        { "the same tint", colorFromHexRGB(0xFF375F), 1 },
        { "another tint", colorFromHexRGB(0x30D158), 2 },
        { "no tint", std::nullopt, 3 },
        { "no tint again", std::nullopt, 3 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        glass.setTint(step.tint);
        EXPECT_EQ(glass.tint(), step.tint);
        EXPECT_EQ(paints(), step.drawn);
    }
}

TEST(WrappedCardChrome, UntintedIsTheDashboardCardAndATintGlowsFromTopAndCorner)
{
    const QRectF card(10, 10, 380, 280);
    const QImage untinted = render(400, 300, Qt::black, [&](QPainter& p) { paintWrappedCardChrome(p, card); });
    const QImage kitCard = render(400, 300, Qt::black, [&](QPainter& p) { paintDarkCard(p, card); });
    // Without a tint the chrome must match the kit's dark card pixel for pixel.
    EXPECT_EQ(untinted, kitCard);

    const QColor tint = colorFromHexRGB(0x30D158);
    const QImage tinted = render(400, 300, Qt::black, [&](QPainter& p) { paintWrappedCardChrome(p, card, tint); });
    const auto greenGain
        = [&](int x, int y) { return tinted.pixelColor(x, y).green() - untinted.pixelColor(x, y).green(); };
    // 24 % at the top centre, 10 % at the bottom trailing corner, least in the bottom leading corner.
    EXPECT_NEAR(greenGain(200, 11), 0.24 * 0xD1 * (1 - 0.06 - 0.08), 8);
    EXPECT_GT(greenGain(200, 11), greenGain(385, 285));
    EXPECT_GT(greenGain(385, 285), greenGain(20, 285));
    EXPECT_GT(greenGain(385, 285), 10);
    // The card is exactly as large as its rectangle.
    EXPECT_TRUE(pixelNear(tinted, 200, 9, Qt::black, 0));
}

TEST(WrappedCardChrome, PadsItsContentByTwentyAtTheTopLeft)
{
    WrappedCardChrome card;
    auto* content = new QWidget;
    content->setFixedSize(50, 20);
    card.contentLayout()->addWidget(content, 0, Qt::AlignLeft);
    card.resize(300, 200);
    card.show();
    EXPECT_EQ(content->geometry(), QRect(20, 20, 50, 20));
}

TEST(EmptyWall, SixteenUnlitDotsInTwoRowsInsideTheFrame)
{
    // A radius of 7 and a gap of 7 put centres 21 apart. That makes 8 + 7 × 21 = 155 the end of
    // the row of eight and puts the second row at 8 + 21 = 29. The wall's size is then 155 + 7 + 1
    // = 163 by 29 + 7 + 1 = 37.
    const QList<QPointF> centres = EmptyWall::centres();
    ASSERT_EQ(centres.size(), 16);
    EXPECT_EQ(centres.first(), QPointF(8, 8));
    EXPECT_EQ(centres[7], QPointF(155, 8));
    EXPECT_EQ(centres[8], QPointF(8, 29));
    EXPECT_EQ(centres.last(), QPointF(155, 29));
    // 1 inside the frame, 7 between neighbours.
    EXPECT_DOUBLE_EQ(centres.first().x() - EmptyWall::dotRadius, 1);
    EXPECT_DOUBLE_EQ(EmptyWall::wallWidth - (centres.last().x() + EmptyWall::dotRadius), 1);
    EXPECT_DOUBLE_EQ(EmptyWall::wallHeight - (centres.last().y() + EmptyWall::dotRadius), 1);
    EXPECT_DOUBLE_EQ(centres[1].x() - centres[0].x() - 2 * EmptyWall::dotRadius, 7);

    EmptyWall wall;
    EXPECT_EQ(wall.size(), QSize(163, 37));
    const QImage picture = render(163, 37, Qt::black, [](QPainter& p) { EmptyWall::paint(p, QPointF()); });
    const QImage oneDot
        = render(163, 37, Qt::black, [](QPainter& p) { GlassDotPainter::drawEmpty(p, QPointF(8, 8), 7); });
    // Every dot is the unlit one.
    for (const QPointF& centre : centres) {
        // Only each dot's centre pixel is compared, with the lone unlit dot's centre, within 2 per
        // channel.
        const QPoint at = centre.toPoint();
        EXPECT_TRUE(test::sameColor(picture.pixelColor(at), oneDot.pixelColor(8, 8), 2)) << at.x() << "," << at.y();
    }
}

TEST(HourLabel, WritesTheHourOnTheLocalesOwnClock)
{
    struct Case {
        const char* locale;
        int hour;
        const char* label;
    };
    const Case cases[] = {
        { "en_US", 21, "9 PM" },
        { "en_US", 0, "12 AM" },
        { "en_US", 12, "12 PM" },
        { "de_DE", 21, "21" },
        { "de_DE", 0, "00" },
        { "en_GB", 7, "07" },
    };
    // Twelve-hour locales write the hour with AM or PM, midnight and noon both as 12; the 24-hour
    // ones write two digits, with a leading zero.
    for (const Case& c : cases)
        EXPECT_EQ(hourLabel(c.hour, QLocale(QString::fromLatin1(c.locale))), QString::fromUtf8(c.label))
            << c.locale << " " << c.hour;
    // An hour that makes no time of day is a plain number.
    EXPECT_EQ(hourLabel(24, QLocale(QStringLiteral("en_US"))), QStringLiteral("24"));
    EXPECT_EQ(hourLabel(-1, QLocale(QStringLiteral("de_DE"))), QStringLiteral("-1"));
}

TEST(NoteHighlightCard, ALongNoteStopsAtTwoLinesEndingInAnEllipsisAndMarkupStaysText)
{
    // Twelve copies run far past two lines at 320 wide, and the tags are kept as literal
    // characters, so the first line begins with them.
    const QString note = QStringLiteral("<b>Shipped</b> the import dialog ").repeated(12);
    NoteHighlightCard card(QColor(0x7A7AFF), QStringLiteral("Build"), QStringLiteral("Mon, Mar 2"), note);
    card.resize(320, 200);
    card.show();
    const QStringList lines = card.noteLabel()->linesAt(card.noteLabel()->width());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("<b>Shipped</b>")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("\u2026")));

    const NoteHighlightCard shortNote(
        QColor(0x7A7AFF), QStringLiteral("Build"), QStringLiteral("Mon"), QStringLiteral("Done"));
    // A note that fits stays as one unchanged line with no ellipsis.
    EXPECT_EQ(shortNote.noteLabel()->linesAt(300), QStringList { QStringLiteral("Done") });
}
