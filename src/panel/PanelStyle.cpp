#include "panel/PanelStyle.h"

#include "kit/DarkUI.h"
#include "kit/PlainLabel.h"

#include <QLabel>

namespace forvale::PanelStyle {

QFont font(qreal size, QFont::Weight weight)
{
    return DarkUI::font(size, weight);
}

QFont monospaced(qreal size, QFont::Weight weight)
{
    return DarkUI::monospaced(size, weight);
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    return forvale::plainLabel(text, font, color, parent);
}

} // namespace forvale::PanelStyle
