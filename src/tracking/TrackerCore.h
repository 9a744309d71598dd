#pragma once

#include "tracking/AppPaths.h"
#include "tracking/IdleMonitor.h"
#include "tracking/Session.h"
#include "tracking/SessionHistory.h"
#include "tracking/SessionReason.h"
#include "tracking/Skill.h"
#include "tracking/TrackerState.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;
class QTimer;

namespace forvale {

class Clock;
class SteadyClock;
class AppSettings;
class SerialQueue;
class SessionLog;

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
// The totals, milestones and hour dots are pure functions of a list of sessions, in Totals.h.
//
// Published fields have a getter, a `<field>Changed()` signal, and also raise `changed()`; set them through
// `publish` so both signals fire after the new value is stored.
class TrackerCore final : public QObject {
    Q_OBJECT

public:
    // The wall clock dates a session's start; the steady clock measures everything after it, so setting the clock
    // during a session neither adds time nor takes any away.
    TrackerCore(Clock& clock, SteadyClock& steadyClock, AppSettings& settings, QObject* parent = nullptr);
    ~TrackerCore() override;

    // ---- Base: storage errors, I/O queue, notifications

    // The last save failure, shown to the user; none after a successful save.
    const std::optional<QString>& storageError() const { return m_storageError; }
    void clearStorageError();
    // What a failed file operation was for: the hours (a session, the marker, a change of the log), the note of a
    // session logged already, whose failure must not read as if the hours were lost, or reading the history, where
    // nothing was being saved.
    enum class StorageTask { hours, note, history };
    // "Couldn’t save your hours. Check available disk space and folder permissions, then try again. (…)"; for a note
    // "The session was saved, but its note could not be added. Check available disk space …"; for the history
    // "Couldn’t read your history because …".
    static QString storageErrorText(const FileError& error, StorageTask task = StorageTask::hours);
    // `failed` ("Couldn’t save your hours") and why: one sentence where the cause is known and is not the disk or a
    // permission, else the advice about disk space and permissions with the error's description. For any file.
    static QString failureText(const QString& failed, const FileError& error);
    // Whether the data folder can take the tracker's files now; when not, the storage error says why. Asked at
    // launch and by every start, so no session runs that could never be saved.
    bool checkDataFolder();
    // Whether the log can be read, asked at launch off the main thread: when something other than a file stands in
    // its place (a folder, a pipe, a socket), it is a link that leads back to itself or it may not be read, the
    // storage error says that the history cannot be read and why, so that an empty history is not taken for a lost
    // one. It stays until the log is found readable again or written.
    void checkLogReadable();

