/*
 * Scroll area without scroll bars that turns wheel and touchpad movement into horizontal scrolling
 * of its row. Sub-pixel remainders carry over between events.
 */
#include "closing/FilterChipStrip.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>

namespace forvale {

FilterChipStrip::FilterChipStrip(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void FilterChipStrip::wheelEvent(QWheelEvent* event)
{
    QScrollBar* bar = horizontalScrollBar();
    // The larger of the two turns, as a move along the row: a touchpad's in pixels, a wheel's in its steps.
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    const auto along = [](QPoint delta) { return std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y(); };
    // Touchpad pixels are used as they come. A wheel notch of 120 with 3 scroll lines and a single
    // step of 20 gives 60.
    const qreal turn = !pixels.isNull() ? along(pixels)
                                        : along(angle) / qreal(QWheelEvent::DefaultDeltasPerStep)
            * QApplication::wheelScrollLines() * bar->singleStep();
    const int before = bar->value();
    // Subtracted, so a turn up or left lowers the bar's value.
    const qreal wanted = m_partial - turn;
    const int step = int(std::trunc(wanted));
    bar->setValue(before + step);
    // When the bar did not move (at an end, or a turn under one pixel), the remainder is dropped
    // and the event ignored, leaving it free to go to the parent.
    if (bar->value() == before) {
        m_partial = 0;
        event->ignore();
        return;
    }
    m_partial = wanted - step;
    event->accept();
}

} // namespace forvale
