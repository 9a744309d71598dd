#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

// Fonts and small drawing helpers shared by the Command Center's rows and buttons.
namespace forvale::PanelStyle {

// The UI font at a design size.
QFont font(qreal size, QFont::Weight weight = QFont::Normal);
// The fixed-pitch font at a design size, for key hints.
QFont monospaced(qreal size, QFont::Weight weight = QFont::Normal);

// A label showing `text` as plain text (names and notes are never read as markup) in the font and colour given.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

} // namespace forvale::PanelStyle