    // The serial queue on which every read, write and deletion of the tracker's files runs. The tracker owns it:
    // destroying the tracker finishes the queued work first.
    SerialQueue& ioQueue() const { return *m_ioQueue; }
    // Returns once everything queued on the I/O queue before the call has finished.
    void drainPendingIO() const;
    // Emits `sessionsChanged` on a later turn of the main loop, also when called there, so windows reload after the
    // current operation has returned.
    void notifySessionsChanged();
    // Emits `sessionsChanged` now: what every window shows of the sessions changed (the duration style, for one).
    void announceSessionsChanged()
    {
        m_lastNoteChange = ++m_notesChanges;
        emit sessionsChanged();
    }
    // Counts the changes of the sessions that may change what a list of their notes shows, or move a session from
    // its place in the history: every change but a session logged without a note, after all the others (a stop).
    // A window of notes that saw the same count reads nothing again, and its entries keep their places in the
    // history the tracker hands out now.
    quint64 notesChanges() const { return m_notesChanges; }
    // The last of those changes that may have changed a note, or which sessions have one: every change but one that
    // only took in sessions without a note (a stop among sessions dated later, or beside another program's lines) or
    // another program's lines (whose notes `notesTakenFromOthers` counts). A window of notes that saw an earlier count
    // finds its entries' places in the history as it now is instead of reading every note again.
    quint64 lastNoteChange() const { return m_lastNoteChange; }
    // The session without a note that the change `notesChanges` counted went among the others at `place` (a stop
    // when the log holds sessions dated later, as a clock once set ahead leaves it): a window of notes that saw the
    // count before moves the places from there on by one and reads nothing again. `change` 0: none.
    struct PlaceTaken {
        quint64 change = 0;
        qsizetype place = -1;
    };
    PlaceTaken lastPlaceTaken() const { return m_lastPlaceTaken; }
    // The change `notesChanges` counted was a note written into the one line of the session `id`, which kept its
    // place `place` in the history as it was then (the stop card's, an edit): a window of notes that saw the count
    // before takes in that one session and reads nothing again. `change` 0: none.
    struct NoteWritten {
        quint64 change = 0;
        qsizetype place = -1;
        QUuid id;
    };
    NoteWritten lastNoteWritten() const { return m_lastNoteWritten; }
    // Counts the reads that found sessions moved from their places by another program (the log read afresh, lines
    // taken in among the others), as of the last `allSessions()`: whoever names sessions by their places in an older
    // history reads it again before relying on them.
    quint64 placesMovedByOthers() const { return m_placesMovedByOthers; }
    // The same for every read that took in lines of another program with a note, wherever they went.
    quint64 notesTakenFromOthers() const { return m_notesTakenFromOthers; }

    // ---- Skills: the skills file

    static constexpr int currentSkillTaxonomyMigrationVersion = 1;

    // Reads, checks and migrates "skills.json"; never empty. What `SkillCatalogue::load` installs.
    QList<Skill> loadSkills();
    // Writes the list as the whole skills file; false when it could not be written, and `skillsSaveError` says
    // why. The storage error is the log's and the marker's and is left alone either way. Refused while the last
    // load's catalogue is a stand-in: a list not read from the file is never written over it.
    bool saveSkills(const QList<Skill>& skills);
    // Whether the last load could not read the skills file (the data folder unusable, a read that failed) or, at a
    // first launch, could not write it: the catalogue it gave stands in for one that may still be on disk, so it is
    // read again before any change (`SkillCatalogue::rereadIfStandIn`).
    bool skillsAreStandIn() const { return m_skillsReadError.has_value(); }
    // Why the last catalogue save failed ("skills.json: No space left on device"); none after one that worked.
    const std::optional<FileError>& skillsSaveError() const { return m_skillsSaveError; }

    // ---- Log: the session log

