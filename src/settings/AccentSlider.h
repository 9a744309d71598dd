#pragma once

#include <QRectF>
#include <QSlider>

class QPainter;

namespace forvale {

// The slider's drawing: a thin white track, filled in the accent colour up to the knob, and a white knob. `position`
// runs from 0 (minimum) to 1 (maximum).
void paintAccentSlider(QPainter& painter, const QRectF& rect, qreal position, bool enabled);
// Where the knob sits in `rect` at `position`.
QRectF accentSliderKnob(const QRectF& rect, qreal position);

// A horizontal slider in whole steps, drawn dark with the accent tint. A click on the track moves the knob there.
class AccentSlider : public QSlider {
    Q_OBJECT
public:
    static constexpr qreal knobDiameter = 18;
    static constexpr qreal trackHeight = 4;

    explicit AccentSlider(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // 0 at the minimum, 1 at the maximum.
    qreal position() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // A drag cut short by the window going ends there, as a release would: what the knob shows is what was chosen.
    void hideEvent(QHideEvent* event) override;

private:
    int valueAt(qreal x) const;
    bool m_dragging = false;
};

} // namespace forvale
