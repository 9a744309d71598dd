#pragma once

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace forvale {

// The newest of one kind of job run off the UI thread. Each start makes the jobs before it stale; every job's result
// still comes back (it may hand back what the job held), and `arrived` tells whether it is the one wanted. UI thread
// only, apart from `backTo`'s work.
class LatestResult {
public:
    using Token = quint64;

    // A new job: the ones out before it are stale.
    Token start()
    {
        ++m_out;
        m_waiting = true;
        return ++m_latest;
    }
    // No job out is wanted any more.
    void drop()
    {
        ++m_latest;
        m_waiting = false;
    }
    // A job's result came back: true when it is the newest one's, which nothing dropped since.
    bool arrived(Token token)
    {
        --m_out;
        if (token != m_latest || !m_waiting)
            return false;
        m_waiting = false;
        return true;
    }
    // Whether the newest job's result is still to come.
    bool isWaiting() const { return m_waiting; }
    // Jobs started and not yet back, stale or not.
    int out() const { return m_out; }

    // Runs `take(owner)` on the owner's thread, unless the owner (or the application) is gone by then.
    template <typename Owner, typename Take> static void backTo(const QPointer<Owner>& owner, Take&& take)
    {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        postToThreadOf(application, [owner, take = std::forward<Take>(take)]() mutable {
            if (owner)
                take(*owner);
        });
    }

private:
    Token m_latest = 0;
    int m_out = 0;
    bool m_waiting = false;
};

} // namespace forvale
