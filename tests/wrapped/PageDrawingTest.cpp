// Glows, shadows and rings of the recap's pages drawn past their shapes without taking room, and the pages' geometry.
#include "kit/GlassBarFill.h"
#include "kit/GlassDot.h"
#include "kit/Overhang.h"
#include "recap/BuilderPersona.h"
#include "recap/WrappedStats.h"
#include "kit/PlainLabel.h"
#include "wrapped/LabelPaintCache.h"
#include "wrapped/PersonaGlyph.h"
#include "wrapped/PersonaRevealName.h"
#include "wrapped/PulseRing.h"
#include "wrapped/RhythmMap.h"
#include "wrapped/WrappedPageParts.h"
#include "wrapped/WrappedPages.h"

#include "recap/RecapFixtures.h"
#include "support/FakeMotionClock.h"

#include <QApplication>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace forvale;

namespace {

const QDate aWednesday(2026, 3, 11);
constexpr quint32 green = 0x30D158;

// A page shown at the recap's card size, its entrances played out.
struct Page {
    Page(QWidget* made, test::FakeMotionClock& clock, double settle = 4)
        : widget(made)
    {
        widget->resize(408, std::max(640, widget->sizeHint().height()));
        widget->show();
        QApplication::processEvents();
        clock.advanceInFrames(settle);
        QApplication::processEvents();
    }
    QImage render() const
    {
        QApplication::processEvents();
        return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    // Where the widget's shape is (its place in the layout), in the page's pixels.
    QRect shapeOf(const QWidget* shaped) const
    {
        return QRect(shaped->mapTo(widget.get(), QPoint(0, 0)), shaped->size()).marginsRemoved(overhang(shaped));
    }
    // What `shaped` alone draws: the page with it minus the page without it, in the largest channel difference.
    std::function<int(QPoint)> drawnBy(QWidget* shaped) const
    {
        const QImage with = render();
        QSizePolicy policy = shaped->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        shaped->setSizePolicy(policy);
        shaped->hide();
        const QImage without = render();
        shaped->show();
        return [with, without](QPoint p) {
            if (!with.rect().contains(p))
                return 0;
            const QColor a = with.pixelColor(p);
            const QColor b = without.pixelColor(p);
            return std::max(
                { std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
        };
    }
    std::unique_ptr<QWidget> widget;
};

// A shadow or glow around `shape`: present past each of its edges, and no square at its corners (where the halo
// tints the square's corner it goes on past it, where a halo cut at the square steps to nothing).
void expectHaloAround(const std::function<int(QPoint)>& drawn, const QRect& shape, int reach, int least)
{
    const QPoint centre = shape.center();
    EXPECT_GE(drawn(QPoint(centre.x(), shape.bottom() + reach)), least) << "below";
    EXPECT_GE(drawn(QPoint(shape.left() - reach, centre.y())), least) << "left";
    EXPECT_GE(drawn(QPoint(shape.right() + reach, centre.y())), least) << "right";
    EXPECT_GE(drawn(QPoint(centre.x(), shape.top() - reach + 1)), 1) << "above";
    const QPoint corners[] = { shape.topLeft(), shape.topRight(), shape.bottomLeft(), shape.bottomRight() };
    const QPoint outward[] = { QPoint(-1, -1), QPoint(1, -1), QPoint(-1, 1), QPoint(1, 1) };
    for (int k = 0; k < 4; ++k) {
        const int inside = drawn(corners[k]);
        const int outside = drawn(corners[k] + outward[k]);
        if (inside >= 3)
            EXPECT_GE(outside, 1) << "corner " << k << ": " << inside << " inside the square, " << outside
                                  << " past it";
    }
}

WrappedPageEnvironment environmentFor(test::FakeMotionClock& clock)
{
    return { clock, DurationStyle::natural, test::mondayFirst(), aWednesday };
}

WrappedStats weekWithDots(int dots)
{
    WrappedStats stats;
    stats.period = WrappedPeriod::week;
    stats.sessionCount = 6;
    const Skill skill(QStringLiteral("deep"), QStringLiteral("Deep"), green);
    for (int i = 0; i < dots; ++i)
        stats.hourDots.append(Totals::HourDot { skill.id(), green });
    // Monday's three hours light its tile fully, with the glow.
    stats.dayHours.insert(QDate(2026, 3, 9), 3);
    stats.dayColors.insert(QDate(2026, 3, 9), green);
    return stats;
}

} // namespace

TEST(RecapHalos, AFullDaysTileGlowsPastItsSquareUncut)
{
    test::FakeMotionClock clock;
    Page page(WrappedPages::rhythm(weekWithDots(3), environmentFor(clock)), clock);
    RhythmTile* full = nullptr;
    for (RhythmTile* tile : page.widget->findChildren<RhythmTile*>()) {
        if (tile->day().hours >= 2)
            full = tile;
    }
    ASSERT_NE(full, nullptr);
    const QRect shape = page.shapeOf(full);
    EXPECT_EQ(shape.size(), QSize(38, 38));
    expectHaloAround(page.drawnBy(full), shape, 2, 6);
}

TEST(RecapHalos, WallDotsCastTheirShadowPastTheirCells)
{
    test::FakeMotionClock clock;
    Page page(WrappedPages::rhythm(weekWithDots(3), environmentFor(clock)), clock);
    const QList<GlassDot*> dots = page.widget->findChildren<GlassDot*>(QStringLiteral("wallDot"));
    ASSERT_EQ(dots.size(), 3);
    const QRect shape = page.shapeOf(dots.first());
    EXPECT_EQ(shape.size(), QSize(14, 14));
    // Cells 7 apart, rows 8 apart, as the wall's grid lays them out.
    EXPECT_EQ(page.shapeOf(dots.at(1)).left() - shape.right() - 1, 7);
    expectHaloAround(page.drawnBy(dots.first()), shape, 2, 6);
}

TEST(RecapHalos, TheNewestDotsRingSwellsPastTheWallsRowUncut)
{
    test::FakeMotionClock clock;
    Page page(WrappedPages::rhythm(weekWithDots(3), environmentFor(clock)), clock, 0.1);
    auto* ring = page.widget->findChild<PulseRing*>(QStringLiteral("pulseRing"));
    ASSERT_NE(ring, nullptr);
    const QList<GlassDot*> dots = page.widget->findChildren<GlassDot*>(QStringLiteral("wallDot"));
    const QRect dot = page.shapeOf(dots.last());
    // Well into a swell: the ring's radius is more than half as large again as the dot's.
    clock.advanceInFrames(pulseRingDelay + 0.7);
    ASSERT_GT(ring->look().scale, 1.5);
    ASSERT_GT(ring->look().opacity, 0.15);
    const auto drawn = page.drawnBy(ring);
    // Its top and bottom arcs lie above and below the dot's row, where the wall's grid once cut them.
    const int swell = int((ring->look().scale - 1) * 7);
    int above = 0;
    int below = 0;
    for (int d = swell - 2; d <= swell + 1; ++d) {
        above = std::max(above, drawn(QPoint(dot.center().x(), dot.top() - d)));
        below = std::max(below, drawn(QPoint(dot.center().x(), dot.bottom() + d)));
    }
    EXPECT_GE(above, 10);
    EXPECT_GE(below, 10);
}

TEST(RecapHalos, StartChartBarsCastTheirShadowPastTheirColumns)
{
    test::FakeMotionClock clock;
    WrappedStats stats = weekWithDots(0);
    WrappedStats::StartRhythm starts;
    starts.counts = { 0, 0, 0, 0, 2, 6, 3, 0, 0, 0, 0, 0 };
    starts.peakHour = 10;
    starts.headline = QStringLiteral("You start mid-morning");
    stats.startRhythm = starts;
    Page page(WrappedPages::when(stats, environmentFor(clock)), clock);
    const QList<GlassBarFill*> bars = page.widget->findChildren<GlassBarFill*>(QStringLiteral("bar"));
    ASSERT_EQ(bars.size(), 3);
    GlassBarFill* tallest = bars.at(1);
    const QRect shape = page.shapeOf(tallest);
    EXPECT_EQ(shape.height(), 168);
    // The bars stand on one baseline.
    EXPECT_EQ(page.shapeOf(bars.at(0)).bottom(), shape.bottom());
    expectHaloAround(page.drawnBy(tallest), shape, 3, 6);
}

TEST(RecapPageGeometry, PersonaPageFramesTheBadgeAtItsSizeAndTheNameAtItsText)
{
    test::FakeMotionClock clock;
    WrappedStats stats = weekWithDots(4);
    stats.sessionCount = 12;
    stats.activeDays = 3;
    stats.personaSessionCount = 12;
    stats.persona = BuilderPersona(QStringLiteral("Night Owl"), QStringLiteral("You come alive after dark."),
        QStringLiteral("After 9 pm"), QStringLiteral("Long runs"), 0x7A78FF, 0xBF5AF2);
    for (const bool revealed : { true, false }) {
        SCOPED_TRACE(revealed ? "revealed" : "locked");
        if (!revealed)
            stats.persona.reset();
        Page page(WrappedPages::persona(stats, environmentFor(clock)), clock, 0.2);
        auto* glyph = page.widget->findChild<PersonaGlyph*>();
        ASSERT_NE(glyph, nullptr);
        // The badge's place: its 146-point frame with 2 points above and below; the glow takes none.
        const QRect badge = page.shapeOf(glyph);
        EXPECT_EQ(badge.size(), QSize(146, 150));
        QLabel* kicker = nullptr;
        for (QLabel* label : page.widget->findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("YOUR BUILDER TYPE"))
                kicker = label;
        }
        ASSERT_NE(kicker, nullptr);
        EXPECT_EQ(badge.top() - (page.shapeOf(kicker).bottom() + 1), 12);

        const auto* name = page.widget->findChild<PersonaRevealName*>();
        if (!revealed) {
            EXPECT_EQ(name, nullptr);
            const QWidget* title = page.widget->findChild<QWidget*>(QStringLiteral("personaLockedTitle"));
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(page.shapeOf(title).top() - (badge.bottom() + 1), 12);
            continue;
        }
        ASSERT_NE(name, nullptr);
        // While typing (no burst yet) and after it, the name takes only its text's room.
        const QRect typed = page.shapeOf(name);
        EXPECT_EQ(typed.size(), name->textSize());
        EXPECT_LT(typed.height(), PersonaRevealName::burstHeight);
        const QWidget* facts = page.widget->findChild<QWidget*>(QStringLiteral("personaFacts"));
        ASSERT_NE(facts, nullptr);
        EXPECT_EQ(page.shapeOf(facts).top() - (typed.bottom() + 1), 12);
        // The lead line sits between the badge and the name, 12 from each.
        int leadTop = -1;
        for (QLabel* label : page.widget->findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("Your builder personality is")) {
                leadTop = page.shapeOf(label).top();
                EXPECT_EQ(typed.top() - (page.shapeOf(label).bottom() + 1), 12);
            }
        }
        EXPECT_EQ(leadTop - (badge.bottom() + 1), 12);

        // The burst plays around the name without moving anything.
        clock.advanceInFrames(0.5 + 0.05 * 12);
        ASSERT_TRUE(name->showsBurst());
        EXPECT_EQ(page.shapeOf(name), typed);
        EXPECT_GE(name->width(), PersonaRevealName::burstWidth);
        EXPECT_GE(name->height(), PersonaRevealName::burstHeight);
    }
}

TEST(RecapPageGeometry, AMilestonesDateSitsSevenUnderItsDiscAndTheDiscGlowsUncut)
{
    test::FakeMotionClock clock;
    WrappedStats stats = weekWithDots(0);
    stats.milestones = { Totals::Badge { 10, QDateTime(QDate(2026, 3, 9), QTime(15, 0)) },
        Totals::Badge { 25, QDateTime(QDate(2026, 3, 10), QTime(11, 0)) } };
    Page page(WrappedPages::milestones(stats, environmentFor(clock)), clock);
    const QList<MilestoneDisc*> discs = page.widget->findChildren<MilestoneDisc*>();
    ASSERT_EQ(discs.size(), 2);
    for (MilestoneDisc* disc : discs) {
        const QRect shape = page.shapeOf(disc);
        EXPECT_EQ(shape.size(), QSize(78, 78));
        const QWidget* badge = disc->parentWidget();
        const QList<QLabel*> dates = badge->findChildren<QLabel*>();
        ASSERT_EQ(dates.size(), 1);
        EXPECT_EQ(page.shapeOf(dates.first()).top() - (shape.bottom() + 1), 7);
    }
    // The glow past the disc's edge reaches as far as its blur does, across the badge's and the grid's edges.
    const QRect first = page.shapeOf(discs.first());
    const auto drawn = page.drawnBy(discs.first());
    EXPECT_GE(drawn(QPoint(first.left() - 4, first.center().y())), 3);
    EXPECT_GE(drawn(QPoint(first.center().x(), first.top() - 4)), 3);
}

namespace {

// What `widget` alone paints, on a transparent image.
QImage paintedAlone(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// The largest difference of any channel between two images of one size, and how many pixels differ.
std::pair<int, int> difference(const QImage& a, const QImage& b)
{
    int largest = 0;
    int pixels = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            const int d = std::max({ std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                std::abs(p.blue() - q.blue()), std::abs(p.alpha() - q.alpha()) });
            largest = std::max(largest, d);
            pixels += d > 0;
        }
    }
    return { largest, pixels };
}

} // namespace

