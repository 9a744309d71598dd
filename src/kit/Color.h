#pragma once

#include <QColor>
#include <QtGlobal>

namespace forvale {

// Colours are stored as 24-bit 0xRRGGBB integers; the top 8 bits are ignored. The result is opaque sRGB.
QColor colorFromHexRGB(quint32 hexRGB);

// The colour in sRGB (white when it is not a valid colour), blended toward white by `fraction`: 0 keeps it, 1 gives
// white. Every channel blends, opacity included. Fractions outside 0...1 are clamped.
QColor glassLightened(const QColor& color, qreal fraction = 0.25);

// "X at α": the colour with its opacity multiplied by `opacity`.
QColor withOpacity(const QColor& color, qreal opacity);

} // namespace forvale