    // None, or how many lines of the log could not be read, as of the last read.
    const std::optional<QString>& dataWarning() const { return m_dataWarning; }
    // "2 unreadable session records are preserved in the export but excluded from totals."
    static QString dataWarningText(qsizetype unreadableCount);
    // Every valid session of the log, earliest end first (ties in file order), and refreshes the data warning.
    // Served from the history held in memory and shared with every reader; one stat of the file per call tells
    // whether it must read anything (only lines appended by others, or the whole file after any other change).
    SessionHistory allSessions();
    // The same, and the lowest place at which a session was taken in among the others or taken out (ours or another
    // program's) since `placesChanged()` gave `since`: every session before it kept its place; 0 where that is no
    // longer known.
    SessionHistory allSessions(quint64 since, qsizetype& lowestChanged);
    // Counts the reads and writes that took sessions in among the others or out, as of the last `allSessions()`.
    quint64 placesChanged() const { return m_placesChanged; }
    // Reads the log into memory without waiting for it, on a thread of its own so that no call on the I/O queue
    // waits behind it, and hands it to the I/O queue, so that later readers find it there. Called once at launch;
    // `historyLoaded()` follows.
    void loadHistory();
    // Whether the history is in memory (so that `allSessions()` waits for no read of the whole file).
    bool isHistoryLoaded() const;
    static constexpr int maxManualMinutes = 960;
    // Logs a typed-in session of 1 to `maxManualMinutes` minutes ending now (more are cut to that); false for fewer
    // minutes or a malformed skill id. Whether the skill is in the catalogue is for the caller, who holds it.
    bool logManual(const QString& skillId, int minutes, const QString& note);
    // What became of a change of one logged session: made; not made because the log no longer holds that line
    // (nothing reported); not made because the session's line no longer reads as it was read, changed by another
    // program meanwhile (nothing reported: the caller says so, since the user's text was not written); or failed
    // (the storage error says why; the log is as it was).
    enum class LogChange { changed, notFound, changedElsewhere, failed };
    using LogChangeDone = std::function<void(LogChange)>;
    // Replaces the note of, or removes, the one line `which` names, on the I/O queue: the caller goes on at once and
    // `done` follows on the main thread (the storage error and the sessions-changed notice already set). Lines another
    // program changed or appended that the rewrite came across get a sessions-changed notice of their own, so that a
    // window which shows its own change at once still reads theirs.
    void updateNote(const SessionRef& which, const QString& note, LogChangeDone done);
    // The same for the line `name` gives in the history as it is once the changes queued before are made, asked on
    // the I/O queue: a caller whose own change of another line is still on its way names this one without waiting
    // for it (`allSessions()` would give the history before that change).
    using LineNamer = std::function<SessionRef(const SessionHistory&)>;
    void updateNote(LineNamer name, const QString& note, LogChangeDone done);
    void deleteSession(const SessionRef& which, LogChangeDone done);
    // The line of a session this tracker logged (the stop card's), as a read of the log gives it: whole seconds.
    static SessionRef loggedLine(const Session& logged);
    // The same by id alone (refused when more than one line carries it), waiting for the outcome; false, with
    // nothing reported, when the session is not in the log. The main thread waits for a whole rewrite here: for
    // tests and tools only, never a path of the application.
    bool updateNote(const QUuid& sessionId, const QString& note);
    bool deleteSession(const QUuid& id);
    // Writes the note the user typed for a session just logged (the stop card's) into its line, on the I/O queue:
    // the line `which` names or, when another program changed that line meanwhile but not its note, the line as it
    // reads now, so the user's fresh note is not dropped for a change that has nothing to do with it. When the note
    // itself was changed elsewhere nothing is written: `done` gets `changedElsewhere` and the line as it reads now,
    // for a write over it once the user says so. A failure is reported as the note's (`StorageTask::note`).
    struct NoteWrite {
        LogChange change = LogChange::failed;
        std::optional<SessionRef> lineNow;
    };
    using NoteWriteDone = std::function<void(const NoteWrite&)>;
    void writeNote(const SessionRef& which, const QString& note, NoteWriteDone done);

    // ---- StateMachine: start, stop, pause, resume, backdating, the marker writes

    using State = TrackerState;
    static constexpr int maxBackfillMinutes = 30;
    // The running session's marker is rewritten at the first tick at least this long after the last write: a
    // minute of ticks that come a little early must not leave it a second short.
    static constexpr qint64 markerWriteIntervalSeconds = 60;

    State state() const { return m_state; }
    // The running or paused session's skill and its start (already moved back by any backdating).
    const std::optional<QString>& currentSkillId() const { return m_currentSkillId; }
    const std::optional<QDateTime>& startedAt() const { return m_startedAt; }
    // The running or paused session's id, which its log line will carry; none while idle.
    const std::optional<QUuid>& currentSessionId() const { return m_sessionId; }
    // "welcome back, paused 12m" for a minute after a pause ends.
    const std::optional<QString>& welcomeBack() const { return m_welcomeBack; }
    // The live active seconds of the current session; never below 0, 0 when idle.
    qint64 displayActiveSeconds() const;

    // Asked before a start is backdated or a backfill applied; without it nothing is backdated. Not owned.
    QPointer<IdleMonitor> idleMonitor;

