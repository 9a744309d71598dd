/*
 * Checks the grid that CeremonyGridModel::build lays out for a screen size, variant and seeded
 * random generator. It covers the cell size and counts, the parallel per-dot arrays, the side each
 * variant grows from, the supernova's chargers and sparks, the title font scale and the text
 * images. Each test builds the model through seededGrid, so its draws repeat from run to run and
 * the ratio checks stay stable. The last test builds on a SerialQueue with no generator to show
 * the build also runs off the main thread.
 */
#include "ceremony/CeremonyGridModel.h"

#include "platform/SerialQueue.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace forvale;

namespace {

// Builds with its own generator from a fixed seed, so each call with the same variant and size
// draws the same dots.
CeremonyGridModel seededGrid(CeremonyVariant variant, QSizeF size, quint32 seed = 7)
{
    QRandomGenerator random(seed);
    return CeremonyGridModel::build(variant, size, QStringLiteral("Design"), random);
}

} // namespace

TEST(CeremonyGridModel, CellGrowsWithTheScreenAndKeepsUnderTheCellCap)
{
    const struct {
        QSizeF size;
        double cell;
        int cols;
        int rows;
    } cases[] = {
        { { 1440, 900 }, 12, 120, 75 },
        { { 2560, 1440 }, 18, 143, 80 },
        // Cell 12 would give 87 × 150 = 13050 cells, over the cap: the cell grows once.
        { { 1036, 1792 }, 14, 74, 128 },
        // Too small a screen counts as 24 × 24.
        { { 10, 10 }, 12, 2, 2 },
        { { 0, 0 }, 12, 2, 2 },
    };
    // Counts round up: 2560 / 18 ≈ 142.2 gives the expected 143 columns, and 1440 / 18 = 80 rows.
    for (const auto& c : cases) {
        const CeremonyGridModel model = seededGrid(CeremonyVariant::scan, c.size);
        // Streaming the size in labels the failing case, since the table has no names.
        EXPECT_EQ(model.cell, c.cell) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(model.cols, c.cols) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(model.rows, c.rows) << c.size.width() << "x" << c.size.height();
        // Even the 0 × 0 screen leaves at least 24 points each way.
        EXPECT_GE(model.width, 24);
        EXPECT_GE(model.height, 24);
        EXPECT_LE(model.cols * model.rows, CeremonyGridModel::maxFieldPixels);
        // The cell is always a whole even number of points, whichever step of growth it stopped
        // at.
        EXPECT_EQ(std::fmod(model.cell, 2.0), 0.0);
    }
}

