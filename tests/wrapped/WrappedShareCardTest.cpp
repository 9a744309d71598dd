#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/TabularText.h"
#include "recap/WrappedStats.h"
#include "wrapped/PosterRhythm.h"
#include "wrapped/WrappedShareCard.h"

#include "kit/KitTestSupport.h"
#include "recap/RecapFixtures.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPaintEngine>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace forvale;

namespace {

WrappedStats fixtureStats()
{
    WrappedStats stats;
    stats.period = WrappedPeriod::week;
    stats.sessionCount = 1;
    stats.activeDays = 1;
    stats.totalHours = 2.5;
    const Skill deep(QStringLiteral("deep"), QStringLiteral("Deep"), 0x30D158);
    const Skill ops(QStringLiteral("ops"), QStringLiteral("Ops"), 0xFF9F0A);
    stats.skillHours = { { deep, 2 }, { ops, 0.5 } };
    stats.dayHours = { { QDate(2026, 3, 10), 2.5 } };
    stats.dayColors = { { QDate(2026, 3, 10), 0x30D158 } };
    return stats;
}

WrappedShareCard::Content contentOf(const WrappedStats& stats)
{
    return { stats, DurationStyle::natural, test::mondayFirst(), QDate(2026, 3, 11), QIcon() };
}

} // namespace

TEST(WrappedShareCard, HeadingsStatsAndColours)
{
    EXPECT_EQ(WrappedShareCard::heading(WrappedPeriod::today), QStringLiteral("YOUR DAY, IN FULL"));
    EXPECT_EQ(WrappedShareCard::heading(WrappedPeriod::week), QStringLiteral("YOUR WEEK, IN FULL"));
    EXPECT_EQ(WrappedShareCard::heading(WrappedPeriod::lastWeek), QStringLiteral("YOUR WEEK, IN FULL"));
    EXPECT_EQ(WrappedShareCard::heading(WrappedPeriod::month), QStringLiteral("YOUR MONTH, IN FULL"));
    EXPECT_EQ(WrappedShareCard::heading(WrappedPeriod::allTime), QStringLiteral("YOUR WORK, IN FULL"));

    WrappedStats stats = fixtureStats();
    auto columns = WrappedShareCard::statColumns(stats, DurationStyle::natural);
    EXPECT_EQ(columns.at(1).second, QStringLiteral("SESSION"));
    EXPECT_EQ(columns.at(2).second, QStringLiteral("ACTIVE DAY"));
    stats.sessionCount = 0;
    stats.activeDays = 2;
    columns = WrappedShareCard::statColumns(stats, DurationStyle::natural);
    EXPECT_EQ(columns.at(1).second, QStringLiteral("SESSIONS"));
    EXPECT_EQ(columns.at(2).second, QStringLiteral("ACTIVE DAYS"));
    EXPECT_EQ(columns.at(0).second, QStringLiteral("TOTAL"));

    // Skills: the top skill and violet; a persona takes the headings but never the rhythm's accent.
    EXPECT_EQ(WrappedShareCard::posterColors(stats).first, colorFromHexRGB(0x30D158));
    EXPECT_EQ(WrappedShareCard::posterColors(stats).second, DarkUI::accent());
    stats.persona = BuilderPersona(QStringLiteral("Night Owl"), {}, {}, {}, 0x7A78FF, 0xBF5AF2);
    EXPECT_EQ(WrappedShareCard::posterColors(stats).first, colorFromHexRGB(0x7A78FF));
    EXPECT_EQ(WrappedShareCard::posterColors(stats).second, colorFromHexRGB(0xBF5AF2));
    EXPECT_EQ(WrappedShareCard::rhythmAccent(stats), colorFromHexRGB(0x30D158));
    WrappedStats empty;
    EXPECT_EQ(WrappedShareCard::rhythmAccent(empty), DarkUI::accent());
    EXPECT_EQ(WrappedShareCard::dotColors(empty), QList<QColor> { DarkUI::accent() });

    EXPECT_DOUBLE_EQ(WrappedShareCard::barWidth(2, 2), 302);
    EXPECT_DOUBLE_EQ(WrappedShareCard::barWidth(0.01, 2), 16);
    EXPECT_DOUBLE_EQ(WrappedShareCard::barWidth(0, 0), 16);
}

