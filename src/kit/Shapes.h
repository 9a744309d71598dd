#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace forvale {

// A rounded rectangle with continuous (smoothly curved) corners. The corner is limited so that its curve fits the
// shorter side.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);
// A capsule: the shorter side fully rounded.
QPainterPath capsule(const QRectF& rect);

// The outline inset by half the line width, so a stroke of that width stays inside the shape ("inner stroke").
QPainterPath innerStrokeRoundedRect(const QRectF& rect, qreal radius, qreal lineWidth);
QPainterPath innerStrokeCapsule(const QRectF& rect, qreal lineWidth);
QPainterPath innerStrokeEllipse(const QRectF& rect, qreal lineWidth);

// Strokes a path with a butt cap and miter join, as every inner stroke of the kit is drawn.
void strokePath(QPainter& painter, const QPainterPath& path, const QBrush& brush, qreal lineWidth);

// A soft shadow of the shape: its silhouette in `color`, blurred with the given radius and moved by `offset`. Drawn
// at the painter's resolution so it serves widgets and offscreen images alike.
// The blurred image is kept for later calls with the same shape (wherever it lies), colour, radius and resolution.
void paintShadow(
    QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius, const QPointF& offset = {});

// The shadow of `continuousRoundedRect(rect, cornerRadius)`, made from one blur of a small rounded rectangle whose
// middle is stretched: the same whatever the rectangle's size, so a rectangle that grows or shrinks is not blurred
// again on every frame. Along a side too short to stretch the small rectangle is as long as that side, in whole
// pixels, so a capsule is blurred again only when its height passes a whole pixel.
void paintRoundedRectShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& color,
    qreal radius, const QPointF& offset = {});

// How many shadows were blurred and how many were served from those kept.
struct ShadowCacheStats {
    qint64 builds = 0;
    qint64 hits = 0;
};
ShadowCacheStats shadowCacheStats();

} // namespace forvale
