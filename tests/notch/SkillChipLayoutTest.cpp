/*
 * Tests SkillChipLayout's flow of chips into rows from given widths, its chip-width rule, and
 * compute, which measures each name in the layout's own font. The expected frames fix the numbers.
 * Chips are 24 high, with a 6 gap between them and 30 between row tops. A chip wraps once its
 * right edge would pass maxRowWidth. A chip wider than the row still gets placed at the start of a
 * row of its own, and the row after it starts fresh.
 */
#include "notch/SkillChipLayout.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

// Makes count distinct skills with ids s0, s1 and so on, all the same colour. The flow cases take
// their widths from the table, not from these names.
QList<Skill> chipSkills(qsizetype count)
{
    QList<Skill> list;
    for (qsizetype i = 0; i < count; ++i)
        list.append(Skill(QStringLiteral("s%1").arg(i), QStringLiteral("Skill %1").arg(i), 0x7A78FF));
    return list;
}

} // namespace

TEST(SkillChipLayout, FlowsChipsIntoRows)
{
    const struct {
        const char* name;
        QList<qreal> widths;
        qreal maxRowWidth;
        QList<QRectF> frames;
        QSizeF size;
    } cases[] = {
        { "no chips", {}, 420, {}, QSizeF(0, 0) },
        { "one chip", { 63 }, 420, { QRectF(0, 0, 63, 24) }, QSizeF(63, 24) },
        { "third chip wraps", { 100, 100, 100 }, 220,
            { QRectF(0, 0, 100, 24), QRectF(106, 0, 100, 24), QRectF(0, 30, 100, 24) }, QSizeF(206, 54) },
        { "exact fit stays", { 107, 107 }, 220, { QRectF(0, 0, 107, 24), QRectF(113, 0, 107, 24) }, QSizeF(220, 24) },
        { "one point over wraps", { 107, 108 }, 220, { QRectF(0, 0, 107, 24), QRectF(0, 30, 108, 24) },
            QSizeF(108, 54) },
        { "oversized chip alone", { 500 }, 420, { QRectF(0, 0, 500, 24) }, QSizeF(500, 24) },
        { "oversized chip after others", { 60, 500, 60 }, 420,
            { QRectF(0, 0, 60, 24), QRectF(0, 30, 500, 24), QRectF(0, 60, 60, 24) }, QSizeF(500, 84) },
    };
    // Exact fit: 107 + 6 + 107 = 220 stays on one row, while 107 + 6 + 108 = 221 wraps to y 30.
    // The size is the widest row by the bottom of the last row.
    for (const auto& c : cases) {
        const QList<Skill> given = chipSkills(c.widths.size());
        const SkillChipLayout layout = SkillChipLayout::flow(given, c.widths, c.maxRowWidth);
        ASSERT_EQ(layout.items.size(), c.frames.size()) << c.name;
        for (qsizetype i = 0; i < c.frames.size(); ++i) {
            EXPECT_EQ(layout.items[i].frame, c.frames[i]) << c.name << " item " << i;
            // The items keep the input order and each one carries its own skill.
            EXPECT_EQ(layout.items[i].skill, given[i]) << c.name << " item " << i;
        }
        EXPECT_EQ(layout.size, c.size) << c.name;
    }
}

TEST(SkillChipLayout, ChipIsItsNameRoundedUpPlusPadding)
{
    // ceil(26.4) = 27, plus 36 padding, gives 63. A width of 26.0 stays 26 and gives 62. An empty
    // name is the padding alone, 36.
    EXPECT_EQ(SkillChipLayout::chipWidth(26.4), 63);
    EXPECT_EQ(SkillChipLayout::chipWidth(26.0), 62);
    EXPECT_EQ(SkillChipLayout::chipWidth(0.0), 36);
}

TEST(SkillChipLayout, ComputeMeasuresNamesInTheChipFont)
{
    const QList<Skill> given = { Skill(QStringLiteral("a"), QStringLiteral("Writing"), 0xFF375F),
        Skill(QStringLiteral("b"), QStringLiteral("Deep Work"), 0x30D158) };
    const QFontMetricsF metrics(SkillChipLayout::font());
    // The same rule is applied to font metrics here, so the expectation follows whatever the
    // platform's font measures.
    const qreal first = std::ceil(metrics.horizontalAdvance(QStringLiteral("Writing"))) + 36;
    const qreal second = std::ceil(metrics.horizontalAdvance(QStringLiteral("Deep Work"))) + 36;

    const SkillChipLayout wide = SkillChipLayout::compute(given, 420);
    ASSERT_EQ(wide.items.size(), 2);
    EXPECT_EQ(wide.items[0].frame, QRectF(0, 0, first, 24));
    EXPECT_EQ(wide.items[1].frame, QRectF(first + 6, 0, second, 24));

    // Narrower than both chips together: the second wraps.
    const SkillChipLayout narrow = SkillChipLayout::compute(given, first + second);
    // Placing the second chip beside the first needs first + 6 + second, which is 6 more than the
    // limit, so the second chip starts row two at y 30.
    EXPECT_EQ(narrow.items[1].frame.topLeft(), QPointF(0, 30));
    // An empty skill list yields no items.
    EXPECT_TRUE(SkillChipLayout::compute({}, 420).items.isEmpty());
}
