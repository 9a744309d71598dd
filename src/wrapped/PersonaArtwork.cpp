/*
 * Supplies the badge picture for a persona name: load first tries a picture in the application's
 * resources, then draws one of the built-in scenes on a 100-unit canvas scaled up to imageSize.
 * The scenes table, keyed by slug, is the one list of drawings; drawnSlugs reads its order and
 * load finds a scene by the slug of the name asked for. The background colours come from
 * BuilderPersona's gradient, looked up by the name rebuilt from the slug.
 */
#include "wrapped/PersonaArtwork.h"

#include "kit/Color.h"
#include "kit/Symbols.h"
#include "recap/BuilderPersona.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <functional>
#include <numbers>

namespace forvale::PersonaArtwork {

namespace {

// Every drawing is designed on a 100 × 100 canvas over the persona's own gradient.
using Scene = std::function<void(QPainter&)>;

QColor white(qreal alpha)
{
    return withOpacity(Qt::white, alpha);
}

// Clears the pen, so a disc has no outline whatever pen the scene set before.
void disc(QPainter& p, QPointF centre, qreal radius, const QBrush& brush)
{
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawEllipse(centre, radius, radius);
}

// Each side is a quadratic curve pulled towards the centre, giving a four-pointed star with
// concave sides that reaches `size` in each direction.
void star(QPainter& p, QPointF centre, qreal size, qreal alpha)
{
    QPainterPath path;
    path.moveTo(centre.x(), centre.y() - size);
    path.quadTo(centre, QPointF(centre.x() + size, centre.y()));
    path.quadTo(centre, QPointF(centre.x(), centre.y() + size));
    path.quadTo(centre, QPointF(centre.x() - size, centre.y()));
    path.quadTo(centre, QPointF(centre.x(), centre.y() - size));
    p.fillPath(path, white(alpha));
}

// The ground edge runs from top + 6 at the left to top at the right with a gentle wave, then is
// closed down along the canvas's bottom at 100.
void hills(QPainter& p, qreal top, qreal alpha)
{
    QPainterPath ground;
    ground.moveTo(0, top + 6);
    ground.cubicTo(25, top - 4, 55, top + 10, 100, top);
    ground.lineTo(100, 100);
    ground.lineTo(0, 100);
    ground.closeSubpath();
    p.fillPath(ground, withOpacity(Qt::black, alpha));
}

// Keys are slugs, not display names, and the table's order is the order drawnSlugs reports; each
// scene draws over a background load has already painted.
const QList<std::pair<QString, Scene>>& scenes()
{
    static const QList<std::pair<QString, Scene>> table {
        { QStringLiteral("early-bird"),
            [](QPainter& p) {
                // A sun clearing the horizon, its rays fanning up.
                p.setPen(QPen(white(0.55), 2.2, Qt::SolidLine, Qt::RoundCap));
                // Seven rays spread evenly from 0.1π to 0.9π; y is negated because the canvas
                // grows downwards, so they fan above the sun, between radius 24 and 33, clear of
                // its radius 18.
                for (int i = 0; i < 7; ++i) {
                    const double angle = std::numbers::pi * (0.1 + 0.8 * i / 6.0);
                    const QPointF d(std::cos(angle), -std::sin(angle));
                    p.drawLine(QPointF(50, 64) + d * 24, QPointF(50, 64) + d * 33);
                }
                disc(p, QPointF(50, 64), 18, white(0.92));
                // The hills are drawn after the sun so they cover its lower half.
                hills(p, 64, 0.28);
            } },
        { QStringLiteral("night-owl"),
            [](QPainter& p) {
                // A crescent among stars.
                QPainterPath moon;
                moon.addEllipse(QPointF(46, 50), 24, 24);
                QPainterPath bite;
                bite.addEllipse(QPointF(58, 42), 21, 21);
                // The bite, shifted up and right, leaves the crescent open to that side.
                p.fillPath(moon.subtracted(bite), white(0.92));
                star(p, QPointF(72, 26), 5, 0.9);
                star(p, QPointF(80, 52), 3, 0.7);
                star(p, QPointF(26, 24), 3, 0.6);
                star(p, QPointF(66, 76), 2.5, 0.5);
            } },
        { QStringLiteral("night-shift"),
            [](QPainter& p) {
                // A moon over a city whose windows are still lit.
                disc(p, QPointF(70, 28), 10, white(0.9));
                // Each block is {left, top, width}; its body runs down to the canvas's bottom.
                const qreal blocks[][3] = { { 14, 52, 14 }, { 30, 40, 16 }, { 48, 58, 12 }, { 62, 46, 16 } };
                for (const auto& b : blocks) {
                    p.fillRect(QRectF(b[0], b[1], b[2], 100 - b[1]), withOpacity(Qt::black, 0.32));
                    // Windows start 5 below a block's top, every 8 down to 84 and every 5 across
                    // with 3 margin; a window is unlit where int(7x + 3y) is divisible by 3.
                    // Example: x 17, y 57 gives 290, remainder 2, so it is lit.
                    for (qreal y = b[1] + 5; y < 84; y += 8)
                        for (qreal x = b[0] + 3; x < b[0] + b[2] - 3; x += 5)
                            if (int(x * 7 + y * 3) % 3 != 0)
                                p.fillRect(QRectF(x, y, 2.4, 3.2), white(0.8));
                }
            } },
        { QStringLiteral("deep-diver"),
            [](QPainter& p) {
                // Layers of water, deeper and darker, with bubbles rising.
                for (int i = 0; i < 4; ++i) {
                    QPainterPath wave;
                    // Four layers at y 38, 52, 66 and 80, each of four 25-wide humps, overlap so
                    // that the lower water stacks darker (opacity 0.10 up to 0.28 per layer).
                    const qreal y = 38 + i * 14;
                    wave.moveTo(0, y);
                    for (int k = 0; k < 4; ++k)
                        wave.cubicTo(k * 25 + 8, y - 6, k * 25 + 17, y + 6, k * 25 + 25, y);
                    wave.lineTo(100, 100);
                    wave.lineTo(0, 100);
                    wave.closeSubpath();
                    p.fillPath(wave, withOpacity(Qt::black, 0.10 + 0.06 * i));
                }
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(white(0.8), 1.6));
                p.drawEllipse(QPointF(36, 26), 5, 5);
                p.drawEllipse(QPointF(46, 14), 3, 3);
                p.drawEllipse(QPointF(62, 22), 4, 4);
            } },
        { QStringLiteral("busy-bee"),
            [](QPainter& p) {
                // A honeycomb, a few cells filled.
                const qreal r = 10;
                int cell = 0;
                for (int row = 0; row < 4; ++row) {
                    for (int col = 0; col < 4; ++col, ++cell) {
                        // Odd rows shift by half a cell width (r√3 / 2) and rows sit 1.5 r apart,
                        // so the cells interlock.
                        const QPointF c(
                            20 + col * r * std::sqrt(3.0) + (row % 2) * r * std::sqrt(3.0) / 2, 22 + row * r * 1.5);
                        QPolygonF hex;
                        for (int k = 0; k < 6; ++k) {
                            // The π/6 offset puts vertices at the top and bottom (pointy-top
                            // hexagons); the radius r − 1.2 leaves a gap between neighbours.
                            const double a = std::numbers::pi / 3 * k + std::numbers::pi / 6;
                            hex << c + QPointF(std::cos(a), std::sin(a)) * (r - 1.2);
                        }
                        p.setPen(QPen(white(0.6), 1.4));
                        // With 16 cells this fills cells 1, 6 and 11 only.
                        p.setBrush(cell % 5 == 1 || cell == 6 ? QBrush(white(0.85)) : QBrush(Qt::NoBrush));
                        p.drawPolygon(hex);
                    }
                }
            } },
        { QStringLiteral("quick-hitter"),
            [](QPainter& p) {
                // A bolt with speed lines behind it.
                p.setPen(QPen(white(0.5), 2.4, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(14, 36), QPointF(34, 36));
                p.drawLine(QPointF(10, 50), QPointF(32, 50));
                p.drawLine(QPointF(16, 64), QPointF(36, 64));
                // The bolt is drawn last so it sits over the speed lines on its left.
                Symbols::paint(p, QStringLiteral("bolt.fill"), QRectF(30, 14, 56, 72), white(0.95));
            } },
        { QStringLiteral("multi-builder"),
            [](QPainter& p) {
                // Four tiles of four kinds of work.
                const QColor tints[] = { white(0.95), white(0.7), white(0.55), white(0.8) };
                for (int i = 0; i < 4; ++i) {
                    QPainterPath tile;
                    // A 2 × 2 grid: i % 2 picks the column and i / 2 the row, tiles 24 wide with a
                    // gap of 4.
                    tile.addRoundedRect(QRectF(24 + (i % 2) * 28, 24 + (i / 2) * 28, 24, 24), 6, 6);
                    p.fillPath(tile, tints[i]);
                }
            } },
        { QStringLiteral("long-hauler"),
            [](QPainter& p) {
                // A road running to the horizon.
                hills(p, 48, 0.22);
                QPolygonF road { QPointF(46, 48), QPointF(54, 48), QPointF(80, 100), QPointF(20, 100) };
                p.setPen(Qt::NoPen);
                p.setBrush(withOpacity(Qt::black, 0.3));
                p.drawPolygon(road);
                p.setPen(QPen(white(0.9), 2, Qt::DashLine, Qt::FlatCap));
                p.drawLine(QPointF(50, 52), QPointF(50, 100));
                // The sun is drawn last, above the horizon.
                disc(p, QPointF(50, 32), 9, white(0.85));
            } },
        { QStringLiteral("steady-hand"),
            [](QPainter& p) {
                // A target, hit in the middle.
                p.setBrush(Qt::NoBrush);
                for (int i = 0; i < 3; ++i) {
                    p.setPen(QPen(white(0.45 + 0.2 * i), 2.4));
                    // Rings of radius 32, 22 and 12 grow more opaque inwards, 0.45 to 0.85.
                    p.drawEllipse(QPointF(50, 50), 32 - i * 10, 32 - i * 10);
                }
                disc(p, QPointF(50, 50), 6, white(0.95));
            } },
        { QStringLiteral("after-hours"),
            [](QPainter& p) {
                // A sun going down behind bands of evening.
                QPainterPath sun;
                sun.addEllipse(QPointF(50, 58), 24, 24);
                QPainterPath sky;
                sky.addRect(QRectF(0, 0, 100, 58));
                // Clipping the sun to the sky above y 58 leaves only its upper half above the
                // horizon.
                p.fillPath(sun.intersected(sky), white(0.9));
                for (int i = 0; i < 4; ++i)
                    p.fillRect(QRectF(16 + i * 4, 62 + i * 7, 68 - i * 8, 3), white(0.55 - 0.1 * i));
            } },
        { QStringLiteral("all-rounder"),
            [](QPainter& p) {
                // A ring of dots around a centre: something of everything.
                for (int i = 0; i < 8; ++i) {
                    const double a = 2 * std::numbers::pi * i / 8;
                    // Eight discs on a radius-28 ring, 45° apart, brighten from 0.55 to 0.90 going
                    // round.
                    disc(p, QPointF(50 + 28 * std::cos(a), 50 + 28 * std::sin(a)), 6, white(0.55 + 0.05 * i));
                }
                disc(p, QPointF(50, 50), 10, white(0.95));
            } },
    };
    return table;
}

// Rebuilds the display name from a slug, "night-owl" → "Night Owl", to look up the persona's
// colours.
QString personaNameOf(const QString& slugText)
{
    QStringList words = slugText.split(QLatin1Char('-'));
    for (QString& word : words)
        word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

} // namespace

QString slug(const QString& personaName)
{
    // Example: "Night Owl" → "night owl" → "night-owl"; each whitespace character becomes one "-".
    QString text = personaName.toLower();
    for (QChar& c : text) {
        if (c.isSpace())
            c = QLatin1Char('-');
    }
    return text;
}

QString resourceName(const QString& personaName)
{
    return QStringLiteral("personas/persona-") + slug(personaName);
}

QStringList drawnSlugs()
{
    QStringList slugs;
    for (const auto& [name, scene] : scenes())
        slugs << name;
    return slugs;
}

std::optional<QImage> load(const QString& personaName)
{
    const QString file = QStringLiteral(":/") + resourceName(personaName) + QStringLiteral(".png");
    // A resource picture wins, as decoded, whatever its size; one that fails to decode falls
    // through to the drawings.
    if (QFile::exists(file)) {
        QImage image(file);
        if (!image.isNull())
            return image;
    }
    const QString wanted = slug(personaName);
    for (const auto& [name, scene] : scenes()) {
        if (name != wanted)
            continue;
        QImage image(imageSize, imageSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scaling by imageSize / 100 lets every scene draw in 100-unit coordinates.
        painter.scale(imageSize / 100.0, imageSize / 100.0);
        const BuilderPersona::Gradient colours = BuilderPersona::gradient(personaNameOf(name));
        QLinearGradient fill(QPointF(0, 0), QPointF(100, 100));
        fill.setColorAt(0, colorFromHexRGB(colours.start));
        fill.setColorAt(1, colorFromHexRGB(colours.end));
        painter.fillRect(QRectF(0, 0, 100, 100), fill);
        // A soft white glow towards the upper left, fading out by radius 70, lies over the
        // gradient and under the scene.
        QRadialGradient glow(QPointF(35, 25), 70);
        glow.setColorAt(0, white(0.22));
        glow.setColorAt(1, white(0));
        painter.fillRect(QRectF(0, 0, 100, 100), glow);
        scene(painter);
        return image;
    }
    // Neither a resource nor a scene for this slug: no artwork.
    return std::nullopt;
}

} // namespace forvale::PersonaArtwork
