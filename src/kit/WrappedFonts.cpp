/*
 * Picks the large display font, preferring the registered title family over the UI font.
 */
#include "kit/WrappedFonts.h"

#include "kit/CeremonyFonts.h"
#include "kit/DarkUI.h"

namespace forvale::WrappedFonts {

QFont hero(qreal size)
{
    if (CeremonyFonts::titleFamily())
        return CeremonyFonts::titleFont(size);
    return DarkUI::font(size, QFont::DemiBold);
}

} // namespace forvale::WrappedFonts
