#include "kit/DarkButton.h"

#include "kit/ButtonKeys.h"
#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace forvale {

DarkButtonLook darkButtonLook(DarkButtonStyle style, bool enabled, bool pressed)
{
    using DarkUI::white;
    DarkButtonLook look;
    look.verticalPadding = 8;
    switch (style) {
    case DarkButtonStyle::Primary:
        look.font = DarkUI::font(12, QFont::DemiBold);
        look.labelColor = white(enabled ? 1.0 : 0.48);
        look.fill = withOpacity(DarkUI::accent(), !enabled ? 0.22 : pressed ? 0.62 : 0.90);
        look.horizontalPadding = 14;
        break;
    case DarkButtonStyle::Secondary:
        look.font = DarkUI::font(12, QFont::Medium);
        look.labelColor = white(enabled ? 0.88 : 0.38);
        look.fill = white(!enabled ? 0.03 : pressed ? 0.14 : 0.07);
        look.border = white(0.08);
        look.horizontalPadding = 12;
        break;
    case DarkButtonStyle::Danger:
        look.font = DarkUI::font(12, QFont::DemiBold);
        look.labelColor = white(enabled ? 1.0 : 0.48);
        look.fill = withOpacity(DarkUI::danger(), !enabled ? 0.22 : pressed ? 0.60 : 0.85);
        look.horizontalPadding = 14;
        break;
    }
    return look;
}

QSizeF darkButtonSize(DarkButtonStyle style, const QString& label)
{
    const DarkButtonLook look = darkButtonLook(style, true, false);
    const QFontMetricsF metrics(look.font);
    return QSizeF(
        metrics.horizontalAdvance(label) + 2 * look.horizontalPadding, metrics.height() + 2 * look.verticalPadding);
}

void paintButtonLook(QPainter& painter, const QRectF& rect, const DarkButtonLook& look, const QString& label,
    qreal cornerRadius, qreal textInset)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(rect, cornerRadius), look.fill);
    if (look.border)
        strokePath(painter, innerStrokeRoundedRect(rect, cornerRadius, 1), *look.border, 1);
    painter.setFont(look.font);
    painter.setPen(look.labelColor);
    const QRectF textRect = rect.adjusted(textInset, 0, -textInset, 0);
    const QString shown = QFontMetricsF(look.font).elidedText(label, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
    painter.restore();
}

void paintDarkButton(
    QPainter& painter, const QRectF& rect, DarkButtonStyle style, const QString& label, bool enabled, bool pressed)
{
    const DarkButtonLook look = darkButtonLook(style, enabled, pressed);
    paintButtonLook(painter, rect, look, label, darkButtonCornerRadius, look.horizontalPadding);
}

DarkButton::DarkButton(DarkButtonStyle style, const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , m_style(style)
{
    setFlat(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

DarkButtonLook DarkButton::currentLook() const
{
    return darkButtonLook(m_style, isEnabled(), isDown());
}

QSize DarkButton::sizeHint() const
{
    const QSizeF size = darkButtonSize(m_style, text());
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

QSize DarkButton::minimumSizeHint() const
{
    return sizeHint();
}

void DarkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintDarkButton(painter, rect(), m_style, text(), isEnabled(), isDown());
}

bool DarkButton::hitButton(const QPoint& pos) const
{
    return continuousRoundedRect(rect(), darkButtonCornerRadius).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void DarkButton::keyPressEvent(QKeyEvent* event)
{
    // Where a card names another button its default, Return is that button's wherever the focus is.
    const bool anotherIsDefault = std::ranges::any_of(window()->findChildren<QPushButton*>(),
        [this](const QPushButton* button) { return button != this && button->isDefault(); });
    if (anotherIsDefault || !clickOnReturn(*this, event))
        QPushButton::keyPressEvent(event);
}

} // namespace forvale
