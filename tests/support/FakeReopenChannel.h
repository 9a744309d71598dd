#pragma once

#include "platform/ReopenChannel.h"

namespace forvale::test {

// A channel between copies held in memory: the test says whether a running copy answers a later launch's request,
// and plays a request arriving at this copy.
class FakeReopenChannel final : public ReopenChannel {
public:
    bool listen() override
    {
        ++listenCalls;
        return listens;
    }
    bool askToReopen() override
    {
        ++askCalls;
        return runningCopyAnswers;
    }

    // A later launch asked this copy to reopen.
    void requestReopen() { emit reopenRequested(); }

    bool listens = true;
    bool runningCopyAnswers = false;
    int listenCalls = 0;
    int askCalls = 0;
};

} // namespace forvale::test
