#include "tracking/TrackerCore.h"

#include "tracking/AppSettings.h"
#include "platform/SerialQueue.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace forvale;

namespace {

struct TrackerFixture {
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
};

} // namespace

TEST(TrackerCore, StartsWithoutStorageErrorAndWordsFailuresExactly)
{
    TrackerFixture f;
    QSignalSpy changed(&f.tracker, &TrackerCore::changed);
    EXPECT_FALSE(f.tracker.storageError());
    f.tracker.clearStorageError();
    EXPECT_EQ(changed.count(), 0); // nothing changed, nothing to redraw

    const FileError full { ENOSPC, QStringLiteral("sessions.jsonl: No space left on device") };
    EXPECT_EQ(TrackerCore::storageErrorText(full),
        QString::fromUtf8("Couldn’t save your hours. Check available disk space and folder permissions, then try "
                          "again. (sessions.jsonl: No space left on device)"));
}

TEST(TrackerCore, SessionsChangedIsPostedOnceAfterTheCallReturns)
{
    TrackerFixture f;
    std::vector<bool> deliveries; // true when delivered on the main thread
    QObject context;
    QObject::connect(&f.tracker, &TrackerCore::sessionsChanged, &context,
        [&] { deliveries.push_back(QThread::currentThread() == context.thread()); });
    f.tracker.notifySessionsChanged();
    EXPECT_TRUE(deliveries.empty());
    test::processEvents();
    EXPECT_EQ(deliveries, std::vector<bool> { true });

    // A tracker gone before the later turn announces nothing.
    auto gone = std::make_unique<TrackerCore>(f.clock, f.clock, f.settings);
    int announcements = 0;
    QObject::connect(gone.get(), &TrackerCore::sessionsChanged, &context, [&] { ++announcements; });
    gone->notifySessionsChanged();
    gone.reset();
    test::processEvents();
    EXPECT_EQ(announcements, 0);
}

TEST(TrackerCore, OwnsItsIOQueueAndFinishesItsWorkWhenDestroyed)
{
    const QString marker = AppPaths::openSessionMarker();
    const QByteArray bytes(4 << 20, 'm');
    std::atomic<bool> ranOnQueue = false;
    {
        TrackerFixture f;
        EXPECT_EQ(f.tracker.ioQueue().label(), QStringLiteral("org.forvale.tracker-io"));
        f.tracker.ioQueue().async([&] {
            ranOnQueue = f.tracker.ioQueue().isCurrent();
            (void)AppPaths::writeProtected(bytes, marker);
        });
        f.tracker.drainPendingIO();
        EXPECT_TRUE(ranOnQueue);
        EXPECT_EQ(QFileInfo(marker).size(), bytes.size());
        ASSERT_TRUE(QFile::remove(marker));

        // Queued just before the tracker goes: taking it apart waits for the write.
        f.tracker.ioQueue().async([&] { (void)AppPaths::writeProtected(bytes, marker); });
    }
    EXPECT_EQ(QFileInfo(marker).size(), bytes.size());
}
