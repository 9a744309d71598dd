/*
 * Draws named vector symbols. Each name in the table maps to a builder that returns Parts in
 * design units. build() outlines the centre lines at a width set by the font weight, unites them
 * with the fills and subtracts both kinds of cut-out. path() caches each result per name and
 * weight under a mutex. paint() scales a path from the design box into the largest square centred
 * in the rectangle, and pixmap() renders one into a transparent pixmap sized from a font size. A
 * name not in the table draws nothing and gets a warning once.
 */
#include "kit/Symbols.h"

#include "kit/Logging.h"

#include <QDebug>
#include <QHash>
#include <QLineF>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QSet>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace forvale::Symbols {

namespace {

// A symbol is built from centre lines stroked at the weight's line width, filled shapes, and cut-outs of either
// kind taken away from the result.
struct Parts {
    // Centre lines, outlined by build() at the weight's line width with round caps and joins.
    QPainterPath strokes;
    // Shapes filled as they are, unaffected by the weight.
    QPainterPath fills;
    // Centre lines outlined at the same width as strokes, then taken away from the result.
    QPainterPath strokeCutouts;
    // Shapes taken away as they are.
    QPainterPath fillCutouts;
};

using Builder = std::function<Parts()>;

QPainterPath line(QPointF a, QPointF b)
{
    QPainterPath p;
    p.moveTo(a);
    p.lineTo(b);
    return p;
}

// The first point starts the path and each later one extends it; an empty list gives an empty
// path.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath p;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            p.moveTo(point);
        else
            p.lineTo(point);
        first = false;
    }
    return p;
}

QPainterPath circle(QPointF center, qreal radius)
{
    QPainterPath p;
    p.addEllipse(center, radius, radius);
    return p;
}

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath p;
    p.addRoundedRect(rect, radius, radius);
    return p;
}

// A filled polygon whose corners are rounded by `rounding` (the outline grows by half of it).
QPainterPath roundedPolygon(std::initializer_list<QPointF> points, qreal rounding)
{
    // The polygon is closed first, so its stroke runs all the way round, including the last edge.
    QPainterPath p;
    p.addPolygon(QPolygonF(QList<QPointF>(points)));
    p.closeSubpath();
    QPainterPathStroker stroker;
    stroker.setWidth(rounding);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    // Uniting the polygon with its round-joined outline grows it by half the rounding on every
    // side and rounds its corners; rounding 3 pushes the edges out by 1.5.
    return p.united(stroker.createStroke(p));
}

// A four-pointed sparkle: points on the axes joined by curves pinched toward the centre.
QPainterPath sparkle(QPointF c, qreal r)
{
    // The control points lie 0.16 r from the centre, pulling each side in toward it; for r = 8
    // that is 1.28 units.
    const qreal k = r * 0.16;
    QPainterPath p;
    p.moveTo(c.x(), c.y() - r);
    p.quadTo(c.x() + k, c.y() - k, c.x() + r, c.y());
    p.quadTo(c.x() + k, c.y() + k, c.x(), c.y() + r);
    p.quadTo(c.x() - k, c.y() + k, c.x() - r, c.y());
    p.quadTo(c.x() - k, c.y() - k, c.x(), c.y() - r);
    p.closeSubpath();
    return p;
}

QPainterPath wave(qreal y, qreal amplitude)
{
    QPainterPath p;
    // Half-waves 3 wide from x 3 to 21 give six cubic segments that alternate up and down. With
    // both control points at dy, a cubic peaks at 0.75 dy, so 1.33 × 0.75 makes the crest close to
    // the amplitude. The 0.01 margin keeps floating drift from adding a seventh segment.
    const qreal start = 3, end = 21, half = 3;
    p.moveTo(start, y);
    int i = 0;
    for (qreal x = start; x < end - 0.01; x += half, ++i) {
        const qreal dy = (i % 2 == 0 ? -1 : 1) * amplitude * 1.33;
        p.cubicTo(x + half / 3, y + dy, x + 2 * half / 3, y + dy, x + half, y);
    }
    return p;
}

QPainterPath arc(QPointF center, qreal radius, qreal startDegrees, qreal spanDegrees)
{
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    QPainterPath p;
    // Moving to the arc's start first keeps arcTo from drawing a line in from the path's current
    // point.
    p.arcMoveTo(box, startDegrees);
    p.arcTo(box, startDegrees, spanDegrees);
    return p;
}

