/*
 * Draws and drives the accent slider: the free functions turn a position from 0 to 1 into the
 * knob's rectangle and paint track, fill and knob, and the widget feeds them its value mapped to
 * that range. Presses and moves map the pointer's x back to a whole value through valueAt, using
 * the same travel as the knob, so the knob's centre lands under the pointer. m_dragging marks a
 * drag this class took over from QSlider; a release or hiding the slider ends it.
 */
#include "settings/AccentSlider.h"

#include "kit/DarkUI.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace forvale {

// The knob's left edge travels from rect.left() to the right edge minus one diameter. For example,
// a 160-wide rect gives 142 of travel, so position 0.5 puts the knob's left edge 71 in. A rect
// narrower than the knob gives no travel at all.
QRectF accentSliderKnob(const QRectF& rect, qreal position)
{
    const qreal d = AccentSlider::knobDiameter;
    const qreal travel = std::max<qreal>(0, rect.width() - d);
    const qreal x = rect.left() + travel * std::clamp<qreal>(position, 0, 1);
    return { x, rect.center().y() - d / 2, d, d };
}

void paintAccentSlider(QPainter& painter, const QRectF& rect, qreal position, bool enabled)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal h = AccentSlider::trackHeight;
    const QRectF knob = accentSliderKnob(rect, position);
    // The track runs from under the knob's centre at position 0 to under it at position 1, widened
    // by half the track height on each side so its rounded ends sit behind the knob.
    const QRectF track(
        rect.left() + knob.width() / 2 - h / 2, rect.center().y() - h / 2, rect.width() - knob.width() + h, h);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DarkUI::white(0.14));
    painter.drawRoundedRect(track, h / 2, h / 2);

    QColor fill = DarkUI::accent();
    if (!enabled)
        fill.setAlphaF(0.4f);
    painter.setBrush(fill);
    // The fill runs from the track's left edge to the knob's centre, so at position 0 it is half
    // the track height wide.
    painter.drawRoundedRect(QRectF(track.left(), track.top(), knob.center().x() - track.left(), h), h / 2, h / 2);

    // A soft shadow under the knob, then the knob.
    painter.setBrush(DarkUI::black(0.35));
    painter.drawEllipse(knob.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(enabled ? DarkUI::white(1) : DarkUI::white(0.5));
    painter.drawEllipse(knob);
    painter.restore();
}

AccentSlider::AccentSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
    setSingleStep(1);
    setPageStep(1);
    setTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

QSize AccentSlider::sizeHint() const
{
    return { 160, int(knobDiameter) + 4 };
}

QSize AccentSlider::minimumSizeHint() const
{
    return { int(knobDiameter) * 3, int(knobDiameter) + 4 };
}

qreal AccentSlider::position() const
{
    const int span = maximum() - minimum();
    // A range with no span, where minimum equals maximum, reads as position 0 instead of dividing
    // by zero.
    return span > 0 ? qreal(value() - minimum()) / span : 0;
}

int AccentSlider::valueAt(qreal x) const
{
    // This inverts accentSliderKnob, so the pointer at the knob's centre maps back to its value.
    // For example, width 178 gives travel 160; with range 0 to 10, x 89 gives fraction 0.5 and
    // value 5. The travel is at least 1 so a very narrow widget does not divide by zero.
    const qreal travel = std::max<qreal>(1, width() - knobDiameter);
    const qreal fraction = std::clamp<qreal>((x - knobDiameter / 2) / travel, 0, 1);
    return minimum() + static_cast<int>(std::lround(fraction * (maximum() - minimum())));
}

void AccentSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintAccentSlider(painter, QRectF(rect()), position(), isEnabled());
}

void AccentSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    // The knob jumps to the click and follows the pointer from there, in whole steps.
    m_dragging = true;
    // setSliderDown makes QSlider emit sliderPressed here and sliderReleased on release, as for
    // its own drag.
    setSliderDown(true);
    setValue(valueAt(event->position().x()));
    event->accept();
}

void AccentSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    setValue(valueAt(event->position().x()));
    event->accept();
}

void AccentSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    setSliderDown(false);
    event->accept();
}

void AccentSlider::hideEvent(QHideEvent* event)
{
    QSlider::hideEvent(event);
    // Only a drag this class started needs ending, so the slider is not left down with no release
    // to come.
    if (!m_dragging)
        return;
    m_dragging = false;
    setSliderDown(false);
}

void AccentSlider::wheelEvent(QWheelEvent* event)
{
    // A wheel turned over the slider while scrolling the window scrolls the window; only the slider with the
    // keyboard takes the wheel as steps.
    if (!hasFocus()) {
        // Ignoring passes the event to the parent, so a scroll area around the slider scrolls.
        event->ignore();
        return;
    }
    QSlider::wheelEvent(event);
}

} // namespace forvale
