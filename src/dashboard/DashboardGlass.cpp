/*
 * Paints the dashboard's backdrop widget by handing its whole rectangle to the shared glass
 * painter on every repaint.
 */
#include "dashboard/DashboardGlass.h"

#include "dashboard/DashboardSurfaces.h"

#include <QPainter>

namespace forvale {

DashboardGlass::DashboardGlass(QWidget* parent)
    : QWidget(parent)
{
    // Lets the glass's partly opaque fill show what lies beneath instead of a solid background.
    setAttribute(Qt::WA_TranslucentBackground);
}

void DashboardGlass::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintDashboardGlass(painter, QRectF(rect()));
}

} // namespace forvale
