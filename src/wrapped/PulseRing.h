#pragma once

#include <QColor>
#include <QHash>
#include <QPixmap>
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
// The ring redraws 30 times a second through the first quarter of a swell, where it is brightest and grows fastest,
// and 15 times a second through the rest, where between frames its edge moves at most about a third of a point (around
// a 14-point dot) and its alpha about ten steps of 255, less and less as it fades. Each frame wakes the process and
// repaints what lies around the dot; the ring's frames fall on those of the recap's dot field (frame timers of one
// clock), so the page repaints once for both.
inline constexpr double pulseRingFrameInterval = 1.0 / 30;
inline constexpr double pulseRingSlowFrameInterval = 1.0 / 15;
inline constexpr double pulseRingFastPart = 0.25;
// How long after the frame drawn `seconds` after the ring came on screen the next one comes: the fast interval in the
// first part of a swell and when the next swell starts before a slow frame would come, the slow one otherwise.
double pulseRingFrameIntervalAfter(double seconds);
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
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void frame();
    // Keeps the frames at the pace the swell needs now.
    void followSwell();
    // The ring at full opacity at a swell close to `scale`, drawn once and copied at each frame after.
    const QPixmap& ringImage(qreal scale, qreal ratio);

    QColor m_color;
    qreal m_ringSize;
    MotionClock& m_clock;
    MotionTimer* m_frames;
    bool m_pulsing = false;
    double m_shownAt = 0;
    double m_frameInterval = 0; // of the running frame timer
    QHash<int, QPixmap> m_ringImages; // by the swell, in 64ths of it, at `m_ringImagesRatio`
    qreal m_ringImagesRatio = 0;
};

} // namespace forvale
