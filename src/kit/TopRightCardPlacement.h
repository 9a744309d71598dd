#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace forvale {

// Where a card of the top-right corner goes: at the top right of the screen's available area, or, while another
// window (the Command Center, which opens in the same corner when the tray gives no icon position) covers that
// place, just left of that window at the same height, so neither hides the other.
namespace TopRightCardPlacement {

// The distance of the card's window from the right and top edges of the available area.
inline constexpr int rightInset = 12;
inline constexpr int topInset = 10;
// The space between a card moved aside and the window it makes room for.
inline constexpr int obstacleGap = 12;
// Without the tray icon's position a card keeps clear of this much at the top of the available area, where a tray
// that reserves no room for itself sits.
inline constexpr int unknownTrayClearance = 32;

} // namespace TopRightCardPlacement

// The top-left corner of a card of `cardSize` in `availableGeometry`. The card never covers the tray icon: when
// `trayIcon` lies where the card would be, the card comes down to `topInset` below it, and when the icon's position
// is unknown (an empty rectangle) the card starts `unknownTrayClearance` below the top. It stays at that height in
// its usual place when `obstacle` is absent, does not overlap that place, or leaves too little room on its left for
// the whole card.
QPoint topRightCardOrigin(
    const QRect& availableGeometry, const QSize& cardSize, std::optional<QRect> obstacle, const QRect& trayIcon);

} // namespace forvale
