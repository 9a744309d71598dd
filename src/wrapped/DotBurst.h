#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace forvale {

class MotionClock;
class MotionTimer;

// A burst of 30 coloured dots thrown out from the centre of a frame: they fly out on an ease-out, sink a little,
// fade in over the first 15 % and out over the last 30 % of the burst. The layout is fixed, so every burst looks
// alike apart from its colours, used in turn.
struct BurstDot {
    QPointF centre;
    qreal radius = 0;
    QColor color;
};
inline constexpr int burstDotCount = 30;
// The dots `elapsed` seconds into a burst of `duration` seconds in a frame of `size` (centred at half the size):
// none before the start, after the end, or without colours.
QList<BurstDot> dotBurstFrame(const QSizeF& size, double elapsed, double duration, const QList<QColor>& colors);
void paintDotBurst(QPainter& painter, const QRectF& rect, double elapsed, double duration, const QList<QColor>& colors);

// A burst that starts at `start` on the motion clock and draws itself frame by frame until it is over; it takes no
// input.
class DotBurst : public QWidget {
    Q_OBJECT
public:
    DotBurst(double start, QList<QColor> colors, double duration, MotionClock& clock, QWidget* parent = nullptr);

    double elapsed() const;
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void frame();

    double m_start;
    QList<QColor> m_colors;
    double m_duration;
    MotionClock& m_clock;
    MotionTimer* m_frames;
};

} // namespace forvale