// Rotates about (12, 12) rather than the origin, so the drawing stays in place in the design box.
QPainterPath rotated(const QPainterPath& path, qreal degrees)
{
    QTransform t;
    t.translate(12, 12);
    t.rotate(degrees);
    t.translate(-12, -12);
    return t.map(path);
}

Parts sun(bool rising)
{
    Parts s;
    // The dome is the upper half of a radius-5 circle, flat on y 17.5, with the horizon line below
    // it at y 20.
    const QPointF c(12, 17.5);
    QPainterPath half;
    half.moveTo(c.x() - 5, c.y());
    half.arcTo(QRectF(c.x() - 5, c.y() - 5, 10, 10), 180, -180);
    half.closeSubpath();
    s.fills = half;
    s.strokes.addPath(line({ 2.5, 20 }, { 21.5, 20 }));
    // Four rays run from 7.2 to 9.2 units out, two on each side of the vertical arrow. The sine is
    // negated because y grows downward, so the rays point up.
    for (const qreal degrees : { 15.0, 50.0, 130.0, 165.0 }) {
        const qreal a = degrees * std::numbers::pi / 180;
        s.strokes.addPath(line(
            c + QPointF(std::cos(a) * 7.2, -std::sin(a) * 7.2), c + QPointF(std::cos(a) * 9.2, -std::sin(a) * 9.2)));
    }
    s.strokes.addPath(line({ 12, 2.5 }, { 12, 8.5 }));
    // The arrowhead sits at the shaft's top end (y 2.5) for rising and at its bottom end (y 8.5)
    // for setting.
    if (rising)
        s.strokes.addPath(polyline({ { 9.3, 5.2 }, { 12, 2.5 }, { 14.7, 5.2 } }));
    else
        s.strokes.addPath(polyline({ { 9.3, 5.8 }, { 12, 8.5 }, { 14.7, 5.8 } }));
    return s;
}

QPainterPath crescent(QPointF center, qreal radius, QPointF biteCenter, qreal biteRadius)
{
    // The bite circle is subtracted from the disc, leaving the crescent.
    return circle(center, radius).subtracted(circle(biteCenter, biteRadius));
}

QPainterPath hexagon(QPointF c, qreal r)
{
    QPolygonF polygon;
    for (int i = 0; i < 6; ++i) {
        // Vertices lie at 30° + 60° i, so one points straight up, one straight down, and the left
        // and right sides are flat.
        const qreal a = (60.0 * i + 30.0) * std::numbers::pi / 180;
        polygon << c + QPointF(std::cos(a) * r, std::sin(a) * r);
    }
    QPainterPath p;
    p.addPolygon(polygon);
    p.closeSubpath();
    return p;
}

