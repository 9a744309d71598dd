#pragma once

#include <QColor>
#include <QRectF>

#include <optional>

class QPainter;

namespace forvale {

// The recap's backdrop and card as painter functions, shared by its widgets and the poster. Each leaves the
// painter's state as it found it.

// The window backdrop: 0x060609 at 0.97 (the heads-up material has no blur on X11, so the fill carries the look),
// a white 0.045 glow from the top centre gone 380 out and, with a tint, the tint at 0.08 gone 430 out.
void paintWrappedGlass(QPainter& painter, const QRectF& rect, const std::optional<QColor>& tint = {});

// A page's card: rounded rectangle 15 with continuous corners in the card fill, a white 0.08 sheen fading out at
// 34 % of its height, with a tint a glow of it at 0.24 from the top centre (gone 360 out) and at 0.10 from the
// bottom trailing corner (gone 300 out), and a 1-wide hairline inside the edge.
inline constexpr qreal wrappedCardCornerRadius = 15;
inline constexpr int wrappedCardPadding = 20;
void paintWrappedCardChrome(QPainter& painter, const QRectF& rect, const std::optional<QColor>& tint = {});

} // namespace forvale
