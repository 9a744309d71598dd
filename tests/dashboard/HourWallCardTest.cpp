/*
 * Tests the hour wall card by building each state through HourWallState::fromDots from a list of
 * hour dots, a partial-hour fraction and a colour, then checking what the card and the painter
 * make of it. The card's count text and accessible label are checked alongside the dots kept, the
 * partial fraction's arithmetic, when the partial dot shows, the cell geometry and the painted
 * pixels. The geometry checks use the same 320 by 30 area that renderWall paints, so the cell
 * centres they compute locate pixels in the rendered images.
 */
#include "dashboard/HourWallCard.h"

#include "kit/KitTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

// The colour every state is built with; the wedge test finds it by its blue outweighing the green
// of the dots.
const QColor violet(0x7A, 0x78, 0xFF);

// Each dot carries the skill id "code" and a green default, so painted dots can be told apart from
// the violet wedge.
QList<Totals::HourDot> dots(qsizetype count, int hexRGB = 0x00FF00)
{
    return QList<Totals::HourDot>(count, Totals::HourDot { QStringLiteral("code"), hexRGB });
}

// Paints on black at 320 by 30, the size hourWallCellCenter is given in the wedge test.
QImage renderWall(const HourWallState& state)
{
    return test::render(
        320, 30, Qt::black, [&](QPainter& painter) { paintHourWall(painter, QRectF(0, 0, 320, 30), state); });
}

} // namespace

TEST(HourWallCard, CountsEveryHourInTheTextAndTheLabelButKeepsOnlyTheNewestSixtyFour)
{
    struct Case {
        qsizetype count;
        double partial;
        const char* text;
        const char* label;
    };
    const Case cases[] = {
        { 0, 0, "Your first hour lights the first dot",
            "Hour wall, 0 completed hours, current hour 0 percent complete" },
        { 1, 0.25, "1 hour", "Hour wall, 1 completed hours, current hour 25 percent complete" },
        { 2, 0.999, "2 hours", "Hour wall, 2 completed hours, current hour 99 percent complete" },
        { 100, 0.5, "100 hours", "Hour wall, 100 completed hours, current hour 50 percent complete" },
    };
    for (const Case& c : cases) {
        HourWallCard card(HourWallState::fromDots(dots(c.count), c.partial, violet));
        EXPECT_EQ(card.countText(), QString::fromUtf8(c.text)) << c.count;
        EXPECT_EQ(card.accessibleName(), QString::fromUtf8(c.label)) << c.count;
        // The text and label count every dot, but only up to capacity are kept: 100 dots read "100
        // hours" yet keep the newest 64.
        EXPECT_EQ(card.state().newestDots.size(), std::min<qsizetype>(c.count, HourWallState::capacity));
    }

    // A later state replaces the text and the label.
    HourWallCard card;
    card.setState(HourWallState::fromDots(dots(1), 0, violet));
    EXPECT_EQ(card.countText(), QStringLiteral("1 hour"));
    EXPECT_EQ(card.accessibleName(), QStringLiteral("Hour wall, 1 completed hours, current hour 0 percent complete"));

    // The kept dots are the last ones, oldest first.
    QList<Totals::HourDot> history = dots(36, 0xFF0000) + dots(64, 0x00FF00);
    // With 36 red dots before 64 green ones, dotCount stays 100 while the first kept dot is green,
    // so the oldest 36 are the ones dropped.
    const HourWallState state = HourWallState::fromDots(history, 0, violet);
    EXPECT_EQ(state.dotCount, 100);
    EXPECT_EQ(state.newestDots.first().hexRGB, 0x00FF00);
}

