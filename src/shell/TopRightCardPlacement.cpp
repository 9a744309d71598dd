#include "shell/TopRightCardPlacement.h"

namespace forvale {

QPoint topRightCardOrigin(const QRect& availableGeometry, const QSize& cardSize, std::optional<QRect> obstacle)
{
    using namespace TopRightCardPlacement;
    const QPoint usual(availableGeometry.x() + availableGeometry.width() - cardSize.width() - rightInset,
        availableGeometry.y() + topInset);
    if (!obstacle || !obstacle->intersects(QRect(usual, cardSize)))
        return usual;

    const QPoint aside(obstacle->x() - obstacleGap - cardSize.width(), usual.y());
    // A card cut off at the screen's left edge is worse than one under the window: that one is at least whole once
    // the window closes.
    if (aside.x() < availableGeometry.x())
        return usual;
    return aside;
}

} // namespace forvale
