#pragma once

#include <QRectF>

class QPainter;

namespace forvale {

// The dashboard's two surfaces as painter functions, shared by its widgets and offscreen images. Each leaves the
// painter's state as it found it.

// The window backdrop: the base at 0.94 over the whole rectangle (X11 has no behind-window blur, so the translucent
// fill carries the heads-up material's look) and a radial glow of white 0.06 from the top centre, gone 420 out.
inline constexpr qreal dashboardGlowRadius = 420;
void paintDashboardGlass(QPainter& painter, const QRectF& rect);

// A card's background: rounded rectangle 15 with continuous corners in the card fill, a white 0.08 sheen fading out
// at 34 % of the card's own height, and a 1-wide hairline inside the edge, so the card is exactly as large as its
// rectangle.
void paintDashboardCardBackground(QPainter& painter, const QRectF& rect);

} // namespace forvale
