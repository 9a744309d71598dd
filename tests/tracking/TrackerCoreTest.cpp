/*
 * Tests how TrackerCore turns storage failures into the sentence the user reads, how it announces
 * session changes, and how it runs and finishes file work on its own queue. Each test builds a
 * fresh TrackerFixture, where one fake clock fills both clock roles of the tracker. Wording is
 * checked two ways: by calling the static storageErrorText on hand-built FileError values, and by
 * putting a real obstacle on disk and letting the tracker meet it. Every obstacle is removed again
 * at the end of its case, so later cases and tests start with a usable data folder.
 */
#include "tracking/TrackerCore.h"

#include "tracking/AppSettings.h"
#include "platform/SerialQueue.h"
#include "support/ChildProcess.h"
#include "support/FakeClock.h"
#include "support/HostileFiles.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

// Members are built in declaration order and destroyed in reverse, so the clock and settings exist
// before the tracker is constructed and outlive it.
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
    // Clearing an error that was never set must not emit changed; the spy proves no signal went
    // out.
    f.tracker.clearStorageError();
    EXPECT_EQ(changed.count(), 0); // nothing changed, nothing to redraw

    // A FileError built directly from errno and a message; the text puts the generic advice first
    // and the message in parentheses at the end.
    const FileError full { ENOSPC, QStringLiteral("sessions.jsonl: No space left on device") };
    EXPECT_EQ(TrackerCore::storageErrorText(full),
        QString::fromUtf8("Couldn’t save your hours. Check available disk space and folder permissions, then try "
                          "again. (sessions.jsonl: No space left on device)"));
}

// The disk and a permission keep the advice about disk space and permissions; every other cause the tracker knows
// is said as what happened and what to do, in one sentence, without that advice.
TEST(TrackerCore, StorageErrorsSayWhatHappenedWhereTheCauseIsNotTheDisk)
{
    const QString log = AppPaths::sessionsFile();
    const QString diskAdvice = u"Check available disk space and folder permissions"_s;
    // The errno-only causes ENOSPC, EACCES and EFBIG share the disk advice with the message
    // appended. Cause-tagged errors, non-regular files, links, other users' files and ELOOP each
    // get their own sentence without it.
    const struct {
        const char* what;
        FileError error;
        QString text;
    } cases[] = {
        { "a full disk", FileError::fromErrno(ENOSPC, log),
            u"Couldn’t save your hours. Check available disk space and folder permissions, then try again. "
            "(sessions.jsonl: No space left on device)"_s },
        { "no permission", FileError::fromErrno(EACCES, log),
            u"Couldn’t save your hours. Check available disk space and folder permissions, then try again. "
            "(sessions.jsonl: Permission denied)"_s },
        { "a file too large", FileError::fromErrno(EFBIG, log),
            u"Couldn’t save your hours. Check available disk space and folder permissions, then try again. "
            "(sessions.jsonl: File too large)"_s },
        { "another copy running",
            FileError { EBUSY, u"Forvale: In use by another copy of Forvale"_s, FileError::Cause::inUseByAnotherCopy },
            u"Couldn’t save your hours because another copy of Forvale is using them; quit that copy, then try "
            "again."_s },
        { "an id on two lines",
            FileError { EINVAL, u"sessions.jsonl: More than one session has this id"_s, FileError::Cause::sharedId },
            u"Couldn’t change this session because more than one line of the log carries its id; change it in "
            "“Your notes” instead."_s },
        { "a pipe in the log's place", FileError::notRegularFile(log, false),
            u"Couldn’t save your hours because something other than a file stands at sessions.jsonl; move it out of "
            "the way, then try again."_s },
        { "a link to another user's file", FileError::linkToOthersFile(log),
            u"Couldn’t save your hours because sessions.jsonl links to a file of another user; put a file of your "
            "own in its place, then try again."_s },
        { "a link out of its folder, as root", FileError::linkOutOfItsFolder(log),
            u"Couldn’t save your hours because sessions.jsonl links out of its folder, which isn’t followed as root; "
            "put the file itself in its place, then try again."_s },
        { "another user's file", FileError::othersFile(log),
            u"Couldn’t save your hours because sessions.jsonl is a file of another user; put a file of your own in "
            "its place, then try again."_s },
        { "a link to itself", FileError::fromErrno(ELOOP, log),
            u"Couldn’t save your hours because sessions.jsonl is a link that leads back to itself; put the file "
            "itself in its place, then try again."_s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TrackerCore::storageErrorText(c.error), c.text);
    }

    // A note that could not be added to a session already logged says so, never that the hours were not saved.
    const struct {
        FileError error;
        QString text;
    } notes[] = {
        { FileError::fromErrno(ENOSPC, log),
            u"The session was saved, but its note could not be added. Check available disk space and folder "
            "permissions, then try again. (sessions.jsonl: No space left on device)"_s },
        { FileError::fromErrno(EISDIR, log),
            u"The session was saved, but its note could not be added because something other than a file stands at "
            "sessions.jsonl; move it out of the way, then try again."_s },
        { FileError { EBUSY, u"Forvale: In use by another copy of Forvale"_s, FileError::Cause::inUseByAnotherCopy },
            u"The session was saved, but its note could not be added because another copy of Forvale is using the "
            "log; quit that copy, then try again."_s },
    };
    // StorageTask::note switches the opening to "The session was saved"; EISDIR is worded like any
    // other non-file standing at the log's path.
    for (const auto& n : notes)
        EXPECT_EQ(TrackerCore::storageErrorText(n.error, TrackerCore::StorageTask::note), n.text);

    // Found as the tracker meets it: a file where the data folder belongs.
    TrackerFixture f;
    const QString folder = AppPaths::supportDir();
    // The whole support folder is removed, then an empty file is created at its path, so the
    // tracker finds a file where it expects a folder.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // checkDataFolder reports at once: it returns false and has already set storageError, with no
    // waiting needed.
    EXPECT_FALSE(f.tracker.checkDataFolder());
    EXPECT_EQ(f.tracker.storageError(),
        u"Couldn’t save your hours because a file stands where the Forvale folder belongs; move it out of the way, "
        "then try again."_s);
    EXPECT_FALSE(f.tracker.storageError()->contains(diskAdvice));
    // Removing the blocking file lets later tests create the data folder again.
    ASSERT_TRUE(QFile::remove(folder));
}

