#pragma once

#include "automode/AbstractAutoSkillMonitor.h"
#include "controllers/AbstractNotchStatusController.h"
#include "controllers/AbstractRetagToastController.h"
#include "controllers/AbstractRippleOverlayController.h"
#include "controllers/AbstractStopSummaryController.h"
#include "controllers/AbstractTagPromptController.h"
#include "kit/TopRightCardSlot.h"
#include "tracking/AppPaths.h"
#include "tracking/PracticeSession.h"
#include "tracking/Session.h"
#include "tracking/SessionReason.h"
#include "tracking/Skill.h"
#include "tracking/SkillCatalogue.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace forvale {

class Clock;
class SteadyClock;
class FocusLink;
class DayBoundary;
class HotKey;
class HotKeyBackend;
class IdleMonitor;
class IdleSource;
class SessionHistory;
class AppSettings;
class ProcessRunner;
class RecoveryNoticeController;
class TrackerCore;
class Workspace;

// The hub of the running application: owns the tracker, the idle monitor, the hot key and the recovery card,
// drives the controllers it is given, publishes the few values the windows and the Command Center observe, and
// carries every user operation. Each operation reports its outcome in `lastActionNote`. Main thread only.
//
// The operations live in AppModel.cpp; the construction and the callbacks that join the controllers (session
// start and end, idle, Auto mode, recovery, the notch's idle card, the hot key) in AppModel+Wiring.cpp.
class AppModel final : public QObject {
    Q_OBJECT

public:
    // Why a skill is selected: the user picked it (a mid-session switch shows the retag toast and may ask to file
    // the frontmost application under it), or Auto mode or the application picked it (no toast, no question).
    enum class SkillSelectionOrigin {
        human,
        automatic,
    };

    // What an outcome note says about its operation, so a view can leave out successes without hiding a failure
    // whose text happens to begin like one.
    enum class NoteKind {
        success,
        failure,
        refusal, // the input was refused; nothing changed
        partial, // done, but not all of it
        question, // the user is asked to choose
    };
    struct ActionNote {
        QString text;
        NoteKind kind = NoteKind::success;
        friend bool operator==(const ActionNote&, const ActionNote&) = default;
    };

