/*
 * Tests the functions behind the skill totals card and the card itself. Totals are filtered and
 * ordered into rows, each row's share text and bar length come from its hours against the sum and
 * against the top skill, and a row's width is split into name, bar, hours and share columns.
 * SkillTotalsCard::setTotals turns totals into one SkillTotalRow per row, sharing one hours column
 * width fitted to the widest figure of the chosen duration style. It shows an empty line while no
 * skill has time, and the painting test reads back pixels of a drawn row.
 */
#include "dashboard/SkillTotalsCard.h"

#include "kit/Color.h"
#include "kit/KitTestSupport.h"
#include "kit/TabularText.h"
#include "tracking/DashFormat.h"

#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

// Catalogue skills with a name and an RGB colour; design's colour is the one the painting test
// looks for.
const Skill code(u"code"_s, u"Code"_s, 0x30D158);
const Skill design(u"design"_s, u"Design"_s, 0xFF375F);
const Skill writing(u"writing"_s, u"Writing"_s, 0x64D2FF);
const Skill music(u"music"_s, u"Music"_s, 0xFF9F0A);

QStringList namesOf(const QList<SkillTotal>& rows)
{
    QStringList names;
    for (const SkillTotal& row : rows)
        names.append(row.skill.name());
    return names;
}

} // namespace

