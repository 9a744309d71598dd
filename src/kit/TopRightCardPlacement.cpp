#include "kit/TopRightCardPlacement.h"

#include <algorithm>

namespace forvale {

QPoint topRightCardOrigin(
    const QRect& availableGeometry, const QSize& cardSize, std::optional<QRect> obstacle, const QRect& trayIcon)
{
    using namespace TopRightCardPlacement;
    const int x = availableGeometry.x() + availableGeometry.width() - cardSize.width() - rightInset;
    int y = availableGeometry.y() + (trayIcon.isEmpty() ? unknownTrayClearance : topInset);
    // A tray that reserves no room for itself has its icon inside the available area, where the card would go.
    if (!trayIcon.isEmpty() && QRect(QPoint(x, y), cardSize).intersects(trayIcon))
        y = trayIcon.y() + trayIcon.height() + topInset;
    const QPoint usual(x, y);
    if (!obstacle || !obstacle->intersects(QRect(usual, cardSize)))
        return usual;

    QPoint aside(obstacle->x() - obstacleGap - cardSize.width(), usual.y());
    // Moved aside, it may come over an icon it cleared before.
    if (!trayIcon.isEmpty() && QRect(aside, cardSize).intersects(trayIcon))
        aside.setY(std::max(usual.y(), trayIcon.y() + trayIcon.height() + topInset));
    // A card cut off at the screen's left edge is worse than one under the window: that one is at least whole once
    // the window closes.
    if (aside.x() < availableGeometry.x())
        return usual;
    return aside;
}

} // namespace forvale
