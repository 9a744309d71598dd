/*
 * Computes the retag toast's window frame from the screen's available area and the frames of
 * windows near its top-right corner; isCornerWindow picks those windows, and frame pushes the
 * toast's top down below the lowest of them, keeping its right edge fixed.
 */
#include "notch/RetagToastPlacement.h"

#include <algorithm>

namespace forvale::RetagToastPlacement {

namespace {

// Edges as lengths from the origin, not QRect's inclusive right() and bottom().
int rightEdge(const QRect& rect)
{
    return rect.x() + rect.width();
}

int bottomEdge(const QRect& rect)
{
    return rect.y() + rect.height();
}

} // namespace

bool isCornerWindow(const RetagToastScreen& screen, const QRect& window)
{
    const QRect& area = screen.availableGeometry;
    return window.intersects(screen.geometry) && rightEdge(window) > rightEdge(area) - cornerReach
        && window.y() < area.y() + cornerReach;
}

QRect frame(const RetagToastScreen& screen, const QSize& toastSize, const QList<QRect>& windows)
{
    const QRect& area = screen.availableGeometry;
    const int defaultTop = area.y() - edgeOverhang;
    int top = defaultTop;
    for (const QRect& window : windows) {
        if (isCornerWindow(screen, window))
            top = std::max(top, bottomEdge(window) - belowCornerWindow);
    }
    return { rightEdge(area) - toastSize.width() + edgeOverhang, top, toastSize.width(), toastSize.height() };
}

} // namespace forvale::RetagToastPlacement
