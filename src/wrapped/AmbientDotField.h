#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QWidget>

#include <optional>

class QPainter;

namespace forvale {

class MotionClock;
class MotionTimer;

// The slow living background behind the recap's pages: 46 faint dots drifting on small orbits and twinkling, and
// now and then a shooting star. Its motion is a pure function of the clock, so a frozen field resumes in step. It
// redraws at most 30 times a second, only while its window is active; under Reduce Motion it is one still frame at
// time 0 without the star. It takes no input. While only the dots drift it redraws 15 times a second: a dot then moves
// less than a fifth of a point and its alpha by about one step of 255 between frames, and each frame wakes the process
// and repaints whatever lies over the dots; the shooting star, which crosses hundreds of points a second, gets 30. Its
// frames are frame timers of the clock, on its fifteenths and thirtieths of a second, so what else moves in the window
// on such frames (the hour wall's ring) repaints with the dots, not between them.
class AmbientDotField : public QWidget {
    Q_OBJECT
public:
    struct Dot {
        double baseX; // of the width, 0.03 … 0.97
        double baseY; // of the height, 0.03 … 0.97
        double ampX; // orbit, 2 … 5
        double ampY; // 1.5 … 4
        double speed; // 0.08 … 0.2
        double phase;
        double radius; // 1 … 1.5
        int group; // 0 white, 1 violet, 2 rose
    };
    static constexpr int dotCount = 46;
    static constexpr double frameInterval = 1.0 / 30;
    static constexpr double driftFrameInterval = 1.0 / 15;

    // The fixed table, computed once for the process.
    static const QList<Dot>& dots();

    // Where a dot is at time `t` in a field of `size`, and its alpha.
    static QPointF position(const Dot& dot, const QSizeF& size, double t);
    static double alpha(const Dot& dot, double t);

    struct Star {
        QPointF head;
        double alpha;
    };
    // The shooting star of the 8-second window holding `t`, while it crosses: the first 1.1 s of a little over half
    // of the windows.
    static std::optional<Star> shootingStar(const QSizeF& size, double t);

    // How the dots are clipped: by the painter's clip alone, or each also by its own box (the same pixels).
    enum class Clip { whole, eachItsOwn };
    // One frame at time `t`: the dots, then (unless left out) the star.
    static void paintField(QPainter& painter, const QSizeF& size, double t, bool withStar, Clip clip = Clip::whole);
    static void drawShootingStar(QPainter& painter, const QSizeF& size, double t);
    // What changes from the frame at `from` to the one at `to`: every dot's box at both moments, and the star's.
    static QRegion changedRegion(const QSizeF& size, double from, double to, bool withStar);
    // How long after the frame at `t` the next one comes: `frameInterval` while the star crosses or is about to,
    // `driftFrameInterval` otherwise.
    static double frameIntervalAfter(const QSizeF& size, double t, bool withStar);

    explicit AmbientDotField(MotionClock& clock, QWidget* parent = nullptr);

    // The time the field is drawn at now: the clock's while it moves, the moment it froze while its window is
    // inactive, 0 under Reduce Motion.
    double frameTime() const { return m_frameTime; }
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    // What a dot of `radius` at `centre` draws in, its smoothing included; the star's at t, while it crosses.
    static QRectF box(const QPointF& centre, double radius);
    static std::optional<QRectF> starBounds(const QSizeF& size, double t);
    void follow();
    void frame();

    MotionClock& m_clock;
    MotionTimer* m_frames;
    bool m_still = false;
    bool m_windowActive = false;
    double m_frameTime = 0;
    double m_frameInterval = 0; // of the running frame timer
};

} // namespace forvale