    // Starts a session from idle, backdated by 1 to 30 minutes when the idle monitor confirms the user was
    // active all along. The minutes applied (0 when none), or nothing when no session started. The reason comes
    // back with `sessionStarted`.
    std::optional<int> start(const Skill& skill, int backfillMinutes, StartReason reason = StartReason::user,
        SessionKind kind = SessionKind::real);
    // Whether the running or paused session is the welcome's practice, which is never written to disk.
    bool isPracticeSession() const { return m_kind == SessionKind::practice; }
    // Running to paused as of `moment`, kept within the running segment and no later than now.
    void pause(const QDateTime& moment);
    void resume();
    // Logs the running or paused session and returns to idle. Nothing when there was nothing to stop or the
    // session could not be logged: then it stays open, with its marker, and can be stopped again. The reason
    // comes back with `sessionEnded`. A practice session ends the same way but is not logged.
    std::optional<Session> stop(StopReason reason = StopReason::user);
    // Moves the current session's start back by 1 to 30 minutes when the idle monitor confirms the user was
    // active from the new start until now.
    bool applyBackfill(int minutes);
    // How many whole minutes (up to `maxBackfillMinutes`) a backdated start may reach back: from now while idle, from
    // the running or paused session's start otherwise, never before the end of the last logged session. Time in
    // the log was not unlogged work: crediting it again would count it twice. Reads the history.
    int backfillRoomMinutes();
    // The same over a history the caller read already.
    int backfillRoomMinutes(const SessionHistory& logged) const;
    // Back to idle without logging anything, for erase everything.
    void discardOpenSessionForErase();
    // The one-second tick, run by the timer only while a session runs.
    void tick();
    bool isTicking() const { return m_tickTimer != nullptr; }

    // ---- Recovery: an interrupted session found at launch

    // A left-over marker is worth offering only when it gives back at least this many seconds.
    static constexpr qint64 minimumRecoverableSeconds = 60;

    // Every session an earlier run left open and worth offering, earliest start first. Each is set aside in a file
    // of its own until the user keeps or discards it, so no session started meanwhile can overwrite it. One that
    // cannot be moved there is offered from where it lies; the storage error says why, and no session starts
    // until it is set aside or answered for.
    QList<OpenSessionMarker> takeOrphanedMarkers();
    // The first of them.
    std::optional<OpenSessionMarker> takeOrphanedMarker();
    // Whether the interrupted session is still on disk, unanswered.
    bool isInterruptedSessionStored(const QUuid& id) const;
    // The marker's active seconds, no more than its span, never below 0.
    static qint64 recoverableSeconds(const OpenSessionMarker& marker);
    // The session the marker would become, ending at its last sign of life; nothing when it is invalid or
    // worth under a minute.
    static std::optional<Session> recoveryCandidate(const OpenSessionMarker& marker);
    // Logs the interrupted session (once, however often it is called) and deletes its marker.
    std::optional<Session> recoverSession(const OpenSessionMarker& marker);
    // Deletes the interrupted session's marker without logging anything.
    void discardRecovery(const OpenSessionMarker& marker);

signals:
    // The sessions, or how their durations read, changed: every window showing them reloads.
    void sessionsChanged();
    // Once a session has started and its marker write is queued, with its (possibly backdated) start.
    void sessionStarted(const forvale::Skill& skill, const QDateTime& startedAt, forvale::StartReason reason);
    // Once a stopped session is in the log and the tracker is idle again.
    void sessionEnded(const forvale::Session& session, forvale::StopReason reason);

