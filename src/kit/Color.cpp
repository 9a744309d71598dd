#include "kit/Color.h"

#include <algorithm>
#include <cmath>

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

QColor composited(const QColor& over, const QColor& under)
{
    const float alpha = over.alphaF();
    const auto mix = [alpha](float top, float bottom) { return top * alpha + bottom * (1 - alpha); };
    return QColor::fromRgbF(
        mix(over.redF(), under.redF()), mix(over.greenF(), under.greenF()), mix(over.blueF(), under.blueF()));
}

qreal relativeLuminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    const auto linear
        = [](qreal channel) { return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

qreal contrastRatio(const QColor& a, const QColor& b)
{
    const qreal first = relativeLuminance(a);
    const qreal second = relativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor readableTextOn(const QColor& background)
{
    // Black and white between them reach at least 4.58:1 on any background.
    const QColor light(Qt::white);
    const QColor dark(Qt::black);
    return contrastRatio(light, background) >= readableContrast ? light : dark;
}

QString colorAccessibleLabel(quint32 hexRGB)
{
    return QStringLiteral("Color ") + QString::number(hexRGB, 16).rightJustified(6, QLatin1Char('0')).toUpper();
}

} // namespace forvale
