#pragma once

#include "platform/ReopenChannel.h"
#include "platform/linux/ReopenRequest.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace forvale {

// One request on its way to the running copy, moved on by the asking launch until it is answered or its time is up.
class ReopenAttempt {
public:
    enum class Outcome {
        pending,
        answered, // the running copy has reopened
        unanswered, // this way will not answer: nobody may, or the one there is not the copy that holds the data
    };
    virtual ~ReopenAttempt() = default;

    // Moves the request on without waiting.
    virtual Outcome advance() = 0;
    // A descriptor that becomes readable when there may be more to do; -1: none, the caller looks again shortly.
    virtual int descriptor() const { return -1; }

    // Moves every attempt on until one is answered, none can be, or `patience` has passed since `started`.
    static bool awaitAnswer(const std::vector<std::unique_ptr<ReopenAttempt>>& attempts,
        std::chrono::steady_clock::time_point started, std::chrono::milliseconds patience);
};

// A way between copies, the session bus or the runtime socket: the running copy listens on it, a later launch asks
// on it. The asker trusts an answer only from the process that holds the instance lock (`PeerCheck`), so another
// program at the same place cannot take the launch; the running copy acts on a request only while its asker still
// waits, so a copy that was stopped or hung does not bring up its panel once the asker has shown its alert.
class ReopenTransport : public ReopenChannel {
public:
    // Whether the process with this id holds the instance lock, and so may answer. Empty: any of the user's.
    using PeerCheck = std::function<bool(qint64 pid)>;
    // Called with whether the application reopened for the request (false: dropped, its asker gone).
    using Done = std::function<void(bool reopened)>;
    // Takes a request on the main thread, and calls `done` once, now or later.
    using Handler = std::function<void(const ReopenRequest&, Done done)>;

    // In place of the default: a request still awaited is announced (`reopenRequested`), then answered.
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setPeerCheck(PeerCheck check) { m_peerCheck = std::move(check); }
    // What this launch's launcher handed it, passed with the request.
    void setStartupIds(const StartupIds& ids) { m_startupIds = ids; }

    std::chrono::milliseconds patience() const { return m_patience; }

    // The way's part of asking: started with the request, moved on by the caller. None when there is nothing to ask
    // on (no bus, no runtime folder).
    virtual std::unique_ptr<ReopenAttempt> startAsking(const ReopenRequest& request) = 0;

    bool askToReopen() override;

protected:
    ReopenTransport(std::chrono::milliseconds patience, QObject* parent);

    // A request that came in, on the main thread.
    void take(const ReopenRequest& request, Done done);
    const PeerCheck& peerCheck() const { return m_peerCheck; }

private:
    std::chrono::milliseconds m_patience;
    Handler m_handler;
    PeerCheck m_peerCheck;
    StartupIds m_startupIds;
};

} // namespace forvale
