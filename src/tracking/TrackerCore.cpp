#include "tracking/TrackerCore.h"

#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "tracking/AppSettings.h"
#include "tracking/SessionLog.h"
#include "tracking/SingleInstanceLock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>

namespace forvale {

TrackerCore::TrackerCore(Clock& clock, SteadyClock& steadyClock, AppSettings& settings, QObject* parent)
    : QObject(parent)
    , m_log(std::make_shared<SessionLog>())
    , m_clock(clock)
    , m_steadyClock(steadyClock)
    , m_settings(settings)
    , m_ioQueue(std::make_unique<SerialQueue>(QStringLiteral("tracker-io")))
    , m_checkQueue(std::make_unique<SerialQueue>(QStringLiteral("tracker-check")))
    , m_rewriteQueue(std::make_unique<SerialQueue>(QStringLiteral("tracker-rewrite")))
{
    checkLogOffTheQueue();
}

TrackerCore::~TrackerCore()
{
    // No notice of a held copy comes any more. Rewrites under way finish; then what a replaced copy of the log gained
    // since goes to the log in whole lines, and one still written to keeps its hidden name for the next launch.
    delete std::exchange(m_copyNotice, nullptr);
    m_rewriteQueue.reset();
    m_ioQueue->sync([log = m_log] { (void)log->carryOverReplaced(true); });
}

QString TrackerCore::storageErrorText(const FileError& error, StorageTask task)
{
    if (task == StorageTask::history)
        return historyReadText(error);
    const bool isNote = task == StorageTask::note;
    const QString failed = isNote ? QStringLiteral("The session was saved, but its note could not be added")
                                  : QStringLiteral("Couldn’t save your hours");
    if (error.cause == FileError::Cause::inUseByAnotherCopy) {
        return failed + QStringLiteral(" because another copy of Forvale is using ")
            + (isNote ? QStringLiteral("the log") : QStringLiteral("them"))
            + QStringLiteral("; quit that copy, then try again.");
    }
    if (error.cause == FileError::Cause::sharedId) {
        return QStringLiteral("Couldn’t change this session because more than one line of the log carries its id; "
                              "change it in “Your notes” instead.");
    }
    return failureText(failed, error);
}

QString TrackerCore::failureText(const QString& failed, const FileError& error)
{
    // Where the cause is known and is not the disk or a permission, disk-space advice would send the user the wrong
    // way: one sentence says what happened and what to do.
    const QString name = error.fileName();
    switch (error.cause) {
    case FileError::Cause::notRegularFile:
        return failed
            + QStringLiteral(" because something other than a file stands at %1; move it out of the way, then try "
                             "again.")
                  .arg(name);
    case FileError::Cause::linkToOthersFile:
        return failed
            + QStringLiteral(" because %1 links to a file of another user; put a file of your own in its place, then "
                             "try again.")
                  .arg(name);
    case FileError::Cause::linkOutOfItsFolder:
        return failed
            + QStringLiteral(" because %1 links out of its folder, which isn’t followed as root; put the file itself "
                             "in its place, then try again.")
                  .arg(name);
    case FileError::Cause::othersFile:
        return failed
            + QStringLiteral(" because %1 is a file of another user; put a file of your own in its place, then try "
                             "again.")
                  .arg(name);
    case FileError::Cause::folderIsAFile:
        return failed
            + QStringLiteral(" because a file stands where the %1 folder belongs; move it out of the way, then try "
                             "again.")
                  .arg(name);
    case FileError::Cause::inUseByAnotherCopy:
        return failed
            + QStringLiteral(" because another copy of Forvale is using %1; quit that copy, then try again.").arg(name);
    case FileError::Cause::sharedId:
    case FileError::Cause::other:
        break;
    }
    // A link that leads back to itself (or round a circle of links) is no matter of room or permissions either.
    if (error.code == ELOOP) {
        return failed
            + QStringLiteral(" because %1 is a link that leads back to itself; put the file itself in its place, then "
                             "try again.")
                  .arg(name);
    }
    return failed + QStringLiteral(". Check available disk space and folder permissions, then try again. (")
        + error.description + QLatin1Char(')');
}

QString TrackerCore::historyReadText(const FileError& error)
{
    // Nothing was being saved, so neither the disk's room nor a save is spoken of: the history cannot be read, why,
    // and what brings it back.
    const QString failed = QStringLiteral("Couldn’t read your history");
    if (error.cause != FileError::Cause::other || error.code == ELOOP)
        return failureText(failed, error);
    if (error.code == EACCES || error.code == EPERM) {
        return failed
            + QStringLiteral(" because you may not read %1; give yourself permission to read it, then try again.")
                  .arg(error.fileName());
    }
    return failed + QStringLiteral(". Check that the disk can be read, then try again. (") + error.description
        + QLatin1Char(')');
}

void TrackerCore::noteStorageFailure(const FileError& error, StorageTask task)
{
    m_storageErrorFrom = StorageErrorFrom::other;
    publish(m_storageError, std::optional<QString>(storageErrorText(error, task)), &TrackerCore::storageErrorChanged);
}

bool TrackerCore::checkDataFolder()
{
    Q_ASSERT(isMainThread());
    std::optional<FileError> problem
        = ioQueue().syncResult<std::optional<FileError>>([] { return AppPaths::dataFolderProblem(); });
    // A copy that found no data folder at launch locks it before it writes there: a copy of an earlier version,
    // which locks nothing else, may have started since it came back.
    if (!problem)
        problem = SingleInstanceLock::lockDataFolderLate();
    if (problem)
        noteStorageFailure(*problem);
    return !problem;
}

void TrackerCore::checkLogReadable()
{
    Q_ASSERT(isMainThread());
    QPointer<TrackerCore> self(this);
    ioQueue().async([self, file = AppPaths::sessionsFile()] {
        const std::optional<FileError> problem = AppPaths::readProblem(file);
        if (!problem)
            return;
        postToThreadOf(QCoreApplication::instance(), [self, problem] {
            // A failure met meanwhile says more: it is what the user just did.
            if (!self || self->m_storageError)
                return;
            self->noteStorageFailure(*problem, StorageTask::history);
            self->m_storageErrorFrom = StorageErrorFrom::logRead;
        });
    });
}

void TrackerCore::recheckLogReadable()
{
    if (m_storageErrorFrom != StorageErrorFrom::logRead)
        return;
    const std::optional<FileError> problem = ioQueue().syncResult<std::optional<FileError>>(
        [file = AppPaths::sessionsFile()] { return AppPaths::readProblem(file); });
    if (!problem)
        clearStorageError();
}

void TrackerCore::clearStorageError()
{
    Q_ASSERT(isMainThread());
    m_storageErrorFrom = StorageErrorFrom::other;
    publish(m_storageError, std::optional<QString>(), &TrackerCore::storageErrorChanged);
}

void TrackerCore::drainPendingIO() const
{
    if (m_historyQueue)
        m_historyQueue->drain();
    m_rewriteQueue->drain();
    ioQueue().drain();
}

void TrackerCore::notifySessionsChanged()
{
    m_lastNoteChange = ++m_notesChanges;
    queueSessionsChanged();
}

void TrackerCore::notifyOthersAppended()
{
    ++m_notesChanges;
    queueSessionsChanged();
}

void TrackerCore::queueSessionsChanged()
{
    QMetaObject::invokeMethod(
        this, [this] { emit sessionsChanged(); }, Qt::QueuedConnection);
}

void TrackerCore::queueMarkerWrite(const QByteArray& bytes, const QString& path)
{
    QPointer<TrackerCore> self(this);
    ioQueue().async([self, bytes, path] {
        const std::optional<FileError> error = AppPaths::writeProtected(bytes, path);
        postToThreadOf(QCoreApplication::instance(), [self, error] {
            if (self)
                self->markerWriteFinished(error);
        });
    });
}

void TrackerCore::markerWriteFinished(const std::optional<FileError>& error)
{
    // Crash protection is off while the marker cannot be written: the user learns it before it matters.
    if (error) {
        noteStorageFailure(*error);
        m_storageErrorFrom = StorageErrorFrom::markers;
    } else if (m_storageErrorFrom == StorageErrorFrom::markers) {
        clearStorageError();
    }
}

} // namespace forvale