// A long total shrinks to fit its box, in every style, before anything is cut: the clock's digits, drawn at equal
// widths, take more room than their letters' form.
TEST(WrappedShareCard, ALongTotalShrinksToFitItsBoxInEveryStyle)
{
    WrappedStats stats = fixtureStats();
    stats.totalHours = 66671.238;
    const qreal full = DarkUI::font(17, QFont::DemiBold).pointSizeF();
    for (const DurationStyle style : DurationStyle::allCases()) {
        const QString total = WrappedShareCard::statColumns(stats, style).constFirst().first;
        SCOPED_TRACE(total.toStdString());
        const WrappedShareCard::FittedValue shown = WrappedShareCard::statValue(total);
        EXPECT_EQ(shown.text, total);
        EXPECT_LE(TabularText::advance(shown.font, shown.text), WrappedShareCard::statValueWidth);
        EXPECT_GE(shown.font.pointSizeF(), 0.7 * full - 1e-6);
    }
    // A short figure keeps its full size.
    EXPECT_DOUBLE_EQ(WrappedShareCard::statValue(QStringLiteral("12")).font.pointSizeF(), full);
}

TEST(PosterDots, FortyTwoDotsInsideTheEdgesCyclingColours)
{
    EXPECT_TRUE(PosterDots::dots(QSizeF(350, 480), {}).isEmpty());
    const QList<QColor> colors { Qt::red, Qt::green, Qt::blue };
    const QList<PosterDots::Dot> dots = PosterDots::dots(QSizeF(350, 480), colors);
    ASSERT_EQ(dots.size(), 42);
    EXPECT_DOUBLE_EQ(dots.first().centre.x(), 350 * 0.04);
    EXPECT_DOUBLE_EQ(dots.first().centre.y(), 480 * 0.04);
    EXPECT_DOUBLE_EQ(dots.first().radius, 0.9);
    EXPECT_NEAR(dots.first().color.alphaF(), 0.08, 0.005);
    for (int i = 0; i < dots.size(); ++i) {
        const PosterDots::Dot& dot = dots.at(i);
        EXPECT_GE(dot.centre.x(), 350 * 0.04 - 1e-9);
        EXPECT_LE(dot.centre.x(), 350 * 0.96);
        EXPECT_GE(dot.centre.y(), 480 * 0.04 - 1e-9);
        EXPECT_LE(dot.centre.y(), 480 * 0.96);
        EXPECT_GE(dot.radius, 0.9);
        EXPECT_LE(dot.radius, 2.4);
        EXPECT_EQ(dot.color.rgb(), colors.at(i % 3).rgb());
    }
}

TEST(PosterRhythm, SizesPerPeriodAndTheYearShown)
{
    PosterRhythm::Values values;
    values.calendar = test::mondayFirst();
    values.today = QDate(2026, 3, 11); // March 2026, Monday first: six rows
    values.period = WrappedPeriod::week;
    EXPECT_EQ(PosterRhythm::size(values), QSizeF(178, 36));
    values.period = WrappedPeriod::month;
    EXPECT_EQ(PosterRhythm::size(values), QSizeF(116, 99));
    values.today = QDate(2026, 2, 11); // February 2026 on a Sunday, Monday first: five rows
    EXPECT_EQ(PosterRhythm::size(values), QSizeF(116, 82));
    values.period = WrappedPeriod::allTime;
    EXPECT_NEAR(PosterRhythm::size(values).height(), 101.6, 1e-9);
    EXPECT_EQ(PosterRhythm::size(values).width(), 287);
    EXPECT_EQ(PosterRhythm::year(values), 2026);
    values.activeYears = { 2025, 2024 };
    EXPECT_EQ(PosterRhythm::year(values), 2025);
}

TEST(PosterRhythm, AllTimeDrawsTheNewestYearOfATwoYearHistory)
{
    // An hour on the 15th of every month from October 2025 to December 2026.
    QList<Session> sessions;
    for (QDate month(2025, 10, 15); month <= QDate(2026, 12, 15); month = month.addMonths(1))
        sessions.append(test::sessionFrom(QDateTime(month, QTime(9, 0), test::utcZone), 3600));
    const QDate today(2026, 12, 20);
    const WrappedStats stats = WrappedStats::compute(WrappedPeriod::allTime, sessions,
        { QDateTime(today, QTime(18, 0), test::utcZone), test::mondayFirst(), 24, DurationStyle::natural });
    const PosterRhythm::Values values { stats.period, stats.dayHours, stats.dayColors, stats.activeYears,
        colorFromHexRGB(0xFF0000), test::mondayFirst(), today };
    EXPECT_EQ(PosterRhythm::year(values), 2026);
    const QSizeF size = PosterRhythm::size(values);
    const QImage image = test::render(int(size.width()), int(size.height()), Qt::black,
        [&](QPainter& p) { PosterRhythm::paint(p, QPointF(0, 0), values); });
    // The 15th's tile of each month row: lit from January on, as only 2026 has all twelve.
    for (int month = 0; month < 12; ++month) {
        SCOPED_TRACE(month + 1);
        EXPECT_GT(image.pixelColor(int(22 + 8.6 * 14 + 3.5), int(8.6 * month + 3.5)).value(), 80);
    }
}

