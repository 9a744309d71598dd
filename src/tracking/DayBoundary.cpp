#include "tracking/DayBoundary.h"

#include <QTimer>

#include <algorithm>

namespace forvale {

DayBoundary::DayBoundary(const Clock& clock, LocaleCalendar calendar, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_calendar(std::move(calendar))
    , m_today(m_calendar.localDate(clock.now()))
    , m_timer(new QTimer(this))
{
    // Never early: a check before midnight would only aim again.
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DayBoundary::check);
    aim();
}

DayBoundary::~DayBoundary() = default;

void DayBoundary::check()
{
    const QDate today = m_calendar.localDate(m_clock.now());
    const bool isNewDay = today != m_today;
    m_today = today;
    aim();
    if (isNewDay)
        emit dayChanged();
}

std::chrono::milliseconds DayBoundary::wait() const
{
    return m_timer->isActive() ? std::chrono::milliseconds(m_timer->interval()) : std::chrono::milliseconds(0);
}

void DayBoundary::aim()
{
    const QDateTime now = m_clock.now();
    const QDateTime next = m_calendar.startOfDate(m_today.addDays(1));
    // A moment into the new day, so the check finds it whatever the clock's rounding; a long wait is cut short.
    const qint64 wait = std::clamp<qint64>(now.msecsTo(next) + 1, 1, std::chrono::milliseconds(longestWait).count());
    m_timer->start(std::chrono::milliseconds(wait));
}

} // namespace forvale