TEST(RecapStillPaint, LabelsCopiedFromTheirPixmapsDrawThePixelsTheyDrewThemselves)
{
    test::FakeMotionClock clock;
    const QDate monday(2026, 3, 9);
    WrappedStats stats = weekWithDots(3);
    const Skill skill(QStringLiteral("deep"), QStringLiteral("Deep"), green);
    WrappedNoteDigest digest;
    digest.highlights.append(
        { QUuid::createUuid(), QStringLiteral("Shipped the parser"), skill, QDateTime(monday, QTime(10, 0)) });
    stats.noteDigest = digest;
    const struct {
        const char* name;
        QWidget* (*page)(const WrappedStats&, const WrappedPageEnvironment&);
    } pages[] = { { "rhythm", &WrappedPages::rhythm }, { "notes", &WrappedPages::notes } };
    for (const auto& each : pages) {
        SCOPED_TRACE(each.name);
        // The newest wall dot's ring keeps swelling: it is left out of both.
        const auto stillRender = [](const Page& page) {
            for (PulseRing* ring : page.widget->findChildren<PulseRing*>())
                ring->hide();
            return page.render();
        };
        Page plain(each.page(stats, environmentFor(clock)), clock);
        const QImage drawn = stillRender(plain);
        // Cached as the recap caches its pages' labels: before they come on screen and fade in.
        QWidget* made = each.page(stats, environmentFor(clock));
        LabelPaintCache::cacheLabels(made);
        Page page(made, clock, 0.05);
        page.render();
        page.render();
        clock.advanceInFrames(4);
        const QList<QLabel*> labels = page.widget->findChildren<QLabel*>();
        ASSERT_FALSE(labels.isEmpty());
        // The first frame after the entrances paints the labels as before and fills their pixmaps; the next copies.
        // A text's edge blended over the page through a pixmap rounds its faint pixels once more: no more than a
        // step or three of 255 apart.
        page.render();
        const auto [largest, pixels] = difference(stillRender(page), drawn);
        EXPECT_LE(largest, 3) << pixels << " pixels differ";
        for (QLabel* label : labels)
            EXPECT_EQ(LabelPaintCache::of(label)->paintCount(), 1) << label->text().toStdString();
        EXPECT_LE(difference(stillRender(page), drawn).first, 3);
        EXPECT_EQ(LabelPaintCache::of(labels.first())->paintCount(), 1);
    }
}

TEST(RecapStillPaint, ALabelsPixmapFollowsItsText)
{
    test::FakeMotionClock clock;
    auto* page = new QWidget;
    QLabel* label = plainLabel(QStringLiteral("when sessions begin"), QFont(), Qt::white, page);
    label->resize(200, 30);
    LabelPaintCache::cacheLabels(page);
    Page shown(page, clock);
    paintedAlone(label);
    QApplication::processEvents();
    const QImage before = paintedAlone(label);
    label->setText(QStringLiteral("when sessions end"));
    paintedAlone(label);
    QApplication::processEvents();
    const QImage after = paintedAlone(label);
    EXPECT_NE(after, before);
    EXPECT_EQ(LabelPaintCache::of(label)->paintCount(), 2);
    // The same as a label never cached.
    QLabel* plain = plainLabel(label->text(), QFont(), Qt::white);
    plain->resize(label->size());
    EXPECT_EQ(paintedAlone(plain), after);
    delete plain;
}
