#include "kit/DarkTopStrip.h"

#include "kit/Surfaces.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace forvale {

DarkTopStrip::DarkTopStrip(qreal height, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_height(height)
    , m_content(content)
{
    setFixedHeight(int(std::lround(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content);
}

void DarkTopStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintDarkTopStrip(painter, rect());
}

} // namespace forvale
