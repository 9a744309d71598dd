#include "kit/DarkUI.h"

#include "kit/Color.h"

#include <QFontDatabase>

namespace forvale::DarkUI {

const QColor& base()
{
    static const QColor color = colorFromHexRGB(0x0A0A0F);
    return color;
}

const QColor& card()
{
    static const QColor color = white(0.06);
    return color;
}

const QColor& hairline()
{
    static const QColor color = white(0.08);
    return color;
}

const QColor& accent()
{
    static const QColor color = colorFromHexRGB(0x7A78FF);
    return color;
}

const QColor& danger()
{
    static const QColor color = colorFromHexRGB(0xFF6482);
    return color;
}

QColor white(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}
QColor black(qreal opacity)
{
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}
QColor clear()
{
    return QColor::fromRgbF(0, 0, 0, 0);
}

QString uiFontFamily()
{
    // Looked up once: the font database is fixed for the life of the process as far as the UI font goes.
    static const QString family = [] {
        QString inter = QStringLiteral("Inter");
        if (QFontDatabase::hasFamily(inter))
            return inter;
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

QColor textOn(const QColor& fill)
{
    return readableTextOn(composited(fill, base()));
}

QPalette windowPalette()
{
    QPalette palette;
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const qreal text = group == QPalette::Disabled ? 0.4 : 1;
        palette.setColor(group, QPalette::Window, base());
        palette.setColor(group, QPalette::WindowText, white(text));
        palette.setColor(group, QPalette::Base, base());
        palette.setColor(group, QPalette::AlternateBase, composited(white(0.04), base()));
        palette.setColor(group, QPalette::Text, white(text));
        palette.setColor(group, QPalette::PlaceholderText, white(0.38));
        palette.setColor(group, QPalette::Button, composited(white(0.10), base()));
        palette.setColor(group, QPalette::ButtonText, white(text));
        palette.setColor(group, QPalette::BrightText, white(1));
        palette.setColor(group, QPalette::Highlight, accent());
        palette.setColor(group, QPalette::HighlightedText, white(1));
        palette.setColor(group, QPalette::ToolTipBase, composited(white(0.12), base()));
        palette.setColor(group, QPalette::ToolTipText, white(1));
        palette.setColor(group, QPalette::Light, composited(white(0.16), base()));
        palette.setColor(group, QPalette::Midlight, composited(white(0.12), base()));
        palette.setColor(group, QPalette::Mid, composited(white(0.08), base()));
        palette.setColor(group, QPalette::Dark, black(1));
        palette.setColor(group, QPalette::Shadow, black(1));
        palette.setColor(group, QPalette::Link, glassLightened(accent(), 0.3));
    }
    return palette;
}

QFont font(qreal size, QFont::Weight weight)
{
    QFont f(uiFontFamily());
    // Point sizes are converted at 96 dpi; 0.75 points make one logical pixel there.
    f.setPointSizeF(size * 0.75);
    f.setWeight(weight);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QFont monospaced(qreal size, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Same conversion as the UI font: design sizes are logical pixels, points are taken at 96 dpi.
    f.setPointSizeF(size * 0.75);
    f.setWeight(weight);
    f.setStyleHint(QFont::Monospace);
    return f;
}

} // namespace forvale::DarkUI
