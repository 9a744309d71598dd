/*
 * Builds the card frame: an outer layout pads by `padding` and holds the content layout above a
 * stretch. Painting draws only the shared card background.
 */
#include "dashboard/DashboardCard.h"

#include "dashboard/DashboardSurfaces.h"

#include <QPainter>
#include <QVBoxLayout>

namespace forvale {

DashboardCard::DashboardCard(QWidget* parent)
    : QWidget(parent)
    , m_content(new QVBoxLayout)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(padding, padding, padding, padding);
    frame->setSpacing(0);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    // The content layout made in the initializer list has no owner until it is added here.
    frame->addLayout(m_content);
    // Extra height goes below the content, so it starts at the top.
    frame->addStretch(1);
}

void DashboardCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Child widgets paint over this background afterwards.
    paintDashboardCardBackground(painter, QRectF(rect()));
}

} // namespace forvale
