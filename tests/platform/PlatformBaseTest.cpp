/*
 * Tests the platform layer: a serial queue that runs work one item at a time on its own named
 * thread, named std::threads, preferences that lay stored values over registered defaults, delayed
 * steps bound to an owner's lifetime, repeating timers, and a word list that adapts interface
 * text. Thread names are read from Linux's /proc comm files, so the name checks depend on that
 * system. Several tests pass a scheduler lambda that only records each delay and step, so the test
 * itself decides when a step runs.
 */
#include "platform/DelayedStep.h"
#include "platform/NamedThread.h"
#include "platform/Preferences.h"
#include "platform/RepeatingTimer.h"
#include "platform/SerialQueue.h"
#include "platform/Vocabulary.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace forvale;

namespace {

// The names of this process's threads, as top -H and gdb show them.
QStringList threadNames()
{
    // Each entry under /proc/self/task is one thread of this process. An entry whose comm cannot
    // be opened is skipped rather than failing, so a thread that ends between the listing and the
    // open drops out.
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll()).trimmed());
    }
    return names;
}

QString ownThreadName()
{
    QFile comm(QStringLiteral("/proc/thread-self/comm"));
    // The comm file ends with a newline, so the name is trimmed. /proc/thread-self resolves to the
    // calling thread, so inside a queue's sync this returns the queue thread's name. It returns an
    // empty string when the file cannot be read.
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
}

} // namespace

TEST(SerialQueue, RunsWorkInOrderOffTheCallingThread)
{
    SerialQueue queue(QStringLiteral("tracker-io"));
    // The expectation shows the label is the given suffix behind the "org.forvale." prefix.
    EXPECT_EQ(queue.label(), QStringLiteral("org.forvale.tracker-io"));
    std::vector<int> order;
    bool ranElsewhere = false;
    for (int i = 0; i < 50; ++i)
        queue.async([&, i] { order.push_back(i); });
    // The queue is serial, so this block runs only after all 50 async items. The vector is
    // therefore complete when sync returns, and isCurrent shows the block ran on the queue's
    // thread.
    queue.sync([&] { ranElsewhere = queue.isCurrent(); });
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_TRUE(ranElsewhere);
    // A sync call from inside the queue runs inline instead of deadlocking.
    int nested = queue.syncResult<int>([&] { return queue.syncResult<int>([] { return 7; }); });
    EXPECT_EQ(nested, 7);
}

TEST(SerialQueue, NamesItsThreadAfterItsLabel)
{
    // Linux keeps 15 bytes of a thread name. "recap-narrative-extra" is cut to its first 15 bytes.
    // In the last case, 14 ASCII letters are followed by a two-byte UTF-8 character, so a 15-byte
    // cut would split it; the name stops at 14 bytes instead.
    const struct {
        const char* suffix;
        const char* name;
    } cases[] = {
        { "tracker-io", "tracker-io" }, { "tracker-history", "tracker-history" }, // the 15 bytes the system keeps
        { "recap-narrative-extra", "recap-narrative" },
        { "abcdefghijklmn\u00FC", "abcdefghijklmn" }, // never half a character
    };
    for (const auto& c : cases) {
        SerialQueue queue(QString::fromUtf8(c.suffix));
        const QString expected = QString::fromUtf8(c.name);
        // ownThreadName runs on the queue's thread, and its result comes back through syncResult.
        EXPECT_EQ(queue.syncResult<QString>(ownThreadName), expected);
        // This cross-checks the name against the process-wide listing rather than the thread's own
        // view.
        EXPECT_TRUE(threadNames().contains(expected)) << c.name;
    }
}

TEST(NamedThread, NamesItselfBeforeItsWork)
{
    QString seen;
    // seen is written on the new thread, and join orders that write before the read below.
    std::thread parser = namedThread(QStringLiteral("log-parse-3"), [&] { seen = ownThreadName(); });
    parser.join();
    EXPECT_EQ(seen, QStringLiteral("log-parse-3"));
    EXPECT_NE(ownThreadName(), QStringLiteral("log-parse-3")); // the caller keeps its own name
}

