/*
 * Exercises the rhythm pages of the recap and the parts they are built from. These are the
 * start-time bar chart, the day map with its captions, year switch and month grid, the year grid
 * and its drawing ahead, tile tool tips, page texts, the assembled rhythm page and the shrinking
 * labels. Widgets take a FakeMotionClock in place of a real one. Most checks find children by
 * object name, so those names are part of what is tested. Where geometry matters, the tests
 * resize, show and process events before they measure.
 */
#include "kit/DarkUI.h"
#include "kit/ElidedLabel.h"
#include "recap/WrappedStats.h"
#include "kit/PlainLabel.h"
#include "wrapped/PosterRhythm.h"
#include "wrapped/RhythmMap.h"
#include "wrapped/StartRhythmChart.h"
#include "wrapped/WrappedPageTexts.h"
#include "wrapped/WrappedPages.h"

#include "recap/RecapFixtures.h"
#include "support/FakeMotionClock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace forvale;

TEST(StartRhythmChart, BarsAgainstTheBusiestBucketWithAFloorAndStubs)
{
    // scaleOf never goes below 1: with no buckets, or twelve empty ones, it is 1 rather than 0.
    EXPECT_EQ(StartRhythmChart::scaleOf({}), 1);
    EXPECT_EQ(StartRhythmChart::scaleOf(QList<int>(12, 0)), 1);
    // Height is proportional to count over scale: a count equal to the scale gets the full 168,
    // and half of it gets 84.
    EXPECT_DOUBLE_EQ(StartRhythmChart::barHeight(8, 8), 168);
    EXPECT_DOUBLE_EQ(StartRhythmChart::barHeight(4, 8), 84);
    // A non-zero count keeps a minimum: 1 of 40 would be 4.2 by proportion but comes out 16, while
    // a zero count stays at 0.
    EXPECT_DOUBLE_EQ(StartRhythmChart::barHeight(1, 40), 16);
    EXPECT_DOUBLE_EQ(StartRhythmChart::barHeight(0, 8), 0);

    const QStringList labels { QStringLiteral("12a"), QStringLiteral("2a"), QStringLiteral("4a"), QStringLiteral("6a"),
        QStringLiteral("8a"), QStringLiteral("10a"), QStringLiteral("12p"), QStringLiteral("2p"), QStringLiteral("4p"),
        QStringLiteral("6p"), QStringLiteral("8p"), QStringLiteral("10p") };
    // Twelve buckets of two hours each, labelled from midnight in a 12-hour style, so bucket 6 is
    // "12p".
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(StartRhythmChart::bucketLabel(i), labels.at(i));

    test::FakeMotionClock clock;
    // With every bucket at zero, each bar the chart makes is named "stub".
    StartRhythmChart empty(QList<int>(12, 0), Qt::red, clock);
    for (QWidget* bar : empty.bars())
        EXPECT_EQ(bar->objectName(), QStringLiteral("stub"));
}

TEST(RhythmMap, CaptionsPerPeriodAndTheYearShown)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDate today(2026, 3, 11);
    // Only allTime uses the year argument: today and week both read as this week, month names the
    // month of today without a year, and allTime names the year passed in.
    EXPECT_EQ(RhythmMap::caption(WrappedPeriod::today, 2026, today, english),
        QStringLiteral("This week, day by day. Brighter is more time."));
    EXPECT_EQ(RhythmMap::caption(WrappedPeriod::week, 2026, today, english),
        QStringLiteral("This week, day by day. Brighter is more time."));
    EXPECT_EQ(RhythmMap::caption(WrappedPeriod::lastWeek, 2026, today, english),
        QStringLiteral("Last week, day by day. Brighter is more time."));
    EXPECT_EQ(RhythmMap::caption(WrappedPeriod::month, 2026, today, english),
        QStringLiteral("March, day by day. Brighter is more time."));
    EXPECT_EQ(RhythmMap::caption(WrappedPeriod::allTime, 2024, today, english),
        QStringLiteral("2024, day by day. Brighter is more time."));

    test::FakeMotionClock clock;
    // No activeYears are set, so the map takes today's year and builds no year switch.
    RhythmMap::Values values;
    values.period = WrappedPeriod::allTime;
    values.calendar = test::sundayFirst();
    values.today = today;
    values.accent = Qt::red;
    {
        RhythmMap none(values, clock);
        EXPECT_EQ(none.year(), 2026);
        EXPECT_EQ(none.findChild<QWidget*>(QStringLiteral("yearSwitch")), nullptr);
    }
    // A single active year, even one other than today's, still yields no switch.
    values.activeYears = { 2025 };
    EXPECT_EQ(RhythmMap(values, clock).findChild<QWidget*>(QStringLiteral("yearSwitch")), nullptr);
    // With two years the map opens on 2026, both today's year and the first listed, and offers one
    // chip per year named "year-" plus the number.
    values.activeYears = { 2026, 2024 };
    RhythmMap map(values, clock);
    EXPECT_EQ(map.year(), 2026);
    auto* chip = map.findChild<QAbstractButton*>(QStringLiteral("year-2024"));
    ASSERT_NE(chip, nullptr);
    // The click's effect is checked only after pending events are processed; it moves shownYear
    // and the caption to 2024.
    chip->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(map.shownYear(), 2024);
    EXPECT_EQ(map.caption(), QStringLiteral("2024, day by day. Brighter is more time."));
}

