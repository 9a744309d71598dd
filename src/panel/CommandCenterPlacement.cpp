#include "panel/CommandCenterPlacement.h"

#include <algorithm>
#include <cmath>

namespace forvale::CommandCenterPlacement {

namespace {

constexpr qreal margin = 8;
constexpr qreal gapBelowButton = 4;
constexpr qreal fallbackRightInset = 12;

} // namespace

std::optional<QPointF> anchoredOrigin(const QRectF& button, const QList<ScreenArea>& screens, const QSizeF& size)
{
    if (!(button.width() > 0) || !(button.height() > 0))
        return std::nullopt;
    const auto screen = std::find_if(
        screens.cbegin(), screens.cend(), [&](const ScreenArea& area) { return area.geometry.intersects(button); });
    if (screen == screens.cend())
        return std::nullopt;
    const QRectF& v = screen->available;

    qreal x = button.center().x() - size.width() / 2;
    x = std::max(x, v.left() + margin);
    x = std::min(x, v.right() - size.width() - margin);

    // Below the icon, as under a menu bar; above it when the icon sits low (a tray at the bottom of the screen).
    const qreal below = std::max(button.bottom() + gapBelowButton, v.top() + margin);
    const qreal above = button.top() - gapBelowButton - size.height();
    qreal y;
    if (below + size.height() <= v.bottom() - margin) {
        y = below;
    } else if (above >= v.top() + margin) {
        y = above;
    } else {
        // No room above or below: the usual height, and beside the icon should it reach over it.
        y = std::min(below, v.bottom() - size.height() - margin);
        if (QRectF(QPointF(x, y), size).intersects(button)) {
            const qreal left = button.left() - gapBelowButton - size.width();
            x = left >= v.left() + margin ? left : button.right() + gapBelowButton;
        }
    }
    return QPointF(std::round(x), std::round(y));
}

QPointF topRightOrigin(const QRectF& available, const QSizeF& size)
{
    const qreal x = available.right() - size.width() - fallbackRightInset;
    const qreal y = std::min(available.top() + unknownTrayClearance, available.bottom() - size.height() - margin);
    return { x, y };
}

} // namespace forvale::CommandCenterPlacement