TEST(PosterRhythm, TilesByIntensityAndTheFutureFaint)
{
    const QColor accent = colorFromHexRGB(0xFF0000);
    const auto tileAt = [&](const GridDay& day) {
        const QImage image = test::render(
            20, 20, Qt::black, [&](QPainter& p) { PosterRhythm::paintTile(p, QRectF(0, 0, 20, 20), 3, day, accent); });
        return image.pixelColor(10, 14);
    };
    GridDay day { QDate(2026, 3, 9), 2, false, std::nullopt, false };
    const QColor full = tileAt(day);
    EXPECT_GT(full.red(), 200); // the accent where the day has no colour
    day.hours = 1.9;
    EXPECT_LT(tileAt(day).red(), full.red());
    day.hours = 20.0 / 3600;
    EXPECT_LT(tileAt(day).red(), 20);
    day.hours = 5;
    day.isFuture = true;
    EXPECT_LT(tileAt(day).red(), 10);
    day.isFuture = false;
    day.color = 0x0000FF;
    EXPECT_GT(tileAt(day).blue(), 200);
}

TEST(WrappedShareCard, RendersADarkPosterAtTwiceItsSize)
{
    const std::optional<QByteArray> png = WrappedShareCard::renderPNG(contentOf(fixtureStats()));
    ASSERT_TRUE(png.has_value());
    QBuffer buffer;
    buffer.setData(*png);
    QImageReader reader(&buffer, "PNG");
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(700, 960));
    // Outside the rounded corner nothing is drawn; inside, the dark base.
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    const QColor body = image.pixelColor(350, 700);
    EXPECT_EQ(body.alpha(), 255);
    EXPECT_LT(body.lightness(), 60);
    // The first breakdown bar spans the column in the top skill's green.
    bool greenBar = false;
    for (int y = 300; y < 860 && !greenBar; ++y) {
        const QColor left = image.pixelColor(60, y);
        const QColor right = image.pixelColor(640, y);
        greenBar = left.green() > 150 && left.red() < 120 && right.green() > 150 && right.red() < 120;
    }
    EXPECT_TRUE(greenBar);
}

namespace poster_text_test {

// A poster's closing sentence with `name` as its top skill's name.
WrappedStats statsLedBy(const QString& name, double hours = 12.5, int sessions = 42)
{
    WrappedStats stats = fixtureStats();
    stats.sessionCount = sessions;
    stats.totalHours = hours;
    stats.skillHours.first().skill = Skill(QStringLiteral("deep"), name, 0x30D158);
    return stats;
}

// One text item drawn: where its baseline starts, and what it says.
struct DrawnText {
    QPointF at;
    QString text;
};

// The texts drawn, gathered into lines: the items drawn one after another on one baseline, joined.
QStringList drawnLines(const QList<DrawnText>& items)
{
    QStringList lines;
    std::optional<qreal> baseline;
    for (const DrawnText& item : items) {
        if (baseline && std::abs(*baseline - item.at.y()) < 0.01)
            lines.last() += item.text;
        else
            lines << item.text;
        baseline = item.at.y();
    }
    return lines;
}

// Stands in for an image of the exported poster and keeps every text drawn on it, in the order drawn; the rest of
// what is drawn goes nowhere.
class TextRecorder final : public QPaintDevice {
public:
    TextRecorder()
        : m_engine(*this)
    {
    }
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QList<DrawnText> texts;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return int(WrappedShareCard::posterWidth);
        case PdmHeight:
            return int(WrappedShareCard::posterHeight);
        case PdmDevicePixelRatio:
            return 2;
        case PdmDevicePixelRatioScaled:
            return int(2 * devicePixelRatioFScale());
        default:
            // Fonts take their sizes as on the image the poster is exported to.
            return m_like.metric(metric);
        }
    }

