#pragma once

#include <QColor>

// The recap window's own colour. Its cards, hairlines, violet accent and the ambient field's warm dots are the kit's
// tokens (DarkUI).
namespace forvale::WrapPalette {

inline constexpr QColor backdrop { 0x06, 0x06, 0x09 }; // the window's tint, laid at 0.97

} // namespace forvale::WrapPalette
