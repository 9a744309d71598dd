#pragma once

#include <QColor>
#include <QFont>

// Fonts and small drawing helpers shared by the Command Center's rows and buttons.
namespace forvale::PanelStyle {

// The UI font at a design size.
QFont font(qreal size, QFont::Weight weight = QFont::Normal);
// The fixed-pitch font at a design size, for key hints.
QFont monospaced(qreal size, QFont::Weight weight = QFont::Normal);

} // namespace forvale::PanelStyle
