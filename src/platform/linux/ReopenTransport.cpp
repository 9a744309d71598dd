/*
 * Runs both sides of a reopen. `askToReopen` makes one request, hands it to the subclass's
 * `startAsking` and lets `awaitAnswer` move it on. `take` passes an incoming request to the
 * handler set by `setHandler`, when there is one. Otherwise it drops a stale request and, for a
 * live one, emits `reopenRequested` and reports success.
 */
#include "platform/linux/ReopenTransport.h"

#include <algorithm>

#include <poll.h>

namespace forvale {

bool ReopenAttempt::awaitAnswer(const std::vector<std::unique_ptr<ReopenAttempt>>& attempts,
    std::chrono::steady_clock::time_point started, std::chrono::milliseconds patience)
{
    using namespace std::chrono;
    // A way without a descriptor (the bus's reply) is looked at this often.
    constexpr milliseconds lookAgain { 10 };
    std::vector<ReopenAttempt*> pending;
    for (const auto& attempt : attempts) {
        // A null attempt (nothing to ask on) is skipped. With no attempts at all, the loop never
        // runs and the answer is false.
        if (attempt)
            pending.push_back(attempt.get());
    }
    const steady_clock::time_point giveUpAt = started + patience;
    while (!pending.empty()) {
        for (auto it = pending.begin(); it != pending.end();) {
            switch ((*it)->advance()) {
            case ReopenAttempt::Outcome::answered:
                return true;
            case ReopenAttempt::Outcome::unanswered:
                it = pending.erase(it);
                break;
            case ReopenAttempt::Outcome::pending:
                ++it;
                break;
            }
        }
        // The time is checked only after a full pass, so even zero patience advances each attempt
        // once.
        const milliseconds left = duration_cast<milliseconds>(giveUpAt - steady_clock::now());
        if (pending.empty() || left <= milliseconds::zero())
            return false;
        // The wait is min(left, 10 ms): with 300 ms left, 10 ms. Attempts without a descriptor are
        // thus looked at again soon. With no descriptors, `poll` only sleeps.
        std::vector<pollfd> readable;
        for (const ReopenAttempt* attempt : pending) {
            if (attempt->descriptor() >= 0)
                readable.push_back(pollfd { attempt->descriptor(), POLLIN, 0 });
        }
        (void)::poll(readable.data(), readable.size(), static_cast<int>(std::min(left, lookAgain).count()));
    }
    return false;
}

ReopenTransport::ReopenTransport(std::chrono::milliseconds patience, QObject* parent)
    : ReopenChannel(parent)
    , m_patience(patience)
{
}

bool ReopenTransport::askToReopen()
{
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<ReopenAttempt>> attempts;
    // Patience is counted from before the request is made, matching the deadline that `make` sets.
    attempts.push_back(startAsking(ReopenRequest::make(m_startupIds, m_patience)));
    return ReopenAttempt::awaitAnswer(attempts, started, m_patience);
}

void ReopenTransport::take(const ReopenRequest& request, Done done)
{
    // A handler takes over completely, including the staleness check and calling `done`.
    if (m_handler) {
        m_handler(request, std::move(done));
        return;
    }
    // `done(false)` lets the way drop the request without answering it.
    if (request.isStale()) {
        done(false);
        return;
    }
    emit reopenRequested();
    done(true);
}

} // namespace forvale
