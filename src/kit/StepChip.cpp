/*
 * Works out a step chip's colours, font, size and painting from its label and state, and StepChip
 * wraps those functions as a fixed-size button that tracks hovering itself. Enter and leave events
 * set m_hovering and ask for a repaint. paintEvent passes that flag, with isEnabled(), to
 * paintStepChip, so a widget and an offscreen painter draw the same chip. hitButton limits clicks
 * to the capsule shape, and Return goes through clickOnReturn before the base key handling.
 */
#include "kit/StepChip.h"

#include "kit/ButtonKeys.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "kit/TabularText.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace forvale {

StepChipLook stepChipLook(bool enabled, bool hovering)
{
    using DarkUI::white;
    if (!enabled)
        return { white(0.30), white(0.07) };
    if (hovering)
        return { white(0.95), white(0.14) };
    return { white(0.75), white(0.07) };
}

QFont stepChipFont()
{
    return DarkUI::font(12, QFont::DemiBold);
}

QSizeF stepChipSize(const QString& label)
{
    const QFontMetricsF metrics(stepChipFont());
    // The width is the label's tabular advance but never under 26, and the height is the font's
    // line height but never under 22; a short label such as "+5" therefore keeps the 26 × 22
    // minimum.
    return QSizeF(
        std::max(qreal(26), TabularText::advance(stepChipFont(), label)), std::max(qreal(22), metrics.height()));
}

void paintStepChip(QPainter& painter, const QRectF& rect, const QString& label, bool enabled, bool hovering)
{
    const StepChipLook look = stepChipLook(enabled, hovering);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsule(rect), look.capsule);
    painter.setFont(stepChipFont());
    painter.setPen(look.text);
    TabularText::draw(painter, rect, Qt::AlignCenter, label);
    painter.restore();
}

StepChip::StepChip(const QString& label, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

QSize StepChip::sizeHint() const
{
    const QSizeF size = stepChipSize(text());
    // Rounding each side up keeps a fractional size such as 26.4 from being cut to 26 and clipping
    // the capsule.
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void StepChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintStepChip(painter, rect(), text(), isEnabled(), m_hovering);
}

bool StepChip::hitButton(const QPoint& pos) const
{
    // Adding half a pixel tests the pixel's centre against the capsule rather than its top-left
    // corner, so edge pixels count by where most of them lie.
    return capsule(rect()).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void StepChip::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void StepChip::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void StepChip::keyPressEvent(QKeyEvent* event)
{
    // Only keys that clickOnReturn does not take reach the base class's handling.
    if (!clickOnReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

} // namespace forvale
