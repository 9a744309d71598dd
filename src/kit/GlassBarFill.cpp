#include "kit/GlassBarFill.h"

#include "kit/Surfaces.h"

#include <QPainter>

namespace forvale {

GlassBarFill::GlassBarFill(const QColor& color, qreal cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_cornerRadius(cornerRadius)
{
}

void GlassBarFill::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void GlassBarFill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintGlassBarFill(painter, contentsRect(), m_color, m_cornerRadius);
}

} // namespace forvale
