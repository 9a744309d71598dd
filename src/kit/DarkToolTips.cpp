#include "kit/DarkToolTips.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>
#include <QToolTip>

namespace forvale {

namespace {

QColor tipFill()
{
    return composited(DarkUI::black(0.92), DarkUI::base());
}

} // namespace

DarkToolTipStyle::DarkToolTipStyle() = default;

void DarkToolTipStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // Qt's tip label is polished as it is made, before its window is: its rounded corners can be clear. Without a
    // compositing manager they show black, which is lost against the tip's own near-black.
    if (widget && widget->inherits("QTipLabel"))
        widget->setAttribute(Qt::WA_TranslucentBackground);
}

void DarkToolTipStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    if (element != PE_PanelTipLabel) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(DarkUI::white(0.14), 1));
    painter->setBrush(tipFill());
    painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter->restore();
}

int DarkToolTipStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // The room around the text, as the capsule's tip keeps.
    if (metric == PM_ToolTipLabelFrameWidth)
        return 5;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int DarkToolTipStyle::styleHint(
    StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const
{
    if (hint == SH_ToolTipLabel_Opacity)
        return 255;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void useDarkToolTips(QApplication& application)
{
    application.setStyle(new DarkToolTipStyle);
    QPalette palette = QToolTip::palette();
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::ToolTipBase, tipFill());
        palette.setColor(group, QPalette::ToolTipText, DarkUI::white(0.88));
    }
    QToolTip::setPalette(palette);
    QToolTip::setFont(DarkUI::font(11));
}

} // namespace forvale
