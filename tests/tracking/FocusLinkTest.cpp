/*
 * Exercises FocusLink, which runs a stored shortcut name through the shortcuts system tool when a
 * session starts or ends, and lists the available names asynchronously. A fake process runner
 * records launches and pending runs and answers them on demand, so each test controls when, and
 * with what result, a listing completes. The last test uses the Linux runner, which reports the
 * tool unavailable.
 */
#include "tracking/FocusLink.h"

#include "tracking/AppSettings.h"
#include "platform/linux/UnavailableProcessRunner.h"
#include "support/FakeProcessRunner.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

const QString startName = QStringLiteral("Deep work on");
const QString stopName = QStringLiteral("Deep work off");

// Records whether a listing's callback ran, whether it ran on the main thread, and the names it
// received.
struct Listing {
    bool delivered = false;
    bool onMainThread = false;
    QStringList names;
};

// Collects one listing's completion and where it ran.
std::function<void(const QStringList&)> collect(Listing& listing)
{
    // Captures the Listing by reference, so the Listing must outlive the moment the runner
    // answers.
    return [&listing](const QStringList& names) {
        listing.delivered = true;
        listing.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        listing.names = names;
    };
}

class FocusLinkFake : public ::testing::Test {
protected:
    void link(bool on, const QString& start, const QString& stop)
    {
        settings.setFocusLinked(on);
        settings.setFocusStartShortcut(start);
        settings.setFocusStopShortcut(stop);
    }

    AppSettings settings;
    test::FakeProcessRunner runner;
    // Declared after settings and runner, so both exist when focus is constructed with references
    // to them.
    FocusLink focus { settings, runner };
};

} // namespace

TEST_F(FocusLinkFake, LinkOffLaunchesNothingEvenWithNamesStored)
{
    link(false, startName, stopName);
    focus.sessionStarted();
    focus.sessionEnded();
    EXPECT_TRUE(runner.launches.isEmpty());

    settings.store().remove(QStringLiteral("focus.linked")); // missing means off
    focus.sessionStarted();
    EXPECT_TRUE(runner.launches.isEmpty());
}

TEST_F(FocusLinkFake, EachEndOfASessionRunsItsOwnShortcut)
{
    link(true, startName, QString());
    focus.sessionStarted();
    focus.sessionEnded(); // no stop Shortcut: nothing
    ASSERT_EQ(runner.launches.size(), 1);
    EXPECT_EQ(runner.launches[0].tool, SystemTool::shortcuts);
    // A launch is the tool plus the arguments run and the stored name.
    EXPECT_EQ(runner.launches[0].arguments, (QStringList { QStringLiteral("run"), startName }));

    // Read afresh at each call: a name chosen in Settings applies to the next session end.
    settings.setFocusStopShortcut(stopName);
    focus.sessionEnded();
    ASSERT_EQ(runner.launches.size(), 2);
    EXPECT_EQ(runner.launches[1].arguments, (QStringList { QStringLiteral("run"), stopName }));
}

TEST_F(FocusLinkFake, ListingKeepsTheToolsLinesAsTheyAre)
{
    Listing listing;
    QObject context;
    focus.listShortcuts(&context, collect(listing));
    ASSERT_EQ(runner.runs.size(), 1);
    // Listing runs the tool with the single argument list, bounded by FocusLink's own timeout.
    EXPECT_EQ(runner.runs[0].arguments, QStringList { QStringLiteral("list") });
    EXPECT_EQ(runner.runs[0].timeout, FocusLink::listingTimeout);

    runner.answer(
        test::FakeProcessRunner::exitedWith(0, "Focus On\nFocus Off\n\nFocus On\n  Padded \r\nR\xC3\xA9union\n"));
    ASSERT_TRUE(listing.delivered);
    // Output is split on newlines. Blank lines drop out, duplicates stay, surrounding spaces and a
    // carriage return are kept, and the bytes are decoded as UTF-8.
    EXPECT_EQ(listing.names,
        (QStringList { QStringLiteral("Focus On"), QStringLiteral("Focus Off"), QStringLiteral("Focus On"),
            QStringLiteral("  Padded \r"), QStringLiteral("R\u00E9union") }));
}

TEST_F(FocusLinkFake, EveryFailureListsNothing)
{
    ProcessResult notStarted;
    ProcessResult killed;
    killed.started = true;
    ProcessResult truncated = test::FakeProcessRunner::exitedWith(0, "Focus On\n");
    truncated.outputTruncated = true;
    // Covers a process that never started, one marked only as started, truncated output, a
    // non-zero exit code and undecodable output. Each still calls back, with an empty list.
    const ProcessResult failures[] = {
        notStarted, killed, truncated, test::FakeProcessRunner::exitedWith(1, "Focus On\n"),
        test::FakeProcessRunner::exitedWith(0, "Focus On\n\xC3\x28\n"), // not UTF-8
    };
    QObject context;
    for (const ProcessResult& failure : failures) {
        Listing listing;
        focus.listShortcuts(&context, collect(listing));
        runner.answer(failure);
        EXPECT_TRUE(listing.delivered);
        EXPECT_TRUE(listing.names.isEmpty()) << listing.names.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(FocusLinkFake, ListingForAContextThatIsGoneIsDropped)
{
    Listing listing;
    auto context = std::make_unique<QObject>();
    focus.listShortcuts(context.get(), collect(listing));
    context.reset();
    runner.answer(test::FakeProcessRunner::exitedWith(0, "Focus On\n"));
    // Destroying the context before the answer arrives means the callback is never called.
    EXPECT_FALSE(listing.delivered);
}

TEST_F(FocusLinkFake, ANameIsOneArgumentAsStored)
{
    const QString hostile = QStringLiteral("Fokus \"an\" $(touch pwned); `touch pwned` & \u00C4rger \U0001F3AF");
    link(true, hostile, QStringLiteral(" -h "));
    focus.sessionStarted();
    focus.sessionEnded();
    ASSERT_EQ(runner.launches.size(), 2);
    // Quotes, shell syntax and characters outside the basic plane reach the tool unchanged as one
    // argument, and a name that looks like an option stays a name.
    EXPECT_EQ(runner.launches[0].arguments, (QStringList { QStringLiteral("run"), hostile }));
    EXPECT_EQ(runner.launches[1].arguments, (QStringList { QStringLiteral("run"), QStringLiteral(" -h ") }));
}

// The runner the application gets on Linux.
TEST(FocusLink, WithoutTheToolListsNothingAndRunsNothing)
{
    UnavailableProcessRunner runner;
    EXPECT_FALSE(runner.isAvailable(SystemTool::shortcuts));
    AppSettings settings;
    settings.setFocusLinked(true);
    settings.setFocusStartShortcut(startName);
    FocusLink focus(settings, runner);
    EXPECT_FALSE(focus.isAvailable());
    focus.sessionStarted();

    Listing listing;
    QObject context;
    focus.listShortcuts(&context, collect(listing));
    // With the tool unavailable, the empty listing is not delivered inside the call but later,
    // from the event loop, on the main thread.
    EXPECT_FALSE(listing.delivered); // returns at once
    ASSERT_TRUE(test::waitUntil([&] { return listing.delivered; }, 5000));
    EXPECT_TRUE(listing.onMainThread);
    EXPECT_TRUE(listing.names.isEmpty());

    Listing dropped;
    auto gone = std::make_unique<QObject>();
    focus.listShortcuts(gone.get(), collect(dropped));
    gone.reset();
    test::processEvents();
    // Destroying the context before events are processed drops the pending delivery here too.
    EXPECT_FALSE(dropped.delivered);
}
