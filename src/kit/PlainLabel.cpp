/*
 * Builds labels that always treat their text as plain text, with font and colour set, the colour
 * held in the palette's WindowText role so setLabelColor can change it.
 */
#include "kit/PlainLabel.h"

#include <QLabel>
#include <QPalette>

namespace forvale {

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setLabelColor(label, color);
    label->setText(text);
    return label;
}

void setLabelColor(QLabel* label, const QColor& color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

} // namespace forvale
