#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

namespace forvale {

class MotionClock;
class MotionTimer;

// A one-off burst of coloured dots, `delay` seconds after the widget comes on screen, for a page's moment of
// celebration: it plays for 1.0 s (the burst itself lasts 0.9 s of it) and is then done. A widget that leaves the
// screen before its delay ran out never plays, nor does one shown under Reduce Motion; it plays at most once.
class CelebrationBurst : public QWidget {
    Q_OBJECT
public:
    static constexpr int burstWidth = 320;
    static constexpr int burstHeight = 100;
    static constexpr double burstDuration = 0.9;
    static constexpr double playTime = 1.0;

    CelebrationBurst(QList<QColor> colors, double delay, MotionClock& clock, QWidget* parent = nullptr);

    // When the burst started on the motion clock, once it has.
    std::optional<double> start() const { return m_start; }
    bool isDone() const { return m_done; }
    bool isTorn() const { return m_torn; }
    // Drawing now: started and not done.
    bool isPlaying() const { return m_start && !m_done; }

    QSize sizeHint() const override { return QSize(burstWidth, burstHeight); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void begin();
    void finish();

    QList<QColor> m_colors;
    double m_delay;
    MotionClock& m_clock;
    MotionTimer* m_frames;
    std::optional<double> m_start;
    bool m_scheduled = false;
    bool m_done = false;
    bool m_torn = false;
};

} // namespace forvale
