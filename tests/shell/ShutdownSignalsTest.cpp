#include "shell/ShutdownSignals.h"

#include "support/TestEnvironment.h"

#include <QList>

#include <gtest/gtest.h>

#include <csignal>

using namespace forvale;

namespace {

void (*handlerOf(int signalNumber))(int)
{
    struct sigaction current { };
    ::sigaction(signalNumber, nullptr, &current);
    return current.sa_handler;
}

} // namespace

TEST(ShutdownSignals, EachSignalArrivesOnTheMainThreadAndTheOldHandlersComeBack)
{
    const auto termBefore = handlerOf(SIGTERM);
    const auto intBefore = handlerOf(SIGINT);
    const auto hupBefore = handlerOf(SIGHUP);
    {
        ShutdownSignals shutdown;
        ASSERT_TRUE(shutdown.isListening());
        // A raised signal without our handler would end the test run.
        ASSERT_NE(handlerOf(SIGTERM), termBefore);
        QList<int> received;
        QObject::connect(&shutdown, &ShutdownSignals::received, [&](int number) { received.append(number); });

        ::raise(SIGTERM);
        ::raise(SIGINT);
        ::raise(SIGHUP);
        ::raise(SIGTERM);
        EXPECT_TRUE(test::waitUntil([&] { return received.size() == 4; }));
        EXPECT_EQ(received, (QList<int> { SIGTERM, SIGINT, SIGHUP, SIGTERM }));
    }
    EXPECT_EQ(handlerOf(SIGTERM), termBefore);
    EXPECT_EQ(handlerOf(SIGINT), intBefore);
    EXPECT_EQ(handlerOf(SIGHUP), hupBefore);
}

TEST(ShutdownSignals, OnlyOneListenerAtATime)
{
    ShutdownSignals first;
    ShutdownSignals second;
    EXPECT_TRUE(first.isListening());
    EXPECT_FALSE(second.isListening());

    int firstCount = 0;
    QObject::connect(&first, &ShutdownSignals::received, [&] { ++firstCount; });
    ::raise(SIGTERM);
    EXPECT_TRUE(test::waitUntil([&] { return firstCount == 1; }));
}
