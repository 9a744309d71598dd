#include "platform/ShortTurns.h"

#include <cerrno>
#include <cstdint>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace forvale {

namespace {

// The kernel's struct sched_attr, as far as it is needed here (its first version's size).
struct SchedulingAttributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime; // for the usual policy: the turn asked for, in nanoseconds; 0: the kernel's own
    std::uint64_t deadline;
    std::uint64_t period;
};

thread_local int depth = 0;
thread_local std::chrono::microseconds asked { 0 };

// Asks for turns of `turn` (zero: the kernel's own) under the usual policy, the thread's niceness kept. False where
// the thread runs under another policy or the call fails.
bool askFor(std::chrono::microseconds turn)
{
    // The policy comes with the flag below set while turns are asked for.
    constexpr int resetOnForkPolicy = 0x40000000;
    if ((::sched_getscheduler(0) & ~resetOnForkPolicy) != SCHED_OTHER)
        return false;
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, thread);
    if (nice == -1 && errno != 0)
        return false;
    SchedulingAttributes attributes {};
    attributes.size = sizeof attributes;
    attributes.policy = SCHED_OTHER;
    // A thread started meanwhile begins with the kernel's own turns, not these.
    constexpr std::uint64_t resetOnFork = 0x01;
    attributes.flags = turn.count() != 0 ? resetOnFork : 0;
    attributes.nice = nice;
    attributes.runtime = static_cast<std::uint64_t>(std::chrono::nanoseconds(turn).count());
    return ::syscall(SYS_sched_setattr, 0, &attributes, 0) == 0;
}

} // namespace

ShortTurns::ShortTurns(std::chrono::microseconds turn)
{
    if (depth++ == 0 && askFor(turn))
        asked = turn;
}

ShortTurns::~ShortTurns()
{
    if (--depth == 0 && asked.count() != 0) {
        askFor(std::chrono::microseconds(0));
        asked = std::chrono::microseconds(0);
    }
}

std::chrono::microseconds ShortTurns::current()
{
    return asked;
}

} // namespace forvale
