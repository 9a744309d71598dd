#pragma once

#include "kit/Spring.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace forvale {

class MotionClock;
class MotionTimer;
class PageTurnCanvas;

// Where the recap's current page sits. A new page replaces the old one at once or with the page turn: the new
// page slides in 44 from the side it comes from while fading in, the old one shrinks to 0.96, drifts 20 the other
// way and fades out, on one spring (response 0.38 s, damping 0.82). Reduce Motion, asked at each turn, turns
// instantly. The turn is drawn across the whole width of the window, not cut at the page area's edges: a page
// sliding in over the margin is seen whole up to the window's edge.
class WrappedPageStack : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal insertionOffset = 44;
    static constexpr qreal removalOffset = 20;
    static constexpr qreal removalScale = 0.96;
    static Spring turnSpring();

    explicit WrappedPageStack(MotionClock& clock, QWidget* parent = nullptr);
    ~WrappedPageStack() override;

    // Shows `page` (taking it) in place of the current one; `direction` is 1 forward, -1 back.
    void setPage(QWidget* page, int direction, bool animate);
    QWidget* page() const { return m_page; }
    bool isTurning() const { return m_frames != nullptr; }
    // The turn's progress, 1 when no turn runs.
    double progress() const;
    int direction() const { return m_direction; }
    // What draws the turn while one runs: the window's width across, the page area's height down.
    QWidget* turnCanvas() const { return m_canvas; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    friend class PageTurnCanvas;
    void paintTurn(QPainter& painter);
    void placeCanvas();
    void frame();
    void finishTurn();
    QRect offstage() const;

    MotionClock& m_clock;
    QPointer<QWidget> m_page;
    // Kept from turn to turn: made afresh, their memory's pages were first touched in a turn's first frames, some
    // 20 ms of it on a scaled screen.
    QPixmap m_outgoing;
    QPixmap m_incoming;
    int m_direction = 1;
    double m_turnStart = 0;
    MotionTimer* m_frames = nullptr;
    QPointer<QWidget> m_canvas;
};

} // namespace forvale