TEST(SkillTotalsCard, RowsAreSkillsWithTimeMostFirstTiesInCatalogueOrder)
{
    struct Case {
        QList<SkillTotal> totals;
        QStringList names;
    };
    // Only positive totals make rows, so 0.01 h does and 0 or −1 do not; rows sort by hours, most
    // first, and equal hours keep their input order.
    const Case cases[] = {
        { {}, {} },
        { { { code, 0 }, { design, 0 } }, {} },
        { { { code, 1 }, { design, 3 }, { writing, 0 }, { music, 2 } }, { u"Design"_s, u"Music"_s, u"Code"_s } },
        // Equal hours keep the order the catalogue gives, whichever way it lists them.
        { { { music, 2 }, { code, 2 }, { design, 5 } }, { u"Design"_s, u"Music"_s, u"Code"_s } },
        { { { code, 2 }, { music, 2 }, { design, 5 } }, { u"Design"_s, u"Code"_s, u"Music"_s } },
        // A negative total (a damaged history) is no row either.
        { { { code, -1 }, { design, 0.01 } }, { u"Design"_s } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(namesOf(skillTotalsRows(c.totals)), c.names) << c.names.join(u',').toStdString();
}

TEST(SkillTotalsCard, ShareRoundsAsPrintfAndShowsUnderHalfAPercentAsSuch)
{
    struct Case {
        double hours;
        double total;
        const char* text;
    };
    // The share is hours over total as a percentage. 0.4 of 100 is 0.4 % and shows "<1%", while
    // exactly 0.5 % rounds to even and shows "0%", as 1 of 200 does. A zero share shows "0%", not
    // "<1%", and 2 of 3, 66.67 %, shows "67%".
    const Case cases[] = {
        { 0.4, 100, "<1%" },
        { 0.49, 100, "<1%" },
        { 0.5, 100, "0%" }, // a tie goes to the even number
        { 1, 200, "0%" },
        { 2.5, 100, "2%" },
        { 3.5, 100, "4%" },
        { 1, 3, "33%" },
        { 2, 3, "67%" },
        { 99.5, 100, "100%" },
        { 7, 7, "100%" },
        { 0, 5, "0%" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(skillShareText(c.hours, c.total), QString::fromUtf8(c.text)) << c.hours << " of " << c.total;
}

TEST(SkillTotalsCard, BarsCompareSkillsWithTheTopOneAndSharesWithTheWhole)
{
    // Top hours is the largest row, 3, and total hours sums every total given: 1 + 3 + 0 = 4.
    const QList<SkillTotal> totals { { code, 1 }, { design, 3 }, { writing, 0 } };
    EXPECT_DOUBLE_EQ(skillTotalsTopHours(skillTotalsRows(totals)), 3);
    EXPECT_DOUBLE_EQ(skillTotalsTotalHours(totals), 4);
    // Nothing at all: both floors keep the divisions finite.
    EXPECT_DOUBLE_EQ(skillTotalsTopHours({}), 0.001);
    EXPECT_DOUBLE_EQ(skillTotalsTotalHours({ { code, 0 } }), 0.001);

    struct Case {
        double hours;
        double top;
        qreal fill;
    };
    // The fill is the track width times hours over top: 1.5 of 3 on 200 gives 100. 0.15 gives 10
    // and 0.01 about 0.67, and both are raised to 12.
    const Case cases[] = {
        { 3, 3, 200 }, // the top skill spans the track
        { 1.5, 3, 100 },
        { 0.01, 3, 12 }, // never shorter than 12
        { 0.15, 3, 12 },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(skillBarFillWidth(c.hours, c.top, 200), c.fill) << c.hours;
}

TEST(SkillTotalsCard, NameColumnStaysBetweenWhatTheBuiltInNamesNeedAndOneTwentyEight)
{
    // At least 72, and no less than the longest built-in name needs.
    const QFontMetricsF names(skillNameFont());
    EXPECT_GE(skillNameMinimumWidth(), 72);
    for (const Skill& skill : Skill::defaults())
        EXPECT_GE(skillNameMinimumWidth(), names.horizontalAdvance(skill.name())) << skill.name().toStdString();
    ASSERT_LE(skillNameMinimumWidth(), 96);
    struct Case {
        qreal width;
        qreal name;
    };
    // At every width the hours take 44 and the share 32, the share ends at the row's right edge
    // and the bar starts 10 past the name, so only the name column and the bar trade width.
    const Case cases[] = {
        { 200, skillNameMinimumWidth() }, // narrow: the name keeps its least width
        { 250, 96 }, // the name gives way so that the bar keeps 48
        { 300, 112 }, // its ideal width
        { 400, 128 }, // half of what the fixed columns leave, up to 128
        { 600, 128 }, // wide: the bar takes the rest
    };
    for (const Case& c : cases) {
        const SkillTotalRowLayout layout = skillTotalRowLayout(c.width, 16);
        EXPECT_DOUBLE_EQ(layout.name.width(), c.name) << c.width;
        EXPECT_DOUBLE_EQ(layout.share.right(), c.width) << c.width;
        EXPECT_DOUBLE_EQ(layout.hours.width(), 44);
        EXPECT_DOUBLE_EQ(layout.share.width(), 32);
        EXPECT_DOUBLE_EQ(layout.bar.left(), c.name + 10);
        EXPECT_DOUBLE_EQ(layout.bar.height(), 16);
    }
}

TEST(SkillTotalsCard, ShowsTheLineUntilThereIsTimeThenOneRowPerSkill)
{
    SkillTotalsCard card;
    EXPECT_TRUE(card.showsEmptyLine());
    EXPECT_TRUE(card.rows().isEmpty());

    // Totals of zero hours count as no time, so the card keeps its empty line and makes no rows.
    card.setTotals({ { code, 0 }, { design, 0 } }, DurationStyle::natural);
    EXPECT_TRUE(card.showsEmptyLine());
    EXPECT_TRUE(card.rows().isEmpty());

    card.setTotals({ { code, 0 }, { design, 1.5 } }, DurationStyle::natural);
    EXPECT_FALSE(card.showsEmptyLine());
    ASSERT_EQ(card.rows().size(), 1);
    EXPECT_EQ(card.rows().first()->accessibleName(), u"Design, 1.5 h, 100%"_s);

    // The total is 2.002 h. 1.5 of it is 74.9 % and shows 75%, 0.5 is 24.98 % and shows 25%, and
    // 0.002 h, about 7 s, is under a minute and under half a percent.
    card.setTotals({ { code, 0.5 }, { design, 1.5 }, { writing, 0.002 } }, DurationStyle::hoursMinutes);
    ASSERT_EQ(card.rows().size(), 3);
    EXPECT_EQ(card.rows().at(0)->accessibleName(), u"Design, 1 h 30 min, 75%"_s);
    EXPECT_EQ(card.rows().at(1)->accessibleName(), u"Code, 30 min, 25%"_s);
    EXPECT_EQ(card.rows().at(2)->accessibleName(), u"Writing, <1 min, <1%"_s);

    // Empty totals remove the rows and bring the empty line back.
    card.setTotals({}, DurationStyle::natural);
    EXPECT_TRUE(card.showsEmptyLine());
    EXPECT_TRUE(card.rows().isEmpty());
}

TEST(SkillTotalsCard, RowDrawsTheTopSkillAcrossTheTrackAndASmallOneTwelveLong)
{
    const int width = 400;
    const int height = 20;
    const SkillTotalRowLayout layout = skillTotalRowLayout(width, height);
    // Each image holds one design row drawn on black, the same size as the layout used to pick the
    // pixels.
    const auto rowImage = [&](double hours) {
        return test::render(width, height, Qt::black, [&](QPainter& painter) {
            paintSkillTotalRow(
                painter, QRectF(0, 0, width, height), { { design, hours }, 4, 10, DurationStyle::natural });
        });
    };
    const int y = int(layout.bar.center().y());
    // Design's colour is strongly red over green, so a pixel passes only where the fill covers the
    // black background.
    const auto isPink = [](const QColor& pixel) { return pixel.red() > 150 && pixel.red() > pixel.green() + 60; };

    const QImage top = rowImage(4);
    // At 4 h the fill must reach within 4 pixels of the bar's right end.
    EXPECT_TRUE(isPink(top.pixelColor(int(layout.bar.right()) - 4, y)));

    const QImage small = rowImage(0.01);
    // 0.01 h is raised to the 12-pixel minimum: pink 6 pixels into the bar, not at 16.
    EXPECT_TRUE(isPink(small.pixelColor(int(layout.bar.left()) + 6, y)));
    EXPECT_FALSE(isPink(small.pixelColor(int(layout.bar.left()) + 16, y)));
}

TEST(SkillTotalsCard, HoursColumnWidensToTheWidestFigureOfTheStyleAndLinesUp)
{
    // 563 h 44 min of code and a few minutes of writing: the long figure of every style fits whole.
    const QList<SkillTotal> totals { { code, 563.7333 }, { design, 0 }, { writing, 0.05 } };
    for (const DurationStyle style : DurationStyle::allCases()) {
        SCOPED_TRACE(style.rawValue().toStdString());
        SkillTotalsCard card;
        card.setTotals(totals, style);
        // Design has no time and makes no row, which leaves code and writing to share one column
        // width.
        ASSERT_EQ(card.rows().size(), 2);
        // Every row carries this same width, so hours and shares line up down the card.
        const qreal column = card.rows().first()->state().hoursWidth;
        EXPECT_GE(column, skillHoursMinimumWidth);
        for (const SkillTotalRow* row : card.rows()) {
            EXPECT_EQ(row->state().hoursWidth, column);
            const QString figure = DashFormat::inlineHours(row->state().total.hours, style);
            // Each row's figure, measured in the hours font, must fit the column whole.
            EXPECT_LE(TabularText::advance(skillHoursFont(), figure), column) << figure.toStdString();
        }
        // Every row puts its hours and share in the same place, the share at the row's end.
        const SkillTotalRowLayout layout = skillTotalRowLayout(360, 20, column);
        EXPECT_DOUBLE_EQ(layout.hours.width(), column);
        EXPECT_DOUBLE_EQ(layout.share.right(), 360);
        EXPECT_GE(layout.bar.width(), skillBarMinimumFill);
    }
    SkillTotalsCard small;
    small.setTotals({ { code, 2.5 } }, DurationStyle::natural);
    // A short figure leaves the column at its minimum width.
    EXPECT_EQ(small.rows().first()->state().hoursWidth, skillHoursMinimumWidth);
}
