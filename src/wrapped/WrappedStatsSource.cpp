#include "wrapped/WrappedStatsSource.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QPointer>

namespace forvale {

WrappedStatsSource::WrappedStatsSource(Runner runner, QObject* parent)
    : QObject(parent)
    , m_runner(std::move(runner))
{
}

void WrappedStatsSource::setHistory(SessionHistory history)
{
    m_history = std::move(history);
    ++m_version;
    m_ready.clear();
    m_running.clear();
}

std::shared_ptr<const WrappedStats> WrappedStatsSource::stats(
    WrappedPeriod period, const WrappedStats::Context& context)
{
    const Key key = keyFor(period, m_version, context);
    if (const auto found = m_ready.constFind(key); found != m_ready.constEnd())
        return *found;
    if (m_running.contains(key))
        return nullptr;
    m_running.insert(key);
    // The work holds its own share of the history, so it may outlive this object; the answer comes back through
    // the application object, which outlives every window, and is dropped when this source is gone.
    QPointer<WrappedStatsSource> self(this);
    // The context, catalogue included, is the worker's own copy.
    m_runner([self, key, history = m_history, asked = context] {
        auto stats = std::make_shared<const WrappedStats>(WrappedStats::compute(key.period, history.sessions(), asked));
        postToThreadOf(QCoreApplication::instance(), [self, key, stats] {
            if (self)
                self->deliver(key, stats);
        });
    });
    return nullptr;
}

WrappedStatsSource::Key WrappedStatsSource::keyFor(
    WrappedPeriod period, quint64 version, const WrappedStats::Context& context)
{
    const LocaleCalendar& calendar = context.calendar;
    return Key { period, version, calendar.localDate(context.now), context.dailyGoalHours, context.durationStyle,
        calendar.firstWeekday(), calendar.minimumDaysInFirstWeek(), calendar.timeZone().id(), calendar.locale().name(),
        context.skills };
}

void WrappedStatsSource::deliver(const Key& key, std::shared_ptr<const WrappedStats> stats)
{
    // An answer for a history read since is of no use.
    if (!m_running.remove(key))
        return;
    m_ready.insert(key, stats);
    emit ready(key.period);
}

} // namespace forvale
