#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QRegion>

class QPainter;

// How the capsule's parts are drawn, apart from the widgets that show them: the black body with square top corners
// against the screen's edge and rounded lower ones, its shadow, the skill's dot and the round button.
namespace forvale::NotchCapsulePainter {

QPainterPath outline(const QRectF& bounds, qreal cornerRadius);
// The part of the outline's inside that no antialiased edge reaches.
QRegion interior(const QRectF& bounds, qreal cornerRadius);

// The body over `exposed` (in its own coordinates): inside the straight edges plain black, so a pulse frame's box
// there needs no curve filled.
void paintBody(QPainter& painter, const QRectF& bounds, qreal cornerRadius, const QRegion& exposed);
// The shadow under the body at `frame`; nothing where only the body's interior is exposed, which the body covers.
void paintShadow(QPainter& painter, const QRectF& frame, qreal cornerRadius, qreal opacity, const QRegion& exposed);
// The dot in the skill's colour, shrunk about its centre by `scale`.
void paintDot(QPainter& painter, const QRectF& dot, const QColor& color, qreal opacity, qreal scale);
// The round button: a stop square, or in the idle prompt a play triangle with a ring in the skill's colour.
void paintButton(QPainter& painter, const QRectF& bounds, const QColor& skillColor, bool play);

} // namespace forvale::NotchCapsulePainter
