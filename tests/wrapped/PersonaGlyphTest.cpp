/*
 * Tests how PersonaGlyph picks and paints a persona's badge: artwork looked up by exact name, a
 * symbol per name, and figures lit by progress. Each drawing is rendered onto a 100 by 100 black
 * image through test::render, and fixed pixels are sampled, so every sampled coordinate assumes
 * that size. Brightness thresholds on those samples decide lit versus dark.
 */
#include "wrapped/PersonaArtwork.h"
#include "wrapped/PersonaGlyph.h"

#include "kit/KitTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

// The eleven names that must each resolve to artwork of their own; the test compares every image
// with the ones before it.
const QStringList personaNames { QStringLiteral("Early Bird"), QStringLiteral("Night Owl"),
    QStringLiteral("Night Shift"), QStringLiteral("Deep Diver"), QStringLiteral("Busy Bee"),
    QStringLiteral("Quick Hitter"), QStringLiteral("Multi Builder"), QStringLiteral("Long Hauler"),
    QStringLiteral("Steady Hand"), QStringLiteral("After Hours"), QStringLiteral("All Rounder") };

// Paints the whole glyph across the full 100 square, so sampled points read the fill directly.
QImage draw(const PersonaGlyphLook& look)
{
    return test::render(
        100, 100, Qt::black, [&](QPainter& p) { PersonaGlyph::paintGlyph(p, QRectF(0, 0, 100, 100), look); });
}

// The point is truncated to a pixel; a lightness above 200 counts as lit.
bool isBright(const QImage& image, QPointF unit)
{
    return image.pixelColor(int(unit.x()), int(unit.y())).lightness() > 200;
}

} // namespace

TEST(PersonaGlyph, EveryPersonaHasArtworkOfItsOwnAndOtherNamesNone)
{
    EXPECT_EQ(PersonaArtwork::resourceName(QStringLiteral("Multi Builder")),
        QStringLiteral("personas/persona-multi-builder"));
    QList<QImage> images;
    for (const QString& name : personaNames) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<QImage> image = PersonaGlyph::artwork(name);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size(), QSize(PersonaArtwork::imageSize, PersonaArtwork::imageSize));
        EXPECT_FALSE(images.contains(*image)) << "two personas share one drawing";
        images << *image;
    }
    // A name outside the list gets no artwork rather than some default image.
    EXPECT_EQ(PersonaGlyph::artwork(QStringLiteral("Weekend Warrior")), std::nullopt);
}

TEST(PersonaGlyph, LooksEachNameUpOnceMissesIncluded)
{
    // The counter is read first because other tests may already have looked names up; a fresh name
    // is used so only its first call adds one.
    const int before = PersonaGlyph::artworkLookups();
    PersonaGlyph::artwork(QStringLiteral("Mystery Maker"));
    PersonaGlyph::artwork(QStringLiteral("Mystery Maker"));
    PersonaGlyph::artwork(QStringLiteral("Mystery Maker"));
    EXPECT_EQ(PersonaGlyph::artworkLookups(), before + 1);
}

TEST(PersonaGlyph, SymbolsByName)
{
    EXPECT_EQ(PersonaGlyph::symbol(QStringLiteral("Night Owl")), QStringLiteral("moon.stars.fill"));
    EXPECT_EQ(PersonaGlyph::symbol(QStringLiteral("Multi Builder")), QStringLiteral("square.grid.2x2.fill"));
    EXPECT_EQ(PersonaGlyph::symbol(QStringLiteral("All Rounder")), QStringLiteral("circle.hexagongrid.fill"));
    // Matching is case-sensitive: a lower-case known name falls back to the hammer symbol.
    EXPECT_EQ(PersonaGlyph::symbol(QStringLiteral("night owl")), QStringLiteral("hammer.fill"));
}

TEST(PersonaGlyph, TheUnfinishedFigureLightsWhatWasReached)
{
    struct Case {
        int sessions;
        int days;
        int litSessions;
        int litDays;
    };
    // The last case shows the caps: seven sessions light only the five session points, and five
    // days light only the two day points.
    const Case cases[] = { { 0, 0, 0, 0 }, { 1, 1, 1, 1 }, { 3, 2, 3, 2 }, { 7, 5, 5, 2 } };
    const QPointF sessionPoints[] = { { 30, 58 }, { 44, 40 }, { 60, 50 }, { 52, 68 }, { 70, 66 } };
    const QPointF dayPoints[] = { { 38, 76 }, { 66, 34 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sessions);
        const QImage image = test::render(100, 100, Qt::black,
            [&](QPainter& p) { PersonaGlyph::drawUnfinished(p, QSizeF(100, 100), c.sessions, c.days); });
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(isBright(image, sessionPoints[k]), k < c.litSessions) << "session " << k;
        for (int d = 0; d < 2; ++d)
            EXPECT_EQ(isBright(image, dayPoints[d]), d < c.litDays) << "day " << d;
        // The line between the first two points is drawn only once two sessions are reached.
        const QColor midway = image.pixelColor(36, 49);
        // (36, 49) lies near the midpoint of the first two session points, (30, 58) and (44, 40).
        EXPECT_EQ(midway.lightness() > 20, c.litSessions >= 2) << midway.lightness();
    }
}

TEST(PersonaGlyph, TextureLightsTheFirstDotsOnly)
{
    const auto litCount = [](int dots) {
        const QImage image = test::render(
            100, 100, Qt::black, [&](QPainter& p) { PersonaGlyph::drawHourTexture(p, QSizeF(100, 100), dots); });
        int lit = 0;
        for (int i = 0; i < 49; ++i)
            lit += image.pixelColor(17 + 11 * (i % 7), 17 + 11 * (i / 7)).lightness() > 40 ? 1 : 0;
        return lit;
    };
    EXPECT_EQ(litCount(0), 0);
    EXPECT_EQ(litCount(10), 10);
    // More dots than the grid's 49 cells light all of them, and a negative count lights none.
    EXPECT_EQ(litCount(60), 49);
    EXPECT_EQ(litCount(-3), 0);
}

TEST(PersonaGlyph, ArtworkReplacesTheGradientAndAnUnknownNameGetsThePictogram)
{
    PersonaGlyphLook known;
    known.name = QStringLiteral("Night Owl");
    known.startHex = 0xFF0000;
    known.endHex = 0xFF0000;
    PersonaGlyphLook unknown = known;
    unknown.name = QStringLiteral("Weekend Warrior");
    const QImage withArtwork = draw(known);
    const QImage withGradient = draw(unknown);
    // The fallback is the given red gradient; the artwork is the persona's own violet.
    EXPECT_GT(withGradient.pixelColor(20, 50).red(), 200);
    EXPECT_LT(withArtwork.pixelColor(20, 50).red(), 200);
    // The pictogram sits white in the middle of the fallback.
    EXPECT_TRUE(isBright(withGradient, QPointF(50, 50)));
}