TEST(HourWallCard, PartialHourIsTheRemainderPlusLiveTimeKeptBelowAWholeHour)
{
    struct Case {
        qint64 logged;
        qint64 live;
        double fraction;
    };
    // The remainder is taken of the logged seconds before live time is added: 1800 + 900 gives
    // 2700 / 3600 = 0.75, while 3000 + 1200 passes a whole hour and is held at 0.999.
    const Case cases[] = {
        { 0, 0, 0 }, { 7200, 0, 0 }, // whole hours leave nothing over
        { 3600 + 900, 0, 0.25 }, { 1800, 900, 0.75 }, { 3000, 1200, 0.999 }, // past the hour: the wedge never closes
        { -1800, 0, 0 }, // a negative remainder is floored
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(hourWallPartialFraction(c.logged, c.live), c.fraction) << c.logged << " + " << c.live;
}

TEST(HourWallCard, PartialDotNeedsMoreThanTwoPercentAndAFreeCell)
{
    struct Case {
        qsizetype count;
        double partial;
        bool shows;
    };
    // The threshold is strict, so exactly 0.02 stays hidden. With 64 dots every cell is taken, so
    // no partial shows at any fraction.
    const Case cases[] = {
        { 0, 0.02, false },
        { 0, 0.021, true },
        { 63, 0.5, true },
        { 64, 0.9, false },
        { 100, 0.999, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(HourWallState::fromDots(dots(c.count), c.partial, violet).showsPartial(), c.shows)
            << c.count << " dots at " << c.partial;
}

TEST(HourWallCard, CellsFillRowByRowAndDotsFollowTheShorterSideOfACell)
{
    const QSizeF size(320, 30);
    // Cells are 320 / 32 = 10 wide and 30 / 2 = 15 tall, so cell 0 is centred at (5, 7.5) and cell
    // 32 opens the second row at y 22.5. The radius 3.6 is 0.36 of the shorter side, 10.
    EXPECT_EQ(hourWallCellCenter(0, size), QPointF(5, 7.5));
    EXPECT_EQ(hourWallCellCenter(31, size), QPointF(315, 7.5));
    EXPECT_EQ(hourWallCellCenter(32, size), QPointF(5, 22.5));
    EXPECT_EQ(hourWallCellCenter(63, size), QPointF(315, 22.5));
    EXPECT_DOUBLE_EQ(hourWallDotRadius(size), 3.6);
    // Very wide and short: the cell's height bounds the dot, so the two rows never touch.
    const QSizeF wide(3200, 10);
    EXPECT_DOUBLE_EQ(hourWallDotRadius(wide), 1.8);
    EXPECT_LT(2 * hourWallDotRadius(wide), hourWallCellCenter(32, wide).y() - hourWallCellCenter(0, wide).y());
}

TEST(HourWallCard, WedgeFillsTheFirstFreeCellClockwiseFromTwelve)
{
    // 63 hours and half of the next: the wedge covers the right half of the last cell of the bottom row.
    const QImage half = renderWall(HourWallState::fromDots(dots(63), 0.5, violet));
    const QPointF last = hourWallCellCenter(63, QSizeF(320, 30));
    // Sampling 2 px right and 3 px left of the centre shows that half a turn clockwise from twelve
    // covers only the cell's right side.
    const QColor right = half.pixelColor(int(last.x() + 2), int(last.y()));
    const QColor left = half.pixelColor(int(last.x() - 3), int(last.y()));
    EXPECT_GT(right.blue(), 180);
    EXPECT_GT(right.blue(), right.green() + 10);
    EXPECT_LT(left.blue(), 120);

    // 100 hours: the wall shows the newest 64, all green here, and no wedge whatever the fraction.
    const QImage full = renderWall(HourWallState::fromDots(dots(36, 0xFF0000) + dots(64, 0x00FF00), 0.9, violet));
    for (int index : { 0, 31, 32, 63 }) {
        const QPointF center = hourWallCellCenter(index, QSizeF(320, 30));
        const QColor pixel = full.pixelColor(int(center.x()), int(center.y() + 1));
        EXPECT_GT(pixel.green(), 150) << index;
        EXPECT_LT(pixel.red(), pixel.green()) << index;
        EXPECT_LT(pixel.blue(), pixel.green()) << index;
    }
}
