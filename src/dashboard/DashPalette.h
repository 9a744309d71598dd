#pragma once

#include <QColor>

// The dashboard's own colours. Some share their values with the kit's tokens, but the dashboard names them for what
// they mark on its page.
namespace forvale::DashPalette {

const QColor& base(); // 0x0A0A0F: the backdrop's tint, laid at 0.94
const QColor& card(); // white 0.06: card fill
const QColor& hairline(); // white 0.08: card outline
const QColor& pink(); // 0xFF375F: the "Today" tile
const QColor& amber(); // 0xFF9F0A: the warning symbol
const QColor& violet(); // 0x7A78FF: the "This week" tile, the partial hour without sessions, the brand switch
const QColor& sky(); // 0x64D2FF: the "All time" tile

} // namespace forvale::DashPalette
