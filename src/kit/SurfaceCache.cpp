#include "kit/SurfaceCache.h"

#include <QImage>
#include <QPainter>

namespace forvale {

void SurfaceCache::draw(
    QPainter& painter, const QSize& size, const QRegion& exposed, qreal devicePixelRatio, const Paint& paint)
{
    if (size.isEmpty())
        return;
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    const QRect whole(QPoint(0, 0), size);
    if (m_pixmap.isNull() || m_pixmap.size() != pixels || m_pixmap.devicePixelRatio() != devicePixelRatio) {
        m_painted = QRegion();
        if (m_inParts) {
            // With an alpha channel but not cleared (nor looked through for one): its memory is first touched part by
            // part, as it is painted.
            m_pixmap = QPixmap::fromImage(QImage(pixels, QImage::Format_ARGB32_Premultiplied), Qt::NoOpaqueDetection);
            m_pixmap.setDevicePixelRatio(devicePixelRatio);
        } else {
            m_pixmap = QPixmap(pixels);
            m_pixmap.setDevicePixelRatio(devicePixelRatio);
            m_pixmap.fill(Qt::transparent);
            QPainter surface(&m_pixmap);
            paint(surface, QRectF(whole));
            m_painted = whole;
            ++m_paintCount;
        }
    }
    if (const QRegion missing = (exposed.isEmpty() ? QRegion(whole) : exposed.intersected(whole)).subtracted(m_painted);
        !missing.isEmpty()) {
        // Each part cleared and painted under its own clip; parts meeting at an edge map it to the same row of
        // pixels, so none is left out or painted twice.
        QPainter surface(&m_pixmap);
        for (const QRect& part : missing) {
            surface.save();
            surface.setClipRect(QRectF(part));
            surface.setCompositionMode(QPainter::CompositionMode_Source);
            surface.fillRect(QRectF(part).adjusted(-1, -1, 1, 1), Qt::transparent);
            surface.setCompositionMode(QPainter::CompositionMode_SourceOver);
            paint(surface, QRectF(whole));
            surface.restore();
        }
        m_painted += missing;
        ++m_paintCount;
    }
    // Each rectangle under a clip of its own: drawn under the repaint's whole clip, the raster engine first lays that
    // clip out as runs of pixels, in memory the size of its height times its rectangles (most of a megabyte for the
    // recap's drifting dots, fresh from the system at each of their frames); under a rectangle it copies straight.
    for (const QRect& area : exposed.intersected(whole)) {
        const QRectF source(QPointF(area.topLeft()) * devicePixelRatio, QSizeF(area.size()) * devicePixelRatio);
        painter.save();
        painter.setClipRect(area, Qt::IntersectClip);
        painter.drawPixmap(QRectF(area), m_pixmap, source);
        painter.restore();
    }
}

} // namespace forvale
