#pragma once

#include "platform/Clock.h"
#include "platform/IdleSource.h"

namespace forvale::test {

// An idle reading the test sets. Given a clock, the reading grows as the clock moves on from the last
// input, the way the real one does; without one it stays at what was last set.
class FakeIdleSource final : public IdleSource {
public:
    FakeIdleSource() = default;
    explicit FakeIdleSource(const Clock& clock)
        : m_clock(&clock)
        , m_lastInputAt(clock.now())
    {
    }

    double secondsSinceLastInput() const override
    {
        if (!m_available)
            return 0;
        if (!m_clock)
            return m_seconds;
        return static_cast<double>(m_lastInputAt.msecsTo(m_clock->now())) / 1000.0;
    }
    bool isAvailable() const override { return m_available; }

    // The reading now; with a clock, the last input is moved to that many seconds before now.
    void setIdleSeconds(double seconds)
    {
        m_seconds = seconds;
        if (m_clock)
            m_lastInputAt = m_clock->now().addMSecs(-static_cast<qint64>(seconds * 1000));
    }
    // The user touched the keyboard or mouse just now.
    void userInput() { setIdleSeconds(0); }
    void setAvailable(bool available) { m_available = available; }

private:
    const Clock* m_clock = nullptr;
    QDateTime m_lastInputAt;
    double m_seconds = 0;
    bool m_available = true;
};

} // namespace forvale::test
