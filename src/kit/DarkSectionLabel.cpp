#include "kit/DarkSectionLabel.h"

#include "kit/Surfaces.h"

#include <QPalette>

namespace forvale {

DarkSectionLabel::DarkSectionLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setFont(darkSectionLabelFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, darkSectionLabelColor());
    setPalette(pal);
    setText(text);
}

} // namespace forvale
