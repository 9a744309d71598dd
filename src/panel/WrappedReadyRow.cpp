#include "panel/WrappedReadyRow.h"

#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "panel/CommandCenterText.h"
#include "panel/PanelStyle.h"

#include <QPainter>

#include <cmath>

namespace forvale {

namespace {

constexpr qreal cornerRadius = 10;
constexpr qreal horizontalPadding = 11;
constexpr qreal rowHeight = 34;
constexpr qreal minimumSpacer = 6;
constexpr qreal itemSpacing = 8;

QFont titleFont()
{
    return PanelStyle::font(10.5, QFont::Medium);
}
QFont linkFont()
{
    return PanelStyle::font(9.5, QFont::Medium);
}

} // namespace

WrappedReadyRow::WrappedReadyRow(QWidget* parent)
    : PanelButton(parent)
{
    setObjectName(QStringLiteral("wrappedReadyRow"));
    setToolTip(CommandCenterText::wrappedReadyToolTip());
    setAccessibleName(CommandCenterText::wrappedReadyAccessibleName());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize WrappedReadyRow::sizeHint() const
{
    const qreal width = 2 * horizontalPadding
        + QFontMetricsF(titleFont()).horizontalAdvance(CommandCenterText::wrappedReadyTitle()) + 2 * itemSpacing
        + minimumSpacer + QFontMetricsF(linkFont()).horizontalAdvance(CommandCenterText::wrappedReadyLink());
    return { int(std::ceil(width)), int(rowHeight) };
}

QSize WrappedReadyRow::minimumSizeHint() const
{
    return { int(4 * horizontalPadding), int(rowHeight) };
}

QPainterPath WrappedReadyRow::hitShape() const
{
    return continuousRoundedRect(QRectF(rect()), cornerRadius);
}

void WrappedReadyRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool hovering = isHovering();
    painter.fillPath(hitShape(), DarkUI::white(hovering ? 0.07 : 0.035));

    const QRectF content = QRectF(rect()).adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    const QString link = CommandCenterText::wrappedReadyLink();
    const qreal linkWidth = QFontMetricsF(linkFont()).horizontalAdvance(link);
    painter.setFont(linkFont());
    painter.setPen(DarkUI::white(hovering ? 0.64 : 0.38));
    painter.drawText(content, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, link);

    const QRectF titleRect(content.left(), content.top(),
        std::max<qreal>(0, content.width() - linkWidth - 2 * itemSpacing - minimumSpacer), content.height());
    painter.setFont(titleFont());
    painter.setPen(DarkUI::white(hovering ? 0.82 : 0.62));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(titleFont())
            .elidedText(CommandCenterText::wrappedReadyTitle(), Qt::ElideRight, titleRect.width()));
}

} // namespace forvale
