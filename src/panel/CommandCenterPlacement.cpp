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
    // Only an icon in a bar above the usable area is an anchor; one at the side or the bottom is not.
    if (v.top() < button.center().y())
        return std::nullopt;

    qreal x = button.center().x() - size.width() / 2;
    x = std::max(x, v.left() + margin);
    x = std::min(x, v.right() - size.width() - margin);
    qreal y = button.bottom() + gapBelowButton;
    y = std::max(y, v.top() + margin);
    y = std::min(y, v.bottom() - size.height() - margin);
    return QPointF(std::round(x), std::round(y));
}

QPointF topRightOrigin(const QRectF& available, const QSizeF& size)
{
    const qreal x = available.right() - size.width() - fallbackRightInset;
    const qreal y = std::min(available.top() + margin, available.bottom() - size.height() - margin);
    return { x, y };
}

QPointF keptOnScreen(const QRectF& frame, const QRectF& available)
{
    qreal x = std::max(frame.left(), available.left() + margin);
    x = std::min(x, available.right() - frame.width() - margin);
    qreal y;
    if (frame.height() <= available.height() - 2 * margin) {
        y = std::min(frame.top(), available.bottom() - frame.height() - margin);
        y = std::max(y, available.top() + margin);
    } else {
        y = available.bottom() - frame.height() - margin;
    }
    return { x, y };
}

} // namespace forvale::CommandCenterPlacement
