#include "panel/AddSkillButton.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "panel/PanelStyle.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace forvale {

namespace {

constexpr qreal horizontalPadding = 10;
constexpr qreal verticalPadding = 4;
// The brightness raised under the pointer, added to every channel.
constexpr qreal hoverBrightness = 0.05;

QFont titleFont()
{
    return PanelStyle::font(11, QFont::DemiBold);
}

} // namespace

void paintAddSkillButton(
    QPainter& painter, const QRectF& rect, const QString& title, const QColor& color, bool enabled, bool hovering)
{
    const QPainterPath shape = capsule(rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (enabled) {
        QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
        fill.setColorAt(0, withOpacity(color, 0.92));
        fill.setColorAt(1, withOpacity(color, 0.68));
        painter.fillPath(shape, fill);
    } else {
        painter.fillPath(shape, DarkUI::white(0.06));
    }
    painter.setFont(titleFont());
    painter.setPen(enabled ? DarkUI::textOn(withOpacity(color, 0.8)) : DarkUI::white(0.45));
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, title);
    if (enabled && hovering) {
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        painter.fillPath(shape, DarkUI::white(hoverBrightness));
    }
    painter.restore();
}

AddSkillButton::AddSkillButton(const QString& title, const QColor& color, QWidget* parent)
    : PanelButton(parent)
    , m_title(title)
    , m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
}

void AddSkillButton::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    setAccessibleName(title);
    updateGeometry();
    update();
}

void AddSkillButton::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

QSize AddSkillButton::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    return { int(std::ceil(metrics.horizontalAdvance(m_title) + 2 * horizontalPadding)),
        int(std::ceil(metrics.height() + 2 * verticalPadding)) };
}

QPainterPath AddSkillButton::hitShape() const
{
    return capsule(QRectF(rect()));
}

void AddSkillButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintAddSkillButton(painter, QRectF(rect()), m_title, m_color, isEnabled(), isHovering());
}

} // namespace forvale