TEST(CeremonyGridModel, DotsAreConsistentForEveryVariant)
{
    // SCOPED_TRACE tags each failure with the variant's configuration text.
    for (CeremonyVariant variant : CeremonyVariants::allCases) {
        SCOPED_TRACE(CeremonyVariants::configurationText(variant).toStdString());
        const CeremonyGridModel model = seededGrid(variant, { 1440, 900 });
        // The field dots are kept as parallel arrays indexed alike, so every field array must be
        // as long as fieldIndex.
        const std::size_t n = model.fieldIndex.size();
        for (std::size_t size : { model.fieldBorn.size(), model.fieldVanish.size(), model.fieldColor.size(),
                 model.fieldBright.size(), model.fieldPhase.size(), model.fieldFlicker.size() })
            ASSERT_EQ(size, n);
        // Background dots carry no brightness or flicker, so only four arrays must match
        // backIndex.
        const std::size_t b = model.backIndex.size();
        for (std::size_t size :
            { model.backBorn.size(), model.backVanish.size(), model.backColor.size(), model.backPhase.size() })
            ASSERT_EQ(size, b);

        // About 55 % of the cells hold a field dot and 13.5 % a background dot, never both.
        const double cells = model.cols * model.rows;
        EXPECT_NEAR(double(n) / cells, 0.55, 0.03);
        EXPECT_NEAR(double(b) / cells, 0.135, 0.02);
        // Joining both index lists and sorting them makes any cell used twice, by either kind of
        // dot, show up as two equal neighbours.
        std::vector<qint32> all(model.fieldIndex);
        all.insert(all.end(), model.backIndex.begin(), model.backIndex.end());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
        // fieldIndex comes out in ascending cell order as built.
        EXPECT_TRUE(std::is_sorted(model.fieldIndex.begin(), model.fieldIndex.end()));
        // Indices are row-major cell numbers, so they must lie in [0, cols × rows).
        EXPECT_GE(all.front(), 0);
        EXPECT_LT(all.back(), model.cols * model.rows);

        // Summing fieldBright and dividing by n gives its mean, expected near 0.28 of the field
        // dots.
        double brightCount = 0;
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_LT(model.fieldBorn[i], model.fieldVanish[i]);
            // Colours are indices below 5 for both kinds of dot.
            EXPECT_LT(model.fieldColor[i], 5);
            EXPECT_LE(model.fieldFlicker[i], 1);
            EXPECT_GE(model.fieldPhase[i], 0);
            // The phase lies in [0, 6.283), about one full turn in radians.
            EXPECT_LT(model.fieldPhase[i], 6.283f);
            brightCount += model.fieldBright[i];
        }
        EXPECT_NEAR(brightCount / double(n), 0.28, 0.03);
        for (std::size_t i = 0; i < b; ++i) {
            EXPECT_LT(model.backColor[i], 5);
            EXPECT_LT(model.backBorn[i], model.backVanish[i]);
        }
        // Everything is over well before the ceremony ends, and nothing is born before it starts.
        EXPECT_GE(*std::min_element(model.fieldBorn.begin(), model.fieldBorn.end()), 0.15f);
        EXPECT_LT(*std::max_element(model.fieldVanish.begin(), model.fieldVanish.end()), 3.1f);
    }
}