TEST(SerialQueue, KeepsEachProducersOrderWhenSeveralThreadsQueueAtOnce)
{
    constexpr int producers = 6;
    constexpr int itemsEach = 400;
    SerialQueue queue(QStringLiteral("producers"));
    // Touched only on the queue's thread, so a lost item or a second worker shows as a wrong count or order.
    std::vector<std::vector<int>> ranByProducer(producers);
    // These counters are atomic because the queue's thread changes them while the main thread
    // reads them.
    std::atomic<int> offQueue = 0;
    std::atomic<int> syncsSeeingTheirOwnWork = 0;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < itemsEach; ++i) {
                queue.async([&, p, i] {
                    if (!queue.isCurrent())
                        ++offQueue;
                    ranByProducer[static_cast<std::size_t>(p)].push_back(i);
                });
            }
            // A producer's sync runs after everything that producer queued before it.
            queue.sync([&, p] {
                if (ranByProducer[static_cast<std::size_t>(p)].size() == static_cast<std::size_t>(itemsEach))
                    ++syncsSeeingTheirOwnWork;
            });
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // drain waits for the queue before the main thread reads vectors that only the queue's thread
    // wrote.
    queue.drain();

    EXPECT_EQ(offQueue.load(), 0);
    EXPECT_EQ(syncsSeeingTheirOwnWork.load(), producers);
    for (int p = 0; p < producers; ++p) {
        SCOPED_TRACE(p);
        const std::vector<int>& ran = ranByProducer[static_cast<std::size_t>(p)];
        ASSERT_EQ(ran.size(), static_cast<std::size_t>(itemsEach));
        // Each producer queued i in rising order. Sorted output means each producer kept its order
        // even though the six producers interleaved.
        EXPECT_TRUE(std::is_sorted(ran.begin(), ran.end()));
    }
}

TEST(SerialQueue, DestructionRunsEveryQueuedItemBeforeReturning)
{
    constexpr int queued = 2000;
    // open releases the first item, destroying starts the opener, and destroyed marks the moment
    // reset has returned. Any item that runs and sees destroyed ran after the destructor returned.
    std::atomic<bool> open = false;
    std::atomic<bool> destroying = false;
    std::atomic<int> ran = 0;
    std::atomic<bool> ranAfterDestruction = false;
    std::atomic<bool> destroyed = false;
    auto queue = std::make_unique<SerialQueue>(QStringLiteral("draining"));
    // The first item holds the queue until destruction is under way, so the rest are still waiting then.
    queue->async([&] {
        while (!open)
            std::this_thread::yield();
    });
    for (int i = 0; i < queued; ++i) {
        queue->async([&] {
            if (destroyed)
                ranAfterDestruction = true;
            ++ran;
        });
    }
    std::thread opener([&] {
        while (!destroying)
            std::this_thread::yield();
        open = true;
    });
    // This is set just before reset, so the opener cannot free the first item before destruction
    // begins, and all 2000 items are still waiting when the destructor starts.
    destroying = true;
    queue.reset();
    destroyed = true;
    opener.join();

    EXPECT_EQ(ran.load(), queued);
    EXPECT_FALSE(ranAfterDestruction);
}

TEST(Preferences, StoredValuesWinOverDefaultsAndAnnounceTheirKey)
{
    Preferences prefs;
    // The file lives under the test's config home, so the test never touches the user's real
    // settings.
    EXPECT_TRUE(prefs.filePath().startsWith(test::testConfigHome() + QStringLiteral("/Forvale/")));
    QSignalSpy changed(&prefs, &Preferences::changed);
    prefs.registerDefaults({ { QStringLiteral("idle.thresholdSeconds"), 180 } });
    EXPECT_EQ(prefs.value(QStringLiteral("idle.thresholdSeconds")).toInt(), 180);
    // contains reports only stored values; a registered default does not count.
    EXPECT_FALSE(prefs.contains(QStringLiteral("idle.thresholdSeconds")));

    prefs.setValue(QStringLiteral("idle.thresholdSeconds"), 300);
    prefs.sync();
    // A second Preferences object reads the file, so seeing 300 shows that sync wrote it.
    EXPECT_EQ(Preferences().value(QStringLiteral("idle.thresholdSeconds")).toInt(), 300);
    // Only setValue announced a change; registerDefaults emitted nothing.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("idle.thresholdSeconds"));

    prefs.removeAll();
    // removeAll drops stored values, so the default shows again. A key without a default gives an
    // invalid QVariant.
    EXPECT_EQ(prefs.value(QStringLiteral("idle.thresholdSeconds")).toInt(), 180);
    EXPECT_FALSE(prefs.value(QStringLiteral("unknown")).isValid());
}

