#pragma once

#include "platform/Clock.h"
#include "tracking/LocaleCalendar.h"

#include <QDate>
#include <QObject>

#include <chrono>

class QTimer;

namespace forvale {

// Tells when the local day changes while the application runs: at midnight, or when a clock or time-zone change
// moves "today". What a window shows of days ("Today", "This week", the day a note is filed under) moves on with it.
// One timer aimed at the next local midnight, never waiting longer than `longestWait`, so a machine that slept
// through midnight catches up soon after it wakes. Main thread only.
class DayBoundary : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::minutes longestWait { 15 };

    explicit DayBoundary(const Clock& clock, LocaleCalendar calendar = {}, QObject* parent = nullptr);
    ~DayBoundary() override;

    // The local day as last seen.
    QDate today() const { return m_today; }
    // What the timer runs: announces a new day when the local date of now is another than the one last seen, and
    // aims the timer again.
    void check();
    // How long the timer waits now.
    std::chrono::milliseconds wait() const;

signals:
    void dayChanged();

private:
    void aim();

    const Clock& m_clock;
    LocaleCalendar m_calendar;
    QDate m_today;
    QTimer* m_timer;
};

} // namespace forvale