private:
    class Engine final : public QPaintEngine {
    public:
        explicit Engine(TextRecorder& device)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , m_device(device)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override { }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { }
        void drawPath(const QPainterPath&) override { }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override { }
        void drawRects(const QRectF*, int) override { }
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            m_device.texts.append({ at, item.text() });
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        TextRecorder& m_device;
    };

    // An image as the export draws on, asked for its dots per inch.
    class Like final : public QImage {
    public:
        Like()
            : QImage(2, 2, QImage::Format_ARGB32_Premultiplied)
        {
        }
        int metric(PaintDeviceMetric which) const { return QImage::metric(which); }
    };

    mutable Engine m_engine;
    Like m_like;
};

} // namespace poster_text_test

// The closing sentence takes at most two lines of the column: whole when it fits them, else the second line cut with
// "…". A top skill of 64 characters once stopped the sentence at "… For The New", with nothing to say it went on.
TEST(WrappedShareCard, TheClosingLineTakesTwoLinesAtMostAndEndsInAnEllipsisWhenCut)
{
    using namespace poster_text_test;
    struct Case {
        const char* name;
        QString skill;
        int lines;
        bool cut;
    };
    const Case cases[] = {
        { "short", QStringLiteral("Deep"), 1, false },
        { "two lines", QStringLiteral("Careful Product Design And Research"), 2, false },
        { "a 64-character name", QStringLiteral("Research and Development Work For The New Product Line Of Things"), 2,
            true },
    };
    const QFont font = DarkUI::font(12, QFont::Medium);
    const qreal room = WrappedShareCard::columnWidth - 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sentence = statsLedBy(c.skill).closingLine(DurationStyle::natural);
        ASSERT_TRUE(sentence.endsWith(c.skill + QStringLiteral(".")));
        const QStringList lines = WrappedShareCard::closingLines(sentence);
        ASSERT_EQ(lines.size(), c.lines) << lines.join(u'|').toStdString();
        for (const QString& line : lines)
            EXPECT_LE(TabularText::advance(font, line), room) << line.toStdString();
        EXPECT_EQ(lines.last().endsWith(QStringLiteral("…")), c.cut) << lines.last().toStdString();
        QString shown = lines.join(u' ');
        if (c.cut) {
            shown.chop(1);
            EXPECT_TRUE(sentence.startsWith(shown.trimmed())) << shown.toStdString();
            EXPECT_LT(shown.size(), sentence.size());
        } else {
            EXPECT_EQ(shown, sentence);
        }
    }

    // The poster draws it so, line by line, and nothing of what was cut.
    const QString name = cases[2].skill;
    WrappedShareCard::Content content = contentOf(statsLedBy(name));
    TextRecorder drawn;
    {
        QPainter painter(&drawn);
        WrappedShareCard::paint(painter, content);
    }
    const QStringList lines = WrappedShareCard::closingLines(content.stats.closingLine(DurationStyle::natural));
    const QStringList shown = drawnLines(drawn.texts);
    const qsizetype first = shown.indexOf(lines.first());
    ASSERT_GE(first, 0) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown.value(first + 1), lines.last());
    EXPECT_EQ(shown.value(first + 2), QStringLiteral("YOUR RHYTHM")) << "the next heading, no third line";
}

