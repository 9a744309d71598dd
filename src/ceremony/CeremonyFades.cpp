#include "ceremony/CeremonyFades.h"

#include "kit/Color.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace forvale {

namespace CollapseRipple {

std::optional<Ring> ringAt(double t, QSizeF size)
{
    const double p = t / duration;
    if (!(p >= 0) || p >= 1)
        return std::nullopt;
    const double w = size.width();
    const double h = size.height();
    // Eases in: the ring starts slowly and closes fastest at the end.
    const double radius = (1 - p * p) * 1.05 * std::hypot(w / 2, h / 2);
    if (!(radius > 1))
        return std::nullopt;
    return Ring { QPointF(w / 2, h / 2), radius, 0.5 * (0.3 + 0.7 * p) };
}

void paint(QPainter& painter, QSizeF size, double t, const QColor& accent)
{
    const std::optional<Ring> ring = ringAt(t, size);
    if (!ring)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(accent, ring->opacity), 2.5));
    painter.drawEllipse(ring->centre, ring->radius, ring->radius);
    painter.restore();
}

} // namespace CollapseRipple

namespace ReducedMotionFade {

std::optional<Veil> veilAt(double t)
{
    if (!(t >= 0) || t >= duration)
        return std::nullopt;
    const double envelope = t < 0.3 ? t / 0.3 : std::max(0.0, 1 - (t - 0.3) / 0.6);
    const double a = 0.22 * envelope;
    return Veil { a, 0.9 * a };
}

void paint(QPainter& painter, QSizeF size, double t, const QColor& accent)
{
    const std::optional<Veil> veil = veilAt(t);
    if (!veil)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), size), QColor::fromRgbF(0, 0, 0, float(veil->veilOpacity)));
    const QPointF centre(size.width() / 2, size.height() / 2);
    QRadialGradient glow(centre, glowRadius);
    glow.setColorAt(0, withOpacity(accent, veil->glowOpacity));
    glow.setColorAt(1, withOpacity(accent, 0));
    painter.fillRect(QRectF(centre - QPointF(glowRadius, glowRadius), QSizeF(2 * glowRadius, 2 * glowRadius)), glow);
    painter.restore();
}

} // namespace ReducedMotionFade

} // namespace forvale
