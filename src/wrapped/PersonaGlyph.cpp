/*
 * Draws a persona badge: a circle filled with the persona's artwork when it has any, else with its
 * gradient, a 7 × 7 texture of hour dots and either the persona's symbol or, with no persona yet,
 * marks of progress toward one. Artwork is loaded through a process-wide cache keyed by name, so
 * each name is loaded at most once. The PersonaGlyph widget places one badge in its contents with
 * a tinted glow around it; the static painters serve any painter.
 */
#include "wrapped/PersonaGlyph.h"

#include "kit/Color.h"
#include "kit/Overhang.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "wrapped/PersonaArtwork.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace forvale {

namespace {

QHash<QString, std::optional<QImage>>& artworkCache()
{
    // Misses are stored as empty optionals too, so a name without artwork is not looked up again.
    static QHash<QString, std::optional<QImage>> cache;
    return cache;
}

// Counts real loads, that is cache misses, which artworkLookups reports.
int& lookups()
{
    static int count = 0;
    return count;
}

QColor personaGlyphWhite(qreal alpha)
{
    return withOpacity(Qt::white, alpha);
}

} // namespace

std::optional<QImage> PersonaGlyph::artwork(const QString& name)
{
    auto& cache = artworkCache();
    if (const auto found = cache.constFind(name); found != cache.constEnd())
        return *found;
    ++lookups();
    std::optional<QImage> image = PersonaArtwork::load(name);
    cache.insert(name, image);
    return image;
}

int PersonaGlyph::artworkLookups()
{
    return lookups();
}

QString PersonaGlyph::symbol(const QString& name)
{
    // Keyed by display name; a name not listed gets the hammer symbol.
    static const QList<std::pair<QString, QString>> table {
        { QStringLiteral("Early Bird"), QStringLiteral("sunrise.fill") },
        { QStringLiteral("Night Owl"), QStringLiteral("moon.stars.fill") },
        { QStringLiteral("Night Shift"), QStringLiteral("moon.fill") },
        { QStringLiteral("Deep Diver"), QStringLiteral("water.waves") },
        { QStringLiteral("Busy Bee"), QStringLiteral("sparkles") },
        { QStringLiteral("Quick Hitter"), QStringLiteral("bolt.fill") },
        { QStringLiteral("Multi Builder"), QStringLiteral("square.grid.2x2.fill") },
        { QStringLiteral("Long Hauler"), QStringLiteral("infinity") },
        { QStringLiteral("Steady Hand"), QStringLiteral("scope") },
        { QStringLiteral("After Hours"), QStringLiteral("sunset.fill") },
        { QStringLiteral("All Rounder"), QStringLiteral("circle.hexagongrid.fill") },
    };
    for (const auto& [persona, symbolName] : table) {
        if (persona == name)
            return symbolName;
    }
    return QStringLiteral("hammer.fill");
}

void PersonaGlyph::drawHourTexture(QPainter& painter, const QSizeF& size, int dotCount)
{
    // All geometry is in hundredths of the shorter side, so the drawing scales with the rect.
    const qreal u = std::min(size.width(), size.height()) / 100;
    // Dots light in row order, top left first: a count of 10 lights the first row of seven and
    // three of the second; counts outside 0 … 49 clamp.
    const int lit = std::clamp(dotCount, 0, 49);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 49; ++i) {
        painter.setBrush(personaGlyphWhite(i < lit ? 0.25 : 0.065));
        // Centres run 17 … 83 on an 11 pitch in both directions.
        painter.drawEllipse(QPointF((17 + 11 * (i % 7)) * u, (17 + 11 * (i / 7)) * u), 1.45 * u, 1.45 * u);
    }
}

