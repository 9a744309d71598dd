#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

namespace forvale {

// Colours are stored as 24-bit 0xRRGGBB integers; the top 8 bits are ignored. The result is opaque sRGB.
QColor colorFromHexRGB(quint32 hexRGB);

// The colour in sRGB (white when it is not a valid colour), blended toward white by `fraction`: 0 keeps it, 1 gives
// white. Every channel blends, opacity included. Fractions outside 0...1 are clamped.
QColor glassLightened(const QColor& color, qreal fraction = 0.25);

// "X at α": the colour with its opacity multiplied by `opacity`.
QColor withOpacity(const QColor& color, qreal opacity);

// `over` laid on the opaque `under` by its own opacity: the opaque colour the eye sees.
QColor composited(const QColor& over, const QColor& under);
// The relative luminance of an opaque sRGB colour, 0 (black) to 1 (white), and the contrast ratio of two such
// colours, 1 to 21, as the web's accessibility guidelines define them.
qreal relativeLuminance(const QColor& color);
qreal contrastRatio(const QColor& a, const QColor& b);
// What body text needs against its background.
inline constexpr qreal readableContrast = 4.5;
// The text colour for an opaque background: white where white reads at 4.5:1 or better, else black (which then
// does).
QColor readableTextOn(const QColor& background);

// "Color FF375F": a colour's accessible name, its six upper-case hexadecimal digits.
QString colorAccessibleLabel(quint32 hexRGB);

} // namespace forvale
