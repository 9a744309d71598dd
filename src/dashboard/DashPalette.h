#pragma once

#include <QColor>

// The dashboard's own colours. Its base, cards, hairlines and violet are the kit's tokens (DarkUI).
namespace forvale::DashPalette {

inline constexpr QColor pink { 0xFF, 0x37, 0x5F }; // the "Today" tile
inline constexpr QColor amber { 0xFF, 0x9F, 0x0A }; // the warning symbol
inline constexpr QColor sky { 0x64, 0xD2, 0xFF }; // the "All time" tile

} // namespace forvale::DashPalette
