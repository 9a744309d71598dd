#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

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
// The text colour for a fill laid on a dark window (the fill's own opacity counts): white where it reads at 4.5:1,
// else black, so a name on a light skill colour (a yellow) stays readable.
QColor textOn(const QColor& fill);

// The palette of a dark window and of the standard dialogs it raises (message boxes): the base colour behind white
// texts, with the accent for selections.
QPalette windowPalette();

// The UI font (Inter, else the default sans) at a design size. Design sizes are logical pixels, as every length of
// the kit is, so a size of 12 gives text 12 pixels high on a 96 dpi surface.
QFont font(qreal size, QFont::Weight weight = QFont::Normal);
// The fixed-pitch font at a design size, for key hints.
QFont monospaced(qreal size, QFont::Weight weight = QFont::Normal);
// The family `font` uses.
QString uiFontFamily();

} // namespace forvale::DarkUI