const std::map<QString, Builder>& builders()
{
    // The table is built on the first call and shared afterwards. Being an ordered map, it also
    // gives names() its order.
    static const std::map<QString, Builder> table = {
        { QStringLiteral("xmark"),
            [] {
                Parts s;
                s.strokes.addPath(line({ 6, 6 }, { 18, 18 }));
                s.strokes.addPath(line({ 18, 6 }, { 6, 18 }));
                return s;
            } },
        { QStringLiteral("xmark.circle.fill"),
            [] {
                Parts s;
                s.fills = circle({ 12, 12 }, 10);
                // The cross is outlined at the line width and cut out of the disc, leaving it as a
                // hole that follows the weight.
                s.strokeCutouts.addPath(line({ 8.6, 8.6 }, { 15.4, 15.4 }));
                s.strokeCutouts.addPath(line({ 15.4, 8.6 }, { 8.6, 15.4 }));
                return s;
            } },
        { QStringLiteral("checkmark"),
            [] {
                Parts s;
                s.strokes = polyline({ { 4.5, 12.8 }, { 9.3, 17.5 }, { 19.5, 6.5 } });
                return s;
            } },
        { QStringLiteral("checkmark.circle.fill"),
            [] {
                Parts s;
                s.fills = circle({ 12, 12 }, 10);
                s.strokeCutouts = polyline({ { 7.4, 12.4 }, { 10.6, 15.6 }, { 16.6, 8.8 } });
                return s;
            } },
        { QStringLiteral("plus"),
            [] {
                Parts s;
                s.strokes.addPath(line({ 12, 4.5 }, { 12, 19.5 }));
                s.strokes.addPath(line({ 4.5, 12 }, { 19.5, 12 }));
                return s;
            } },
        { QStringLiteral("chevron.up.chevron.down"),
            [] {
                Parts s;
                s.strokes.addPath(polyline({ { 7.5, 9.5 }, { 12, 5 }, { 16.5, 9.5 } }));
                s.strokes.addPath(polyline({ { 7.5, 14.5 }, { 12, 19 }, { 16.5, 14.5 } }));
                return s;
            } },
        { QStringLiteral("chevron.left"),
            [] {
                Parts s;
                s.strokes = polyline({ { 15.5, 4 }, { 7.5, 12 }, { 15.5, 20 } });
                return s;
            } },
        { QStringLiteral("chevron.right"),
            [] {
                Parts s;
                s.strokes = polyline({ { 8.5, 4 }, { 16.5, 12 }, { 8.5, 20 } });
                return s;
            } },
        { QStringLiteral("arrow.right"),
            [] {
                Parts s;
                s.strokes.addPath(line({ 3.5, 12 }, { 20, 12 }));
                s.strokes.addPath(polyline({ { 13.5, 5.5 }, { 20, 12 }, { 13.5, 18.5 } }));
                return s;
            } },
        { QStringLiteral("exclamationmark.triangle.fill"),
            [] {
                Parts s;
                // A rounding of 3 softens the triangle's corners and pushes its edges out by 1.5.
                s.fills = roundedPolygon({ { 12, 3.2 }, { 21.6, 20 }, { 2.4, 20 } }, 3);
                s.strokeCutouts.addPath(line({ 12, 9 }, { 12, 13.8 }));
                // The exclamation's dot is a fill cut-out, so its size does not change with the
                // weight.
                s.fillCutouts = circle({ 12, 17 }, 1.35);
                return s;
            } },
        { QStringLiteral("lock.fill"),
            [] {
                Parts s;
                s.fills = roundedRect(QRectF(5, 10.5, 14, 11), 2.5);
                QPainterPath shackle;
                shackle.moveTo(8, 11);
                shackle.lineTo(8, 7.5);
                // The shackle's arc runs over the top from the left post to the right post,
                // reaching y 3.5. It is stroked, while the body is filled.
                shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
                shackle.lineTo(16, 11);
                s.strokes = shackle;
                return s;
            } },
        { QStringLiteral("doc.on.doc"),
            [] {
                Parts s;
                const QRectF front(8.5, 7.5, 11, 14);
                s.strokes.addPath(roundedRect(front, 2.2));
                QPainterPathStroker stroker;
                stroker.setWidth(2.4);
                // The back page is a 2.4-wide outline made into a fill. Cutting away the front
                // page, grown by 2.2, leaves a gap between the two pages at any weight.
                const QPainterPath back = stroker.createStroke(roundedRect(QRectF(4.5, 2.5, 11, 14), 2.2));
                // The back page shows only where the front one does not cover it.
                s.fills = back.subtracted(roundedRect(front.adjusted(-2.2, -2.2, 2.2, 2.2), 3.5));
                return s;
            } },
        { QStringLiteral("pencil"),
            [] {
                Parts s;
                // The pencil is drawn horizontally, from the tip at (2.5, 12) to its end at x
                // 20.5, with a cross line at x 16.5. It is then turned 45° about the centre.
                QPainterPath pencil = polyline({ { 2.5, 12 }, { 7, 9.5 }, { 20.5, 9.5 }, { 20.5, 14.5 }, { 7, 14.5 } });
                pencil.closeSubpath();
                pencil.addPath(line({ 16.5, 9.5 }, { 16.5, 14.5 }));
                s.strokes = rotated(pencil, -45);
                return s;
            } },
        { QStringLiteral("sparkles"),
            [] {
                Parts s;
                s.fills.addPath(sparkle({ 10, 14 }, 8));
                s.fills.addPath(sparkle({ 18.5, 5.5 }, 3.8));
                s.fills.addPath(sparkle({ 19, 17.5 }, 2.4));
                return s;
            } },
        { QStringLiteral("trophy.fill"),
            [] {
                Parts s;
                QPainterPath cup;
                cup.moveTo(6.5, 3.5);
                cup.lineTo(17.5, 3.5);
                cup.lineTo(17.5, 9);
                // The bowl curves down to its lowest point at (12, 14.8). The stem starts at y 14
                // so that it overlaps the bowl, and the base overlaps the stem.
                cup.cubicTo(17.5, 12.6, 15, 14.8, 12, 14.8);
                cup.cubicTo(9, 14.8, 6.5, 12.6, 6.5, 9);
                cup.closeSubpath();
                s.fills.addPath(cup);
                s.fills.addPath(roundedRect(QRectF(10.8, 14, 2.4, 4), 0.4));
                s.fills.addPath(roundedRect(QRectF(7.5, 17.8, 9, 3), 1.2));
                QPainterPath handles;
                handles.moveTo(6.8, 5.5);
                handles.cubicTo(2.5, 5.5, 2.8, 11.5, 7.6, 11.5);
                handles.moveTo(17.2, 5.5);
                handles.cubicTo(21.5, 5.5, 21.2, 11.5, 16.4, 11.5);
                s.strokes = handles;
                return s;
            } },
        { QStringLiteral("bolt.fill"),
            [] {
                Parts s;
                s.fills = roundedPolygon(
                    { { 14, 2 }, { 5, 13.5 }, { 11.2, 13.5 }, { 9.6, 22 }, { 19, 10 }, { 12.8, 10 }, { 14, 2 } }, 1.2);
                return s;
            } },
        { QStringLiteral("calendar"),
            [] {
                Parts s;
                const QRectF page(3.5, 5, 17, 15.5);
                s.strokes.addPath(roundedRect(page, 2.6));
                QPainterPath band;
                band.addRect(QRectF(page.left(), page.top(), page.width(), 4.2));
                // The header band is the top 4.2 units of the page, cut to the page's rounded
                // shape so its corners follow the outline.
                s.fills = roundedRect(page, 2.6).intersected(band);
                for (const QPointF& dot :
                    { QPointF(8, 13), QPointF(12, 13), QPointF(16, 13), QPointF(8, 16.6), QPointF(12, 16.6) })
                    s.fills.addPath(circle(dot, 1.05));
                s.strokes.addPath(line({ 8, 2.8 }, { 8, 6.2 }));
                s.strokes.addPath(line({ 16, 2.8 }, { 16, 6.2 }));
                return s;
            } },
        { QStringLiteral("timer"),
            [] {
                Parts s;
                s.strokes.addPath(circle({ 12, 13.5 }, 8));
                s.strokes.addPath(line({ 9.5, 2.5 }, { 14.5, 2.5 }));
                s.strokes.addPath(line({ 12, 2.5 }, { 12, 5.5 }));
                // The hand runs from the dial's centre up and to the right; the filled hub covers
                // where it starts.
                s.strokes.addPath(line({ 12, 13.5 }, { 15.3, 10 }));
                s.fills = circle({ 12, 13.5 }, 1.4);
                return s;
            } },
        { QStringLiteral("sunrise.fill"), [] { return sun(true); } },
        { QStringLiteral("sunset.fill"), [] { return sun(false); } },
        { QStringLiteral("moon.fill"),
            [] {
                Parts s;
                // The bite circle sits up and to the right, leaving the crescent open toward that
                // side.
                s.fills = crescent({ 11.5, 12.5 }, 8.8, { 17, 7.5 }, 7.4);
                return s;
            } },
        { QStringLiteral("moon.stars.fill"),
            [] {
                Parts s;
                s.fills = crescent({ 10, 14 }, 7.8, { 14.8, 9.5 }, 6.6);
                s.fills.addPath(sparkle({ 17.5, 5 }, 3.3));
                s.fills.addPath(sparkle({ 20.5, 11.5 }, 2.1));
                return s;
            } },
        { QStringLiteral("water.waves"),
            [] {
                Parts s;
                s.strokes.addPath(wave(6.5, 1.3));
                s.strokes.addPath(wave(12, 1.3));
                s.strokes.addPath(wave(17.5, 1.3));
                return s;
            } },
        { QStringLiteral("square.grid.2x2.fill"),
            [] {
                Parts s;
                for (const QPointF& corner : { QPointF(3.5, 3.5), QPointF(13, 3.5), QPointF(3.5, 13), QPointF(13, 13) })
                    s.fills.addPath(roundedRect(QRectF(corner, QSizeF(7.5, 7.5)), 2));
                return s;
            } },
        { QStringLiteral("infinity"),
            [] {
                Parts s;
                QPainterPath p;
                // A lemniscate of Bernoulli with a half-width of 9.5, drawn as 96 straight
                // segments. At t = 0 the point is (21.5, 12), and at t = π/2 the curve passes
                // through the centre.
                constexpr int steps = 96;
                for (int i = 0; i <= steps; ++i) {
                    const qreal t = 2 * std::numbers::pi * i / steps;
                    const qreal d = 1 + std::sin(t) * std::sin(t);
                    const QPointF point(12 + 9.5 * std::cos(t) / d, 12 + 9.5 * std::sin(t) * std::cos(t) / d);
                    if (i == 0)
                        p.moveTo(point);
                    else
                        p.lineTo(point);
                }
                p.closeSubpath();
                s.strokes = p;
                return s;
            } },
        { QStringLiteral("scope"),
            [] {
                Parts s;
                s.strokes.addPath(circle({ 12, 12 }, 7.5));
                s.strokes.addPath(line({ 12, 2 }, { 12, 7 }));
                s.strokes.addPath(line({ 12, 17 }, { 12, 22 }));
                s.strokes.addPath(line({ 2, 12 }, { 7, 12 }));
                s.strokes.addPath(line({ 17, 12 }, { 22, 12 }));
                s.fills = circle({ 12, 12 }, 1.6);
                return s;
            } },
        { QStringLiteral("circle.hexagongrid.fill"),
            [] {
                Parts s;
                s.fills = circle({ 12, 12 }, 10);
                // The spacing is a hexagon's width, 2 r cos 30° ≈ 3.46, plus a 1.1 gap, giving
                // about 4.56. Rows are dx sin 60° ≈ 3.95 apart, and odd rows shift by half a step.
                const qreal r = 2.0, dx = 2 * r * std::cos(std::numbers::pi / 6) + 1.1;
                const qreal dy = dx * std::sin(std::numbers::pi / 3);
                for (int row = -2; row <= 2; ++row) {
                    for (int col = -3; col <= 3; ++col) {
                        const QPointF c(12 + col * dx + (row % 2 ? dx / 2 : 0), 12 + row * dy);
                        // Only hexagons whose outer circle stays within 9.2 of the centre are cut,
                        // leaving a solid rim of the radius-10 disc. At column 1 of row 0 the test
                        // gives 4.56 + 2 = 6.56 and the hexagon is kept; at column 2 it gives
                        // 11.13 and the hexagon is not.
                        if (QLineF(c, QPointF(12, 12)).length() + r < 9.2)
                            s.fillCutouts.addPath(hexagon(c, r));
                    }
                }
                return s;
            } },
        { QStringLiteral("hammer.fill"),
            [] {
                Parts s;
                QPainterPath hammer;
                hammer.addPath(roundedPolygon(
                    { { 4, 4.5 }, { 15, 4.5 }, { 19.5, 6.2 }, { 19.5, 7.6 }, { 15, 9.5 }, { 4, 9.5 } }, 1));
                hammer.addPath(roundedRect(QRectF(10.2, 9, 3.6, 12.5), 1.6));
                // The head and handle are built upright and then turned 40° about the centre.
                s.fills = rotated(hammer, -40);
                return s;
            } },
        { QStringLiteral("wifi"),
            [] {
                Parts s;
                const QPointF c(12, 18.5);
                s.fills = circle(c, 1.8);
                // Each arc is centred on 90°, straight up: 48 + 84 / 2, 45 + 90 / 2 and 43 + 94 /
                // 2 all give 90.
                s.strokes.addPath(arc(c, 5.2, 48, 84));
                s.strokes.addPath(arc(c, 9.2, 45, 90));
                s.strokes.addPath(arc(c, 13.2, 43, 94));
                return s;
            } },
        { QStringLiteral("battery.75"),
            [] {
                Parts s;
                s.strokes.addPath(roundedRect(QRectF(2.5, 7.5, 17, 9), 2.6));
                s.fills.addPath(roundedRect(QRectF(20.6, 10.3, 1.8, 3.4), 0.8));
                // The charge bar fills 75% of the 12.8-unit inner width, so it is 9.6 wide.
                s.fills.addPath(roundedRect(QRectF(4.6, 9.6, 12.8 * 0.75, 4.8), 1.2));
                return s;
            } },
        { QStringLiteral("play.fill"),
            [] {
                Parts s;
                s.fills = roundedPolygon({ { 7.5, 4.8 }, { 7.5, 19.2 }, { 19.5, 12 } }, 2.4);
                return s;
            } },
        { QStringLiteral("stop.fill"),
            [] {
                Parts s;
                s.fills = roundedRect(QRectF(5.5, 5.5, 13, 13), 2.6);
                return s;
            } },
    };
    return table;
}

