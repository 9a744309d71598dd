#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <cstdlib>

namespace forvale::test {

// How many of 24 points along a focus ring's path are drawn in the accent colour in a render of `view`: the pixel
// under the ring's line, or one beside it where the line falls between two.
inline int accentPointsAlong(const QWidget& ring, const QPainterPath& path, QWidget& view)
{
    if (path.isEmpty())
        return 0;
    const QImage drawn = view.grab().toImage();
    int accent = 0;
    for (int i = 0; i < 24; ++i) {
        const QPoint at = ring.mapTo(&view, path.pointAtPercent(i / 24.0).toPoint());
        bool found = false;
        for (int dx = -1; dx <= 1 && !found; ++dx) {
            for (int dy = -1; dy <= 1 && !found; ++dy) {
                const QPoint near = at + QPoint(dx, dy);
                if (!drawn.rect().contains(near))
                    continue;
                const QColor pixel = drawn.pixelColor(near);
                found = pixel.blue() > 170 && pixel.red() > 70 && std::abs(pixel.red() - pixel.green()) < 40;
            }
        }
        accent += found ? 1 : 0;
    }
    return accent;
}

} // namespace forvale::test
