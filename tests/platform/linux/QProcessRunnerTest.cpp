#include "platform/linux/QProcessRunner.h"

#include "support/ChildProcess.h"
#include "support/FakeShortcutsTool.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace forvale;
using namespace std::chrono_literals;
using test::FakeShortcutsTool;

// The runner against a stand-in tool written into the test's home.

TEST(QProcessRunner, StopsAToolThatOutlivesItsTimeOut)
{
    FakeShortcutsTool tool;
    tool.hang();
    QProcessRunner runner;
    runner.setToolPath(SystemTool::shortcuts, tool.path());
    std::optional<ProcessResult> result;
    QObject context;
    QElapsedTimer elapsed;
    elapsed.start();
    // A 300 ms limit against a tool that never ends: the result must arrive well inside the 5 s
    // wait, showing the tool started but did not exit.
    runner.run(SystemTool::shortcuts, { QStringLiteral("list") }, 300ms, &context,
        [&](const ProcessResult& r) { result = r; });
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, 5000));
    EXPECT_LT(elapsed.elapsed(), 5000);
    EXPECT_TRUE(result->started);
    EXPECT_FALSE(result->exited);
    EXPECT_FALSE(result->succeeded());
    EXPECT_TRUE(test::noZombieChildrenLeft());
}

TEST(QProcessRunner, StopsAToolThatFloodsItsOutput)
{
    FakeShortcutsTool tool;
    tool.setListOutput(QByteArray(64 * 1024, 'x'));
    QProcessRunner runner;
    runner.setToolPath(SystemTool::shortcuts, tool.path());
    // 64 KiB of output against a 1024-byte limit: the result must be marked truncated, keep at
    // most the limit and not count as success.
    runner.setOutputLimit(1024);
    std::optional<ProcessResult> result;
    QObject context;
    runner.run(SystemTool::shortcuts, { QStringLiteral("list") }, 5000ms, &context,
        [&](const ProcessResult& r) { result = r; });
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, 5000));
    EXPECT_TRUE(result->outputTruncated);
    EXPECT_LE(result->standardOutput.size(), 1024);
    EXPECT_FALSE(result->succeeded());
    EXPECT_TRUE(test::noZombieChildrenLeft());
}

TEST(QProcessRunner, GoingAwayStopsRunningToolsWithoutWaitingForThem)
{
    FakeShortcutsTool tool;
    tool.hang();
    bool delivered = false;
    QElapsedTimer elapsed;
    elapsed.start();
    {
        QProcessRunner runner;
        runner.setToolPath(SystemTool::shortcuts, tool.path());
        QObject context;
        runner.run(SystemTool::shortcuts, { QStringLiteral("list") }, 60000ms, &context,
            [&](const ProcessResult&) { delivered = true; });
        // Waits until the fake has recorded its call, so the runner is destroyed while the tool is
        // really running.
        ASSERT_TRUE(test::waitUntil([&] { return !tool.calls().isEmpty(); }, 5000));
    }
    // Processing events after the runner is gone shows that no late callback was left queued.
    test::processEvents();
    EXPECT_LT(elapsed.elapsed(), 5000);
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(test::noZombieChildrenLeft());
}
