#include "kit/MotionClock.h"

#include "platform/Workspace.h"

#include <QPointer>
#include <QTimer>

#include <cmath>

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

} // namespace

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
