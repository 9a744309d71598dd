/*
 * Recap colours, each kept in a function-local static that is built on its first call and returned
 * by reference after that, so callers may hold the reference.
 */
#include "wrapped/WrapPalette.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"

namespace forvale::WrapPalette {

const QColor& card()
{
    static const QColor color = DarkUI::white(0.06);
    return color;
}

const QColor& hairline()
{
    static const QColor color = DarkUI::white(0.08);
    return color;
}

const QColor& violet()
{
    static const QColor color = colorFromHexRGB(0x7A78FF);
    return color;
}

const QColor& backdrop()
{
    static const QColor color = colorFromHexRGB(0x060609);
    return color;
}

const QColor& rose()
{
    static const QColor color = colorFromHexRGB(0xFF6482);
    return color;
}

} // namespace forvale::WrapPalette
