#pragma once

#include <QFont>

// The display font of the recap and of the welcome window's titles.
namespace forvale::WrappedFonts {

// The title font at a design size when the font database knows it, else the semibold UI font of that size (there
// is no rounded system design on Linux). Asked afresh at every call, so a font registered later is used from the
// next redraw on.
QFont hero(qreal size);

} // namespace forvale::WrappedFonts
