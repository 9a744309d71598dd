#include "kit/DarkCard.h"

#include "kit/Surfaces.h"

#include <QPainter>
#include <QVBoxLayout>

namespace forvale {

DarkCard::DarkCard(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignTop);
}

void DarkCard::addContent(QWidget* widget)
{
    m_layout->addWidget(widget);
}

void DarkCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintDarkCard(painter, rect());
}

} // namespace forvale
