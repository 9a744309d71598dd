/*
 * Builds the capsule's outline and paints its parts with a caller's QPainter. `outline` gives the
 * body's shape. `interior` gives the rectangles that no curved, antialiased edge reaches.
 * `paintBody` and `paintShadow` use `interior` to decide whether an exposed region needs the
 * curved path at all, or only a plain fill or nothing. `paintDot` and `paintButton` stand alone,
 * each drawing one shape from its own bounds.
 */
#include "notch/NotchCapsulePainter.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"

#include <QPainter>

#include <algorithm>

namespace forvale::NotchCapsulePainter {

QPainterPath outline(const QRectF& bounds, qreal cornerRadius)
{
    // The radius is capped by the height and by half the width, so the two lower curves never
    // cross. For example, bounds 200×32 with cornerRadius 40 give min(40, 32, 100) = 32.
    const qreal radius = std::min({ cornerRadius, bounds.height(), bounds.width() / 2 });
    QPainterPath path;
    path.moveTo(bounds.topLeft());
    path.lineTo(bounds.topRight());
    path.lineTo(bounds.right(), bounds.bottom() - radius);
    // The corner point is the quadratic control point, so the curve meets both edges tangentially,
    // though it is not a true quarter circle.
    path.quadTo(bounds.bottomRight(), QPointF(bounds.right() - radius, bounds.bottom()));
    path.lineTo(bounds.left() + radius, bounds.bottom());
    path.quadTo(bounds.bottomLeft(), QPointF(bounds.left(), bounds.bottom() - radius));
    path.closeSubpath();
    return path;
}

QRegion interior(const QRectF& bounds, qreal cornerRadius)
{
    const qreal radius = std::min({ cornerRadius, bounds.height(), bounds.width() / 2 });
    // Two overlapping rectangles. One spans the full width less a pixel on each side and stops
    // `radius` above the bottom. The other lies between the curves and reaches to one pixel above
    // the bottom. For bounds (0,0,200,32) and radius 10 they are (1,0)–(199,22) and
    // (10,0)–(190,31).
    return QRegion(bounds.adjusted(1, 0, -1, -radius).toRect())
        + QRegion(bounds.adjusted(radius, 0, -radius, -1).toRect());
}

void paintBody(QPainter& painter, const QRectF& bounds, qreal cornerRadius, const QRegion& exposed)
{
    // When every exposed pixel lies inside the interior, a plain rectangle fill is enough.
    // Painting in a paint event is clipped to the exposed region, so the bounding rectangle spills
    // nowhere.
    if (exposed.subtracted(interior(bounds, cornerRadius)).isEmpty()) {
        painter.fillRect(exposed.boundingRect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline(bounds, cornerRadius), Qt::black);
}

void paintShadow(QPainter& painter, const QRectF& frame, qreal cornerRadius, qreal opacity, const QRegion& exposed)
{
    // A zero or negative opacity draws nothing. So does an exposure lying wholly in the interior,
    // where the body paints over any shadow.
    if (opacity <= 0 || exposed.subtracted(interior(frame, cornerRadius)).isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    paintRoundedRectShadow(painter, frame, cornerRadius, DarkUI::black(opacity), 9, QPointF(0, 4));
}

void paintDot(QPainter& painter, const QRectF& dot, const QColor& color, qreal opacity, qreal scale)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the width is scaled, so the shown dot is always a circle centred on `dot`. A dot 8 wide
    // at scale 0.5 becomes 4×4 about the same centre.
    const qreal side = dot.width() * scale;
    const QRectF shown(dot.center().x() - side / 2, dot.center().y() - side / 2, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(color, opacity));
    painter.drawEllipse(shown);
}

void paintButton(QPainter& painter, const QRectF& bounds, const QColor& skillColor, bool play)
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (play) {
        // The ring's glow, drawn inside the button's own square.
        for (int step = 3; step >= 1; --step) {
            // Three strokes run from widest and faintest to narrowest and brightest: width 4.5 at
            // 0.55/4, then 3 at 0.55/3, then 1.5 at 0.55/2. Each later stroke lies on top of the
            // one before.
            painter.setPen(QPen(withOpacity(skillColor, 0.55 / (step + 1)), step * 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(bounds.adjusted(1, 1, -1, -1));
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(DarkUI::white(0.09));
    painter.drawEllipse(bounds);
    painter.setPen(QPen(play ? withOpacity(skillColor, 0.6) : DarkUI::white(0.12), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(DarkUI::white(0.92));
    if (play) {
        // The design's triangle, turned into downward coordinates.
        QPainterPath triangle;
        // The offsets are fixed from the bottom-left corner. The vertical side is 9 tall and the
        // tip lies 8 to its right, so the shape fits only a button of the size these offsets were
        // set for.
        triangle.moveTo(bounds.left() + 10.5, bounds.bottom() - 8.5);
        triangle.lineTo(bounds.left() + 10.5, bounds.bottom() - 17.5);
        triangle.lineTo(bounds.left() + 18.5, bounds.bottom() - 13);
        triangle.closeSubpath();
        painter.drawPath(triangle);
    } else {
        // A 9×9 square with 2-pixel corner radii, whose bottom edge sits 8.5 above the button's
        // bottom edge.
        painter.drawRoundedRect(QRectF(bounds.left() + 8.5, bounds.bottom() - 8.5 - 9, 9, 9), 2, 2);
    }
}

} // namespace forvale::NotchCapsulePainter
