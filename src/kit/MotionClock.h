#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <memory>

namespace forvale {

class FrameBeat;
class Workspace;

// A delayed or repeating step of an animation. It is a child of the object whose state it changes, so it dies with
// that object and a step never runs after its owner is gone.
class MotionTimer : public QObject {
public:
    using QObject::QObject;

    // Fires once `seconds` after the call or, repeating, every `seconds`; starting again restarts it.
    virtual void start(double seconds, bool repeating) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Where the motion clock tells that the desktop's Reduce Motion setting changed: what holds a motion decided by it (a
// pulse, a stepping highlight) asks `reduceMotion()` again. Motion that starts later asks anyway.
class ReduceMotionChanges final : public QObject {
    Q_OBJECT
signals:
    void changed();
};

// The one clock behind the interface's animations: the time every frame is drawn at, the timers of delayed steps
// and frames, and the Reduce Motion setting, asked at the moment motion is about to start. Tests pass a clock they
// step by hand, so no test waits for an animation.
class MotionClock {
public:
    // A display frame.
    static constexpr double frameInterval = 1.0 / 60;

    MotionClock();
    virtual ~MotionClock();

    // Seconds on a steady scale; only differences mean anything.
    virtual double now() const = 0;
    virtual bool reduceMotion() const = 0;
    // A stopped timer owned by `owner` that calls `fire` each time it fires.
    virtual MotionTimer* createTimer(QObject* owner, std::function<void()> fire) = 0;

    // A one-shot step `seconds` from now, owned by `owner`; the timer removes itself once it has fired.
    MotionTimer* after(QObject* owner, double seconds, std::function<void()> step);

    // A stopped timer for the frames of an animation, owned by `owner`. It fires on the clock's multiples of the
    // interval it is started with (the first one after the start), and every frame timer of the clock runs on one
    // timer of the clock's own: animations whose intervals divide one another (a thirtieth and a fifteenth of a
    // second) draw in the same frames, so their window repaints, flushes and wakes the process once for all of them.
    MotionTimer* createFrameTimer(QObject* owner, std::function<void()> fire);

    // Heard of by what holds motion; announced at each change the desktop reports (`follow`).
    ReduceMotionChanges& reduceMotionChanges() { return m_reduceMotionChanges; }
    void announceReduceMotionChanged() { emit m_reduceMotionChanges.changed(); }
    // Announces every change of the workspace's Reduce Motion, for as long as both live.
    void follow(Workspace& workspace);

private:
    ReduceMotionChanges m_reduceMotionChanges;
    std::unique_ptr<FrameBeat> m_frameBeat; // made with the first frame timer
};

// Real time from a steady clock; timers are precise Qt timers on the main thread.
class SystemMotionClock final : public MotionClock {
public:
    explicit SystemMotionClock(std::function<bool()> reduceMotion);

    double now() const override;
    bool reduceMotion() const override;
    MotionTimer* createTimer(QObject* owner, std::function<void()> fire) override;

private:
    QElapsedTimer m_elapsed;
    std::function<bool()> m_reduceMotion;
};

} // namespace forvale
