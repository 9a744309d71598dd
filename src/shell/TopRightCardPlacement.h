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

} // namespace TopRightCardPlacement

// The top-left corner of a card of `cardSize` in `availableGeometry`. The card stays in its usual place when
// `obstacle` is absent, does not overlap that place, or leaves too little room on its left for the whole card.
QPoint topRightCardOrigin(const QRect& availableGeometry, const QSize& cardSize, std::optional<QRect> obstacle);

} // namespace forvale
