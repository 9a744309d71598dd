#pragma once

#include <chrono>

namespace forvale {

// While it lives, the calling thread asks the scheduler for turns of `turn` on the processor rather than its usual
// few milliseconds: a thread that wakes with a shorter turn due may take the processor from a busy one at once, so a
// thread that draws a frame at every display refresh waits less behind busy threads for each, while its share of the
// processor stays what it was. Nested on one thread, the outermost one counts. Where the kernel takes no such request
// (Linux before 6.12, or a thread under another policy), nothing changes. Threads started meanwhile get the usual
// turns. The thread that made it must end it.
class ShortTurns {
public:
    explicit ShortTurns(std::chrono::microseconds turn = defaultTurn);
    ~ShortTurns();
    ShortTurns(const ShortTurns&) = delete;
    ShortTurns& operator=(const ShortTurns&) = delete;

    static constexpr std::chrono::microseconds defaultTurn { 500 };

    // The turn the calling thread asked for now; zero when it asked for none (tests, measurements).
    static std::chrono::microseconds current();
};

} // namespace forvale