    // After any published field changed.
    void changed();
    void storageErrorChanged();
    void dataWarningChanged();
    void stateChanged();
    void currentSkillIdChanged();
    void startedAtChanged();
    void welcomeBackChanged();
    // Once, when the history was first read (by `loadHistory()` or a first call of `allSessions()`).
    void historyLoaded();
    // Just before a session is logged: whoever holds a history lets go of it where it can, since logging a session
    // among later ones changes the history in place only while nobody else holds it (else it is copied first).
    // `sessionsChanged` follows once it is logged.
    void aboutToLog();

private:
    // ---- Base
    void noteStorageFailure(const FileError& error, StorageTask task = StorageTask::hours);
    static QString historyReadText(const FileError& error);
    // Writes the marker later on the I/O queue; the outcome comes back on the main thread.
    void queueMarkerWrite(const QByteArray& bytes, const QString& path);
    void markerWriteFinished(const std::optional<FileError>& error);
    // `sessionsChanged` on a later turn of the main loop, leaving `notesChanges` as it is.
    void queueSessionsChanged();
    // Counts a change that took in only another program's lines (a rewrite found them, or a carry brought them from a
    // copy of the log another program holds), and announces it.
    void notifyOthersAppended();
    // What the storage error shown came from, which tells what may take it away besides a write that goes through.
    enum class StorageErrorFrom {
        other,
        // A failed marker write: the next marker write that works takes it away, and nothing done to the log does.
        markers,
        // A read or write of the log that failed: a rewrite that read the whole log and copied it beside it, though it
        // did not find its line, shows the log usable again.
        log,
        // The log that could not be read at launch: as `log`, and a read that finds it usable; no write of another
        // file takes it away.
        logRead,
    };
    StorageErrorFrom m_storageErrorFrom = StorageErrorFrom::other;
    // Takes the log's error away once a read finds the log usable.
    void recheckLogReadable();

    // ---- Skills
    // Whether the last load found something unreadable in the skills file's place (damaged, not a regular file,
    // too large); the next save sets it aside first.
    bool m_skillsFileUnreadable = false;
    // Why the last load's catalogue is a stand-in; none when it came from the file (or from no file at all).
    std::optional<FileError> m_skillsReadError;
    std::optional<FileError> m_skillsSaveError;

    // ---- Log
    // Adds one line for the session without touching the earlier ones; false, with the storage error set,
    // when the session is invalid or the line could not be written.
    bool appendToLog(const Session& session);
    // Rewrites the log with the named line replaced by the transform's session, or left out when it gives none.
    using SessionTransform = std::function<std::optional<Session>(const Session&)>;
    LogChange changeLoggedSession(const SessionRef& which, const SessionTransform& transform);
    void changeLoggedSessionLater(const SessionRef& which, SessionTransform transform, LogChangeDone done);
    // A read or write of the log that failed.
    void noteLogFailure(const FileError& error, StorageTask task = StorageTask::hours);
    // Reports the rewrite's outcome on the main thread; `readWhole`, that it read and copied the whole log without
    // finding its line; `keptAt`, where the line changed kept its session's place.
    LogChange finishChange(const std::optional<FileError>& error, bool found, bool changedElsewhere, bool readWhole,
        bool othersChanged, qsizetype keptAt = -1, const QUuid& id = {});
    void markHistoryLoaded();
    // Has the log check the bytes it read before on the check queue, and a mismatch read again and announced.
    void checkLogOffTheQueue();
    // Runs a step of a rewrite on the I/O queue, from the rewrite's own queue.
    std::function<void(const std::function<void()>&)> onIoQueue() const;
    // While a copy of the log that a rewrite replaced (or one the last run left) is still written to by another
    // program, what it gains is carried over when it is written to, not only at the log's next call: a change notice
    // wakes the tracker, nothing while no byte arrives; where the system gives none, a look every few seconds.
    void followReplacedLog();
    // One carry a moment from now, after whatever else the writer puts out meanwhile; another after it where the
    // copy was written to while it ran.
    void carryReplacedSoon();
    void replacedCarried(qint64 carried, bool isHolding);
    static constexpr int carryGathering = 100; // ms
    static constexpr int carryFallbackInterval = 2000; // ms
    enum class Carry { idle, waiting, running, again };
    Carry m_carry = Carry::idle;
    QSocketNotifier* m_copyNotice = nullptr;
    QTimer* m_carryTimer = nullptr;
    std::optional<QString> m_dataWarning;
    quint64 m_notesChanges = 0;
    quint64 m_lastNoteChange = 0;
    PlaceTaken m_lastPlaceTaken;
    NoteWritten m_lastNoteWritten;
    quint64 m_placesMovedByOthers = 0;
    quint64 m_placesChanged = 0;
    quint64 m_notesTakenFromOthers = 0;
    // The log and the history read from it; used only on the I/O queue, and kept alive by the work queued there.
    std::shared_ptr<SessionLog> m_log;
    bool m_historyLoaded = false;

