#pragma once

#include <QPointF>
#include <QRect>
#include <QRegion>

namespace forvale {

// Where a rectangle of the widgets' scaled coordinates lies in the display server's own pixels, covering every
// pixel it touches. Qt scales a screen's content about the screen's top-left corner, which keeps its place in both:
// `screenOrigin` is that corner for a rectangle of the screen, none for one of a window's own area.
QRect toDevicePixels(const QRectF& rect, qreal ratio, const QPointF& screenOrigin = {});
// Each rectangle of a window's own region, the same way.
QRegion toDevicePixels(const QRegion& region, qreal ratio);

} // namespace forvale
