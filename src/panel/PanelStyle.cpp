#include "panel/PanelStyle.h"

#include "kit/DarkUI.h"
#include "kit/PlainLabel.h"

#include <QFontDatabase>
#include <QLabel>

namespace forvale::PanelStyle {

QFont font(qreal size, QFont::Weight weight)
{
    return DarkUI::font(size, weight);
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

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    return forvale::plainLabel(text, font, color, parent);
}

} // namespace forvale::PanelStyle
