#include "kit/DarkWindowGlass.h"

#include "kit/Surfaces.h"

#include <QPainter>

namespace forvale {

DarkWindowGlass::DarkWindowGlass(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
    setAutoFillBackground(false);
}

void DarkWindowGlass::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintDarkWindowGlass(painter, rect());
}

} // namespace forvale
