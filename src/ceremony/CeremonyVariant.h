#pragma once

#include <QString>

#include <array>
#include <optional>

namespace forvale {

// The five designs of the start ceremony, in their fixed order; the raw value is the index into `allCases`.
enum class CeremonyVariant {
    nova = 0,
    rain = 1,
    scan = 2,
    spiral = 3,
    wall = 4,
};

namespace CeremonyVariants {

inline constexpr std::array<CeremonyVariant, 5> allCases { CeremonyVariant::nova, CeremonyVariant::rain,
    CeremonyVariant::scan, CeremonyVariant::spiral, CeremonyVariant::wall };

// 0 to 4 name a variant; anything else names none.
std::optional<CeremonyVariant> fromRawValue(int rawValue);
constexpr int rawValue(CeremonyVariant variant)
{
    return static_cast<int>(variant);
}

// The name the ceremony page is configured with: "nova", "rain", "scan", "spiral", "wall".
QString configurationText(CeremonyVariant variant);
// The line the native ceremony prints under its field, e.g. "SEQ 01 · SUPERNOVA".
QString caption(CeremonyVariant variant);

} // namespace CeremonyVariants

} // namespace forvale
