#pragma once

#include "tracking/AppPaths.h"
#include "tracking/Session.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace forvale {

class Clock;
class NotificationCenter;
class Preferences;
class SerialQueue;

// The tracker: times sessions, files them under skills and keeps the session log, the crash-recovery marker
// and the skills file. One instance, owned by the application model; every member runs on the main thread,
// every data-file access on the serial "tracker-io" queue.
//
// The class is spread over companion sources, each adding its members in its own section below:
//   TrackerCore.cpp               services, I/O queue, storage error, notifications
//   TrackerCore+Skills.cpp        the skills file
//   TrackerCore+StateMachine.cpp  start, stop, pause, resume, backdating, the marker writes
//   TrackerCore+Log.cpp           the session log
//   TrackerCore+Recovery.cpp      recovery at launch
//   TrackerCore+Totals.cpp        totals, milestones, hour dots
//
// Published fields have a getter, a `<field>Changed()` signal, and also raise `changed()`; set them through
// `publish` so both signals fire after the new value is stored.
class TrackerCore final : public QObject {
    Q_OBJECT

public:
    TrackerCore(Clock& clock, Preferences& preferences, NotificationCenter& notifications, QObject* parent = nullptr);
    ~TrackerCore() override;

    // ---- Base: storage errors, I/O queue, notifications

    // The last save failure, shown to the user; none after a successful save.
    const std::optional<QString>& storageError() const { return m_storageError; }
    void clearStorageError();
    // "Couldn’t save your hours. Check available disk space and folder permissions, then try again. (…)"
    static QString storageErrorText(const FileError& error);

    // The serial queue on which every read, write and deletion of the tracker's files runs.
    static SerialQueue& ioQueue();
    // Returns once everything queued on the I/O queue before the call has finished.
    static void drainPendingIO();
    // Posts "OstrandSessionsChanged" on a later turn of the main loop, also when called there, so observers
    // reload after the current operation has returned.
    void notifySessionsChanged();

signals:
    // After any published field changed.
    void changed();
    void storageErrorChanged();

private:
    // ---- Base
    void noteStorageFailure(const FileError& error);
    // Runs file work later on the I/O queue; a failure comes back on the main thread as the storage error.
    void queueIO(std::function<std::optional<FileError>()> work);

    template <typename T> bool publish(T& field, T value, void (TrackerCore::*fieldChanged)())
    {
        if (field == value)
            return false;
        field = std::move(value);
        emit(this->*fieldChanged)();
        emit changed();
        return true;
    }

    Clock& m_clock;
    Preferences& m_preferences;
    NotificationCenter& m_notifications;
    std::optional<QString> m_storageError;
};

} // namespace forvale