// Line width in design units for a font weight: regular lines are 1.9 wide and each step of 100 adds about 0.24.
qreal lineWidth(QFont::Weight weight)
{
    // The weight is clamped to 100–900. Bold (700) gives 1.9 + 3 × 0.24 = 2.62, and Thin (100)
    // gives 1.18.
    const qreal w = std::clamp(int(weight), 100, 900);
    return 1.9 + (w - 400.0) / 100.0 * 0.24;
}

QPainterPath outline(const QPainterPath& centreLines, qreal width)
{
    // Returning an empty path lets build() skip the union or subtraction for a part with no centre
    // lines.
    if (centreLines.isEmpty())
        return {};
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(centreLines);
}

QPainterPath build(const Parts& parts, qreal width)
{
    QPainterPath result = parts.fills;
    // Winding fill keeps overlapping subpaths, such as the trophy's bowl and stem, filled where
    // they meet instead of cancelling each other.
    result.setFillRule(Qt::WindingFill);
    const QPainterPath strokes = outline(parts.strokes, width);
    if (!strokes.isEmpty())
        result = result.isEmpty() ? strokes.simplified() : result.united(strokes);
    QPainterPath cutouts = outline(parts.strokeCutouts, width);
    if (!parts.fillCutouts.isEmpty())
        cutouts = cutouts.isEmpty() ? parts.fillCutouts : cutouts.united(parts.fillCutouts);
    // Both kinds of cut-out are merged into one path, so the result needs only one subtraction.
    if (!cutouts.isEmpty())
        result = result.subtracted(cutouts);
    // Simplifying merges overlapping subpaths into one outline, so the cached path fills the same
    // under any fill rule.
    return result.simplified();
}

