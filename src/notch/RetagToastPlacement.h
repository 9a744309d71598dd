#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace forvale {

// The screen a toast goes to, in global coordinates: its whole frame and the part panels leave free.
struct RetagToastScreen {
    QRect geometry;
    QRect availableGeometry;
};

// Where the retag toast goes: its window (the capsule with the view's 20 margin) 4 past the right edge of the
// available area and 4 above its top, so the capsule sits 16 inside both; but below every corner window, one of
// `windows` on this screen whose right edge comes within 80 of the area's right edge and whose top comes within 80 of
// its top (both strict), so the capsule's top sits 8 below the lowest of their bottom edges. Never higher than the
// default.
namespace RetagToastPlacement {
inline constexpr int edgeOverhang = 4;
inline constexpr int cornerReach = 80;
inline constexpr int belowCornerWindow = 12;

bool isCornerWindow(const RetagToastScreen& screen, const QRect& window);
QRect frame(const RetagToastScreen& screen, const QSize& toastSize, const QList<QRect>& windows);
} // namespace RetagToastPlacement

} // namespace forvale
