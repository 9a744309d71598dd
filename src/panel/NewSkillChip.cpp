#include "panel/NewSkillChip.h"

#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "panel/PanelStyle.h"
#include "panel/SkillChip.h"

#include <QPainter>

namespace forvale {

void paintNewSkillChip(QPainter& painter, const QRectF& rect, bool active, bool hovering)
{
    constexpr qreal sidePadding = 12;
    constexpr qreal itemSpacing = 7;
    constexpr qreal plusSize = 9;
    const bool lit = hovering || active;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillPath(capsule(rect), DarkUI::white(active ? 0.10 : hovering ? 0.08 : 0.03));
    strokePath(painter, innerStrokeCapsule(rect, 1), DarkUI::white(0.08), 1);

    const QRectF content = rect.adjusted(sidePadding, 0, -sidePadding, 0);
    const QRectF plus = Symbols::box(QPointF(0, content.center().y()), plusSize);
    const QPointF plusCenter(content.left() + plus.width() / 2, content.center().y());
    Symbols::paint(
        painter, QStringLiteral("plus"), plusCenter, plusSize, DarkUI::white(lit ? 0.8 : 0.55), QFont::DemiBold);
    const qreal textLeft = content.left() + plus.width() + itemSpacing;
    painter.setFont(PanelStyle::font(11.5));
    painter.setPen(DarkUI::white(lit ? 0.85 : 0.6));
    painter.drawText(QRectF(textLeft, rect.top(), std::max(qreal(0), content.right() - textLeft), rect.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, NewSkillChip::title());
    painter.restore();
}

NewSkillChip::NewSkillChip(QWidget* parent)
    : PanelButton(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NewSkillChip::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

QSize NewSkillChip::sizeHint() const
{
    return { 10, SkillChip::minimumHeight };
}

QPainterPath NewSkillChip::hitShape() const
{
    return capsule(QRectF(rect()));
}

void NewSkillChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintNewSkillChip(painter, QRectF(rect()), m_active, isHovering());
}

} // namespace forvale
