#pragma once

#include "kit/Spring.h"

#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QTransform>

#include <functional>

class QWidget;

namespace forvale {

class MotionClock;
class MotionTimer;

// How entering content is drawn at a moment: its opacity, and a scale about an anchor (a unit point of the
// content that stays put) followed by a vertical offset.
struct EntranceLook {
    qreal opacity = 1;
    qreal scaleX = 1;
    qreal scaleY = 1;
    QPointF anchor { 0.5, 0.5 };
    qreal offsetY = 0;

    QTransform transform(const QRectF& rect) const;
    bool isFinal() const;
    friend bool operator==(const EntranceLook&, const EntranceLook&) = default;
};

// The staggered entrance of a piece of a recap page. Attached to a widget, it keeps the widget's place in the
// layout and draws it through a graphics effect (or has the widget draw itself so, see `Drawing`): hidden from creation
// until the widget first comes on screen; then, after the delay, carried to its place by the spring; then drawn
// plainly. Reduce Motion, asked when the widget comes on screen, shows it in place at once. It plays once: hiding and
// showing the widget again changes nothing. Its timers are its own children, so nothing runs once the widget is gone.
class Entrance : public QObject {
    Q_OBJECT
public:
    QWidget* content() const { return m_content; }
    double delay() const { return m_delay; }
    const Spring& spring() const { return m_spring; }

    // Whether the content came on screen (the entrance's flag, set then, as its animation is).
    bool isShown() const { return m_shown; }
    // The spring's progress now: 0 hidden, 1 in place (a spring may pass 1 on the way).
    double progress() const;
    bool isSettled() const { return m_settled; }
    EntranceLook look() const { return m_settled ? EntranceLook() : lookAt(progress()); }
    virtual EntranceLook lookAt(double progress) const = 0;

    // The content's whole drawing at a device pixel ratio when it has it ready (a surface drawn ahead), else a null
    // pixmap. Given one, the effect composes that surface at each frame instead of having the content draw itself
    // into a new one: the same pixels, without the content's costly drawing in a frame of the animation.
    using ReadyDrawing = std::function<QPixmap(qreal devicePixelRatio)>;
    void setReadyDrawing(ReadyDrawing ready) { m_ready = std::move(ready); }
    QPixmap readyDrawing(qreal devicePixelRatio) const { return m_ready ? m_ready(devicePixelRatio) : QPixmap(); }

protected:
    // Where the look is applied: through a graphics effect the entrance puts on the content, or by the content's own
    // painting, which reads `look()` and is repainted at every frame. A widget that sits inside another graphics
    // effect (a step that fades in) draws its own: Qt draws nested effects with two painters on one device.
    enum class Drawing { effect, byContent };
    Entrance(QWidget* content, MotionClock& clock, double delay, Spring spring, Drawing drawing = Drawing::effect);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void begin();
    void frame();
    void settle();

    QPointer<QWidget> m_content;
    MotionClock& m_clock;
    double m_delay;
    Spring m_spring;
    bool m_shown = false;
    bool m_settled = false;
    double m_animationStart = 0;
    MotionTimer* m_frames = nullptr;
    QPointer<QObject> m_effect;
    ReadyDrawing m_ready;
};

// Fades in while rising 12 into place or, slammed, while shrinking from 1.12 to its size, a little faster and
// bouncier. Starts 0.05 + 0.075 × order seconds after it comes on screen.
class CascadeIn final : public Entrance {
    Q_OBJECT
public:
    CascadeIn(QWidget* content, int order, bool slam, MotionClock& clock);

    static double delayFor(int order);
    static Spring springFor(bool slam);
    EntranceLook lookAt(double progress) const override;

private:
    bool m_slam;
};

// Fades in while growing from `fromScale` to its size; starts `baseDelay` + 0.07 × order seconds after it comes on
// screen.
class PopIn final : public Entrance {
    Q_OBJECT
public:
    PopIn(QWidget* content, int order, double baseDelay, double fromScale, MotionClock& clock);

    static double delayFor(int order, double baseDelay);
    static Spring entranceSpring();
    EntranceLook lookAt(double progress) const override;

private:
    double m_fromScale;
};

enum class GrowAxis { horizontal, vertical };

// Grows from 0.001 of its size along the axis, from its leading edge or its base, without fading; starts
// `baseDelay` + 0.06 × order seconds after it comes on screen.
class GrowIn final : public Entrance {
    Q_OBJECT
public:
    GrowIn(QWidget* content, int order, GrowAxis axis, double baseDelay, MotionClock& clock);

    static double delayFor(int order, double baseDelay);
    static Spring entranceSpring();
    EntranceLook lookAt(double progress) const override;

private:
    GrowAxis m_axis;
};

// The pages' shorthands; each returns the entrance it attached to `content`.
CascadeIn* cascade(QWidget* content, int order, MotionClock& clock, bool slam = false);
PopIn* popIn(QWidget* content, int order, double after, double from, MotionClock& clock);
GrowIn* growIn(QWidget* content, int order, GrowAxis axis, double after, MotionClock& clock);

} // namespace forvale