    // Runs `step` once after `delay` on the main thread. The model guards its steps itself, so a step that runs
    // after the model is gone does nothing.
    using DelayScheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> step)>;
    // Removes one data file for erase-everything; what `AppPaths::removeIfPresent` does.
    using FileRemover = std::function<std::optional<FileError>(const QString& path)>;

    // What the model is built from. The controllers belong to the caller and must outlive the model; until their
    // subsystems exist the composition root passes the do-nothing `Null…` objects.
    struct Services {
        Clock& clock;
        SteadyClock& steadyClock;
        AppSettings& settings;
        IdleSource& idleSource;
        Workspace& workspace;
        HotKeyBackend& hotKeyBackend;
        ProcessRunner& processRunner;
        AbstractRippleOverlayController& ripple;
        AbstractNotchStatusController& notch;
        AbstractRetagToastController& retagToast;
        AbstractStopSummaryController& stopSummary;
        AbstractTagPromptController& tagPrompt;
        AbstractAutoSkillMonitor& autoSkill;
        // The corner the recovery card takes its turn in.
        TopRightCardSlot& cardSlot = TopRightCardSlot::shared();
        // Empty: a single-shot timer owned by the model.
        DelayScheduler schedule = {};
        // Empty: `AppPaths::removeIfPresent`.
        FileRemover removeDataFile = {};
    };

    // How long the start ceremony covers the screen before the capsule flashes open.
    static constexpr std::chrono::milliseconds fullCeremonyFlashDelay { 3050 };
    static constexpr std::chrono::milliseconds quickCeremonyFlashDelay { 1300 };
    static constexpr std::chrono::milliseconds idleIntroFlashDelay { 700 };
    // A closed stop card's note that could not be written is tried again after this, then after twice as long each
    // time, up to the longest; at once whenever the tracker's storage error goes.
    static constexpr std::chrono::milliseconds stopNoteRetryDelay { 30'000 };
    static constexpr std::chrono::milliseconds longestStopNoteRetryDelay { 300'000 };

    // Builds and wires everything, starts Auto mode (when on), idle polling and the hot key, and queues on the
    // main event loop the recovery offer (when an interrupted session survived) and then the notch's idle card.
    // A first surface the caller queues afterwards with a queued call comes after both.
    explicit AppModel(Services services, QObject* parent = nullptr);
    ~AppModel() override;

    // ---- Owned and driven objects
    TrackerCore& tracker() const { return *m_tracker; }
    IdleMonitor& idle() const { return *m_idle; }
    HotKey& hotKey() const { return *m_hotKey; }
    RecoveryNoticeController& recovery() const { return *m_recovery; }
    // Tells the windows of a new local day.
    DayBoundary& dayBoundary() const { return *m_dayBoundary; }
    const FocusLink& focusLink() const { return *m_focusLink; }
    AbstractRippleOverlayController& ripple() const { return m_ripple; }
    AbstractNotchStatusController& notch() const { return m_notch; }
    AbstractRetagToastController& retagToast() const { return m_retagToast; }
    AbstractStopSummaryController& stopSummary() const { return m_stopSummary; }
    AbstractTagPromptController& tagPrompt() const { return m_tagPrompt; }
    AbstractAutoSkillMonitor& autoSkill() const { return m_autoSkill; }

    // Set by the composition root: highlight or unhighlight the menu-bar button (onboarding points at it).
    std::function<void(bool highlighted)> highlightStatusItem;
    // Ends the process; what `quit()` calls after the shutdown steps. QCoreApplication::quit when empty.
    std::function<void()> terminate;
    // Asked when the user quits and the running session cannot be saved; given the storage error, true quits
    // anyway, false keeps the application running so space can be freed and the stop tried again. Empty: quit.
    std::function<bool(const QString& storageError)> confirmQuitWithUnsavedSession;
    // Asked when the user quits and notes the log could not take cannot be kept for the next launch either; given
    // `notesLostAtQuitText` and how many notes, true quits anyway, false keeps the application running with the
    // notes, so what stands in the way can be mended and the quit tried again. Empty: quit, telling it with
    // `notesLostAtQuit`.
    std::function<bool(const QString& text, qsizetype notes)> confirmQuitLosingNotes;

    // ---- Published fields
    // The skill the next session starts with (and the running session's after a switch).
    const QString& selectedSkillId() const { return m_selectedSkillId; }
    // The catalogue as the windows show it.
    const QList<Skill>& skills() const { return m_skills; }
    // The skills catalogue the running app reads and changes; `skills()` follows it.
    SkillCatalogue& catalogue() const { return *m_catalogue; }
    // The outcome of the last operation; none when there is nothing to say.
    const std::optional<ActionNote>& lastActionNote() const { return m_lastActionNote; }
    // Last week's recap is ready and not yet seen.
    bool wrappedReady() const { return m_wrappedReady; }
    // Whole minutes of idle history a backdated start can draw on.
    int backfillCoverageMinutes() const { return m_backfillCoverageMinutes; }

    // Why a note a closed card handed back is not in its session yet: the log cannot take it now (it is tried again
    // by itself), or it does not go in unasked: its session's note was changed elsewhere, or its session is gone
    // from the log.
    enum class KeptNoteHold { log, noteChangedElsewhere, sessionGone };
    struct KeptNote {
        quint64 key = 0;
        QString note;
        KeptNoteHold hold = KeptNoteHold::log;
        friend bool operator==(const KeptNote&, const KeptNote&) = default;
    };
    // The notes kept until they are written or the user lets them go (in the kept notes' file too, so they outlive
    // the application), those being written again included, oldest first.
    QList<KeptNote> keptNotes() const;

    // ---- User operations
    // Ids and names are taken by value: each operation publishes changes, and an observer may rebuild whatever
    // owned the caller's string (a chip, its closure) before the operation is done with it.
    void toggleForvale();
    void selectSkill(QString id, SkillSelectionOrigin origin);
    void addSkill(QString name, quint32 hexRGB);
    void updateSkill(QString id, QString name, quint32 hexRGB);
    void deleteSkill(QString id);
    void startWithBackfill(int minutes);
    // True when logged.
    bool quickLog(QString skillId, int minutes, QString note);
    // None on success, else the failure text (also the outcome note).
    std::optional<QString> eraseEverything();
    // The user's quit: the running session is logged first; when that fails the user is asked whether to quit
    // anyway. Then the shutdown steps and `terminate`, every time it goes on.
    void quit();
    // Stops and logs a session, releases the hot key, stops idle polling and waits for queued file work. Runs once.
    void prepareForTermination();
    // The recap badge and the backfill coverage, for the Command Center as it opens.
    void refreshPanelState();
    // A kept note whose session's note was changed elsewhere is written over that note, as the line reads now.
    void replaceWithKeptNote(quint64 key);
    // A kept note is let go: it goes nowhere and leaves the kept notes' file.
    void letKeptNoteGo(quint64 key);

    // Said on the stop card, and in the panel, when the session's own note was changed by another program before
    // the card's note was saved: the card keeps the note, and saving it again writes it over that one.
    static QString noteChangedElsewhereText();
    // Said on the stop card when the session is gone from the log (another program took its line out).
    static QString sessionGoneText();
    // Said in the panel after the storage error when a closed card's note could not be written: it is kept and
    // written once the log can take it.
    static QString noteKeptText();
    // Said in the panel, with the note, when a closed card's note cannot go into the log: its session is gone, or
    // its note was changed elsewhere and is not written over unasked.
    static QString noteOfGoneSessionText(const QString& note);
    static QString noteNotWrittenOverText(const QString& note);
    // Said in the panel with a kept note: why it is kept, with the note.
    static QString keptNoteText(const KeptNote& kept);
    // Said at quit when notes the log could not take cannot be kept for the next launch either: `why` is that
    // failure, `notes` the notes, which are lost once the application has quit.
    static QString notesLostAtQuitText(const FileError& why, const QStringList& notes);
    // The same in the panel once the user chose to keep running, where the notes themselves show below it.
    static QString notesNotKeptText(const FileError& why, qsizetype notes);
    // Said at launch when the notes an earlier run kept for the log cannot be read: `problem` says why, `keptAs` the
    // name the file was set aside under in the data folder (empty when it could not be moved).
    static QString keptNotesUnreadableText(const QString& problem, const QString& keptAs);

    // ---- Onboarding
    // A start ceremony will cover the screen: it is switched on, Reduce Motion is off and a compositing manager can
    // draw its translucent overlay (without one no overlay opens).
    bool ceremonyPlays() const;

    bool needsWelcome() const;
    void markWelcomeDone();
    // The welcome's practice step is on screen: the next session to start from idle is the practice session, which
    // never reaches the log. A session already running is never taken for practice; one started after it is.
    void beginPracticeSession();
    // The practice step is off screen: later starts are real sessions.
    void endPracticeStep();
    // The practice session's id while it runs.
    const std::optional<QUuid>& practiceSessionId() const { return m_practice.sessionId(); }
    // Stops the running practice session without a stop card (it is not logged); any other session is left running.
    void discardPracticeSession();
    std::optional<QString> projectName() const;
    void setProjectName(const QString& name);

    // ---- The notch's idle card
    // After a menu-bar click or a reopen: the idle card, once onboarding is done.
    void ensureIdleNotch();
    // The one-time flash of the idle card after the Command Center opens at an ordinary launch.
    void flashIdleNotchIntroIfNeeded();

signals:
    // The welcome window is asked for (Settings' "replay" does), to open on a later turn.
    void welcomeRequested();
    // After any published field changed.
    void changed();
    void selectedSkillIdChanged();
    void skillsChanged();
    void lastActionNoteChanged();
    void wrappedReadyChanged();
    void backfillCoverageMinutesChanged();
    void keptNotesChanged();
    // A stop card came up: the Command Center, whose Return would start a new session, closes for it.
    void stopCardShown();
    // An operation asked for away from the panel (the hot key, the capsule) failed or was done only in part. No
    // window of ours need be in sight, so the user must learn it at once; `text` is the failure note the panel
    // shows.
    void failedOutOfSight(const QString& text);
    // At a quit nobody was asked about (the system ends the application, or nobody answers
    // `confirmQuitLosingNotes`): notes the log could not take could not be kept for the next launch either
    // (`notesLostAtQuitText`). The application is about to go, so the user must be told before it does.
    void notesLostAtQuit(const QString& text, qsizetype notes);

private:
    // ---- Published fields
    void setSelectedSkillId(QString id);
    void setSkills(const QList<Skill>& skills);
    void setLastActionNote(std::optional<ActionNote> note);
    void setNote(const QString& text, NoteKind kind) { setLastActionNote(ActionNote { text, kind }); }
    // The most minutes a backfill can credit now: what the idle monitor saw before the start it would move (now
    // while idle, the session's start otherwise), never into the last logged session. `history` as read.
    int backfillFitMinutes(const SessionHistory& history) const;
    void setBackfillCoverage(int minutes);
    void clearNote() { setLastActionNote(std::nullopt); }
    // The tracker's storage error when it publishes one, else the fallback.
    void setFailure(const QString& fallback);
    // Selects without the rest of `selectSkill`, remembering the choice for the next launch.
    void storeSelection(QString id);
    bool isTrackerIdle() const;
    bool catalogueHolds(QStringView id) const;
    // Before any change to the skills: a catalogue that stood in for an unreadable skills file is read again, so the
    // change applies to the user's own skills once they can be read (and is refused with the read's error if not).
    void rereadStandInCatalogue();

    // ---- Wiring
    void wireIdle();
    void wireTracker();
    void wireAutoSkill();
    void wireNotch();
    // Starts a session with the selected skill when idle, else stops the running one.
    void toggle(StartReason startReason, StopReason stopReason);
    void sessionStarted(const Skill& skill, StartReason reason);
    void sessionEnded(const Session& session, StopReason reason);
    void showStopSummary(const Session& session, int newHours, int carrySeconds, bool isFirstSession, bool isPractice,
        StopReason reason);
    void stopCardClosed(const Session& session, const std::optional<QString>& note);
    void stopNoteSubmitted(const Session& session, const QString& note);
    // Writes a stop card's note into its session's line: for the card up, which waits for the outcome, or for a
    // card closed with it, whose note is kept and tried again (`isRetry`) when it cannot be written yet.
    void writeStopNote(const QUuid& sessionId, const SessionRef& line, const QString& note, bool isRetry);
    // Writes the notes kept for the log again.
    void retryStopNotes();
    // Puts the kept notes, with those on their way again, in the kept notes' file (removed once there are none), so
    // a crash or a kill does not lose them. Its failure, told only at quit.
    std::optional<FileError> storeKeptStopNotes();
    // At launch: the notes an earlier run kept are written into the log.
    void takeNotesKeptEarlier();
    // At quit, once the writes made for it are done: every note the log does not hold goes to the kept notes' file.
    // What the user must be told when the file cannot take them, else none.
    struct NotesNotKept {
        FileError why;
        QStringList notes;
    };
    std::optional<NotesNotKept> keepStopNotesForNextLaunch();
    // The user's quit, before anything shuts down: the notes are written or kept for the next launch, and where they
    // cannot be, the user is asked whether to quit all the same. False: the application stays.
    bool keepStopNotesOrAsk();
    void armStopNoteRetry();
    // No note is kept for the log or on its way: a failure of one told in the panel goes.
    void settleStopNotes();
    // Tells the views when the kept notes changed.
    void announceKeptNotes();
    void offerRuleFromCorrection(const QString& chosenSkillId);
    void tagPromptSuggested(const QString& bundleId, const QString& appName);
    void tagPromptAnswered(const QString& bundleId, const AbstractTagPromptController::Outcome& outcome);
    // Offers the next interrupted session waiting for its card, if any.
    void offerNextRecovery();
    void recoverAndNotify(const OpenSessionMarker& marker);
    void wireRecovery();
    // At launch: a log that holds sessions marks the welcome done when the preferences no longer say so.
    void countWelcomeDoneForAKeptHistory();
    void showIdleNotchPrompt(bool flash);
    void hotKeyPressed();
    // Runs an operation the user asked for away from the panel and tells its failure with `failedOutOfSight`.
    void askedOutOfSight(const std::function<void()>& operation);
    void after(std::chrono::milliseconds delay, std::function<void(AppModel& model)> step);

    Clock& m_clock;
    AppSettings& m_settings;
    Workspace& m_workspace;
    AbstractRippleOverlayController& m_ripple;
    AbstractNotchStatusController& m_notch;
    AbstractRetagToastController& m_retagToast;
    AbstractStopSummaryController& m_stopSummary;
    AbstractTagPromptController& m_tagPrompt;
    AbstractAutoSkillMonitor& m_autoSkill;
    TopRightCardSlot& m_cardSlot;
    DelayScheduler m_schedule;
    FileRemover m_removeDataFile;

    // Children of the model.
    TrackerCore* m_tracker = nullptr;
    IdleMonitor* m_idle = nullptr;
    HotKey* m_hotKey = nullptr;
    RecoveryNoticeController* m_recovery = nullptr;
    std::unique_ptr<FocusLink> m_focusLink;
    SkillCatalogue* m_catalogue = nullptr;
    DayBoundary* m_dayBoundary = nullptr;

    // Bundle identifier of the application in front when the session started, or the one a question card just
    // filed the session under; none while idle.
    std::optional<QString> m_sessionBundleId;
    // The practice session whose stop card is up: its note is not written.
    std::optional<QUuid> m_practiceStopCard;
    // The line the stop card's note goes to: the session as logged, or, once the user was told that its note changed
    // elsewhere, the line as it read then.
    struct StopNoteLine {
        QUuid sessionId;
        SessionRef line;
    };
    std::optional<StopNoteLine> m_stopNoteLine;
    // The last failure to write a stop card's note told in the panel, taken back once no note is kept or on its way
    // and a write went through.
    QString m_stopNoteFailure;
    // The session whose card is up waiting for its note's write.
    std::optional<QUuid> m_stopCardWaits;
    // Notes of closed cards not written yet, each with the line it goes to and why it waits.
    struct KeptStopNote {
        QUuid sessionId;
        SessionRef line;
        QString note;
        QDateTime keptAt;
        quint64 key = 0;
        KeptNoteHold hold = KeptNoteHold::log;
        // Its session's line as it read when its own note was found changed elsewhere: what a write over it takes.
        std::optional<SessionRef> lineNow;
    };
    QList<KeptStopNote> m_keptStopNotes;
    // Notes whose write has not answered yet; those tried again (`isRetry`) are kept ones.
    struct StopNoteOnItsWay {
        quint64 serial = 0;
        KeptStopNote note;
        bool isRetry = false;
    };
    QList<StopNoteOnItsWay> m_stopNotesOnTheirWay;
    void writeStopNote(const KeptStopNote& kept, bool isRetry);
    quint64 m_stopNoteSerial = 0;
    quint64 m_lastKeptNoteKey = 0;
    // The kept notes as the views last heard of them.
    QList<KeptNote> m_announcedKeptNotes;
    // The user's quit has written or kept the notes already, and asked about those it could not keep.
    bool m_areStopNotesSettledForQuit = false;
    // Whether the kept notes' file may be there: stored by this run, or found at launch.
    bool m_mayHaveKeptNotesFile = false;
    // A kept notes' file that could not be read stayed in its place: it is never written over.
    bool m_keptNotesFileInTheWay = false;
    bool m_isStopNoteRetryArmed = false;
    std::chrono::milliseconds m_nextStopNoteRetry = stopNoteRetryDelay;

    QString m_selectedSkillId;
    QList<Skill> m_skills;
    std::optional<ActionNote> m_lastActionNote;
    // How many failure or partial notes were set, so that the same failure met twice is told twice.
    quint64 m_failuresNoted = 0;
    bool m_wrappedReady = false;
    int m_backfillCoverageMinutes = 0;

    // Set once the shutdown steps have run.
    bool m_isQuitting = false;

    // The welcome's practice session; the onboarding takes it over when it comes.
    PracticeSession m_practice;

    // The interrupted session on offer, until it is kept, discarded or erased, and those whose cards come after it.
    struct OfferedRecovery {
        OpenSessionMarker marker;
        QString duration; // as the card and the note print it
    };
    std::optional<OfferedRecovery> m_offeredRecovery;
    QList<OpenSessionMarker> m_waitingRecoveries;
};

} // namespace forvale
