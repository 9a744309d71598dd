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
    // How many times the surface was painted into its pixmap (in parts: how many draws painted some of it).
    int paintCount() const { return m_paintCount; }

    // Painted in parts: a new surface is painted only where it is drawn (all of it when nothing is named), the rest
    // when it is drawn in turn, so that a large surface drawn ahead a band at a time costs a band's painting and
    // memory at each. Each part is painted whole under a clip, which the painting may narrow but not replace; its
    // pixels come out as those of the surface painted at once.
    void setPaintedInParts(bool inParts) { m_inParts = inParts; }
    // What of the surface is painted, in its coordinates; nothing while it is invalid.
    QRegion painted() const { return isValid() ? m_painted : QRegion(); }

private:
    QPixmap m_pixmap;
    QRegion m_painted;
    int m_paintCount = 0;
    bool m_inParts = false;
};

} // namespace forvale
