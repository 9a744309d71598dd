#pragma once

#include <QColor>

// The recap window's colours.
namespace forvale::WrapPalette {

const QColor& card(); // white 0.06: card fill
const QColor& hairline(); // white 0.08: card outlines and the pages' hairlines
const QColor& violet(); // 0x7A78FF: the recap's accent
const QColor& backdrop(); // 0x060609: the window's tint, laid at 0.97
const QColor& rose(); // 0xFF6482: the warm dots of the ambient field

} // namespace forvale::WrapPalette
