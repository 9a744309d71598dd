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

// Without the icon's position, the panel and the top-right cards keep clear of this much at the top of the
// available area: a tray that reserves no room for itself sits there.
inline constexpr qreal unknownTrayClearance = 32;

// The panel's top-left corner at the tray icon `button`, or none when the icon gives no usable anchor: an empty
// rectangle or no screen under it. The panel is centred on the icon and kept 8 inside the available area (the right
// margin wins when the area is too narrow); it opens 4 below the icon (and 8 below the top of the available area)
// when it fits there, else 4 above it (an icon at the bottom), and it never covers the icon: when neither fits it
// stands beside the icon. Rounded to whole pixels.
std::optional<QPointF> anchoredOrigin(const QRectF& button, const QList<ScreenArea>& screens, const QSizeF& size);

// The fallback corner when the icon's position is unknown: 12 from the right and `unknownTrayClearance` below the
// top of the available area; a panel taller than the area keeps its bottom 8 above the area's bottom instead.
QPointF topRightOrigin(const QRectF& available, const QSizeF& size);

} // namespace forvale::CommandCenterPlacement
