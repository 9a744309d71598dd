#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "platform/PrivateFile.h"
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QTimer;

namespace forvale {

class SerialQueue;

// The user's preferences: an INI file under $XDG_CONFIG_HOME/Forvale/Forvale.conf (the settings format Qt writes)
// with registered defaults underneath. The file is read once, when the preferences are made, under the rules of the
// data files: only a regular file (or the user's own link to one) of at most `PrivateFile::maxBytes`, opened without
// blocking, holding settings text; anything else is set aside with a warning and the defaults stand. A file that is
// there but could not be read for now (a failed read, no room to decode it) stays where it is and is never written
// over: changes then hold in memory until a later write finds it readable and writes them into what it holds.
//
// The values live in memory, and a change costs its caller a map update and its `changed(key)` signal, at once.
// Writing is coalesced and done off the calling thread, on a queue of its own: one write per burst of changes,
// `writeDelay` after the last of them, and at `sync()` and destruction. Each write replaces the whole file through
// the protected write (folder 0700, file 0600); no lock file is ever waited for. A write that fails leaves its changes
// waiting: they go with the next write, or at `sync()`, and `writeError()` says why until a write succeeds.
class Preferences : public QObject {
    Q_OBJECT
public:
    // Runs `step` once, `delay` from now, on the calling thread; tests step it by hand.
    using DelayScheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> step)>;
    // How long after the last change of a burst the file is written.
    static constexpr std::chrono::milliseconds writeDelay { 250 };

    // The standard file for this user.
    Preferences();
    explicit Preferences(const QString& filePath, DelayScheduler schedule = {});
    // Writes what waits, and waits for the write.
    ~Preferences() override;

    static QString defaultFilePath();
    QString filePath() const;

    QVariant value(const QString& key) const; // stored, else registered default, else invalid
    QVariant value(const QString& key, const QVariant& fallback) const;
    bool contains(const QString& key) const; // stored (defaults do not count)
    bool boolValue(const QString& key) const { return value(key).toBool(); }
    QString stringValue(const QString& key) const { return value(key).toString(); }

    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void registerDefaults(const QVariantMap& defaults);
    // Removes every stored key of the domain (registered defaults stay). A write that still waits, or is queued, is
    // dropped, not made: once this returns, the file holds no key, or the failure says why it still may.
    std::optional<FileError> removeAll();
    // How many times removeAll() ran: what was read from the preferences before it is no longer theirs to store.
    quint64 erasures() const { return m_generation.load(); }
    // Writes what waits now, and returns once the write is done: none when the file holds the values, else why it
    // does not (the failed write, or the file that could not be read for now).
    std::optional<FileError> sync();
    // Whether changes wait for their write (also after a write of them failed).
    bool hasPendingWrite() const { return m_isDirty; }
    // How many writes handed to the queue have ended there, their notice to this thread posted (events take it in).
    // Read without ordering: it tells that a write ended and orders nothing of what the write did, so a test can act
    // between a write's end and this thread's hearing of it with only the code's own ordering in between.
    quint64 writesEndedOnQueue() const { return m_writesEnded.load(std::memory_order_relaxed); }
    // Why the last write that ended left the file behind the values; none once a write succeeds.
    const std::optional<FileError>& writeError() const { return m_writeError; }

    // Removes what writes of the preferences that never ended (a crash, a kill) left beside the file: the scratch
    // files of the settings format (".<name>.scratch.XXXXXX", its ".lock", and the lock's ".rmlock"), a replacement
    // not yet renamed (".<name>.<UUID>.tmp"), and the temporary file of a save into a scratch file. Only regular
    // files of this user by exactly those names go, never the file itself, and never a lock (nor its scratch file)
    // that a process still running holds: for a launch that holds the single-instance lock, so that no other copy
    // is writing. The paths removed.
    QStringList removeLeftoverFiles();

signals:
    void changed(const QString& key);
    void writeErrorChanged();

private:
    // One change, kept while the file cannot be read for now so that it can be made again on what the file holds.
    struct Edit {
        enum class Kind { set, remove, clear };
        Kind kind = Kind::set;
        QString key;
        QVariant value;
    };
    using Edits = QList<Edit>;
    static void apply(const Edit& edit, QVariantMap& values);

    void load();
    void keepUnread(const FileError& error);
    void change(Edit edit);
    void writeSoon();
    // Hands the values as they are now to the queue; with `wait`, returns once they are written.
    void write(bool wait);
    // How a write ended, handed back from the queue. `stored` is what a file that could not be read held once read.
    struct Outcome {
        quint64 write = 0;
        std::optional<FileError> error;
        std::optional<QVariantMap> stored;
        qsizetype made = 0;
    };
    // On the queue: the write itself, and the new try at a file that could not be read.
    std::optional<FileError> store(const QVariantMap& values) const;
    Outcome readAgainAndStore(const Edits& edits) const;
    void report(Outcome outcome);
    // On the calling thread: takes in the outcomes of the writes that ended, in order.
    void collectOutcomes();
    void setWriteError(std::optional<FileError> error);
    // The file could be read again: what it held, with the changes made since (the first `made` of them written).
    void adopt(const QVariantMap& stored, qsizetype made);
    SerialQueue& queue();

    QString m_filePath;
    QVariantMap m_values;
    QVariantMap m_defaults;
    DelayScheduler m_schedule;
    QTimer* m_writeTimer = nullptr;
    bool m_isDirty = false;
    quint64 m_changeCount = 0;
    bool m_isUnread = false; // the file is there but could not be read: it is never written over
    Edits m_unreadEdits; // the changes made while it could not be read
    quint64 m_writesIssued = 0;
    quint64 m_writesCollected = 0;
    std::optional<FileError> m_writeError;
    std::mutex m_outcomesMutex;
    std::vector<Outcome> m_outcomes; // ended on the queue, not yet collected
    // Bumped by removeAll(): a write queued before it is dropped on the queue.
    std::atomic<quint64> m_generation { 0 };
    std::atomic<quint64> m_writesEnded { 0 };
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace forvale
