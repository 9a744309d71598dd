#include "kit/DarkDivider.h"

#include "kit/Surfaces.h"

#include <QPainter>

namespace forvale {

DarkDivider::DarkDivider(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DarkDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintDarkDivider(painter, rect());
}

} // namespace forvale
