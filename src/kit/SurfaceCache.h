#pragma once

#include <QPixmap>
#include <QRect>
#include <QRegion>

#include <functional>

class QPainter;

namespace forvale {

// A surface that looks the same from frame to frame, painted once into a pixmap and copied from it afterwards: an
// animation above it then costs a copy of the pixels it touches, not the surface's whole painting again. Painted
// anew when its size or resolution changes, or after `invalidate()` (the owner calls it when the look changes).
class SurfaceCache {
public:
    using Paint = std::function<void(QPainter& painter, const QRectF& rect)>;

    // Copies the part of the surface inside `exposed` (in the surface's coordinates, its top left at 0, 0), a
    // rectangle at a time: an animation's scattered boxes cost their own pixels, not the box around them all, which
    // is also large enough for the raster engine to spread the copy over the global thread pool.
    void draw(QPainter& painter, const QSize& size, const QRegion& exposed, qreal devicePixelRatio, const Paint& paint);
    void invalidate() { m_pixmap = QPixmap(); }
    bool isValid() const { return !m_pixmap.isNull(); }
    // How many times the surface was painted into its pixmap.
    int paintCount() const { return m_paintCount; }

private:
    QPixmap m_pixmap;
    int m_paintCount = 0;
};

} // namespace forvale
