#include "platform/ShortTurns.h"

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

using namespace forvale;
using namespace std::chrono_literals;

namespace {

// The turn the kernel gives the calling thread, from its own account of the thread; none where it keeps no such
// account (a kernel without custom turns, or without its scheduler's debug figures).
std::optional<long long> kernelsTurnNs()
{
    QFile sched(QStringLiteral("/proc/thread-self/sched"));
    if (!sched.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : sched.readAll().split('\n')) {
        if (line.startsWith("se.slice"))
            return line.split(':').value(1).trimmed().toLongLong();
    }
    return std::nullopt;
}

} // namespace

// The calling thread asks for short turns while the outermost request lives, and has its usual ones back after it;
// the kernel, where it says, gives exactly those; another thread's turns are its own.
TEST(ShortTurns, TheOutermostRequestHoldsTheThreadsTurnsWhileItLives)
{
    const std::optional<long long> usual = kernelsTurnNs();
    EXPECT_EQ(ShortTurns::current(), 0us);
    {
        ShortTurns outer(700us);
        EXPECT_EQ(ShortTurns::current(), 700us);
        if (usual)
            EXPECT_EQ(kernelsTurnNs(), 700000);
        {
            ShortTurns inner(300us);
            EXPECT_EQ(ShortTurns::current(), 700us) << "an inner request changed the turns";
        }
        EXPECT_EQ(ShortTurns::current(), 700us) << "an inner request ended the outer one";
        std::optional<long long> otherThreads;
        std::chrono::microseconds otherAsked { -1 };
        std::thread([&] {
            otherThreads = kernelsTurnNs();
            otherAsked = ShortTurns::current();
        }).join();
        EXPECT_EQ(otherAsked, 0us);
        EXPECT_EQ(otherThreads, usual);
    }
    EXPECT_EQ(ShortTurns::current(), 0us);
    EXPECT_EQ(kernelsTurnNs(), usual) << "the thread's usual turns did not come back";
}
