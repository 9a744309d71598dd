#include "tracking/TrackerCore.h"

#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "tracking/SessionLog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>

#include <unistd.h>

namespace forvale {

namespace {

// A session the rules refuse is never written; the errors stand in for the platform's own descriptions.
FileError invalidSessionError()
{
    return { EINVAL, QStringLiteral("sessions.jsonl: The session record is not valid") };
}

FileError logUnencodableSessionError()
{
    return { EINVAL, QStringLiteral("sessions.jsonl: The session record could not be encoded") };
}

QString trimmedNote(const QString& note)
{
    return leadingGraphemes(note.trimmed(), SessionRules::maxWrittenNoteLength);
}

} // namespace

QString TrackerCore::dataWarningText(qsizetype unreadableCount)
{
    return QString::number(unreadableCount)
        + (unreadableCount == 1 ? QStringLiteral(" unreadable session record is")
                                : QStringLiteral(" unreadable session records are"))
        + QStringLiteral(" preserved in the export but excluded from totals.");
}

void TrackerCore::loadHistory()
{
    Q_ASSERT(isMainThread());
    QPointer<TrackerCore> self(this);
    auto announce = [self] {
        postToThreadOf(QCoreApplication::instance(), [self] {
            if (!self)
                return;
            self->markHistoryLoaded();
            // A copy left by the last run that is still written to is followed from now on.
            self->followReplacedLog();
        });
    };
    // Read on a thread of its own, not on the I/O queue: a long log would hold up every call there (the hot key's
    // start and stop among them) for as long as it takes to read.
    if (!m_historyQueue)
        m_historyQueue = std::make_unique<SerialQueue>(QStringLiteral("tracker-history"));
    SerialQueue* io = m_ioQueue.get(); // outlives the history's queue, which is destroyed first
    // The copies of the log a crash or a quit left are taken there first, so that the first read holds their lines:
    // off the I/O queue too, where a start or a stop would wait for them.
    const bool recovers = m_log->claimRecovery();
    m_historyQueue->async([io, announce, recovers, log = m_log, file = AppPaths::sessionsFile()] {
        auto stillWritten = std::make_shared<LogCarryOver>();
        if (recovers) {
            (void)LogCarryOver::recover(file, *stillWritten);
            log->recoveryDone();
        }
        SessionLog::FirstRead read = log->hasRead() ? SessionLog::FirstRead() : log->readFirst(file);
        io->async([announce, log, stillWritten, read = std::move(read)]() mutable {
            log->takeRecovered(*stillWritten);
            // Lines appended meanwhile are read by the next call. Only a read that failed part-way is made again here.
            const bool isUsable = read.state.has_value();
            log->adopt(std::move(read));
            if (!isUsable)
                (void)log->history();
            announce();
        });
    });
}

void TrackerCore::checkLogOffTheQueue()
{
    // At most one check waits: a newer one covers everything an older one does, and an appender writing every few
    // milliseconds would otherwise queue one hash of the whole file after another.
    struct Waiting {
        std::mutex mutex;
        std::shared_ptr<SessionLog::Check> check;
    };
    auto waiting = std::make_shared<Waiting>();
    // Both queues are destroyed before the log, and the check queue before the I/O queue.
    SessionLog* log = m_log.get();
    SerialQueue* io = m_ioQueue.get();
    SerialQueue* checks = m_checkQueue.get();
    QPointer<TrackerCore> self(this);
    m_log->checkElsewhere([waiting, log, io, checks, self](std::shared_ptr<SessionLog::Check> check) {
        {
            const std::lock_guard lock(waiting->mutex);
            const bool isQueued = waiting->check != nullptr;
            waiting->check = std::move(check);
            if (isQueued)
                return;
        }
        checks->async([waiting, log, io, self] {
            std::shared_ptr<SessionLog::Check> next;
            {
                const std::lock_guard lock(waiting->mutex);
                next = std::exchange(waiting->check, nullptr);
            }
            if (!next || next->passes())
                return;
            io->async([log, self, generation = next->generation()] {
                if (!log->checkFailed(generation))
                    return;
                // Every window reads the history again, which the next call reads afresh.
                postToThreadOf(QCoreApplication::instance(), [self] {
                    if (self)
                        self->notifySessionsChanged();
                });
            });
        });
    });
}

bool TrackerCore::isHistoryLoaded() const
{
    return m_log->hasRead();
}

void TrackerCore::markHistoryLoaded()
{
    if (m_historyLoaded)
        return;
    m_historyLoaded = true;
    emit historyLoaded();
}

SessionHistory TrackerCore::allSessions()
{
    qsizetype lowest = 0;
    return allSessions(m_placesChanged, lowest);
}

SessionHistory TrackerCore::allSessions(quint64 since, qsizetype& lowestChanged)
{
    // A first read in progress is waited for rather than done again beside it.
    if (m_historyQueue)
        m_historyQueue->drain();
    struct Read {
        SessionHistory history;
        quint64 placesMoved = 0;
        quint64 notesTaken = 0;
        quint64 placesChanged = 0;
        qsizetype lowestChanged = 0;
    };
    Read read = ioQueue().syncResult<Read>([log = m_log, since] {
        SessionHistory history = log->history();
        return Read { std::move(history), log->placesMovedByOthers(), log->notesTakenFromOthers(), log->placesChanged(),
            log->lowestPlaceChangedSince(since) };
    });
    SessionHistory history = std::move(read.history);
    m_placesMovedByOthers = read.placesMoved;
    m_notesTakenFromOthers = read.notesTaken;
    m_placesChanged = read.placesChanged;
    lowestChanged = read.lowestChanged;
    markHistoryLoaded();
    const qsizetype unreadable = history.unreadableCount();
    publish(m_dataWarning, unreadable == 0 ? std::optional<QString>() : std::optional(dataWarningText(unreadable)),
        &TrackerCore::dataWarningChanged);
    recheckLogReadable();
    return history;
}

bool TrackerCore::appendToLog(const Session& session)
{
    if (!SessionRules::isValid(session)) {
        noteStorageFailure(invalidSessionError());
        return false;
    }
    const auto encoded = TrackerJson::encode(session);
    if (!encoded) {
        noteStorageFailure(logUnencodableSessionError());
        return false;
    }
    const QByteArray line = *encoded + '\n';
    emit aboutToLog();
    struct Appended {
        std::optional<FileError> error;
        bool placesKept = false;
        qsizetype place = -1;
    };
    const auto appended = ioQueue().syncResult<Appended>([&, log = m_log]() -> Appended {
        std::optional<FileError> error = log->append(line);
        if (error || log->lastAppendKeptPlaces() || log->lastAppendPlace() >= 0 || !log->hasRead())
            return { error, !error && log->lastAppendKeptPlaces(), error ? -1 : log->lastAppendPlace() };
        // Another program appended too: its lines and ours are taken in now. Where all of them went after the others
        // and none has a note (a logger, another computer's stops), every place stays as it was.
        const quint64 moved = log->placesMovedByOthers();
        const quint64 noted = log->notesTakenFromOthers();
        (void)log->history();
        return { error, moved == log->placesMovedByOthers() && noted == log->notesTakenFromOthers(), -1 };
    });
    if (appended.error) {
        noteLogFailure(*appended.error);
        return false;
    }
    clearStorageError();
    // A stop adds a line without a note after all the others: a window of notes shows nothing new, and at a million
    // sessions reading them all again held the UI thread for most of a second at every stop.
    if (!session.note().isEmpty() || !appended.placesKept) {
        ++m_notesChanges;
        if (!session.note().isEmpty())
            m_lastNoteChange = m_notesChanges;
        if (session.note().isEmpty() && appended.place >= 0)
            m_lastPlaceTaken = { m_notesChanges, appended.place };
    }
    queueSessionsChanged();
    return true;
}

bool TrackerCore::logManual(const QString& skillId, int minutes, const QString& note)
{
    Q_ASSERT(isMainThread());
    if (minutes < 1 || !Skill::isValidId(skillId))
        return false;
    const qint64 seconds = 60LL * std::min(minutes, maxManualMinutes);
    const QDateTime now = m_clock.now();
    return appendToLog(Session(
        QUuid::createUuid(), skillId, now.addSecs(-seconds), now, seconds, trimmedNote(note), Session::sourceManual));
}

namespace {

SessionLog::Transform noteChange(const QString& note)
{
    return [newNote = trimmedNote(note)](
               const Session& session) -> std::optional<Session> { return session.withNote(newNote); };
}

std::optional<Session> removal(const Session&)
{
    return std::nullopt;
}

} // namespace

void TrackerCore::updateNote(const SessionRef& which, const QString& note, LogChangeDone done)
{
    Q_ASSERT(isMainThread());
    changeLoggedSessionLater(which, noteChange(note), std::move(done));
}

void TrackerCore::updateNote(LineNamer name, const QString& note, LogChangeDone done)
{
    Q_ASSERT(isMainThread());
    QPointer<TrackerCore> self(this);
    m_rewriteQueue->async([self, log = m_log, onQueue = onIoQueue(), name = std::move(name),
                              transform = noteChange(note), done = std::move(done)] {
        // Named where the rewrite runs, after the ones before it, in a history let go of before the rewrite changes
        // its line (so the change is made in place rather than on a copy). Another program's lines taken in here are
        // news, as those the rewrite takes in are.
        SessionRef which;
        bool othersChanged = false;
        onQueue([&] {
            const quint64 moved = log->placesMovedByOthers();
            const quint64 noted = log->notesTakenFromOthers();
            const quint64 places = log->placesChanged();
            which = name(log->history());
            othersChanged = moved != log->placesMovedByOthers() || noted != log->notesTakenFromOthers()
                || places != log->placesChanged();
        });
        SessionLog::RewriteResult result = log->rewrite(which, transform, onQueue);
        result.othersChanged = result.othersChanged || othersChanged;
        postToThreadOf(QCoreApplication::instance(), [self, result, id = which.id, done] {
            if (!self)
                return;
            self->followReplacedLog();
            const LogChange change = self->finishChange(result.error, result.found, result.changedElsewhere,
                result.readWhole, result.othersChanged, result.keptAt, id);
            if (done)
                done(change);
        });
    });
}

void TrackerCore::deleteSession(const SessionRef& which, LogChangeDone done)
{
    Q_ASSERT(isMainThread());
    changeLoggedSessionLater(which, removal, std::move(done));
}

SessionRef TrackerCore::loggedLine(const Session& logged)
{
    // Its line holds what the encoder writes; read back, that is what the history and the rewrite compare.
    const std::optional<QByteArray> line = TrackerJson::encode(logged);
    const std::optional<Session> asStored = line ? TrackerJson::decodeSession(*line) : std::nullopt;
    return asStored ? SessionRef::of(*asStored, 0) : SessionRef::byId(logged.id());
}

bool TrackerCore::updateNote(const QUuid& sessionId, const QString& note)
{
    Q_ASSERT(isMainThread());
    return changeLoggedSession(SessionRef::byId(sessionId), noteChange(note)) == LogChange::changed;
}

bool TrackerCore::deleteSession(const QUuid& id)
{
    Q_ASSERT(isMainThread());
    return changeLoggedSession(SessionRef::byId(id), removal) == LogChange::changed;
}

std::function<void(const std::function<void()>&)> TrackerCore::onIoQueue() const
{
    return [io = m_ioQueue.get()](const std::function<void()>& step) { io->sync(step); };
}

void TrackerCore::followReplacedLog()
{
    if (!m_log->isHoldingReplaced())
        return;
    if (!m_copyNotice && !m_carryTimer) {
        const int notices = m_log->replacedNotices();
        if (notices >= 0) {
            // Woken only when a held copy is written to or let go by its writer.
            m_copyNotice = new QSocketNotifier(notices, QSocketNotifier::Read, this);
            connect(m_copyNotice, &QSocketNotifier::activated, this, [this, notices] {
                char events[4096];
                while (::read(notices, events, sizeof events) > 0) { }
                carryReplacedSoon();
            });
        } else {
            // No change notice to be had: a slow look instead.
            m_carryTimer = new QTimer(this);
            m_carryTimer->setInterval(carryFallbackInterval);
            connect(m_carryTimer, &QTimer::timeout, this, &TrackerCore::carryReplacedSoon);
            m_carryTimer->start();
        }
    }
    // What a copy gained while a rewrite held carries back goes now.
    carryReplacedSoon();
}

void TrackerCore::carryReplacedSoon()
{
    // One that waits to begin takes these bytes too; one under way may have read before them.
    if (m_carry == Carry::waiting)
        return;
    if (m_carry != Carry::idle) {
        m_carry = Carry::again;
        return;
    }
    m_carry = Carry::waiting;
    // A writer's burst of lines is one carry and one notice.
    QTimer::singleShot(carryGathering, this, [this] {
        m_carry = Carry::running;
        QPointer<TrackerCore> self(this);
        ioQueue().async([self, log = m_log] {
            const qint64 carried = log->carryOverReplaced();
            const bool isHolding = log->isHoldingReplaced();
            postToThreadOf(QCoreApplication::instance(), [self, carried, isHolding] {
                if (self)
                    self->replacedCarried(carried, isHolding);
            });
        });
    });
}

void TrackerCore::replacedCarried(qint64 carried, bool isHolding)
{
    const bool again = m_carry == Carry::again;
    m_carry = Carry::idle;
    // Taken in as another program's appended lines are: a window finds them by their own lines.
    if (carried > 0)
        notifyOthersAppended();
    // Asked again: a rewrite since may have handed over another copy.
    if (!isHolding && !m_log->isHoldingReplaced()) {
        delete std::exchange(m_copyNotice, nullptr);
        delete std::exchange(m_carryTimer, nullptr);
        return;
    }
    if (again)
        carryReplacedSoon();
}

TrackerCore::LogChange TrackerCore::changeLoggedSession(const SessionRef& which, const SessionTransform& transform)
{
    const SessionLog::RewriteResult result = m_rewriteQueue->syncResult<SessionLog::RewriteResult>(
        [&, log = m_log, onQueue = onIoQueue()] { return log->rewrite(which, transform, onQueue); });
    followReplacedLog();
    return finishChange(result.error, result.found, result.changedElsewhere, result.readWhole, result.othersChanged,
        result.keptAt, which.id);
}

void TrackerCore::changeLoggedSessionLater(const SessionRef& which, SessionTransform transform, LogChangeDone done)
{
    QPointer<TrackerCore> self(this);
    m_rewriteQueue->async(
        [self, log = m_log, onQueue = onIoQueue(), which, transform = std::move(transform), done = std::move(done)] {
            const SessionLog::RewriteResult result = log->rewrite(which, transform, onQueue);
            postToThreadOf(QCoreApplication::instance(), [self, result, id = which.id, done] {
                if (!self)
                    return;
                self->followReplacedLog();
                const LogChange change = self->finishChange(result.error, result.found, result.changedElsewhere,
                    result.readWhole, result.othersChanged, result.keptAt, id);
                if (done)
                    done(change);
            });
        });
}

void TrackerCore::noteLogFailure(const FileError& error, StorageTask task)
{
    noteStorageFailure(error, task);
    // A record refused (not valid, not encodable, its id on more than one line) is no fault in reading or writing the
    // log, and reading it whole again shows nothing of it.
    const bool refused
        = error.cause == FileError::Cause::sharedId || (error.cause == FileError::Cause::other && error.code == EINVAL);
    if (!refused)
        m_storageErrorFrom = StorageErrorFrom::log;
}

TrackerCore::LogChange TrackerCore::finishChange(const std::optional<FileError>& error, bool found,
    bool changedElsewhere, bool readWhole, bool othersChanged, qsizetype keptAt, const QUuid& id)
{
    LogChange change = LogChange::changed;
    if (error) {
        noteLogFailure(*error);
        change = LogChange::failed;
    } else if (!found) {
        change = changedElsewhere ? LogChange::changedElsewhere : LogChange::notFound;
        // Its line changed or gone, but the log read to its end and copied beside it: whatever kept the log from
        // being read or written is mended, as a write that went through would show. A marker's failure, or one that
        // is not the log's, still holds; so does any failure where the log was not found at all.
        if (readWhole
            && (m_storageErrorFrom == StorageErrorFrom::log || m_storageErrorFrom == StorageErrorFrom::logRead))
            clearStorageError();
    } else {
        clearStorageError();
        notifySessionsChanged();
        if (keptAt >= 0)
            m_lastNoteWritten = { m_notesChanges, keptAt, id };
    }
    // Another program's change is news whatever became of ours; counted after ours, so that a window that shows its
    // own change already takes in only the other lines.
    if (othersChanged)
        notifyOthersAppended();
    return change;
}

namespace {

// A session of `history` as a change names it: which of the lines that read exactly as it does it is, in the order
// the history keeps among equal ones.
SessionRef refOf(const SessionHistory& history, const Session& session)
{
    qsizetype copy = 0;
    for (const Session& line : history) {
        if (&line == &session)
            break;
        if (line == session)
            ++copy;
    }
    return SessionRef::of(session, copy);
}

} // namespace

void TrackerCore::writeNote(const SessionRef& which, const QString& note, NoteWriteDone done)
{
    Q_ASSERT(isMainThread());
    QPointer<TrackerCore> self(this);
    m_rewriteQueue->async(
        [self, log = m_log, onQueue = onIoQueue(), which, transform = noteChange(note), done = std::move(done)] {
            SessionLog::RewriteResult result = log->rewrite(which, transform, onQueue);
            bool othersChanged = result.othersChanged;
            std::optional<SessionRef> lineNow;
            // Changed elsewhere since it was logged (a sync tool, another computer): the line that is still this
            // session takes the note when its own note is as it was; only a note changed there is not written over
            // unasked. A line that changes again meanwhile is looked up again, a few times at most.
            for (int attempt = 0;
                 attempt < 3 && !result.error && !result.found && result.changedElsewhere && which.asRead; ++attempt) {
                SessionHistory history;
                onQueue([&] { history = log->history(); });
                const Session* unchangedNote = nullptr;
                const Session* sameId = nullptr;
                for (const Session& line : history) {
                    if (line.id() != which.id)
                        continue;
                    if (!sameId)
                        sameId = &line;
                    if (line.note() == which.asRead->note()) {
                        unchangedNote = &line;
                        break;
                    }
                }
                if (!unchangedNote) {
                    if (sameId)
                        lineNow = refOf(history, *sameId);
                    else
                        result.changedElsewhere = false; // gone: not found
                    break;
                }
                result = log->rewrite(refOf(history, *unchangedNote), transform, onQueue);
                othersChanged = othersChanged || result.othersChanged;
            }
            postToThreadOf(QCoreApplication::instance(), [self, result, othersChanged, lineNow, id = which.id, done] {
                if (!self)
                    return;
                self->followReplacedLog();
                NoteWrite outcome;
                if (result.error) {
                    self->noteLogFailure(*result.error, StorageTask::note);
                    if (othersChanged)
                        self->notifyOthersAppended();
                    outcome.change = LogChange::failed;
                } else {
                    const qsizetype keptAt = result.keptAt;
                    outcome.change = self->finishChange(
                        {}, result.found, result.changedElsewhere, result.readWhole, othersChanged, keptAt, id);
                    if (outcome.change == LogChange::changedElsewhere)
                        outcome.lineNow = lineNow;
                }
                if (done)
                    done(outcome);
            });
        });
}

} // namespace forvale
