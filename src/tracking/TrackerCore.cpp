#include "tracking/TrackerCore.h"

#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"
#include "platform/SerialQueue.h"
#include "tracking/SessionLog.h"

#include <QCoreApplication>
#include <QPointer>

namespace forvale {

TrackerCore::TrackerCore(Clock& clock, Preferences& preferences, NotificationCenter& notifications, QObject* parent)
    : QObject(parent)
    , m_log(std::make_shared<SessionLog>())
    , m_clock(clock)
    , m_preferences(preferences)
    , m_notifications(notifications)
{
}

TrackerCore::~TrackerCore() = default;

QString TrackerCore::storageErrorText(const FileError& error)
{
    return QStringLiteral("Couldn’t save your hours. Check available disk space and folder permissions, then try "
                          "again. (")
        + error.description + QLatin1Char(')');
}

void TrackerCore::noteStorageFailure(const FileError& error)
{
    publish(m_storageError, std::optional<QString>(storageErrorText(error)), &TrackerCore::storageErrorChanged);
}

bool TrackerCore::checkDataFolder()
{
    const std::optional<FileError> problem
        = ioQueue().syncResult<std::optional<FileError>>([] { return AppPaths::dataFolderProblem(); });
    if (problem)
        noteStorageFailure(*problem);
    return !problem;
}

void TrackerCore::clearStorageError()
{
    publish(m_storageError, std::optional<QString>(), &TrackerCore::storageErrorChanged);
}

SerialQueue& TrackerCore::ioQueue()
{
    static SerialQueue queue(QStringLiteral("tracker-io"));
    return queue;
}

void TrackerCore::drainPendingIO()
{
    ioQueue().drain();
}

void TrackerCore::notifySessionsChanged()
{
    m_notifications.postQueued(Notifications::sessionsChanged);
}

void TrackerCore::queueIO(std::function<std::optional<FileError>()> work)
{
    QPointer<TrackerCore> self(this);
    ioQueue().async([self, work = std::move(work)] {
        if (auto error = work()) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, failure = *error] {
                    if (self)
                        self->noteStorageFailure(failure);
                },
                Qt::QueuedConnection);
        }
    });
}

} // namespace forvale
