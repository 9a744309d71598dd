#include "kit/Color.h"

#include <algorithm>

namespace forvale {

QColor colorFromHexRGB(quint32 hexRGB)
{
    return QColor::fromRgb(int((hexRGB >> 16) & 0xFF), int((hexRGB >> 8) & 0xFF), int(hexRGB & 0xFF));
}

QColor glassLightened(const QColor& color, qreal fraction)
{
    if (!color.isValid())
        return QColor(Qt::white);
    const QColor rgb = color.toRgb();
    const float f = float(std::clamp(fraction, qreal(0), qreal(1)));
    const auto blend = [f](float c) { return c + (1.0f - c) * f; };
    return QColor::fromRgbF(blend(rgb.redF()), blend(rgb.greenF()), blend(rgb.blueF()), blend(rgb.alphaF()));
}

QColor withOpacity(const QColor& color, qreal opacity)
{
    QColor result = color;
    result.setAlphaF(float(std::clamp(color.alphaF() * opacity, qreal(0), qreal(1))));
    return result;
}

} // namespace forvale
