#include "kit/DevicePixels.h"

namespace forvale {

QRect toDevicePixels(const QRectF& rect, qreal ratio, const QPointF& screenOrigin)
{
    const QPointF topLeft = screenOrigin + (rect.topLeft() - screenOrigin) * ratio;
    return QRectF(topLeft, rect.size() * ratio).toAlignedRect();
}

QRegion toDevicePixels(const QRegion& region, qreal ratio)
{
    QRegion pixels;
    for (const QRect& rect : region)
        pixels += toDevicePixels(QRectF(rect), ratio);
    return pixels;
}

} // namespace forvale
