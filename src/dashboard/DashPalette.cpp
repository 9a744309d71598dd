/*
 * Supplies the dashboard's colours as functions returning references. Each builds its QColor once,
 * on its first call, and hands back that same object afterwards.
 */
#include "dashboard/DashPalette.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"

namespace forvale::DashPalette {

const QColor& base()
{
    // A function-local static is built once, and the reference stays valid for the program's life.
    static const QColor color = colorFromHexRGB(0x0A0A0F);
    return color;
}

const QColor& card()
{
    // Card and hairline are the kit's white at 0.06 and 0.08, so they follow the kit's definition.
    static const QColor color = DarkUI::white(0.06);
    return color;
}

const QColor& hairline()
{
    static const QColor color = DarkUI::white(0.08);
    return color;
}

const QColor& pink()
{
    static const QColor color = colorFromHexRGB(0xFF375F);
    return color;
}

const QColor& amber()
{
    static const QColor color = colorFromHexRGB(0xFF9F0A);
    return color;
}

const QColor& violet()
{
    static const QColor color = colorFromHexRGB(0x7A78FF);
    return color;
}

const QColor& sky()
{
    static const QColor color = colorFromHexRGB(0x64D2FF);
    return color;
}

} // namespace forvale::DashPalette
