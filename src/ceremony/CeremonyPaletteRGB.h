#pragma once

#include <QtGlobal>

#include <algorithm>
#include <array>

namespace forvale {

// The native ceremony's colours, as 0xRRGGBB.
namespace CeremonyPaletteRGB {

// Dots, chargers and the variants' own effects.
inline constexpr std::array<quint32, 5> field { 0x7A78FF, 0xFF375F, 0xFF9F0A, 0x30D158, 0x64D2FF };
// The supernova's four shock rings, from the first out.
inline constexpr std::array<quint32, 4> novaRings { 0xFF375F, 0xFF9F0A, 0x7A78FF, 0x64D2FF };
// Supernova sparks, by spark index modulo 5.
inline constexpr std::array<quint32, 5> sparks { 0xFF375F, 0xFF9F0A, 0x7A78FF, 0x30D158, 0x64D2FF };
inline constexpr quint32 violet = 0x7A78FF; // glows, rings and the exit beam
inline constexpr quint32 mortar = 0xFFB440; // the wall's mortar line
inline constexpr quint32 white = 0xFFFFFF;

} // namespace CeremonyPaletteRGB

// 1 − (1 − t)³ over t clamped to [0, 1].
constexpr double ceremonyEaseOutCubic(double t)
{
    const double c = std::clamp(t, 0.0, 1.0);
    const double r = 1.0 - c;
    return 1.0 - r * r * r;
}

// t² over t clamped to [0, 1].
constexpr double ceremonyEaseInQuad(double t)
{
    const double c = std::clamp(t, 0.0, 1.0);
    return c * c;
}

} // namespace forvale
