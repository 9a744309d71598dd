#pragma once

#include <QColor>
#include <QFont>

namespace forvale::DarkUI {

// The kit's colour tokens. Every window is dark; there is no light variant.
const QColor& base(); // 0x0A0A0F, opaque: the body of windows and of the top strip
const QColor& card(); // white 0.06: the fill of cards
const QColor& hairline(); // white 0.08: borders of cards and dividers
const QColor& accent(); // 0x7A78FF, opaque: primary button, focus ring, accents
const QColor& danger(); // 0xFF6482, opaque: destructive button, error texts

// Texts have no tokens: they are white at the opacity each component names.
QColor white(qreal opacity);
QColor black(qreal opacity);
QColor clear();

// The UI font (Inter, else the default sans) at a design size. Design sizes are logical pixels, as every length of
// the kit is, so a size of 12 gives text 12 pixels high on a 96 dpi surface.
QFont font(qreal size, QFont::Weight weight = QFont::Normal);
// The family `font` uses.
QString uiFontFamily();

} // namespace forvale::DarkUI
