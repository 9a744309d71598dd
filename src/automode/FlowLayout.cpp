/*
 * Lays items out in wrapping rows; both methods run the same row-breaking walk, so sizeThatFits
 * measures the rows placeSubviews produces for the same width.
 */
#include "automode/FlowLayout.h"

#include <algorithm>
#include <limits>

namespace forvale {

QSizeF FlowLayout::sizeThatFits(std::optional<qreal> proposedWidth, const QList<QSizeF>& itemSizes) const
{
    const qreal maxWidth = proposedWidth.value_or(std::numeric_limits<qreal>::infinity());
    qreal x = 0;
    qreal rowHeight = 0;
    qreal totalHeight = 0;
    for (const QSizeF& size : itemSizes) {
        // Requiring x > 0 keeps an oversized item alone on its row: at width 100, a first 120-wide
        // item sits at x 0 and overflows.
        if (x > 0 && x + size.width() > maxWidth) {
            totalHeight += rowHeight + m_spacing;
            x = 0;
            rowHeight = 0;
        }
        x += size.width() + m_spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    // Row heights are added only when a new row starts, so the last row's is added here; no items
    // gives height 0.
    return { proposedWidth ? maxWidth : x, totalHeight + rowHeight };
}

QList<QRectF> FlowLayout::placeSubviews(const QRectF& bounds, const QList<QSizeF>& itemSizes) const
{
    const qreal maxWidth = bounds.width();
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    QList<QRectF> frames;
    frames.reserve(itemSizes.size());
    for (const QSizeF& size : itemSizes) {
        if (x > 0 && x + size.width() > maxWidth) {
            y += rowHeight + m_spacing;
            x = 0;
            rowHeight = 0;
        }
        frames.append(QRectF(QPointF(bounds.left() + x, bounds.top() + y), size));
        x += size.width() + m_spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    return frames;
}

} // namespace forvale
