#include "kit/SurfaceCache.h"

#include <QPainter>

namespace forvale {

void SurfaceCache::draw(
    QPainter& painter, const QSize& size, const QRegion& exposed, qreal devicePixelRatio, const Paint& paint)
{
    if (size.isEmpty())
        return;
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    if (m_pixmap.isNull() || m_pixmap.size() != pixels || m_pixmap.devicePixelRatio() != devicePixelRatio) {
        m_pixmap = QPixmap(pixels);
        m_pixmap.setDevicePixelRatio(devicePixelRatio);
        m_pixmap.fill(Qt::transparent);
        QPainter surface(&m_pixmap);
        paint(surface, QRectF(QPointF(0, 0), QSizeF(size)));
        ++m_paintCount;
    }
    for (const QRect& area : exposed.intersected(QRect(QPoint(0, 0), size))) {
        const QRectF source(QPointF(area.topLeft()) * devicePixelRatio, QSizeF(area.size()) * devicePixelRatio);
        painter.drawPixmap(QRectF(area), m_pixmap, source);
    }
}

} // namespace forvale