void reportUnknown(const QString& name)
{
    // The set is shared by all threads under the mutex, so each unknown name is warned about only
    // once.
    static QMutex mutex;
    static QSet<QString> reported;
    QMutexLocker lock(&mutex);
    if (reported.contains(name))
        return;
    reported.insert(name);
    qCWarning(lcKit, "Unknown symbol %s - drawn as nothing", qUtf8Printable(name));
}

} // namespace

QStringList names()
{
    QStringList list;
    for (const auto& [name, builder] : builders())
        list << name;
    return list;
}

bool contains(const QString& name)
{
    return builders().count(name) > 0;
}

QPainterPath path(const QString& name, QFont::Weight weight)
{
    static QMutex mutex;
    static QHash<QString, QPainterPath> cache;
    // The key joins the name and the numeric weight, so each weight of a symbol is cached
    // separately.
    const QString key = name + QLatin1Char('@') + QString::number(int(weight));
    // The lock is held through the build, so two threads asking for the same key do not both build
    // it.
    QMutexLocker lock(&mutex);
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const auto builder = builders().find(name);
    // An unknown name returns an empty path and is not cached.
    if (builder == builders().end())
        return {};
    const QPainterPath result = build(builder->second(), lineWidth(weight));
    cache.insert(key, result);
    return result;
}

void paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color, QFont::Weight weight)
{
    // An unknown name is reported and drawn as nothing, before any geometry is worked out.
    if (!contains(name)) {
        reportUnknown(name);
        return;
    }
    // The symbol fills the largest square centred in the rectangle; a rectangle with no width or
    // height draws nothing.
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    // Translating, then scaling, puts design (0, 0) at the square's top left and the far corner of
    // the design box at its bottom right.
    painter.scale(side / designBox, side / designBox);
    painter.fillPath(path(name, weight), color);
    painter.restore();
}

QRectF box(const QPointF& center, qreal fontSize)
{
    // The design box leaves a margin round the drawing, so a symbol in a line of text takes a little more than the
    // font size for its glyph to stand as tall as the capitals.
    const qreal side = fontSize * 1.2;
    // For a 10-point font the box is 12 × 12 units, centred on the point given.
    return QRectF(center.x() - side / 2, center.y() - side / 2, side, side);
}

void paint(QPainter& painter, const QString& name, const QPointF& center, qreal fontSize, const QColor& color,
    QFont::Weight weight)
{
    paint(painter, name, box(center, fontSize), color, weight);
}

QPixmap pixmap(const QString& name, qreal fontSize, const QColor& color, QFont::Weight weight, qreal devicePixelRatio)
{
    const qreal side = box({}, fontSize).width();
    // The side is rounded up to whole device pixels and kept at least 1. A 10-point symbol at
    // ratio 1.5 has side 12 and takes 18 pixels; a font size of 0 still gives a 1-pixel image.
    const int pixels = std::max(1, int(std::ceil(side * devicePixelRatio)));
    QPixmap image(pixels, pixels);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Because the pixmap carries the device pixel ratio, painting in logical units fills it at
    // full resolution.
    paint(painter, name, QRectF(0, 0, side, side), color, weight);
    return image;
}

} // namespace forvale::Symbols
