/*
 * Fills the shape with a vertical white-to-clear gradient, saving and restoring the painter so its
 * antialiasing hint stays inside this call.
 */
#include "notch/NotchGlass.h"

#include "kit/DarkUI.h"
#include "kit/Shapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace forvale::NotchGlass {

void paintSheen(QPainter& painter, const QRectF& bounds, qreal cornerRadius, qreal topAlpha)
{
    // Empty bounds draw nothing.
    if (bounds.isEmpty())
        return;
    QLinearGradient gradient(QPointF(bounds.center().x(), bounds.top()),
        QPointF(bounds.center().x(), bounds.top() + 0.45 * bounds.height()));
    gradient.setColorAt(0, DarkUI::white(topAlpha));
    gradient.setColorAt(1, DarkUI::clear());
    QPainterPath shape;
    // A radius of at least half the shorter side, e.g. 15 on a 100×30 rect, becomes a full capsule
    // rather than overlapping corners.
    if (cornerRadius * 2 >= std::min(bounds.width(), bounds.height()))
        shape = capsule(bounds);
    else if (cornerRadius > 0)
        shape = continuousRoundedRect(bounds, cornerRadius);
    else
        shape.addRect(bounds);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, gradient);
    painter.restore();
}

} // namespace forvale::NotchGlass
