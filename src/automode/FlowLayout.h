#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace forvale {

// A wrapping row layout: items keep their ideal sizes and fill rows left to right, rows stacked top to bottom, each
// item at the top of its row; `spacing` is the gap between neighbours and between rows. Nothing is stretched,
// centred or justified. Pure arithmetic on sizes, so it is tested without widgets.
class FlowLayout {
public:
    explicit FlowLayout(qreal spacing)
        : m_spacing(spacing)
    {
    }

    qreal spacing() const { return m_spacing; }

    // The size the items need within `proposedWidth` (unbounded when absent). Without a proposal the width is the
    // running x after the last item, which includes one trailing spacing; with one it is the proposed width.
    QSizeF sizeThatFits(std::optional<qreal> proposedWidth, const QList<QSizeF>& itemSizes) const;
    // Where each item goes inside `bounds`, in the items' order; rows wrap at the bounds' width.
    QList<QRectF> placeSubviews(const QRectF& bounds, const QList<QSizeF>& itemSizes) const;

private:
    qreal m_spacing;
};

} // namespace forvale