    // ---- StateMachine
    // Where a closing or snapshotted session ends and how much of it was active: the given steady moment, moved
    // back into the seven days a record may span, dated from the start, with the active time at most the span.
    struct ClosedSpan {
        QDateTime endedAt;
        qint64 activeSeconds = 0;
    };
    ClosedSpan closedSpan(qint64 endMs) const;
    double currentActiveSeconds() const;
    // A change (start, pause, resume, backdating) or the minute's refresh of the running session.
    enum class MarkerWrite { change, refresh };
    bool writeMarker(MarkerWrite kind = MarkerWrite::change);
    // Deletes the running session's marker, after every marker write queued before.
    std::optional<FileError> removeMarker();
    void resetToIdle();
    void startTicking();
    void stopTicking();

    State m_state = State::idle;
    SessionKind m_kind = SessionKind::real;
    std::optional<QString> m_currentSkillId;
    std::optional<QDateTime> m_startedAt;
    std::optional<QString> m_welcomeBack;
    std::optional<QUuid> m_sessionId;
    double m_accumulatedSeconds = 0; // finished segments plus backdated minutes
    QTimer* m_tickTimer = nullptr;
    // Moments on the steady clock, in milliseconds. A record's span is the steady time from its (backdated) start,
    // the active segments and the pauses between them, dated from the wall clock's start.
    std::optional<qint64> m_startedAtMs; // the start, moved back with `m_startedAt`
    std::optional<qint64> m_welcomeBackShownAt;
    std::optional<qint64> m_segmentStart; // set only while running
    std::optional<qint64> m_lastKnownGoodAt; // the marker's lastSeenAt
    std::optional<qint64> m_markerWrittenAt; // when the last marker write was asked for

    // ---- Recovery
    // Deletes the marker of an interrupted session wherever it still lies, by its id, so that the running
    // session's marker is never touched.
    std::optional<FileError> removeOrphanedMarker(const QUuid& id);
    // Sets aside the interrupted sessions still lying in the marker file; false, with the storage error, when one
    // stays there.
    bool placeUnplacedOrphans();
    // Interrupted sessions that could not be moved out of the marker file, where a new session's marker would go.
    QList<OpenSessionMarker> m_unplacedOrphans;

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
    SteadyClock& m_steadyClock;
    AppSettings& m_settings;
    std::optional<QString> m_storageError;

    // At the end, so that it is destroyed before everything its queued work may reach.
    std::unique_ptr<SerialQueue> m_ioQueue;
    // The first read of the log, off the I/O queue; made by `loadHistory`, and destroyed before the I/O queue its
    // work hands the result to.
    std::unique_ptr<SerialQueue> m_historyQueue;
    // Where the log's earlier bytes are hashed again after another program appended to it, so that no reader waits for
    // it; destroyed first, as its work hands a mismatch to the I/O queue.
    std::unique_ptr<SerialQueue> m_checkQueue;
    // Note edits and removals: the copy of the log runs here, so that a start or a stop on the I/O queue waits only for
    // a rewrite's short steps there (finding the line, the catch-up, the rename). Destroyed before the I/O queue.
    std::unique_ptr<SerialQueue> m_rewriteQueue;
};

} // namespace forvale
