#pragma once

#include "recap/WrappedPeriod.h"
#include "recap/WrappedStats.h"
#include "tracking/SessionHistory.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

namespace forvale {

// The recap's figures for the window: each computed once per period, history version and day, off the main thread,
// and kept until the history changes. The window asks for what it needs and draws from what is ready; a computation
// that comes back announces itself with `ready`.
class WrappedStatsSource : public QObject {
    Q_OBJECT
public:
    // Runs a piece of work off the main thread (in tests, wherever the test likes).
    using Runner = std::function<void(std::function<void()> work)>;

    explicit WrappedStatsSource(Runner runner, QObject* parent = nullptr);

    // A history read afresh: a new version, and nothing computed for an older one is used again.
    void setHistory(SessionHistory history);
    const SessionHistory& history() const { return m_history; }
    quint64 version() const { return m_version; }

    // The figures of `period` for the history held and the day of `context.now`; none while they are computed.
    // Asking starts the computation once; asking again while it runs starts nothing.
    std::shared_ptr<const WrappedStats> stats(WrappedPeriod period, const WrappedStats::Context& context);

signals:
    void ready(WrappedPeriod period);

private:
    struct Key {
        WrappedPeriod period = WrappedPeriod::today;
        quint64 version = 0;
        QDate day;
        friend bool operator==(const Key&, const Key&) = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.period, key.version, key.day);
    }

    void deliver(const Key& key, std::shared_ptr<const WrappedStats> stats);

    Runner m_runner;
    SessionHistory m_history;
    quint64 m_version = 0;
    QHash<Key, std::shared_ptr<const WrappedStats>> m_ready;
    QSet<Key> m_running;
};

} // namespace forvale
