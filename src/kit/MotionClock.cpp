#include "kit/MotionClock.h"

#include "platform/Workspace.h"

#include <QList>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <limits>

namespace forvale {

namespace {

class SystemMotionTimer final : public MotionTimer {
public:
    SystemMotionTimer(QObject* owner, std::function<void()> fire)
        : MotionTimer(owner)
        , m_timer(new QTimer(this))
    {
        // Frames and typing stand for elapsed time; they must not drift early.
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer, &QTimer::timeout, this, std::move(fire));
    }

    void start(double seconds, bool repeating) override
    {
        m_timer->setSingleShot(!repeating);
        m_timer->start(std::max(0, int(std::lround(seconds * 1000))));
    }
    void stop() override { m_timer->stop(); }
    bool isActive() const override { return m_timer->isActive(); }

private:
    QTimer* m_timer;
};

// The first of the clock's multiples of `interval` after `now`; a moment on one of them counts as passed, even a
// rounding error early.
double nextFrameAfter(double now, double interval)
{
    return (std::floor(now / interval + 1e-6) + 1) * interval;
}

} // namespace

// The one timer behind a clock's frame timers: it wakes when the earliest of them falls due and fires, in one pass,
// every one due then.
class FrameBeat final : public QObject {
public:
    class Timer;

    explicit FrameBeat(MotionClock& clock)
        : m_clock(clock)
        , m_timer(clock.createTimer(this, [this] { fire(); }))
    {
    }

    MotionClock& clock() const { return m_clock; }
    Timer* create(QObject* owner, std::function<void()> fire);
    // Sets the wakeup for the earliest frame due; none while no frame timer runs.
    void schedule();

private:
    void fire();

    MotionClock& m_clock;
    MotionTimer* m_timer;
    QList<QPointer<Timer>> m_timers;
    double m_wakeAt = std::numeric_limits<double>::infinity();
    bool m_firing = false;
};

class FrameBeat::Timer final : public MotionTimer {
public:
    Timer(QObject* owner, FrameBeat& beat, std::function<void()> fire)
        : MotionTimer(owner)
        , m_beat(&beat)
        , m_fire(std::move(fire))
    {
    }
    ~Timer() override
    {
        if (m_active && m_beat) {
            m_active = false;
            m_beat->schedule();
        }
    }

    void start(double seconds, bool repeating) override
    {
        m_interval = std::max(seconds, 0.001);
        m_repeating = repeating;
        m_active = true;
        ++m_starts;
        if (m_beat) {
            m_dueAt = nextFrameAfter(m_beat->clock().now(), m_interval);
            m_beat->schedule();
        }
    }
    void stop() override
    {
        m_active = false;
        ++m_starts;
        if (m_beat)
            m_beat->schedule();
    }
    bool isActive() const override { return m_active; }

    bool isDue(double now) const { return m_active && m_dueAt <= now + early; }
    double dueAt() const { return m_dueAt; }
    quint64 starts() const { return m_starts; }
    // Steps past the frame due at `now` and fires it.
    void fire(double now)
    {
        if (m_repeating)
            m_dueAt = nextFrameAfter(std::max(now, m_dueAt), m_interval);
        else
            m_active = false;
        // A copy: the step may destroy the timer's owner, and the timer with it.
        const std::function<void()> step = m_fire;
        step();
    }

private:
    // Timers count whole milliseconds: a wakeup a little early still fires what falls due at that frame.
    static constexpr double early = 0.002;

    QPointer<FrameBeat> m_beat;
    std::function<void()> m_fire;
    double m_interval = 0;
    double m_dueAt = 0;
    quint64 m_starts = 0;
    bool m_repeating = false;
    bool m_active = false;
};

FrameBeat::Timer* FrameBeat::create(QObject* owner, std::function<void()> fire)
{
    auto* timer = new Timer(owner, *this, std::move(fire));
    // Timers destroyed without ever firing leave their places here too.
    m_timers.removeIf([](const QPointer<Timer>& gone) { return gone.isNull(); });
    m_timers.append(timer);
    return timer;
}

void FrameBeat::schedule()
{
    // A pass sets the next wakeup once it has fired everything.
    if (m_firing)
        return;
    double earliest = std::numeric_limits<double>::infinity();
    for (const QPointer<Timer>& timer : std::as_const(m_timers)) {
        if (timer && timer->isActive())
            earliest = std::min(earliest, timer->dueAt());
    }
    if (std::isinf(earliest)) {
        m_timer->stop();
        m_wakeAt = earliest;
        return;
    }
    if (m_timer->isActive() && earliest == m_wakeAt)
        return;
    m_wakeAt = earliest;
    m_timer->start(std::max(0.0, earliest - m_clock.now()), false);
}

void FrameBeat::fire()
{
    m_firing = true;
    const double now = m_clock.now();
    QList<std::pair<QPointer<Timer>, quint64>> due;
    for (const QPointer<Timer>& timer : std::as_const(m_timers)) {
        if (timer && timer->isDue(now))
            due.append({ timer, timer->starts() });
    }
    for (const auto& [timer, starts] : std::as_const(due)) {
        // Not one that an earlier step of this frame stopped, started again or destroyed.
        if (timer && timer->starts() == starts)
            timer->fire(now);
    }
    m_firing = false;
    m_timers.removeIf([](const QPointer<Timer>& timer) { return timer.isNull(); });
    m_wakeAt = std::numeric_limits<double>::infinity();
    schedule();
}

MotionClock::MotionClock() = default;

MotionClock::~MotionClock() = default;

MotionTimer* MotionClock::createFrameTimer(QObject* owner, std::function<void()> fire)
{
    if (!m_frameBeat)
        m_frameBeat = std::make_unique<FrameBeat>(*this);
    return m_frameBeat->create(owner, std::move(fire));
}

MotionTimer* MotionClock::after(QObject* owner, double seconds, std::function<void()> step)
{
    auto timer = std::make_shared<QPointer<MotionTimer>>();
    MotionTimer* created = createTimer(owner, [timer, step = std::move(step)] {
        if (MotionTimer* self = *timer)
            self->deleteLater();
        step();
    });
    *timer = created;
    created->start(seconds, false);
    return created;
}

SystemMotionClock::SystemMotionClock(std::function<bool()> reduceMotion)
    : m_reduceMotion(std::move(reduceMotion))
{
    m_elapsed.start();
}

double SystemMotionClock::now() const
{
    return double(m_elapsed.nsecsElapsed()) / 1e9;
}

bool SystemMotionClock::reduceMotion() const
{
    return m_reduceMotion && m_reduceMotion();
}

MotionTimer* SystemMotionClock::createTimer(QObject* owner, std::function<void()> fire)
{
    return new SystemMotionTimer(owner, std::move(fire));
}

void MotionClock::follow(Workspace& workspace)
{
    QObject::connect(
        &workspace, &Workspace::reduceMotionChanged, &m_reduceMotionChanges, [this] { announceReduceMotionChanged(); });
}

} // namespace forvale
