/*
 * Paints the recap's window backdrop and its card chrome on a caller's painter with layered fills.
 * Each function brackets its work in save and restore, so hints it sets do not leak to the caller.
 */
#include "wrapped/WrappedSurfaces.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "wrapped/WrapPalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace forvale {

namespace {

// Fades from the colour at the centre to the same colour fully transparent at the radius: with
// white 0.045 over 380, a point 190 out gets about 0.0225.
QRadialGradient glow(const QPointF& centre, qreal radius, const QColor& color)
{
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, withOpacity(color, 0));
    return gradient;
}

QPointF topCentre(const QRectF& rect)
{
    return QPointF(rect.center().x(), rect.top());
}

} // namespace

void paintWrappedGlass(QPainter& painter, const QRectF& rect, const std::optional<QColor>& tint)
{
    painter.save();
    // The layers blend in order: the base fill, then the white glow, then the tint glow over both.
    painter.fillRect(rect, withOpacity(WrapPalette::backdrop, 0.97));
    painter.fillRect(rect, glow(topCentre(rect), 380, DarkUI::white(0.045)));
    if (tint)
        painter.fillRect(rect, glow(topCentre(rect), 430, withOpacity(*tint, 0.08)));
    painter.restore();
}

void paintWrappedCardChrome(QPainter& painter, const QRectF& rect, const std::optional<QColor>& tint)
{
    painter.save();
    // Set after save, so antialiasing ends with the restore below.
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(rect, wrappedCardCornerRadius);
    painter.fillPath(shape, DarkUI::card());
    QLinearGradient sheen(topCentre(rect), QPointF(rect.center().x(), rect.top() + rect.height() * 0.34));
    sheen.setColorAt(0, DarkUI::white(0.08));
    sheen.setColorAt(1, DarkUI::clear());
    painter.fillPath(shape, sheen);
    if (tint) {
        painter.fillPath(shape, glow(topCentre(rect), 360, withOpacity(*tint, 0.24)));
        painter.fillPath(shape, glow(rect.bottomRight(), 300, withOpacity(*tint, 0.10)));
    }
    // Stroked last, so the hairline lies over the fill, sheen and glows.
    strokePath(painter, innerStrokeRoundedRect(rect, wrappedCardCornerRadius, 1), DarkUI::hairline(), 1);
    painter.restore();
}

} // namespace forvale
