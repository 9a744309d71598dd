#pragma once

#include "platform/Clock.h"

#include <QTimeZone>

#include <algorithm>

namespace forvale::test {

// A wall clock and a steady clock that stand still until the test moves them. Moving on moves both; setting the
// wall clock back, or jumping it, moves only the wall clock, as a user or a time sync does: real time never runs
// backwards.
class FakeClock final : public Clock, public SteadyClock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc()))
        : m_now(std::move(start))
    {
    }
    QDateTime now() const override { return m_now; }
    qint64 elapsedMs() const override { return m_elapsedMs; }
    void set(const QDateTime& t)
    {
        if (m_now.isValid() && t.isValid())
            m_elapsedMs += std::max<qint64>(0, m_now.msecsTo(t));
        m_now = t;
    }
    void advance(qint64 seconds) { advanceMs(seconds * 1000); }
    void advanceMs(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_elapsedMs += std::max<qint64>(0, ms);
    }
    // The wall clock alone jumps by `seconds`, either way.
    void jumpWallClock(qint64 seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now;
    qint64 m_elapsedMs = 1'000'000;
};

} // namespace forvale::test