// Under an Arabic locale the month's caption is an English sentence around an Arabic name: it reads left to right,
// its full stop at its end; and the names at the year map's edge keep to their room before the tiles, measured in
// the font that draws them.
TEST(RhythmMap, UnderAnArabicLocaleEachTextKeepsItsDirectionAndTheLabelsTheirRoom)
{
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    test::FakeMotionClock clock;
    RhythmMap::Values values;
    values.period = WrappedPeriod::month;
    // The calendar built from the Egyptian Arabic locale supplies the month name the caption
    // embeds.
    values.calendar = LocaleCalendar(arabic);
    values.today = QDate(2026, 3, 11);
    values.accent = Qt::red;
    RhythmMap map(values, clock);
    const QString caption = map.caption();
    EXPECT_TRUE(caption.contains(arabic.standaloneMonthName(3, QLocale::LongFormat)));
    EXPECT_TRUE(caption.endsWith(QStringLiteral(", day by day. Brighter is more time.")));
    EXPECT_FALSE(caption.isRightToLeft());
    // Drawn, it starts at the left edge, as an English line does.
    std::unique_ptr<QLabel> label(plainLabel(caption, DarkUI::font(12, QFont::Medium), Qt::black));
    label->setAutoFillBackground(true);
    label->setPalette([&] {
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, Qt::white);
        return pal;
    }());
    // Sixty pixels of slack beyond the text's width mean a right-aligned or right-to-left line
    // would put its first ink well away from the left edge.
    label->resize(label->sizeHint() + QSize(60, 0));
    const QImage image = label->grab().toImage();
    // firstInk starts at the width as a not-found mark; the outer loop ends after the first column
    // holding any pixel darker than mid-grey.
    int firstInk = image.width();
    for (int x = 0; x < image.width() && firstInk == image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                firstInk = x;
    // Eight logical pixels, scaled because the grabbed image is in device pixels.
    EXPECT_LT(firstInk, 8 * image.devicePixelRatio());
    // An English name needs no isolation.
    EXPECT_EQ(RhythmShape::embeddedName(QStringLiteral("March")), QStringLiteral("March"));

    struct Case {
        const char* what;
        QFont font;
        qreal width;
        QStringList names;
    };
    QStringList weekdays;
    QStringList months;
    for (int day = 1; day <= 7; ++day)
        weekdays << RhythmShape::weekdayName(arabic, Qt::DayOfWeek(day), QLocale::ShortFormat);
    for (int month = 1; month <= 12; ++month)
        months << arabic.monthName(month, QLocale::ShortFormat);
    const Case cases[] = {
        { "the page's weekdays", DarkUI::font(8, QFont::Medium), RhythmYearMap::weekdayLabelWidth, weekdays },
        { "the poster's months", DarkUI::font(6.5, QFont::Medium), PosterRhythm::monthLabelWidth, months },
    };
    // Guards the test itself: if no name had to shrink, the loop would pass without reaching
    // edgeLabel's shrinking path.
    bool anyShrunk = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : c.names) {
            // edgeLabel must keep each name whole and fit it in the width, measured in the font it
            // returns, which is either the given font or a smaller one.
            const RhythmShape::EdgeLabel shown = RhythmShape::edgeLabel(c.font, name, c.width);
            EXPECT_EQ(shown.text, name);
            EXPECT_LE(QFontMetricsF(shown.font).horizontalAdvance(shown.text), c.width) << name.toStdString();
            anyShrunk = anyShrunk || shown.font.pointSizeF() < c.font.pointSizeF();
        }
    }
    EXPECT_TRUE(anyShrunk) << "the widest names are wider than the room at full size";
    // A name that fits keeps the font as given.
    const QFont font = DarkUI::font(8, QFont::Medium);
    EXPECT_EQ(RhythmShape::edgeLabel(font, QStringLiteral("Mon"), 24).font, font);
}

