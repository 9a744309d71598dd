#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace forvale {

class MotionClock;
class MotionTimer;

// A thin ring that keeps swelling to 1.9 times its size while fading out, around the newest dot of the recap's hour
// wall: 1.2 s after it comes on screen, cycles of 1.6 s on an ease-out, each starting again from rest.
struct PulseRingLook {
    qreal scale = 1;
    qreal opacity = 0.75;
    friend bool operator==(const PulseRingLook&, const PulseRingLook&) = default;
};
inline constexpr double pulseRingDelay = 1.2;
inline constexpr double pulseRingPeriod = 1.6;
inline constexpr qreal pulseRingGrowth = 1.9;
// The ring redraws 30 times a second: at its fastest (the start of a swell, around a 14-point dot) its edge moves about
// a quarter of a point and its alpha a few steps of 255 between frames, and every frame wakes the process and repaints
// what lies around the dot, which at 60 a second cost the hour wall's page several per cent of a core at rest.
inline constexpr double pulseRingFrameInterval = 1.0 / 30;
// The look `seconds` after the ring came on screen; at rest before the delay.
PulseRingLook pulseRingLook(double seconds);
// The ring at rest fits `frame` (a 1.5-wide stroke inside it); the look scales it about the frame's centre.
void paintPulseRing(QPainter& painter, const QRectF& frame, const QColor& color, const PulseRingLook& look);

// The ring as a widget: its frame at rest is `ringSize` across, centred, and the widget leaves room around it for
// the swell. Under Reduce Motion it stays at rest and starts no timer.
class PulseRing : public QWidget {
    Q_OBJECT
public:
    PulseRing(const QColor& color, qreal ringSize, MotionClock& clock, QWidget* parent = nullptr);

    bool isPulsing() const { return m_pulsing; }
    PulseRingLook look() const;
    QRectF ringFrame() const;

    // The side of the widget around a ring of that size at rest: room for the swell and the stroke.
    static int sideFor(qreal ringSize);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    qreal m_ringSize;
    MotionClock& m_clock;
    MotionTimer* m_frames;
    bool m_pulsing = false;
    double m_shownAt = 0;
};

} // namespace forvale