TEST(RunAfter, StepsReachTheirOwnerOnlyWhileItLives)
{
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> due;
    const auto schedule = [&](std::chrono::milliseconds delay, std::function<void()> step) {
        due.emplace_back(delay, std::move(step));
    };
    std::vector<QObject*> reached;
    const auto note = [&](QObject& owner) { reached.push_back(&owner); };
    auto owner = std::make_unique<QObject>();
    runAfter<QObject>(owner.get(), schedule, std::chrono::milliseconds(300), note);
    runAfter<QObject>(owner.get(), schedule, std::chrono::milliseconds(500), note);
    ASSERT_EQ(due.size(), 2U);
    EXPECT_EQ(due[0].first, std::chrono::milliseconds(300));
    EXPECT_TRUE(reached.empty()); // nothing runs before the scheduler says
    due[0].second();
    EXPECT_EQ(reached, std::vector<QObject*> { owner.get() });
    owner.reset();
    // The owner is gone, so this step runs but does not call note, and reached stays at one entry.
    due[1].second();
    EXPECT_EQ(reached.size(), 1U);

    // Without a scheduler a timer of the owner's runs the step, and dies with it.
    auto timed = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    // An empty scheduler makes runAfter use a timer of the owner's. gone is destroyed before the
    // event loop runs, so only timed's step should arrive; processEvents then gives a late step
    // from gone a chance to show.
    runAfter<QObject>(timed.get(), {}, std::chrono::milliseconds(0), note);
    runAfter<QObject>(gone.get(), {}, std::chrono::milliseconds(0), note, Qt::PreciseTimer);
    gone.reset();
    ASSERT_TRUE(test::waitUntil([&] { return reached.size() == 2; }));
    test::processEvents();
    ASSERT_EQ(reached.size(), 2U);
    EXPECT_EQ(reached[1], timed.get());
}

TEST(RepeatingTimer, NeverFiresOnCreationAndDiesWithItsOwner)
{
    auto owner = std::make_unique<QObject>();
    int fired = 0;
    QTimer* timer = scheduleRepeatingTimer(
        std::chrono::milliseconds(1000), std::chrono::milliseconds(200), owner.get(), [&] { ++fired; });
    EXPECT_TRUE(timer->isActive());
    test::processEvents();
    // The timer is active, but it does not fire at once: processing events before the interval
    // passes leaves the count at zero.
    EXPECT_EQ(fired, 0);
    QPointer<QTimer> guard(timer);
    owner.reset();
    // The timer is a child of owner, so the QPointer becomes null when the owner is destroyed.
    EXPECT_TRUE(guard.isNull());
}

// Qt's coarse timers may fire up to 5 % early: ticks counted as elapsed time must never come early, whatever the
// tolerance; a poll may be coarse once its tolerance is 5 % of its interval.
TEST(RepeatingTimer, TicksThatCountTimeNeverFireEarly)
{
    // elapsedTime ticks are precise whatever the tolerance. For polling, 2000 of 10000 is 20 %, at
    // least 5 %, so the timer may be coarse. 40 of 1000 is 4 %, below 5 %, so it stays precise.
    const struct {
        int every;
        int tolerance;
        TimerTicks ticks;
        Qt::TimerType expected;
    } cases[] = {
        { 1000, 200, TimerTicks::elapsedTime, Qt::PreciseTimer },
        { 1000, 0, TimerTicks::elapsedTime, Qt::PreciseTimer },
        { 10000, 2000, TimerTicks::polling, Qt::CoarseTimer },
        { 1000, 40, TimerTicks::polling, Qt::PreciseTimer },
    };
    QObject owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.every);
        const QTimer* timer = scheduleRepeatingTimer(
            std::chrono::milliseconds(c.every), std::chrono::milliseconds(c.tolerance), &owner, [] {}, c.ticks);
        EXPECT_EQ(timer->timerType(), c.expected);
        EXPECT_EQ(timer->interval(), c.every);
    }
    const QTimer* byDefault
        = scheduleRepeatingTimer(std::chrono::milliseconds(1000), std::chrono::milliseconds(200), &owner, [] {});
    // Without an explicit TimerTicks the timer is precise, like elapsedTime.
    EXPECT_EQ(byDefault->timerType(), Qt::PreciseTimer);
}

TEST(Vocabulary, ReplacesOnlyThePlatformWords)
{
    const struct {
        const char* design;
        const char* ours;
    } cases[] = {
        { "Your focus history stays private on this Mac", "Your focus history stays private on this computer" },
        { "Press \u2325\u2318B to start", "Press Alt+Super+B to start" },
        { "\u2318\u2325B is already used by another app", "Alt+Super+B is already used by another app" },
        { "Dashboard \u2318D \u00b7 Settings \u2318,", "Dashboard Ctrl+D \u00b7 Settings Ctrl+," },
        { "Reveal in Finder", "Reveal in the file manager" },
        { "Written on your Mac. Nothing was sent anywhere.", "Written on this computer. Nothing was sent anywhere." },
        { "Couldn\u2019t start", "Couldn\u2019t start" },
        { "While a session runs, hover the notch at the top of your screen.",
            "While a session runs, hover the capsule at the top centre of your screen." },
        { "Switch modes from the notch", "Switch modes from the capsule" },
    };
    // The cases show the command symbol alone becoming Ctrl, while the command and option symbols
    // together become Alt+Super in either order. Text with no platform word, such as the
    // apostrophe case, passes unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(Vocabulary::adapt(QString::fromUtf8(c.design)), QString::fromUtf8(c.ours)) << c.design;
}
