#pragma once

#include <QColor>
#include <QMargins>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace forvale {

// The kit's surfaces as painter functions, so the same drawing serves a widget and an offscreen image. Each draws
// exactly into the rectangle it is given (except the soft shadows, which spill a few pixels past it) and leaves the
// painter's state as it found it.

// The window backdrop: the base colour at 0.94 with a white sheen over the top 120 pixels.
void paintDarkWindowGlass(QPainter& painter, const QRectF& rect);

// The glass band of a top strip: 140 pixels taller than the strip and bottom-aligned with it, so it reaches up under
// whatever lies above.
QRectF darkTopStripBand(const QRectF& strip);
// The band (base at 0.92) with a divider along the strip's bottom edge.
void paintDarkTopStrip(QPainter& painter, const QRectF& strip);

// The card: rounded rectangle 15 in the card colour, a sheen over its top third, a hairline border inside its edge.
inline constexpr qreal darkCardCornerRadius = 15;
void paintDarkCard(QPainter& painter, const QRectF& rect);

// The capsule behind chips: the tint at 0.18 (0.24 hovering), else white 0.06 (0.10 hovering); a sheen; a hairline.
void paintGlassChipBackground(
    QPainter& painter, const QRectF& rect, const std::optional<QColor>& selectedTint = {}, bool hovering = false);

// The empty track and the coloured fill of a bar.
void paintGlassBarTrack(QPainter& painter, const QRectF& rect, qreal cornerRadius = 7);
void paintGlassBarFill(QPainter& painter, const QRectF& rect, const QColor& color, qreal cornerRadius = 7);
// How far the fill's shadow reaches past its rectangle (blur 5, one point down).
QMargins glassBarFillShadowReach();

// One hour-wall dot as a view draws it: circles fitting the frame's shorter side, centred, with a soft shadow in
// the dot's colour when filled.
void paintGlassDot(QPainter& painter, const QRectF& frame, const QColor& color, bool filled = true);
// How far a filled dot's shadow reaches past its circle (blur 3, half a point down).
QMargins glassDotShadowReach();

// The one-pixel hairline divider.
void paintDarkDivider(QPainter& painter, const QRectF& rect);

// The section caption: the text as given, 10 semibold, letter spacing 0.8, white 0.45.
QFont darkSectionLabelFont();
QColor darkSectionLabelColor();
void paintDarkSectionLabel(QPainter& painter, const QRectF& rect, const QString& text);

// Dots drawn straight into a painter, for canvases that draw a whole wall: a radial glow in place of the shadow and
// an elliptical highlight in the upper left.
namespace GlassDotPainter {
void drawFilled(QPainter& painter, const QPointF& center, qreal radius, const QColor& color);
void drawEmpty(QPainter& painter, const QPointF& center, qreal radius);
} // namespace GlassDotPainter

} // namespace forvale
