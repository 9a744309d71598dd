#pragma once

#include "kit/MotionClock.h"

#include <QList>
#include <QPointer>

#include <algorithm>
#include <limits>

namespace forvale::test {

// A motion clock that stands still until the test steps it; stepping fires every timer that falls due on the way,
// in time order, each at its own moment.
class FakeMotionClock final : public MotionClock {
public:
    double now() const override { return m_now; }
    bool reduceMotion() const override { return reducesMotion; }
    MotionTimer* createTimer(QObject* owner, std::function<void()> fire) override
    {
        auto* timer = new Timer(owner, *this, std::move(fire));
        m_timers.append(timer);
        return timer;
    }

    void advance(double seconds)
    {
        const double target = m_now + seconds;
        while (Timer* next = nextDue(target)) {
            m_now = std::max(m_now, next->dueAt);
            if (next->repeating)
                next->dueAt += std::max(next->interval, 1e-6);
            else
                next->active = false;
            // A copy: the step may destroy the timer's owner, and the timer with it.
            const std::function<void()> fire = next->fire;
            fire();
        }
        m_now = std::max(m_now, target);
        m_timers.removeIf([](const QPointer<Timer>& timer) { return timer.isNull(); });
    }
    // Steps in frames of a sixtieth of a second (the last one shorter), as a display would.
    void advanceInFrames(double seconds)
    {
        const double target = m_now + seconds;
        while (m_now + frameInterval < target)
            advance(frameInterval);
        advance(target - m_now);
    }

    // Steps to the moment the next timer falls due, at most `limit` ahead, and fires whatever falls due then: one
    // wakeup of an event loop, as the process would have it.
    void advanceToNextTimer(double limit)
    {
        const Timer* next = nextDue(m_now + limit);
        advance(next ? std::max(0.0, next->dueAt - m_now) : limit);
    }

    // Timers still alive and running; a destroyed owner takes its timers with it.
    int activeTimers() const
    {
        return int(std::count_if(
            m_timers.begin(), m_timers.end(), [](const QPointer<Timer>& timer) { return timer && timer->active; }));
    }

    bool reducesMotion = false;

private:
    class Timer final : public MotionTimer {
    public:
        Timer(QObject* owner, FakeMotionClock& clock, std::function<void()> fireFunction)
            : MotionTimer(owner)
            , m_clock(clock)
            , fire(std::move(fireFunction))
        {
        }
        void start(double seconds, bool repeatingTimer) override
        {
            interval = seconds;
            repeating = repeatingTimer;
            dueAt = m_clock.now() + seconds;
            active = true;
        }
        void stop() override { active = false; }
        bool isActive() const override { return active; }

        FakeMotionClock& m_clock;
        std::function<void()> fire;
        double dueAt = 0;
        double interval = 0;
        bool repeating = false;
        bool active = false;
    };

    Timer* nextDue(double target) const
    {
        Timer* next = nullptr;
        double earliest = std::numeric_limits<double>::infinity();
        for (const QPointer<Timer>& timer : m_timers) {
            if (timer && timer->active && timer->dueAt <= target + 1e-9 && timer->dueAt < earliest) {
                earliest = timer->dueAt;
                next = timer;
            }
        }
        return next;
    }

    double m_now = 1000;
    QList<QPointer<Timer>> m_timers;
};

} // namespace forvale::test