void PersonaGlyph::drawUnfinished(QPainter& painter, const QSizeF& size, int sessionCount, int activeDays)
{
    const qreal u = std::min(size.width(), size.height()) / 100;
    const int sessions = std::clamp(sessionCount, 0, 5);
    const int days = std::clamp(activeDays, 0, 2);
    const QPointF points[] = { { 30, 58 }, { 44, 40 }, { 60, 50 }, { 52, 68 }, { 70, 66 } };
    const auto at = [u](QPointF p) { return p * u; };
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(personaGlyphWhite(0.42), 1.2 * u));
    // Line k joins point k − 1 to k and is drawn only while k < sessions: three sessions draw two
    // links joining the first three points.
    for (int k = 1; k <= 4; ++k) {
        if (k < sessions)
            painter.drawLine(at(points[k - 1]), at(points[k]));
    }
    // A reached point is a solid light disc; an unreached one is faint with a thin outline.
    const auto dot = [&](QPointF centre, qreal radius, bool reached, qreal litAlpha, qreal dimAlpha) {
        if (reached) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(personaGlyphWhite(litAlpha));
        } else {
            painter.setPen(QPen(personaGlyphWhite(0.30), 1 * u));
            painter.setBrush(personaGlyphWhite(dimAlpha));
        }
        painter.drawEllipse(at(centre), radius * u, radius * u);
    };
    // Dots are drawn after the links so they sit on top of the line ends.
    for (int k = 0; k < 5; ++k)
        dot(points[k], 2.6, k < sessions, 0.95, 0.20);
    const QPointF dayPoints[] = { { 38, 76 }, { 66, 34 } };
    for (int d = 0; d < 2; ++d) {
        // Each of the two day points is reached once activeDays covers it; a reached one gets a
        // soft halo of radius 7 behind its dot.
        const bool reached = days >= d + 1;
        if (reached) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(personaGlyphWhite(0.12));
            painter.drawEllipse(at(dayPoints[d]), 7 * u, 7 * u);
        }
        dot(dayPoints[d], 4, reached, 0.95, 0.22);
    }
}

void PersonaGlyph::paintGlyph(QPainter& painter, const QRectF& rect, const PersonaGlyphLook& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(rect);
    // A look without a name skips artwork, so it always gets the gradient and the progress marks.
    const std::optional<QImage> image = look.name ? artwork(*look.name) : std::nullopt;
    if (image) {
        painter.setClipPath(circle);
        painter.drawImage(rect, *image);
        painter.setClipping(false);
    } else {
        QLinearGradient fill(rect.topLeft(), rect.bottomRight());
        fill.setColorAt(0, colorFromHexRGB(look.startHex));
        fill.setColorAt(1, colorFromHexRGB(look.endHex));
        painter.fillPath(circle, fill);
        painter.setClipPath(circle);
        // The texture and marks draw in rect-local coordinates, clipped to the circle; the
        // translation is undone before the symbol, which uses rect coordinates.
        painter.translate(rect.topLeft());
        drawHourTexture(painter, rect.size(), look.dotCount);
        if (!look.name)
            drawUnfinished(painter, rect.size(), look.sessionCount, look.activeDays);
        painter.translate(-rect.topLeft());
        painter.setClipping(false);
        if (look.name) {
            const QString name = symbol(*look.name);
            const QPointF centre = rect.center();
            // The symbol is 52 at glyphSize and scales with the rect's width; its copy 2 lower in
            // 20 % black acts as a drop shadow under the white one.
            const qreal size = 52 * rect.width() / glyphSize;
            Symbols::paint(painter, name, centre + QPointF(0, 2), size, withOpacity(Qt::black, 0.20), QFont::DemiBold);
            Symbols::paint(painter, name, centre, size, Qt::white, QFont::DemiBold);
        }
    }
    // The faint inner ring edges every badge, artwork or not.
    strokePath(painter, innerStrokeEllipse(rect, 1), personaGlyphWhite(0.16), 1);
    painter.restore();
}

PersonaGlyph::PersonaGlyph(PersonaGlyphLook look, QWidget* parent)
    : QWidget(parent)
    , m_look(std::move(look))
{
    setObjectName(QStringLiteral("personaGlyph"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The glow takes no room: the badge's place is its frame and the padding above and below it.
    const QMargins glow = glowReach();
    setOverhang(this, QMargins(glow.left(), glow.top() - padding, glow.right(), glow.bottom() - padding));
}

QMargins PersonaGlyph::glowReach()
{
    // The room the glow needs outside the badge on each side, given by shadowOverhang for
    // glowRadius.
    return shadowOverhang(glowRadius);
}

QSize PersonaGlyph::sizeHint() const
{
    // The badge's side rounded up, grown by the glow's reach on each side.
    const int side = int(std::ceil(glyphSize));
    return QSize(side, side).grownBy(glowReach());
}

void PersonaGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF glyph(QPointF(0, 0), QSizeF(glyphSize, glyphSize));
    // Centres the badge in the contents, whatever room the layout gives.
    const QRectF placed = glyph.translated(QRectF(contentsRect()).center() - glyph.center());
    QPainterPath circle;
    circle.addEllipse(placed);
    // The glow takes the persona's start colour at 38 %, drawn under the badge.
    paintShadow(painter, circle, withOpacity(colorFromHexRGB(m_look.startHex), 0.38), glowRadius);
    paintGlyph(painter, placed, m_look);
}

} // namespace forvale
