#pragma once

#include <QScrollArea>

namespace forvale {

// The notes window's row of filter chips, scrolling sideways without a scroll bar where the row is wider than the
// window. The wheel over it moves it along the row, an upright wheel too (most mice have only that): down and right
// go on towards the row's end. At either end, or when the row fits, the wheel goes on to the list around it. The
// keyboard's walk scrolls it to the chip it reaches (`ensureWidgetVisible`).
class FilterChipStrip final : public QScrollArea {
    Q_OBJECT
public:
    explicit FilterChipStrip(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    // What a fine wheel turned short of a whole pixel, kept for its next turn.
    qreal m_partial = 0;
};

} // namespace forvale
