#pragma once

#include <QColor>
#include <QDateTime>
#include <QRegion>
#include <QTimer>
#include <QWidget>

namespace forvale {

class Clock;
class WindowFrames;

// A full-screen drawing that is redrawn on every frame from the time since its play began, for a fixed duration;
// afterwards it stays clear and its timer stops. A frame repaints only where the last one drew and where it draws,
// when the drawing says where that is. Takes no input: the desktop beneath stays usable.
class TimedOverlayView : public QWidget {
public:
    using Paint = void (*)(QPainter& painter, QSizeF size, double t, const QColor& accent);
    // The pixels the drawing at t touches, at `ratio` pixels a point; null: the whole view.
    using Area = QRegion (*)(QSizeF size, double t, double ratio);

    TimedOverlayView(const Clock& clock, QDateTime start, QColor accent, double duration, Paint paint, Area area,
        QWidget* parent = nullptr);

    // Seconds since the play began, from the clock.
    double elapsed() const;
    // The moment the frame shown draws.
    double frameTime() const { return m_frameTime; }
    bool isAnimating() const { return m_timer.isActive(); }
    // Draws its frames into `frames`, its window's pixels at the display's resolution, and puts them on screen
    // itself, instead of through Qt's painting: the same pixels. Shown, it puts its window on the display itself, the
    // first frame right behind. Null, or frames of another size: Qt paints it. Not owned; must outlive the view's
    // drawing, as its window does.
    void drawThrough(WindowFrames* frames) { m_frames = frames; }
    bool drawsItself() const { return m_frames != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();
    // The frames are there and fit the view.
    bool framesFit() const;
    // Where the drawing at t touches, in the display's pixels.
    QRegion areaAt(double t) const;
    // Clears `pixels`, draws the frame into the frames and puts those pixels on screen.
    void present(const QRegion& pixels);

    const Clock& m_clock;
    QDateTime m_start;
    QColor m_accent;
    double m_duration;
    Paint m_paint;
    Area m_area;
    double m_frameTime = 0;
    QTimer m_timer;
    WindowFrames* m_frames = nullptr;
};

// The ring that closes in on the centre of the screen when a session ends.
class CollapseRippleView final : public TimedOverlayView {
public:
    CollapseRippleView(const Clock& clock, QDateTime start, QColor accent, QWidget* parent = nullptr);
};

// The veil and glow that replace every ceremony under Reduce Motion.
class ReducedMotionFadeView final : public TimedOverlayView {
public:
    ReducedMotionFadeView(const Clock& clock, QDateTime start, QColor accent, QWidget* parent = nullptr);
};

} // namespace forvale
