#include "kit/GlassDot.h"

#include "kit/Surfaces.h"

#include <QPainter>

namespace forvale {

GlassDot::GlassDot(const QColor& color, bool filled, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_filled(filled)
{
    setFocusPolicy(Qt::NoFocus);
}

void GlassDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintGlassDot(painter, contentsRect(), m_color, m_filled);
}

} // namespace forvale
