#pragma once

#include "platform/Clock.h"
#include "platform/IdleSource.h"

namespace forvale::test {

// An idle reading the test sets. Given a clock, the reading grows as its steady time moves on from the last input,
// the way the real one does (setting the wall clock does not change it); without one it stays at what was last set.
class FakeIdleSource final : public IdleSource {
public:
    FakeIdleSource() = default;
    explicit FakeIdleSource(const SteadyClock& clock)
        : m_clock(&clock)
        , m_lastInputAtMs(clock.elapsedMs())
    {
    }

    double secondsSinceLastInput() const override
    {
        if (!m_available)
            return 0;
        if (!m_clock)
            return m_seconds;
        return static_cast<double>(m_clock->elapsedMs() - m_lastInputAtMs) / 1000.0;
    }
    bool isAvailable() const override { return m_available; }

    // The reading now; with a clock, the last input is moved to that many seconds before now.
    void setIdleSeconds(double seconds)
    {
        m_seconds = seconds;
        if (m_clock)
            m_lastInputAtMs = m_clock->elapsedMs() - static_cast<qint64>(seconds * 1000);
    }
    // The user touched the keyboard or mouse just now.
    void userInput() { setIdleSeconds(0); }
    void setAvailable(bool available) { m_available = available; }

private:
    const SteadyClock* m_clock = nullptr;
    qint64 m_lastInputAtMs = 0;
    double m_seconds = 0;
    bool m_available = true;
};

} // namespace forvale::test
