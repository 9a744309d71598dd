#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace forvale {

// A label showing `text` as plain text (names, notes and error texts are never read as markup) in the font and
// colour given.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
// Changes the colour of a label made by `plainLabel`.
void setLabelColor(QLabel* label, const QColor& color);

} // namespace forvale