TEST(CeremonyGridModel, EachVariantGrowsFromItsOwnSide)
{
    // Where the first dot of each design appears: the supernova at the centre, the rain at the top, the scan at the
    // left edge, the wall in the bottom rows (each row has a jitter of up to six rows' worth).
    const struct {
        CeremonyVariant variant;
        // Each predicate takes the cell of the earliest-born dot and says whether it lies where
        // that variant begins.
        std::function<bool(int col, int row, const CeremonyGridModel&)> isWhereItStarts;
    } cases[] = {
        { CeremonyVariant::nova,
            [](int col, int row, const CeremonyGridModel& m) {
                // Within two cells of the grid's centre each way.
                return std::abs(col - m.cols / 2) <= 2 && std::abs(row - m.rows / 2) <= 2;
            } },
        { CeremonyVariant::rain, [](int, int row, const CeremonyGridModel&) { return row <= 2; } },
        { CeremonyVariant::scan, [](int col, int, const CeremonyGridModel&) { return col == 0; } },
        { CeremonyVariant::wall, [](int, int row, const CeremonyGridModel& m) { return row >= m.rows - 7; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CeremonyVariants::configurationText(c.variant).toStdString());
        const CeremonyGridModel model = seededGrid(c.variant, { 1440, 900 });
        // Position of the smallest fieldBorn, used to look up that dot's cell.
        const auto first = std::min_element(model.fieldBorn.begin(), model.fieldBorn.end()) - model.fieldBorn.begin();
        const qint32 index = model.fieldIndex[static_cast<std::size_t>(first)];
        // Row-major: with 120 columns, index 245 is column 5, row 2.
        EXPECT_TRUE(c.isWhereItStarts(index % model.cols, index / model.cols, model))
            << "col " << index % model.cols << " row " << index / model.cols;
    }
    // The supernova waits for its detonation.
    const CeremonyGridModel nova = seededGrid(CeremonyVariant::nova, { 1440, 900 });
    // No nova dot is born before 0.5, later than the 0.15 floor of the other variants.
    EXPECT_GE(*std::min_element(nova.fieldBorn.begin(), nova.fieldBorn.end()), 0.5f);
}

TEST(CeremonyGridModel, RainDotsOfOneColumnShareItsJitter)
{
    // A small screen keeps the number of columns checked low.
    const CeremonyGridModel model = seededGrid(CeremonyVariant::rain, { 300, 200 });
    // born = 0.85 y/H + column jitter + 0.15 + 0.05 j: what is left after the row's share differs by less than
    // the dot's own 0.05 within a column, and columns differ from each other.
    std::map<int, std::pair<double, double>> spread;
    for (std::size_t i = 0; i < model.fieldIndex.size(); ++i) {
        const int col = model.fieldIndex[i] % model.cols;
        const int row = model.fieldIndex[i] / model.cols;
        // y is the centre of the dot's row in points: row 3 at cell 12 gives 6 + 36 = 42.
        const double y = model.cell / 2 + model.cell * row;
        // Taking away the row's share and the 0.15 start leaves the column jitter plus the dot's
        // own up to 0.05.
        const double rest = model.fieldBorn[i] - 0.85 * y / model.height - 0.15;
        // try_emplace sets the range only for a column's first dot; later dots widen it through
        // min and max.
        auto [it, inserted] = spread.try_emplace(col, rest, rest);
        it->second.first = std::min(it->second.first, rest);
        it->second.second = std::max(it->second.second, rest);
    }
    // Starting lowest at 1 and highest at 0 lets the first column's minimum set both.
    double lowest = 1;
    double highest = 0;
    for (const auto& [col, range] : spread) {
        // The small tolerance absorbs float rounding of the born times.
        EXPECT_LT(range.second - range.first, 0.05 + 1e-6) << "column " << col;
        lowest = std::min(lowest, range.first);
        highest = std::max(highest, range.first);
    }
    // The columns' minima spread over more than 0.1, so the jitter does vary from column to
    // column.
    EXPECT_GT(highest - lowest, 0.1);
}

TEST(CeremonyGridModel, OnlyTheSupernovaHasChargersAndSparks)
{
    const CeremonyGridModel nova = seededGrid(CeremonyVariant::nova, { 1440, 900 });
    // The 1440 × 900 nova carries 170 chargers and 18 sparks.
    ASSERT_EQ(nova.chargerX.size(), 170u);
    ASSERT_EQ(nova.chargerY.size(), 170u);
    ASSERT_EQ(nova.chargerColor.size(), 170u);
    ASSERT_EQ(nova.sparkAngle.size(), 18u);
    for (std::size_t i = 0; i < 170; ++i) {
        // Colours repeat every five chargers: i = 8 gives 3, i = 9 gives 4, i = 10 gives 0.
        const quint8 expected = i % 5 == 3 || i % 5 == 4 ? static_cast<quint8>(i % 5) : 0;
        EXPECT_EQ(nova.chargerColor[i], expected);
        // Chargers start at least 140 points out from the centre.
        EXPECT_GE(std::hypot(nova.chargerX[i] - 720, nova.chargerY[i] - 450), 139.9);
    }
    for (std::size_t i = 0; i < 18; ++i) {
        // Spark i starts from i/18 of a full turn and may lie up to 0.33 past it: i = 9 gives a
        // base near 3.1415.
        const double base = double(i) / 18 * 6.283;
        EXPECT_GE(nova.sparkAngle[i], base - 1e-5);
        EXPECT_LT(nova.sparkAngle[i], base + 0.33);
        EXPECT_GE(nova.sparkSpeed[i], 900);
        EXPECT_LT(nova.sparkSpeed[i], 1600);
        EXPECT_GE(nova.sparkLength[i], 70);
        EXPECT_LT(nova.sparkLength[i], 160);
    }
    // Every variant but the nova leaves all the charger and spark arrays empty.
    for (CeremonyVariant variant :
        { CeremonyVariant::rain, CeremonyVariant::scan, CeremonyVariant::spiral, CeremonyVariant::wall }) {
        const CeremonyGridModel model = seededGrid(variant, { 800, 600 });
        EXPECT_TRUE(model.chargerX.empty());
        EXPECT_TRUE(model.chargerColor.empty());
        EXPECT_TRUE(model.sparkAngle.empty());
        EXPECT_TRUE(model.sparkLength.empty());
    }
}

TEST(CeremonyGridModel, TitleFontFollowsTheScreenWidth)
{
    // Each expected size is 0.95 of the whole-number scale value after its bounds, brought to a
    // whole number: 60 × 0.95 = 57.
    const struct {
        double width;
        double fontSize;
    } cases[] = {
        { 1440, 74 }, // 83.5 is past the top of the scale
        { 1345, 74 }, // s = 78.01
        { 1300, 71 }, // s = 75.4 → 75 → 71.25
        { 1036, 57 }, // s = 60.088 → 60 → 57
        { 400, 34 }, // s = 23.2, raised to 36 → 34.2
        { 24, 34 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CeremonyGridModel::titleFontSize(c.width), c.fontSize) << c.width;
}

TEST(CeremonyGridModel, TitleAndCaptionAreDrawnAtTwiceTheirSize)
{
    const CeremonyGridModel model = seededGrid(CeremonyVariant::spiral, { 1440, 900 });
    // Both images must exist before their pixels are read below.
    ASSERT_FALSE(model.titleImage.isNull());
    ASSERT_FALSE(model.captionImage.isNull());
    for (const auto& [image, size] :
        { std::pair(model.titleImage, model.titleSize), std::pair(model.captionImage, model.captionSize) }) {
        // Image pixels are twice the logical points, so devicePixelRatio 2 maps them back to the
        // logical size.
        EXPECT_EQ(image.width(), static_cast<int>(size.width()) * 2);
        EXPECT_EQ(image.height(), static_cast<int>(size.height()) * 2);
        EXPECT_EQ(image.devicePixelRatio(), 2);
    }
    // The card is the text plus 0.55 × 74 ≈ 41 points a side and 0.34 × 74 ≈ 25 above and below.
    EXPECT_GT(model.titleSize.width(), 2 * 41);
    EXPECT_GT(model.titleSize.height(), 2 * 25);
    // A dark card: the middle of its left margin is the card's black at 70 %.
    const QColor margin = model.titleImage.pixelColor(20 * 2, model.titleImage.height() / 2);
    EXPECT_NEAR(margin.alphaF(), 0.7, 0.02);
    EXPECT_EQ(margin.red(), 0);
    // The caption is white text on nothing.
    EXPECT_EQ(model.captionImage.pixelColor(0, 0).alpha(), 0);
}

TEST(CeremonyGridModel, TextTooSmallForItsCardHasNoImage)
{
    // At font size 1 the text cannot fill its card, so no image is made and the size reads zero.
    const CeremonyGridModel::TextImage tiny = CeremonyGridModel::renderTitle(QStringLiteral("You are in Forvale"), 1);
    EXPECT_TRUE(tiny.image.isNull());
    EXPECT_EQ(tiny.size, QSizeF(0, 0));
    // An empty caption gives the same null result.
    const CeremonyGridModel::TextImage empty = CeremonyGridModel::renderCaption(QString());
    EXPECT_TRUE(empty.image.isNull());
    EXPECT_EQ(empty.size, QSizeF(0, 0));
}

TEST(CeremonyGridModel, BuildsOnThePreparationQueue)
{
    // Fonts and text images are made off the main thread when a ceremony is prepared.
    SerialQueue queue(QStringLiteral("ceremony-prep"));
    // The queue prefixes its given name to form its label.
    EXPECT_EQ(queue.label(), QStringLiteral("org.forvale.ceremony-prep"));
    CeremonyGridModel model;
    // sync runs the block on the queue and returns only when it is done, so the model is filled
    // before the checks; with no generator passed, the build still lays out 120 columns.
    queue.sync([&] { model = CeremonyGridModel::build(CeremonyVariant::nova, { 1440, 900 }, std::nullopt); });
    EXPECT_EQ(model.cols, 120);
    EXPECT_FALSE(model.titleImage.isNull());
    EXPECT_FALSE(model.captionImage.isNull());
}