TEST(RhythmMap, TileToolTipsNameTheHoursOfPastDaysOnly)
{
    // QLocale::setDefault is process-wide, so the English default is put back to the system locale
    // straight after these two checks.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    GridDay day { QDate(2026, 3, 9), 2, false, std::nullopt, false };
    // With hours, the tip reads the date, a middle dot, then the duration; at zero hours only the
    // date remains.
    EXPECT_EQ(RhythmTile::toolTipFor(day, DurationStyle::natural), QStringLiteral("Mar 9, 2026 \u00B7 2 h"));
    day.hours = 0;
    EXPECT_EQ(RhythmTile::toolTipFor(day, DurationStyle::natural), QStringLiteral("Mar 9, 2026"));
    QLocale::setDefault(QLocale::system());

    // Where the locale's zero is a dot, the Arabic comma stands between the date and its hours, and between the day
    // and the year.
    day.hours = 2;
    // The third argument supplies the locale for this call instead of the default.
    EXPECT_EQ(RhythmTile::toolTipFor(day, DurationStyle::natural, QLocale(QStringLiteral("ar_EG"))),
        QString::fromUtf16(u"\u0645\u0627\u0631\u0633 \u0669\u060C \u0662\u0660\u0662\u0666\u060C 2 h"));
}

TEST(RhythmYearMap, SplitsAtJulyOrHalfway)
{
    RhythmShape::YearWeeks weeks;
    weeks.weeks = QList<GridWeek>(53, GridWeek(7, std::nullopt));
    // Fifty-three empty week columns, with January starting at column 0 and July at column 26: the
    // map splits where July begins.
    weeks.monthStarts = { { 1, 0 }, { 7, 26 } };
    RhythmYearMap::Layout layout = RhythmYearMap::layoutFor(weeks);
    EXPECT_EQ(layout.split, 26);
    // The split leaves 26 columns on one side and 27 on the other; the pitch divides 324 by the 27
    // of the wider half, and a tile takes 84% of the pitch.
    EXPECT_DOUBLE_EQ(layout.pitch, 324.0 / 27);
    EXPECT_DOUBLE_EQ(layout.tile, layout.pitch * 0.84);
    // Without a July start, the split falls halfway: 53 / 2 = 26 in integer division, the same
    // column here.
    weeks.monthStarts.remove(7);
    EXPECT_EQ(RhythmYearMap::layoutFor(weeks).split, 26);
}

