#include "ceremony/CeremonyFades.h"

#include "kit/Color.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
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
    painter.setPen(QPen(withOpacity(accent, ring->opacity), penWidth));
    painter.drawEllipse(ring->centre, ring->radius, ring->radius);
    painter.restore();
}

QRegion area(QSizeF size, double t, double ratio)
{
    const std::optional<Ring> ring = ringAt(t, size);
    if (!ring)
        return {};
    const QRect bounds(QPoint(0, 0), (size * ratio).toSize());
    // Two pixels beyond the stroke's edges on either side, for the smoothing.
    const double outer = (ring->radius + penWidth / 2) * ratio + 2;
    const double inner = (ring->radius - penWidth / 2) * ratio - 2;
    const double cx = ring->centre.x() * ratio;
    const double cy = ring->centre.y() * ratio;
    constexpr int band = 8;
    const int top = std::max(bounds.top(), static_cast<int>(std::floor(cy - outer)));
    const int bottom = std::min(bounds.bottom() + 1, static_cast<int>(std::ceil(cy + outer)));
    QRegion region;
    for (int y = top; y < bottom; y += band) {
        const double y0 = y;
        const double y1 = std::min(y + band, bottom);
        const double near = cy >= y0 && cy <= y1 ? 0 : std::min(std::abs(y0 - cy), std::abs(y1 - cy));
        const double far = std::max(std::abs(y0 - cy), std::abs(y1 - cy));
        if (near >= outer)
            continue;
        const double halfOuter = std::sqrt(outer * outer - near * near);
        const int left = static_cast<int>(std::floor(cx - halfOuter));
        const int right = static_cast<int>(std::ceil(cx + halfOuter));
        const int rows = static_cast<int>(y1 - y0);
        if (inner > 0 && far < inner) {
            // The clear disc inside the ring spans the band's every row between these columns.
            const double halfInner = std::sqrt(inner * inner - far * far);
            const int gapLeft = static_cast<int>(std::ceil(cx - halfInner));
            const int gapRight = static_cast<int>(std::floor(cx + halfInner));
            if (gapLeft < gapRight) {
                region += QRect(left, y, gapLeft - left, rows);
                region += QRect(gapRight, y, right - gapRight, rows);
                continue;
            }
        }
        region += QRect(left, y, right - left, rows);
    }
    return region.intersected(bounds);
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
