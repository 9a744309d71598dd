#include "dashboard/DashboardSurfaces.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Surfaces.h"

#include <QPainter>
#include <QRadialGradient>

namespace forvale {

void paintDashboardGlass(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, withOpacity(DarkUI::base(), 0.94));
    QRadialGradient glow(QPointF(rect.center().x(), rect.top()), dashboardGlowRadius);
    glow.setColorAt(0, DarkUI::white(0.06));
    glow.setColorAt(1, DarkUI::clear());
    painter.fillRect(rect, glow);
    painter.restore();
}

void paintDashboardCardBackground(QPainter& painter, const QRectF& rect)
{
    // The kit's card is drawn from the same three layers and the same colours as the dashboard's palette names.
    paintDarkCard(painter, rect);
}

} // namespace forvale
