#pragma once

#include "recap/WrappedPeriod.h"
#include "recap/WrappedStats.h"
#include "tracking/SessionHistory.h"
#include "tracking/Skill.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

namespace forvale {

// The recap's figures for the window: each computed once for everything the computation reads (period, history
// version, day, daily goal, duration style, calendar and skill catalogue), off the main thread, and kept until the
// history changes. The window asks for what it needs and draws from what is ready; a computation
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

    // The figures of `period` for the history held, the day of `context.now` and the rest of `context` and the
    // catalogue as they are now; none while they are computed.
    // Asking starts the computation once; asking again while it runs starts nothing.
    std::shared_ptr<const WrappedStats> stats(WrappedPeriod period, const WrappedStats::Context& context);
    // Whether a computation for the history held is still out.
    bool isComputing() const { return !m_running.isEmpty(); }

signals:
    void ready(WrappedPeriod period);

private:
    // Within a day, `now` moves only sessions that start in the future, which a clock change alone makes: the
    // day stands for it, so figures are not recomputed at every evaluation.
    struct Key {
        WrappedPeriod period = WrappedPeriod::today;
        quint64 version = 0;
        QDate day;
        double dailyGoalHours = 0;
        DurationStyle durationStyle = DurationStyle::natural;
        int firstWeekday = 1;
        int minimumDaysInFirstWeek = 1;
        QByteArray timeZone;
        QString locale;
        QList<Skill> skills;
        friend bool operator==(const Key&, const Key&) = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept
    {
        seed = qHashMulti(seed, key.period, key.version, key.day, key.dailyGoalHours, int(key.durationStyle),
            key.firstWeekday, key.minimumDaysInFirstWeek, key.timeZone, key.locale);
        for (const Skill& skill : key.skills)
            seed = qHashMulti(seed, skill.id(), skill.name(), skill.hexRGB());
        return seed;
    }
    static Key keyFor(WrappedPeriod period, quint64 version, const WrappedStats::Context& context);

    void deliver(const Key& key, std::shared_ptr<const WrappedStats> stats);

    Runner m_runner;
    SessionHistory m_history;
    quint64 m_version = 0;
    QHash<Key, std::shared_ptr<const WrappedStats>> m_ready;
    QSet<Key> m_running;
};

} // namespace forvale
