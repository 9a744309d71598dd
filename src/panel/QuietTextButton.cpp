#include "panel/QuietTextButton.h"

#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "panel/PanelStyle.h"

#include <QPainter>

#include <cmath>

namespace forvale {

namespace {

constexpr qreal quietTextButtonHorizontalPadding = 8;
constexpr qreal quietTextButtonVerticalPadding = 4;

QFont quietTextButtonTitleFont()
{
    return PanelStyle::font(11);
}

} // namespace

QuietTextButton::QuietTextButton(const QString& title, std::function<void()> action, QWidget* parent)
    : PanelButton(parent)
    , m_title(title)
    , m_action(std::move(action))
{
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

QSize QuietTextButton::sizeHint() const
{
    const QFontMetricsF metrics(quietTextButtonTitleFont());
    return { int(std::ceil(metrics.horizontalAdvance(m_title) + 2 * quietTextButtonHorizontalPadding)),
        int(std::ceil(metrics.height() + 2 * quietTextButtonVerticalPadding)) };
}

QPainterPath QuietTextButton::hitShape() const
{
    return capsule(QRectF(rect()));
}

void QuietTextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (isHovering())
        painter.fillPath(hitShape(), DarkUI::white(0.08));
    painter.setFont(quietTextButtonTitleFont());
    painter.setPen(DarkUI::white(isHovering() ? 0.9 : 0.6));
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, m_title);
}

} // namespace forvale
