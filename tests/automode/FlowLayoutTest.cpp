/*
 * Checks a flow layout that packs item sizes into rows from left to right, six points apart, and
 * starts a new row when the next item would pass the width. sizeThatFits measures the whole block
 * and placeSubviews returns one frame per item. The second test checks that the two agree on the
 * height.
 */
#include "automode/FlowLayout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace forvale;

namespace {

// Builds sizes that share one height, 20 by default, so in most rows only the widths decide where
// a row breaks.
QList<QSizeF> widths(std::initializer_list<qreal> itemWidths, qreal height = 20)
{
    QList<QSizeF> sizes;
    for (qreal width : itemWidths)
        sizes.append(QSizeF(width, height));
    return sizes;
}

} // namespace

// Without a proposal the width counts a spacing after every item, for example 40 + 6 + 60 + 6 =
// 112. With a proposal, 50 + 6 + 44 = 100 still fits, and the 10 then opens a second row, giving a
// height of 20 + 6 + 20.
TEST(FlowLayout, SizeThatFitsWrapsOnlyWhatOverflowsAndCountsTheTrailingSpacingWithoutAProposal)
{
    struct Row {
        std::string what;
        std::optional<qreal> proposal;
        QList<QSizeF> items;
        QSizeF expected;
    };
    const Row rows[] = {
        { "nothing, no proposal", std::nullopt, {}, QSizeF(0, 0) },
        { "nothing, a proposal", 120, {}, QSizeF(120, 0) },
        { "one row without a proposal includes one trailing spacing", std::nullopt, widths({ 40, 60 }),
            QSizeF(112, 20) },
        { "a row ending exactly at the width stays", 100, widths({ 50, 44, 10 }), QSizeF(100, 20 + 6 + 20) },
        { "the width is the proposal, not the content", 300, widths({ 40, 60 }), QSizeF(300, 20) },
        { "an item wider than the width first in its row stays there", 30, widths({ 50 }), QSizeF(30, 20) },
        { "the item after an oversized first item starts a row, the next may join it", 30, widths({ 50, 10, 10, 20 }),
            QSizeF(30, 20 + 6 + 20 + 6 + 20) },
        { "an oversized item after others takes a row of its own", 60, widths({ 10, 50 }), QSizeF(60, 20 + 6 + 20) },
        { "rows as tall as their tallest item", 100, { QSizeF(40, 10), QSizeF(40, 30), QSizeF(40, 12) },
            QSizeF(100, 30 + 6 + 12) },
    };
    // Every row uses a spacing of 6, and the row's text names any row that fails.
    for (const Row& row : rows)
        EXPECT_EQ(FlowLayout(6).sizeThatFits(row.proposal, row.items), row.expected) << row.what;
}

TEST(FlowLayout, PlacesItemsLeftToRightTopAlignedAtTheirOwnSizes)
{
    const FlowLayout layout(6);
    const QRectF bounds(10, 5, 100, 200);
    const QList<QRectF> frames
        = layout.placeSubviews(bounds, { QSizeF(50, 10), QSizeF(44, 30), QSizeF(10, 12), QSizeF(120, 8) });
    ASSERT_EQ(frames.size(), 4);
    // 50 + 6 + 44 = 100 fits; 106 + 10 does not; the oversized item wraps to a row of its own and overflows.
    EXPECT_EQ(frames[0], QRectF(10, 5, 50, 10));
    // The second item's x is 10 + 50 + 6 = 66. The first row is 30 tall because of its tallest
    // item, so the next row starts at 5 + 30 + 6.
    EXPECT_EQ(frames[1], QRectF(66, 5, 44, 30));
    EXPECT_EQ(frames[2], QRectF(10, 5 + 30 + 6, 10, 12));
    EXPECT_EQ(frames[3], QRectF(10, 5 + 30 + 6 + 12 + 6, 120, 8));
    // The placement and the measured height agree.
    EXPECT_EQ(frames[3].bottom() - bounds.top(),
        layout.sizeThatFits(bounds.width(), { QSizeF(50, 10), QSizeF(44, 30), QSizeF(10, 12), QSizeF(120, 8) })
            .height());
}
