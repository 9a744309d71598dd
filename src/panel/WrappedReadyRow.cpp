#include "panel/WrappedReadyRow.h"

#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "panel/CommandCenterText.h"
#include "panel/PanelStyle.h"

#include <QPainter>

#include <cmath>

namespace forvale {

namespace {

constexpr qreal wrappedReadyRowCornerRadius = 10;
constexpr qreal wrappedReadyRowHorizontalPadding = 11;
constexpr qreal wrappedReadyRowHeight = 34;
constexpr qreal wrappedReadyRowMinimumSpacer = 6;
constexpr qreal wrappedReadyRowItemSpacing = 8;

QFont wrappedReadyRowTitleFont()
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
    const qreal width = 2 * wrappedReadyRowHorizontalPadding
        + QFontMetricsF(wrappedReadyRowTitleFont()).horizontalAdvance(CommandCenterText::wrappedReadyTitle())
        + 2 * wrappedReadyRowItemSpacing + wrappedReadyRowMinimumSpacer
        + QFontMetricsF(linkFont()).horizontalAdvance(CommandCenterText::wrappedReadyLink());
    return { int(std::ceil(width)), int(wrappedReadyRowHeight) };
}

QSize WrappedReadyRow::minimumSizeHint() const
{
    return { int(4 * wrappedReadyRowHorizontalPadding), int(wrappedReadyRowHeight) };
}

QPainterPath WrappedReadyRow::hitShape() const
{
    return continuousRoundedRect(QRectF(rect()), wrappedReadyRowCornerRadius);
}

void WrappedReadyRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool hovering = isHovering();
    painter.fillPath(hitShape(), DarkUI::white(hovering ? 0.07 : 0.035));

    const QRectF content
        = QRectF(rect()).adjusted(wrappedReadyRowHorizontalPadding, 0, -wrappedReadyRowHorizontalPadding, 0);
    const QString link = CommandCenterText::wrappedReadyLink();
    const qreal linkWidth = QFontMetricsF(linkFont()).horizontalAdvance(link);
    painter.setFont(linkFont());
    painter.setPen(DarkUI::white(hovering ? 0.64 : 0.38));
    painter.drawText(content, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, link);

    const QRectF titleRect(content.left(), content.top(),
        std::max<qreal>(0, content.width() - linkWidth - 2 * wrappedReadyRowItemSpacing - wrappedReadyRowMinimumSpacer),
        content.height());
    painter.setFont(wrappedReadyRowTitleFont());
    painter.setPen(DarkUI::white(hovering ? 0.82 : 0.62));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(wrappedReadyRowTitleFont())
            .elidedText(CommandCenterText::wrappedReadyTitle(), Qt::ElideRight, titleRect.width()));
}

} // namespace forvale