// The closing sentence's figures are drawn with equal digits, as the stat boxes' are: each digit alone, in a cell as
// wide as the widest digit. Its lines are measured so too, for every length of the top skill's name: measured with
// the font's own narrower ones, a sentence of ones filled its first line and then ran past the column's padding.
TEST(WrappedShareCard, TheClosingLinesFiguresTakeEqualRoomAndItsLinesStillFit)
{
    using namespace poster_text_test;
    const QFont font = DarkUI::font(12, QFont::Medium);
    const qreal room = WrappedShareCard::columnWidth - 16;
    const qreal cell = TabularText::digitCell(font);
    ASSERT_LT(QFontMetricsF(font).horizontalAdvance(QLatin1Char('1')), cell - 1) << "a font whose ones are narrow";

    QString name = QStringLiteral("Deep");
    for (int length = 0; length < 48; ++length, name += length % 5 == 0 ? u' ' : u'w') {
        const QString sentence = statsLedBy(name, 11 + 11 / 60.0, 111).closingLine(DurationStyle::natural);
        SCOPED_TRACE(sentence.toStdString());
        const QStringList lines = WrappedShareCard::closingLines(sentence);
        ASSERT_FALSE(lines.isEmpty());
        ASSERT_LE(lines.size(), 2);
        for (const QString& line : lines)
            EXPECT_LE(TabularText::advance(font, line), room) << line.toStdString();
        QString shown = lines.join(u' ');
        if (shown.endsWith(QStringLiteral("…"))) {
            shown.chop(1);
            EXPECT_TRUE(sentence.startsWith(shown.trimmed())) << shown.toStdString();
        } else {
            EXPECT_EQ(shown, sentence);
        }
    }

    // Drawn: the ones of "111 sessions" one by one, a cell apart, on the same baseline as the rest of the line.
    WrappedShareCard::Content content = contentOf(statsLedBy(QStringLiteral("Deep"), 11 + 11 / 60.0, 111));
    TextRecorder drawn;
    {
        QPainter painter(&drawn);
        WrappedShareCard::paint(painter, content);
    }
    const QStringList lines = WrappedShareCard::closingLines(content.stats.closingLine(DurationStyle::natural));
    ASSERT_EQ(lines.size(), 1);
    ASSERT_TRUE(lines.first().contains(QStringLiteral(" 111 sessions"))) << lines.first().toStdString();
    EXPECT_TRUE(drawnLines(drawn.texts).contains(lines.first()));
    const auto sessions = std::find_if(drawn.texts.cbegin(), drawn.texts.cend(),
        [](const DrawnText& item) { return item.text.startsWith(QStringLiteral(" sessions")); });
    ASSERT_NE(sessions, drawn.texts.cend());
    ASSERT_GE(sessions - drawn.texts.cbegin(), 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ((sessions - i)->text, QStringLiteral("1"));
    EXPECT_NEAR((sessions - 2)->at.x() - (sessions - 3)->at.x(), cell, 0.01);
    EXPECT_NEAR((sessions - 1)->at.x() - (sessions - 2)->at.x(), cell, 0.01);
}

TEST(WrappedShareCard, SavingReplacesAFileOnlyWhenTheWholeImageIsWritten)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("wrapped-this-week.png"));
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    EXPECT_TRUE(WrappedShareCard::savePNG(path, QByteArray("new image")));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("new image"));
    EXPECT_FALSE(WrappedShareCard::savePNG(folder.filePath(QStringLiteral("missing/wrapped.png")), QByteArray("x")));

    // The image is written beside the chosen name and moved over it, so a name that is a pipe (which a plain write
    // would wait on for ever) is replaced by the file instead of blocking the application.
    const QString pipe = folder.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_TRUE(WrappedShareCard::savePNG(pipe, QByteArray("piped image")));
    EXPECT_TRUE(QFileInfo(pipe).isFile());
    QFile replaced(pipe);
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_EQ(replaced.readAll(), QByteArray("piped image"));
}

// The application's icon fills its 26 points on the poster whole: a 2 × 2 picture of four colours shows all four, each
// in its own corner of the 52 × 52 pixels of the exported image. At a screen scale other than 1 only the top-left
// colour once showed, stretched over the whole box. Run at scale 1 with the rest, and again at 1.25, 1.5 and 2.
TEST(WrappedShareCard, TheApplicationIconIsDrawnWholeAtEveryScale)
{
    const QColor corners[] = { QColor(255, 0, 0), QColor(0, 0, 255), QColor(255, 255, 0), QColor(0, 255, 255) };
    QImage picture(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x)
            picture.setPixelColor(x, y, corners[(y >= 32 ? 2 : 0) + (x >= 32 ? 1 : 0)]);
    }
    WrappedShareCard::Content content = contentOf(fixtureStats());
    content.icon = QIcon(QPixmap::fromImage(picture));
    const QImage image = WrappedShareCard::render(content);
    ASSERT_EQ(image.size(), QSize(700, 960));

    // Where each colour lies: the box of the pixels that are that colour exactly.
    QRect found[4];
    for (int y = 0; y < 200; ++y) {
        for (int x = 250; x < 450; ++x) {
            const QRgb pixel = image.pixel(x, y);
            for (int i = 0; i < 4; ++i) {
                if (pixel == corners[i].rgb())
                    found[i] |= QRect(x, y, 1, 1);
            }
        }
    }
    const QRect icon = found[0] | found[3];
    EXPECT_NEAR(icon.width(), 52, 2);
    EXPECT_NEAR(icon.height(), 52, 2);
    EXPECT_NEAR(icon.center().x(), 350, 1) << "centred on the poster";
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(found[i].isEmpty()) << "a quarter of the picture is missing";
        EXPECT_NEAR(found[i].width(), 26, 2);
        EXPECT_NEAR(found[i].height(), 26, 2);
        EXPECT_EQ(found[i].left() < icon.center().x(), i % 2 == 0);
        EXPECT_EQ(found[i].top() < icon.center().y(), i < 2);
    }
}
