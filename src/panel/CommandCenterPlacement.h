#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where the Command Center goes on screen, as pure geometry in screen coordinates (y grows downwards), so every
// arrangement of screens and tray can be checked without one.
namespace forvale::CommandCenterPlacement {

struct ScreenArea {
    QRectF geometry; // the whole screen
    QRectF available; // without panels and docks
};

// The panel's top-left corner under the tray icon `button`, or none when the icon gives no usable anchor: an
// empty rectangle, no screen under it, or an icon that does not sit in a bar above its screen's available area.
// The panel is centred on the icon, 4 below it, kept 8 inside the available area (the right and bottom margins
// win when the area is too small), and rounded to whole pixels.
std::optional<QPointF> anchoredOrigin(const QRectF& button, const QList<ScreenArea>& screens, const QSizeF& size);

// The fallback corner: 12 from the right and 8 below the top of the available area; a panel taller than the
// area keeps its bottom 8 above the area's bottom instead.
QPointF topRightOrigin(const QRectF& available, const QSizeF& size);

// A panel whose size changed is kept 8 inside the available area (left and top margins win); one taller than the
// area keeps its bottom 8 above the area's bottom.
QPointF keptOnScreen(const QRectF& frame, const QRectF& available);

} // namespace forvale::CommandCenterPlacement