// A log that cannot be read at launch was not being saved: what the user reads says the history cannot be read, why,
// and what brings it back, with no advice about disk space. Each thing is put in the log's place and met as the
// launch's check meets it; a read of a file the user may not read, which root always may, in a child that is not root.
TEST(TrackerCore, ALogThatCannotBeReadSaysTheHistoryCannotBeReadAndWhy)
{
    const QString log = AppPaths::sessionsFile();
    const QByteArray native = QFile::encodeName(log);
    const QString notAFile
        = u"Couldn’t read your history because something other than a file stands at sessions.jsonl; "
          "move it out of the way, then try again."_s;
    // make returns false if the obstacle could not be created, which fails the case.
    // readsAsAnotherUser marks the one case whose read must be tried by a process that is not
    // root.
    const struct {
        const char* what;
        std::function<bool()> make;
        QString text;
        bool readsAsAnotherUser = false;
    } cases[] = {
        { "a folder", [&] { return test::makeHostile(test::Hostile::folder, log); }, notAFile },
        { "a pipe", [&] { return test::makeHostile(test::Hostile::fifo, log); }, notAFile },
        { "a socket", [&] { return test::makeHostile(test::Hostile::socket, log); }, notAFile },
        { "a link to itself", [&] { return ::symlink(native.constData(), native.constData()) == 0; },
            u"Couldn’t read your history because sessions.jsonl is a link that leads back to itself; put the file "
            "itself in its place, then try again."_s },
        { "a file it may not read",
            [&] {
                QFile file(log);
                // Mode 0 on the log removes every permission. Mode 0711 on its folder lets other
                // users pass through it to the log without listing it, which the child needs if it
                // runs as another user.
                return file.open(QIODevice::WriteOnly) && ::chmod(native.constData(), 0) == 0
                    && ::chmod(QFile::encodeName(AppPaths::supportDir()).constData(), 0711) == 0;
            },
            u"Couldn’t read your history because you may not read sessions.jsonl; give yourself permission to read "
            "it, then try again."_s,
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrackerFixture f;
        ASSERT_TRUE(c.make());
        const test::HangGuard guard;
        if (c.readsAsAnotherUser) {
            // The child reports 0 when readProblem finds a problem and the wording matches, 1 when
            // readProblem finds nothing, and 2 when the wording differs.
            const int outcome = test::runUnprivileged([&] {
                const std::optional<FileError> problem = AppPaths::readProblem(log);
                if (!problem)
                    return 1;
                return TrackerCore::storageErrorText(*problem, TrackerCore::StorageTask::history) == c.text ? 0 : 2;
            });
            EXPECT_EQ(outcome, 0);
            // Root may read the file anyway, so the tracker's own check is made only when the test
            // is not running as root; otherwise only the child's result is checked.
            if (!test::isRoot()) {
                f.tracker.checkLogReadable();
                // checkLogReadable reports later rather than within the call, so the test polls
                // until an error appears.
                ASSERT_TRUE(test::waitUntil([&] { return f.tracker.storageError().has_value(); }));
                EXPECT_EQ(f.tracker.storageError(), c.text);
            }
        } else {
            f.tracker.checkLogReadable();
            ASSERT_TRUE(test::waitUntil([&] { return f.tracker.storageError().has_value(); }));
            EXPECT_EQ(f.tracker.storageError(), c.text);
        }
        ::chmod(QFile::encodeName(AppPaths::supportDir()).constData(), 0700);
        // A real folder needs recursive removal. Anything else, including the link that points to
        // itself, is unlinked, so a link is removed rather than followed.
        if (QFileInfo(log).isDir() && !QFileInfo(log).isSymLink())
            ASSERT_TRUE(QDir(log).removeRecursively());
        else
            ASSERT_EQ(::unlink(native.constData()), 0);
    }

    // A cause the check cannot name is said with its description, still as a read.
    EXPECT_EQ(TrackerCore::storageErrorText(FileError::fromErrno(EIO, log), TrackerCore::StorageTask::history),
        u"Couldn’t read your history. Check that the disk can be read, then try again. (sessions.jsonl: "
        "Input/output error)"_s);
}

TEST(TrackerCore, SessionsChangedIsPostedOnceAfterTheCallReturns)
{
    TrackerFixture f;
    std::vector<bool> deliveries; // true when delivered on the main thread
    QObject context;
    QObject::connect(&f.tracker, &TrackerCore::sessionsChanged, &context,
        [&] { deliveries.push_back(QThread::currentThread() == context.thread()); });
    // The signal is not delivered inside the call; nothing is recorded until the event loop runs.
    f.tracker.notifySessionsChanged();
    EXPECT_TRUE(deliveries.empty());
    test::processEvents();
    // Exactly one delivery, and it arrives on the receiving context's thread.
    EXPECT_EQ(deliveries, std::vector<bool> { true });

    // A tracker gone before the later turn announces nothing.
    auto gone = std::make_unique<TrackerCore>(f.clock, f.clock, f.settings);
    int announcements = 0;
    QObject::connect(gone.get(), &TrackerCore::sessionsChanged, &context, [&] { ++announcements; });
    // Posted, then the tracker is destroyed before events are processed; the pending announcement
    // must be dropped, not delivered.
    gone->notifySessionsChanged();
    gone.reset();
    test::processEvents();
    EXPECT_EQ(announcements, 0);
}

TEST(TrackerCore, OwnsItsIOQueueAndFinishesItsWorkWhenDestroyed)
{
    const QString marker = AppPaths::openSessionMarker();
    // A 4 << 20 = 4194304 byte payload, so the size check shows that the whole write reached the
    // disk.
    const QByteArray bytes(4 << 20, 'm');
    std::atomic<bool> ranOnQueue = false;
    {
        TrackerFixture f;
        EXPECT_EQ(f.tracker.ioQueue().label(), QStringLiteral("org.forvale.tracker-io"));
        f.tracker.ioQueue().async([&] {
            // Records whether the task really runs on the tracker's own queue, as isCurrent
            // reports from inside it.
            ranOnQueue = f.tracker.ioQueue().isCurrent();
            (void)AppPaths::writeProtected(bytes, marker);
        });
        // Blocks until the queued task has finished, so the flag and the file size below can be
        // checked safely.
        f.tracker.drainPendingIO();
        EXPECT_TRUE(ranOnQueue);
        EXPECT_EQ(QFileInfo(marker).size(), bytes.size());
        ASSERT_TRUE(QFile::remove(marker));

        // Queued just before the tracker goes: taking it apart waits for the write.
        f.tracker.ioQueue().async([&] { (void)AppPaths::writeProtected(bytes, marker); });
    }
    // The fixture left scope just after the second write was queued; the file's full size shows
    // destruction waited for that write to finish.
    EXPECT_EQ(QFileInfo(marker).size(), bytes.size());
}
