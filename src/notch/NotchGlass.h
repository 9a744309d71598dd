#pragma once

#include <QRectF>

class QPainter;

namespace forvale::NotchGlass {

// The soft top highlight the capsule's chips, the "New skill" square and the popover lay over their backgrounds:
// white at `topAlpha` along the top edge fading to nothing 45 % of the way down, clipped to the rounded shape
// (continuous corners; a radius of 0 keeps square corners). Drawn over the background, under the content.
void paintSheen(QPainter& painter, const QRectF& bounds, qreal cornerRadius, qreal topAlpha);

} // namespace forvale::NotchGlass
