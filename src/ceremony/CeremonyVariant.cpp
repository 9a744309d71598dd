/*
 * Maps variants to and from their raw indices and to the two texts shown for them: the page's
 * configuration name and the native ceremony's caption.
 */
#include "ceremony/CeremonyVariant.h"

namespace forvale::CeremonyVariants {

std::optional<CeremonyVariant> fromRawValue(int rawValue)
{
    // Checked against allCases, so that 5 or -1 gives nullopt instead of reading past the array.
    if (rawValue < 0 || rawValue >= static_cast<int>(allCases.size()))
        return std::nullopt;
    return allCases[static_cast<std::size_t>(rawValue)];
}

QString configurationText(CeremonyVariant variant)
{
    switch (variant) {
    case CeremonyVariant::nova:
        return QStringLiteral("nova");
    case CeremonyVariant::rain:
        return QStringLiteral("rain");
    case CeremonyVariant::scan:
        return QStringLiteral("scan");
    case CeremonyVariant::spiral:
        return QStringLiteral("spiral");
    case CeremonyVariant::wall:
        return QStringLiteral("wall");
    }
    // Reached only with a value outside the enumerators, such as one cast from an unchecked int;
    // the page is then configured as nova.
    return QStringLiteral("nova");
}

QString caption(CeremonyVariant variant)
{
    switch (variant) {
    case CeremonyVariant::nova:
        return QStringLiteral("SEQ 01 · SUPERNOVA");
    case CeremonyVariant::rain:
        return QStringLiteral("SEQ 02 · PIXEL RAIN");
    case CeremonyVariant::scan:
        return QStringLiteral("SEQ 03 · SCANLINE");
    case CeremonyVariant::spiral:
        return QStringLiteral("SEQ 04 · VORTEX");
    case CeremonyVariant::wall:
        return QStringLiteral("SEQ 05 · THE WALL");
    }
    // Such a value gets an empty caption.
    return {};
}

} // namespace forvale::CeremonyVariants