namespace {

// A year of every kind of day: empty, dim, bright, full (glowing) in three colours and the accent, today, and the
// days after it.
RhythmShape::YearWeeks busyYear()
{
    // Only days through 14 September get entries, and today is passed on, so the rest of the year
    // lies after it.
    const QDate today(2026, 9, 14);
    RhythmShape::DayHours hours;
    RhythmShape::DayColors colors;
    const quint32 tints[] = { 0xE0604Cu, 0x4C9BE0u, 0x6CCB5Fu };
    for (QDate day(2026, 1, 1); day <= today; day = day.addDays(1)) {
        const int n = int(day.dayOfYear());
        // Every fifth day of the year (5, 10, 15, ...) is left out and stays empty.
        if (n % 5 == 0)
            continue;
        // Hours cycle from 0 to 8 by day number: day 7 has 7 hours and day 9 has 0.
        hours.insert(day, double(n % 9));
        // Days whose number is a multiple of 4 get no colour entry; the rest take a tint by day
        // number mod 3, so day 7 takes tints[1].
        if (n % 4 != 0)
            colors.insert(day, tints[n % 3]);
    }
    return RhythmShape::yearWeeks(2026, hours, colors, test::mondayFirst(), today);
}

QImage mapDrawing(RhythmYearMap& map, qreal ratio)
{
    // The image is sized in device pixels and given the ratio, so render works in logical
    // coordinates and two drawings compare pixel for pixel.
    QImage image((QSizeF(map.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A transparent fill leaves only what the map paints, so unpainted areas compare equal as
    // well.
    image.fill(Qt::transparent);
    map.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// The year map's surface drawn ahead a run of week columns at a time, each only what its budget allows, comes out as
// the map drawn at once; drawn then, it is only copied. Drawn ahead at another resolution than the display's (the
// window moved to another screen meanwhile), it is not taken, and the map is drawn as before.
TEST(RhythmYearMap, DrawnAheadInPartsItIsTheMapDrawnAtOnceAtEveryScale)
{
    const qreal ratio = qApp->devicePixelRatio();
    RhythmYearMap fresh(busyYear(), QColor(0x9B6CE0), test::mondayFirst());
    const QImage want = mapDrawing(fresh, ratio);
    ASSERT_EQ(fresh.paintCount(), 1);

    RhythmYearMap ahead(busyYear(), QColor(0x9B6CE0), test::mondayFirst());
    const RhythmYearMap::Layout layout = RhythmYearMap::layoutFor(busyYear());
    // Device pixels covered by one week column: the pitch times the band height, scaled by the
    // ratio in both directions.
    const qreal columnPixels = layout.pitch * layout.bandHeight * ratio * ratio;
    // Rounded up from five columns' worth, so each call may draw at most five columns.
    const int budget = int(std::ceil(columnPixels * 5));
    int parts = 0;
    int columns = 0;
    while (parts < 100) {
        const bool whole = ahead.drawPartAhead(budget, ratio);
        ++parts;
        SCOPED_TRACE(parts);
        // Each call must advance by at least one column, stay within the budget and count as
        // exactly one paint.
        EXPECT_GT(ahead.columnsPainted(), columns);
        EXPECT_LE((ahead.columnsPainted() - columns) * columnPixels, budget);
        columns = ahead.columnsPainted();
        EXPECT_EQ(ahead.paintCount(), parts);
        // The return value is true exactly when the last column is done, which is also when the
        // map counts as drawn ahead at this ratio.
        EXPECT_EQ(whole, ahead.isDrawnAhead(ratio));
        EXPECT_EQ(whole, columns == ahead.columnCount());
        if (whole)
            break;
    }
    // 2026 with Monday first has 53 columns, so at five per part that is (53 + 4) / 5 = 11 parts.
    EXPECT_EQ(parts, (ahead.columnCount() + 4) / 5);
    // Rendering the finished map copies what was drawn ahead: the image matches the reference and
    // the paint count does not rise.
    EXPECT_EQ(mapDrawing(ahead, ratio), want);
    EXPECT_EQ(ahead.paintCount(), parts) << "drawn when it was whole";
    // Once whole, further calls return true without painting again.
    EXPECT_TRUE(ahead.drawPartAhead(budget, ratio));
    EXPECT_EQ(ahead.paintCount(), parts);

    RhythmYearMap elsewhere(busyYear(), QColor(0x9B6CE0), test::mondayFirst());
    // A budget of 2^30 draws everything in one call, but at a ratio half a step above the
    // display's.
    EXPECT_TRUE(elsewhere.drawPartAhead(1 << 30, ratio + 0.5));
    EXPECT_FALSE(elsewhere.isDrawnAhead(ratio));
    // That drawing goes unused: rendering at the real ratio paints afresh, making two paints, and
    // still matches the reference.
    EXPECT_EQ(mapDrawing(elsewhere, ratio), want);
    EXPECT_EQ(elsewhere.paintCount(), 2);
}

TEST(WrappedPageTexts, HourWallAndPeak)
{
    // The caption counts the hours that did not fit on the wall, in singular or plural; at zero it
    // mentions the skill colouring instead.
    EXPECT_EQ(WrappedPageTexts::hourWallCaption(0),
        QStringLiteral("One dot per finished hour, in the skill that earned it."));
    EXPECT_EQ(
        WrappedPageTexts::hourWallCaption(1), QStringLiteral("One dot per finished hour. 1 earlier hour off the top."));
    EXPECT_EQ(WrappedPageTexts::hourWallCaption(2),
        QStringLiteral("One dot per finished hour. 2 earlier hours off the top."));
    // The hour's form follows the calendar: the Sunday-first fixture gives a 12-hour label, and
    // the Monday-first one gives a bare 24-hour number.
    EXPECT_EQ(WrappedPageTexts::peakLabel(21, test::sundayFirst()), QStringLiteral("PEAK \u00B7 9 PM"));
    EXPECT_EQ(WrappedPageTexts::peakLabel(21, test::mondayFirst()), QStringLiteral("PEAK \u00B7 21"));
}

TEST(WrappedPages, RhythmPageShowsTheWallOnWeeksOnlyAndFactsThatHold)
{
    test::FakeMotionClock clock;
    const Skill skill(QStringLiteral("deep"), QStringLiteral("Deep"), 0x30D158);
    // Builds stats with the given number of hour dots, all in one skill, and a longest session of
    // the given length from a fixed start.
    const auto statsFor = [&](WrappedPeriod period, int dots, qint64 longestSeconds) {
        WrappedStats stats;
        stats.period = period;
        stats.sessionCount = 3;
        for (int i = 0; i < dots; ++i)
            stats.hourDots.append(Totals::HourDot { skill.id(), 0x30D158 });
        stats.longest = test::sessionFrom(test::at(2026, 3, 10, 9), longestSeconds);
        return stats;
    };
    struct Case {
        const char* name;
        WrappedPeriod period;
        int dots;
        qint64 longest;
        bool wall;
        bool longestBox;
        int shownDots;
    };
    // The wall appears only for week and last week with dots, and shows at most 48 of them (50
    // give 48). One pulse ring appears whenever dots show. A fact box appears in every case but
    // the week with no hours and a 59-second longest session.
    const Case cases[] = {
        { "week with 50 hours", WrappedPeriod::week, 50, 3600, true, true, 48 },
        { "last week with 3 hours", WrappedPeriod::lastWeek, 3, 60, true, true, 3 },
        { "week without hours", WrappedPeriod::week, 0, 59, false, false, 0 },
        { "month", WrappedPeriod::month, 10, 3600, false, true, 0 },
        { "all time", WrappedPeriod::allTime, 10, 3600, false, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WrappedPageEnvironment environment { clock, DurationStyle::natural, test::mondayFirst(),
            QDate(2026, 3, 11) };
        std::unique_ptr<QWidget> page(WrappedPages::rhythm(statsFor(c.period, c.dots, c.longest), environment));
        EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("hourWall")) != nullptr, c.wall);
        EXPECT_EQ(page->findChildren<QWidget*>(QStringLiteral("wallDot")).size(), c.shownDots);
        EXPECT_EQ(page->findChildren<QWidget*>(QStringLiteral("pulseRing")).size(), c.shownDots > 0 ? 1 : 0);
        EXPECT_EQ(page->findChildren<QWidget*>(QStringLiteral("factBox")).size(), c.longestBox ? 1 : 0);
    }
}

TEST(WrappedPages, FactBoxesShrinkLongFiguresBeforeCuttingThem)
{
    test::FakeMotionClock clock;
    WrappedStats stats;
    stats.period = WrappedPeriod::month;
    stats.sessionCount = 40;
    // 23.95 hours and an 11 h 34 min session make long figures in every duration style, the case
    // in which values must shrink.
    stats.biggestDay = WrappedStats::DayHours { QDate(2026, 3, 9), 23.95 };
    // 11 h 34 min, as long as a session that was left running over a working day.
    stats.longest = test::sessionFrom(test::at(2026, 3, 10, 9), 41640);
    stats.typicalStart = QStringLiteral("10:45 AM");
    // Each duration style writes the figures differently, so the fit is checked for all of them.
    for (const DurationStyle style : DurationStyle::allCases()) {
        SCOPED_TRACE(style.rawValue().toStdString());
        const WrappedPageEnvironment environment { clock, style, test::mondayFirst(), QDate(2026, 3, 11) };
        std::unique_ptr<QWidget> page(WrappedPages::rhythm(stats, environment));
        // The recap's page area.
        page->resize(408, 600);
        page->show();
        QCoreApplication::processEvents();
        // Each of the three facts set in stats gives one label and one value.
        const QList<ElidedLabel*> labels = page->findChildren<ElidedLabel*>(QStringLiteral("factLabel"));
        const QList<ElidedLabel*> values = page->findChildren<ElidedLabel*>(QStringLiteral("factValue"));
        ASSERT_EQ(labels.size(), 3);
        ASSERT_EQ(values.size(), 3);
        for (const ElidedLabel* label : labels) {
            EXPECT_FALSE(label->isElided()) << label->text().toStdString();
            // Labels may shrink to 80% of their font size and values to 60% without being cut; the
            // 0.01 allows for rounding of point sizes.
            EXPECT_GE(label->shownFont().pointSizeF(), label->font().pointSizeF() * 0.8 - 0.01);
        }
        for (const ElidedLabel* value : values) {
            EXPECT_FALSE(value->isElided()) << value->text().toStdString();
            EXPECT_GE(value->shownFont().pointSizeF(), value->font().pointSizeF() * 0.6 - 0.01);
        }
    }
}

TEST(ElidedLabel, ShrinksToItsMinimumScaleThenCuts)
{
    ElidedLabel label(QStringLiteral("LONGEST SESSION"));
    label.setFont(DarkUI::font(20));
    const qreal full = QFontMetricsF(label.font()).horizontalAdvance(label.text());
    // At 90% of the text's full width, with no minimum scale set, the label cuts the text.
    label.resize(int(full * 0.9), 30);
    EXPECT_TRUE(label.isElided());
    // A minimum scale of 0.8 lets it shrink instead; needing about 0.9, it lands between 0.85 and
    // the full size.
    label.setMinimumScale(0.8);
    EXPECT_FALSE(label.isElided());
    EXPECT_LT(label.shownFont().pointSizeF(), label.font().pointSizeF());
    EXPECT_GE(label.shownFont().pointSizeF(), label.font().pointSizeF() * 0.85);
    // At half width even the minimum scale is too wide, so the font stops at exactly 0.8 and the
    // text is cut.
    label.resize(int(full * 0.5), 30);
    EXPECT_TRUE(label.isElided());
    EXPECT_NEAR(label.shownFont().pointSizeF(), label.font().pointSizeF() * 0.8, 0.01);
    // Two pixels beyond full width, the shown font returns to the font as set.
    label.resize(int(full) + 2, 30);
    EXPECT_EQ(label.shownFont(), label.font());
}

TEST(RhythmMap, MonthCalendarTilesStandUnderTheirWeekdayLetters)
{
    test::FakeMotionClock clock;
    // March 2026 starts on a Sunday and ends on a Tuesday: six blanks open the first row of a Monday week, five close
    // the last; a Sunday week has none before the 1st.
    for (const LocaleCalendar& calendar : { test::mondayFirst(), test::sundayFirst() }) {
        SCOPED_TRACE(calendar.firstWeekday());
        RhythmMap::Values values;
        values.period = WrappedPeriod::month;
        values.calendar = calendar;
        values.today = QDate(2026, 3, 11);
        values.accent = Qt::red;
        RhythmMap map(values, clock);
        map.resize(368, 320);
        map.show();
        QCoreApplication::processEvents();
        auto* grid = map.findChild<QWidget*>(QStringLiteral("monthGrid"));
        ASSERT_NE(grid, nullptr);
        QList<int> columns;
        // The grid's direct QLabel children are the seven weekday letters; their centres, sorted,
        // give the column positions from left to right.
        for (const QLabel* letter : grid->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            columns.append(letter->geometry().center().x());
        std::sort(columns.begin(), columns.end());
        ASSERT_EQ(columns.size(), 7);
        const QList<RhythmTile*> tiles = grid->findChildren<RhythmTile*>();
        ASSERT_EQ(tiles.size(), 31);
        for (const RhythmTile* tile : tiles) {
            // Traced with Monday first reporting 2 and Sunday first 1: with Monday first, Sunday 1
            // March (dayOfWeek 7) maps to (7 - 2 + 8) % 7 = 6, the last column, and Monday 2 March
            // maps to 0.
            const int column = (tile->day().date.dayOfWeek() - calendar.firstWeekday() + 8) % 7;
            EXPECT_EQ(tile->geometry().center().x(), columns.at(column)) << tile->day().date.toString().toStdString();
            EXPECT_EQ(tile->contentsRect().size(), QSize(28, 28));
        }
        // Blanks are squares of a tile's size, so every row holds seven slots.
        for (const QWidget* blank : grid->findChildren<QWidget*>(QStringLiteral("emptySlot")))
            EXPECT_EQ(blank->size(), QSize(28, 28));
        // Tiles plus blanks fill whole rows: 31 + 11 = 42 with Monday first, and 31 + 4 = 35 with
        // Sunday first.
        EXPECT_EQ((tiles.size() + grid->findChildren<QWidget*>(QStringLiteral("emptySlot")).size()) % 7, 0);
    }
}
