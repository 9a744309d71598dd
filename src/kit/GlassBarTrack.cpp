#include "kit/GlassBarTrack.h"

#include "kit/Surfaces.h"

#include <QPainter>

namespace forvale {

GlassBarTrack::GlassBarTrack(qreal cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
{
}

void GlassBarTrack::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintGlassBarTrack(painter, rect(), m_cornerRadius);
}

} // namespace forvale
