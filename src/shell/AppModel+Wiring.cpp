#include "shell/AppModel.h"

#include "automode/AutoSkillMonitor.h"
#include "kit/Color.h"
#include "platform/Clock.h"
#include "platform/DelayedStep.h"
#include "tracking/AppSettings.h"
#include "platform/SerialQueue.h"
#include "platform/Workspace.h"
#include "shell/HotKey.h"
#include "shell/Logging.h"
#include "shell/RecoveryNoticeController.h"
#include "tracking/DashFormat.h"
#include "tracking/DayBoundary.h"
#include "tracking/FocusLink.h"
#include "tracking/IdleMonitor.h"
#include "tracking/KeptNotes.h"
#include "tracking/Totals.h"
#include "tracking/TrackerCore.h"

#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace forvale {

AppModel::AppModel(Services services, QObject* parent)
    : QObject(parent)
    , m_clock(services.clock)
    , m_settings(services.settings)
    , m_workspace(services.workspace)
    , m_ripple(services.ripple)
    , m_notch(services.notch)
    , m_retagToast(services.retagToast)
    , m_stopSummary(services.stopSummary)
    , m_tagPrompt(services.tagPrompt)
    , m_autoSkill(services.autoSkill)
    , m_cardSlot(services.cardSlot)
    , m_schedule(std::move(services.schedule))
    , m_removeDataFile(std::move(services.removeDataFile))
{
    if (!m_removeDataFile)
        m_removeDataFile = [](const QString& path) { return AppPaths::removeIfPresent(path); };

    // Children, so they are deleted only after the model's connections are cut: nothing they emit while they are
    // taken apart reaches a half-destroyed model.
    m_tracker = new TrackerCore(m_clock, services.steadyClock, m_settings, this);
    m_idle = new IdleMonitor(m_clock, services.steadyClock, m_settings, services.idleSource, m_workspace, this);
    m_hotKey = new HotKey(services.hotKeyBackend, this);
    m_recovery = new RecoveryNoticeController(m_settings, m_cardSlot, this);
    m_recovery->setWorkspace(&m_workspace);
    m_focusLink = std::make_unique<FocusLink>(m_settings, services.processRunner);
    // The last child, so it is taken apart after everything that may still read it.
    m_catalogue = new SkillCatalogue(this);
    m_recovery->setCatalogue(m_catalogue);
    connect(m_catalogue, &SkillCatalogue::changed, this, [this] { setSkills(m_catalogue->skills()); });
    m_catalogue->load(*m_tracker);

    AppPaths::enforcePrivatePermissions();
    // An unusable data folder shows as the storage error from the start, and refuses every start until mended.
    m_tracker->checkDataFolder();
    countWelcomeDoneForAKeptHistory();

    // A remembered skill deleted since falls back to the first one; nothing is written back.
    const QString lastUsed = m_settings.lastUsedSkillId();
    m_selectedSkillId = m_catalogue->by(lastUsed.isEmpty() ? m_catalogue->skills().constFirst().id() : lastUsed).id();

    wireIdle();
    wireTracker();
    wireAutoSkill();
    wireNotch();
    wireRecovery();

    m_autoSkill.refreshFromDefaults();
    m_idle->start();

    connect(m_hotKey, &HotKey::pressed, this, &AppModel::hotKeyPressed);
    m_hotKey->registerHotKey();

    // Queued in this order, so the recovery card comes before the idle card, and both before the first surface.
    // Every interrupted session gets its card, one after another.
    m_waitingRecoveries = m_tracker->takeOrphanedMarkers();
    if (!m_waitingRecoveries.isEmpty())
        QMetaObject::invokeMethod(this, &AppModel::offerNextRecovery, Qt::QueuedConnection);
    // The history is read off the main thread while the rest of the launch goes on; queued after the launch's own
    // calls to the I/O queue, so none of them waits for it.
    m_tracker->loadHistory();
    // A log that cannot be read reads as no sessions: the user learns why now, not at the first stop.
    m_tracker->checkLogReadable();
    // Notes an earlier run could not add to the log before it ended go in now.
    takeNotesKeptEarlier();
    connect(m_tracker, &TrackerCore::historyLoaded, this, &AppModel::refreshPanelState);
    // A new day changes what every window shows of the sessions ("Today", "This week", the day a note is filed
    // under) and may make last week's recap ready: told as any change of the sessions is.
    m_dayBoundary = new DayBoundary(m_clock, LocaleCalendar(), this);
    connect(m_dayBoundary, &DayBoundary::dayChanged, this, [this] {
        m_tracker->announceSessionsChanged();
        refreshPanelState();
    });
    QMetaObject::invokeMethod(
        this, [this] { showIdleNotchPrompt(false); }, Qt::QueuedConnection);
}

AppModel::~AppModel() = default;

void AppModel::countWelcomeDoneForAKeptHistory()
{
    // Preferences that were lost (set aside unreadable, or removed by hand) say nothing of the user: sessions in the
    // log were recorded after a welcome, so it is not shown again. Only then is the log read here, whole (the history
    // read that follows finds it in memory); a new user's log is missing or empty, and costs nothing.
    if (m_settings.isOnboardDone())
        return;
    const QFileInfo log(AppPaths::sessionsFile());
    if (!log.isFile() || log.size() == 0 || m_tracker->allSessions().isEmpty())
        return;
    qCInfo(lcShell, "The preferences hold no finished welcome, but the log holds sessions: the welcome counts as done");
    m_settings.setOnboardDone(true);
}

// ---- Idle detection

void AppModel::wireIdle()
{
    m_tracker->idleMonitor = m_idle;
    // The session pauses as of the last input, not as of the poll that noticed.
    connect(m_idle, &IdleMonitor::idleBegan, this, [this](double secondsSinceLastInput) {
        m_tracker->pause(m_clock.now().addMSecs(-static_cast<qint64>(secondsSinceLastInput * 1000)));
    });
    connect(m_idle, &IdleMonitor::activityResumed, m_tracker, &TrackerCore::resume);
    connect(m_idle, &IdleMonitor::screensSlept, this, [this] { m_tracker->pause(m_clock.now()); });
}

// ---- Session start and end

void AppModel::wireTracker()
{
    connect(m_tracker, &TrackerCore::sessionStarted, this,
        [this](const Skill& skill, const QDateTime&, StartReason reason) { sessionStarted(skill, reason); });
    connect(m_tracker, &TrackerCore::sessionEnded, this, &AppModel::sessionEnded);
    connect(&m_stopSummary, &AbstractStopSummaryController::closed, this, &AppModel::stopCardClosed);
    connect(&m_stopSummary, &AbstractStopSummaryController::noteSubmitted, this, &AppModel::stopNoteSubmitted);
    // A write went through, or what stood in the way was mended: kept notes are tried again at once, and a failure
    // told of a note goes once none is kept.
    connect(m_tracker, &TrackerCore::storageErrorChanged, this, [this] {
        if (m_tracker->storageError())
            return;
        retryStopNotes();
        settleStopNotes();
    });
}

bool AppModel::ceremonyPlays() const
{
    return !m_settings.isCeremonyDisabled() && !m_workspace.reduceMotion() && m_workspace.hasCompositingManager();
}

void AppModel::sessionStarted(const Skill& skill, StartReason reason)
{
    const std::optional<QString> frontmost = m_workspace.frontmostApplicationId();
    m_sessionBundleId = frontmost && !frontmost->isEmpty() ? frontmost : std::nullopt;

    if (const std::optional<QUuid> id = m_tracker->currentSessionId()) {
        m_practice.sessionStarted(
            *id, reason, m_tracker->isPracticeSession() ? SessionKind::practice : SessionKind::real);
    }
    if (reason == StartReason::skillSwitch) {
        // A skill switch: the same work goes on under another skill, so only the capsule changes.
        m_notch.retag(skill, true);
        return;
    }

    m_focusLink->sessionStarted();
    const bool plays = ceremonyPlays();
    // The ceremony answers the key first: opening the capsule, and drawing it, would come before its first frame.
    const bool isQuick = reason == StartReason::automatic;
    m_ripple.play(isQuick ? CeremonyShow::quick() : CeremonyShow::full(), colorFromHexRGB(skill.hexRGB()),
        skill.hexRGB(), skill.name());
    // Without a ceremony covering the screen the capsule flashes open at once; beneath one it waits under it.
    m_notch.show(*m_tracker, skill, m_catalogue->skills(), !plays);
    if (plays) {
        m_ripple.raiseOverlays();
        after(isQuick ? quickCeremonyFlashDelay : fullCeremonyFlashDelay, [](AppModel& model) {
            if (!model.isTrackerIdle())
                model.m_notch.flashSessionStart();
        });
    }
}

void AppModel::sessionEnded(const Session& session, StopReason reason)
{
    // Practice carries over a switch to the session that continues it.
    const bool isPractice = m_practice.sessionEnded(session.id(), reason);
    if (reason == StopReason::skillSwitch)
        return; // the switch goes on in selectSkill

    m_sessionBundleId.reset();
    m_autoSkill.clearSessionOverrides();
    m_focusLink->sessionEnded();
    m_notch.hide();
    // A deleted skill still has a colour.
    const Skill shown = m_catalogue->display(session.skillId());
    m_ripple.play(CeremonyShow::collapse(), colorFromHexRGB(shown.hexRGB()), shown.hexRGB(), std::nullopt);

    if (reason == StopReason::discardPractice) {
        showIdleNotchPrompt(false);
        return;
    }
    if (reason == StopReason::quit)
        return;

    // A practice session is not in the log, so it adds nothing.
    const SessionHistory all = m_tracker->allSessions();
    const Totals::StopCardFigures figures = Totals::stopCardFigures(all, session.id(), m_clock.now());
    showStopSummary(session, figures.newHours, figures.carrySeconds, all.size() == 1, isPractice, reason);

    // The idle card comes back while the stop card is up.
    if (m_settings.isOnboardDone())
        showIdleNotchPrompt(false);
}

void AppModel::showStopSummary(
    const Session& session, int newHours, int carrySeconds, bool isFirstSession, bool isPractice, StopReason reason)
{
    const bool showHotkeyHint = reason != StopReason::hotKey && !m_settings.isHotkeyHintShown();
    if (showHotkeyHint)
        m_settings.setHotkeyHintShown(true);

    m_stopSummary.show(session, m_catalogue->display(session.skillId()), newHours, carrySeconds, isFirstSession,
        showHotkeyHint, isPractice);
    // Only now: showing closes an earlier card, whose note is judged by what it was.
    m_practiceStopCard = isPractice ? std::optional(session.id()) : std::nullopt;
    m_stopNoteLine = StopNoteLine { session.id(), TrackerCore::loggedLine(session) };
    emit stopCardShown();
}

void AppModel::stopCardClosed(const Session& session, const std::optional<QString>& note)
{
    if (m_stopCardWaits == session.id())
        m_stopCardWaits.reset();
    // The practice session is not in the log, so its note has nowhere to go.
    if (!note || session.id() == m_practiceStopCard)
        return;
    // Closed with its button, replaced by a newer card, or up at quit: no card is left to tell, the panel tells what
    // became of the note.
    const bool isCardsLine = m_stopNoteLine && m_stopNoteLine->sessionId == session.id();
    writeStopNote(session.id(), isCardsLine ? m_stopNoteLine->line : TrackerCore::loggedLine(session), *note, false);
}

void AppModel::stopNoteSubmitted(const Session& session, const QString& note)
{
    if (session.id() == m_practiceStopCard) {
        m_stopSummary.noteSaved(session.id());
        return;
    }
    m_stopCardWaits = session.id();
    const bool isCardsLine = m_stopNoteLine && m_stopNoteLine->sessionId == session.id();
    writeStopNote(session.id(), isCardsLine ? m_stopNoteLine->line : TrackerCore::loggedLine(session), note, false);
}

QString AppModel::noteChangedElsewhereText()
{
    return QStringLiteral(
        "This session\u2019s note was changed elsewhere, so yours wasn\u2019t saved. Save it again to "
        "replace that note.");
}

QString AppModel::sessionGoneText()
{
    return QStringLiteral("This session is no longer in the log, so its note can\u2019t be added.");
}

QString AppModel::noteKeptText()
{
    return QStringLiteral("Your note is kept and will be added to its session once the log can take it.");
}

QString AppModel::noteOfGoneSessionText(const QString& note)
{
    return QStringLiteral("Your note wasn\u2019t added because its session is no longer in the log: \u201c") + note
        + QStringLiteral("\u201d.");
}

namespace {

// Why the notes could not be kept, and what a quit does to them, up to where the notes themselves would follow.
QString notesNotKeptUpToTheNotes(const FileError& why, qsizetype notes)
{
    const bool isOne = notes == 1;
    const QString failed = isOne
        ? QStringLiteral("Your note couldn\u2019t be added to its session or kept for later")
        : QStringLiteral("Your notes couldn\u2019t be added to their sessions or kept for later");
    return TrackerCore::failureText(failed, why)
        + (isOne ? QStringLiteral(" Once Forvale quits, it is lost")
                 : QStringLiteral(" Once Forvale quits, they are lost"));
}

} // namespace

QString AppModel::notesLostAtQuitText(const FileError& why, const QStringList& notes)
{
    QStringList quoted;
    for (const QString& note : notes)
        quoted.append(QStringLiteral("\u201c") + note + QStringLiteral("\u201d"));
    return notesNotKeptUpToTheNotes(why, notes.size()) + QStringLiteral(": ") + quoted.join(QStringLiteral(" "))
        + QLatin1Char('.');
}

QString AppModel::notesNotKeptText(const FileError& why, qsizetype notes)
{
    return notesNotKeptUpToTheNotes(why, notes) + QLatin1Char('.');
}

QString AppModel::keptNotesUnreadableText(const QString& problem, const QString& keptAs)
{
    const QString text
        = QStringLiteral("The notes Forvale kept for your sessions couldn\u2019t be read (%1), so they weren\u2019t "
                         "added. ")
              .arg(problem);
    return keptAs.isEmpty()
        ? text + QStringLiteral("The file stays in Forvale\u2019s data folder.")
        : text + QStringLiteral("The file is kept in Forvale\u2019s data folder as %1.").arg(keptAs);
}

QString AppModel::noteNotWrittenOverText(const QString& note)
{
    return QStringLiteral("Your note wasn\u2019t added because its session\u2019s note was changed elsewhere: \u201c")
        + note + QStringLiteral("\u201d.");
}

QString AppModel::keptNoteText(const KeptNote& kept)
{
    switch (kept.hold) {
    case KeptNoteHold::log:
        return QStringLiteral("Kept until the log can take it: \u201c") + kept.note + QStringLiteral("\u201d.");
    case KeptNoteHold::noteChangedElsewhere:
        return noteNotWrittenOverText(kept.note);
    case KeptNoteHold::sessionGone:
        return noteOfGoneSessionText(kept.note);
    }
    return kept.note;
}

void AppModel::writeStopNote(const QUuid& sessionId, const SessionRef& line, const QString& note, bool isRetry)
{
    writeStopNote(
        KeptStopNote { sessionId, line, note, m_clock.now(), ++m_lastKeptNoteKey, KeptNoteHold::log, std::nullopt },
        isRetry);
}

void AppModel::writeStopNote(const KeptStopNote& kept, bool isRetry)
{
    // Written on the tracker's queue: a long log never holds up the UI, and the card waits for the outcome.
    const QPointer<AppModel> self(this);
    const quint64 serial = ++m_stopNoteSerial;
    m_stopNotesOnTheirWay.append(StopNoteOnItsWay { serial, kept, isRetry });
    m_tracker->writeNote(kept.line, kept.note,
        [self, serial, kept, id = kept.sessionId, note = kept.note, isRetry](const TrackerCore::NoteWrite& written) {
            if (!self)
                return;
            AppModel& model = *self;
            // Whichever way it went, the panel's kept notes follow.
            const auto announce = qScopeGuard([&model] { model.announceKeptNotes(); });
            // Let go of meanwhile: kept for the next launch at quit (an alert's loop can still bring this answer),
            // erased with its session, or let go by the user. A card still waiting hears how it went; nothing more is
            // kept or told.
            const bool isLetGo = model.m_stopNotesOnTheirWay.removeIf([serial](const StopNoteOnItsWay& out) {
                return out.serial == serial;
            }) == 0;
            // Asked now, not when the write was queued: a card closed meanwhile has left its note to the model.
            const bool cardWaits = model.m_stopCardWaits == id;
            // The note the line holds now is this one (written before a crash cut off the kept notes' update):
            // nothing was changed elsewhere, and nothing is left to write.
            const bool isInAlready = written.change == TrackerCore::LogChange::changedElsewhere && written.lineNow
                && written.lineNow->asRead && written.lineNow->asRead->note() == note;
            if (written.change == TrackerCore::LogChange::changed || isInAlready) {
                if (cardWaits)
                    model.m_stopSummary.noteSaved(id);
                if (isRetry)
                    (void)model.storeKeptStopNotes();
                model.settleStopNotes();
                return;
            }
            // Its own note changed elsewhere: saved again from the card, the note goes over the line as it reads now.
            if (written.lineNow && model.m_stopNoteLine && model.m_stopNoteLine->sessionId == id)
                model.m_stopNoteLine->line = *written.lineNow;
            const QString storageFailure = model.m_tracker->storageError().value_or(
                QStringLiteral("The session was saved, but its note could not be added."));
            if (cardWaits) {
                using UnsavedNote = AbstractStopSummaryController::UnsavedNote;
                QString why = storageFailure;
                UnsavedNote fate = UnsavedNote::kept;
                if (written.change == TrackerCore::LogChange::changedElsewhere) {
                    why = noteChangedElsewhereText();
                    fate = UnsavedNote::writtenOver;
                } else if (written.change == TrackerCore::LogChange::notFound) {
                    why = sessionGoneText();
                    fate = UnsavedNote::shownInPanel;
                }
                model.m_stopNoteFailure = why;
                model.setNote(why, NoteKind::failure);
                model.m_stopSummary.noteNotSaved(id, why, fate);
                if (isRetry)
                    (void)model.storeKeptStopNotes();
                return;
            }
            if (isLetGo)
                return;
            KeptStopNote again = kept;
            switch (written.change) {
            case TrackerCore::LogChange::failed: {
                // Kept until the log can take it; the panel says so beside why it could not now. A try in the
                // background that fails again puts nothing in place of what the user did since.
                again.hold = KeptNoteHold::log;
                model.m_keptStopNotes.append(again);
                // On disk at once, so a crash or a kill does not lose it.
                (void)model.storeKeptStopNotes();
                const bool isToldNow
                    = !model.m_lastActionNote || model.m_lastActionNote->text == model.m_stopNoteFailure;
                model.m_stopNoteFailure = storageFailure + QLatin1Char(' ') + noteKeptText();
                if (!isRetry || isToldNow)
                    model.setNote(model.m_stopNoteFailure, NoteKind::failure);
                // The card that would have said it is gone, and no window of ours need be in sight: told at once.
                if (!isRetry)
                    emit model.failedOutOfSight(model.m_stopNoteFailure);
                model.armStopNoteRetry();
                break;
            }
            case TrackerCore::LogChange::notFound:
            case TrackerCore::LogChange::changedElsewhere:
                // No line to take it, or another program's note that is not written over unasked: kept, on disk
                // too, and shown in the panel with why until the user writes it over that note or lets it go.
                if (written.change == TrackerCore::LogChange::notFound) {
                    again.hold = KeptNoteHold::sessionGone;
                } else {
                    again.hold = KeptNoteHold::noteChangedElsewhere;
                    again.lineNow = written.lineNow;
                }
                model.m_keptStopNotes.append(again);
                (void)model.storeKeptStopNotes();
                if (!isRetry)
                    emit model.failedOutOfSight(keptNoteText(KeptNote { again.key, again.note, again.hold }));
                model.settleStopNotes();
                break;
            case TrackerCore::LogChange::changed:
                break;
            }
        });
    announceKeptNotes();
}

void AppModel::retryStopNotes()
{
    // Only what waits for the log: the others wait for the user.
    QList<KeptStopNote> waiting;
    m_keptStopNotes.removeIf([&waiting](const KeptStopNote& kept) {
        if (kept.hold != KeptNoteHold::log)
            return false;
        waiting.append(kept);
        return true;
    });
    for (const KeptStopNote& kept : std::as_const(waiting))
        writeStopNote(kept, true);
}

std::optional<FileError> AppModel::storeKeptStopNotes()
{
    QList<KeptNotes::Note> notes;
    for (const KeptStopNote& kept : std::as_const(m_keptStopNotes))
        notes.append(KeptNotes::Note { kept.line, kept.note, kept.keptAt });
    for (const StopNoteOnItsWay& out : std::as_const(m_stopNotesOnTheirWay)) {
        if (out.isRetry)
            notes.append(KeptNotes::Note { out.note.line, out.note.note, out.note.keptAt });
    }
    if (notes.isEmpty() && !m_mayHaveKeptNotesFile)
        return std::nullopt;
    // A file that could not be read is the user's to recover: nothing goes over it.
    if (m_keptNotesFileInTheWay)
        return FileError { EEXIST,
            QFileInfo(AppPaths::keptNotesFile()).fileName() + QStringLiteral(": The file could not be read") };
    std::optional<FileError> error = KeptNotes::store(notes);
    m_mayHaveKeptNotesFile = !notes.isEmpty() || error;
    return error;
}

void AppModel::takeNotesKeptEarlier()
{
    const KeptNotes::Loaded loaded = KeptNotes::load(m_clock.now());
    if (loaded.problem) {
        m_keptNotesFileInTheWay = loaded.keptAs.isEmpty();
        setNote(keptNotesUnreadableText(*loaded.problem, loaded.keptAs), NoteKind::failure);
        return;
    }
    if (loaded.notes.isEmpty())
        return;
    m_mayHaveKeptNotesFile = true;
    // Each is tried again: where it waits, the line it is written to, tells again why it is not in.
    for (const KeptNotes::Note& note : loaded.notes) {
        m_keptStopNotes.append(KeptStopNote {
            note.line.id, note.line, note.text, note.keptAt, ++m_lastKeptNoteKey, KeptNoteHold::log, std::nullopt });
    }
    retryStopNotes();
}

std::optional<AppModel::NotesNotKept> AppModel::keepStopNotesForNextLaunch()
{
    QList<KeptStopNote> notes = m_keptStopNotes;
    for (const StopNoteOnItsWay& out : std::as_const(m_stopNotesOnTheirWay))
        notes.append(out.note);
    if (notes.isEmpty() && !m_mayHaveKeptNotesFile)
        return std::nullopt;
    // The writes made at quit have run, but their answers would come only after the quit: what the log holds now
    // says which notes went in.
    if (!notes.isEmpty()) {
        QHash<QUuid, QStringList> logged;
        for (const KeptStopNote& kept : std::as_const(notes))
            logged.insert(kept.sessionId, {});
        for (const Session& session : m_tracker->allSessions()) {
            if (const auto it = logged.find(session.id()); it != logged.end())
                it->append(session.note());
        }
        notes.removeIf([&](const KeptStopNote& kept) { return logged.value(kept.sessionId).contains(kept.note); });
    }
    m_keptStopNotes = notes;
    m_stopNotesOnTheirWay.clear();
    const std::optional<FileError> error = storeKeptStopNotes();
    if (!error || notes.isEmpty())
        return std::nullopt;
    QStringList texts;
    for (const KeptStopNote& kept : std::as_const(notes))
        texts.append(kept.note);
    return NotesNotKept { *error, texts };
}

bool AppModel::keepStopNotesOrAsk()
{
    // A note typed into a card still up, and those kept from earlier cards, are written while the log can still
    // take them; what it cannot take goes to the kept notes' file.
    m_stopSummary.closeSavingNote();
    retryStopNotes();
    m_tracker->drainPendingIO();
    const std::optional<NotesNotKept> lost = keepStopNotesForNextLaunch();
    announceKeptNotes();
    if (!lost) {
        m_areStopNotesSettledForQuit = true;
        return true;
    }
    const QString text = notesLostAtQuitText(lost->why, lost->notes);
    if (confirmQuitLosingNotes && !confirmQuitLosingNotes(text, lost->notes.size())) {
        // Everything stays as it runs: the notes are kept here, shown in the panel under what a quit would do to
        // them, and tried again.
        m_stopNoteFailure = notesNotKeptText(lost->why, lost->notes.size());
        setNote(m_stopNoteFailure, NoteKind::failure);
        armStopNoteRetry();
        // A session the quit logged ended without its card or the idle card: the idle card comes back, as after a
        // stop.
        ensureIdleNotch();
        return false;
    }
    if (!confirmQuitLosingNotes)
        emit notesLostAtQuit(text, lost->notes.size());
    m_areStopNotesSettledForQuit = true;
    return true;
}

void AppModel::armStopNoteRetry()
{
    const bool waitsForTheLog = std::any_of(m_keptStopNotes.cbegin(), m_keptStopNotes.cend(),
        [](const KeptStopNote& kept) { return kept.hold == KeptNoteHold::log; });
    if (m_isStopNoteRetryArmed || !waitsForTheLog)
        return;
    m_isStopNoteRetryArmed = true;
    const std::chrono::milliseconds delay = m_nextStopNoteRetry;
    // Each try copies the log: one that keeps failing is made less and less often.
    m_nextStopNoteRetry = std::min(2 * m_nextStopNoteRetry, longestStopNoteRetryDelay);
    after(delay, [](AppModel& model) {
        model.m_isStopNoteRetryArmed = false;
        model.retryStopNotes();
    });
}

void AppModel::settleStopNotes()
{
    const bool waitsForTheLog = std::any_of(m_keptStopNotes.cbegin(), m_keptStopNotes.cend(),
        [](const KeptStopNote& kept) { return kept.hold == KeptNoteHold::log; });
    if (waitsForTheLog || !m_stopNotesOnTheirWay.isEmpty())
        return;
    m_nextStopNoteRetry = stopNoteRetryDelay;
    if (m_lastActionNote && m_lastActionNote->kind == NoteKind::failure && m_lastActionNote->text == m_stopNoteFailure)
        setLastActionNote(std::nullopt);
}

QList<AppModel::KeptNote> AppModel::keptNotes() const
{
    QList<KeptNote> notes;
    for (const KeptStopNote& kept : m_keptStopNotes)
        notes.append(KeptNote { kept.key, kept.note, kept.hold });
    for (const StopNoteOnItsWay& out : m_stopNotesOnTheirWay) {
        if (out.isRetry)
            notes.append(KeptNote { out.note.key, out.note.note, out.note.hold });
    }
    std::sort(notes.begin(), notes.end(), [](const KeptNote& a, const KeptNote& b) { return a.key < b.key; });
    return notes;
}

void AppModel::announceKeptNotes()
{
    QList<KeptNote> notes = keptNotes();
    if (notes == m_announcedKeptNotes)
        return;
    m_announcedKeptNotes = std::move(notes);
    emit keptNotesChanged();
    emit changed();
}

void AppModel::replaceWithKeptNote(quint64 key)
{
    const auto it = std::find_if(m_keptStopNotes.begin(), m_keptStopNotes.end(), [key](const KeptStopNote& kept) {
        return kept.key == key && kept.hold == KeptNoteHold::noteChangedElsewhere && kept.lineNow;
    });
    if (it == m_keptStopNotes.end())
        return;
    KeptStopNote over = *it;
    m_keptStopNotes.erase(it);
    // The user said so: over the line as it read then, and no further; a note changed there again since is asked
    // about again.
    over.line = *over.lineNow;
    over.lineNow.reset();
    over.hold = KeptNoteHold::log;
    writeStopNote(over, true);
}

void AppModel::letKeptNoteGo(quint64 key)
{
    const qsizetype kept = m_keptStopNotes.removeIf([key](const KeptStopNote& note) { return note.key == key; });
    const qsizetype onItsWay = m_stopNotesOnTheirWay.removeIf(
        [key](const StopNoteOnItsWay& out) { return out.isRetry && out.note.key == key; });
    if (kept + onItsWay == 0)
        return;
    (void)storeKeptStopNotes();
    settleStopNotes();
    announceKeptNotes();
}

// ---- Auto mode

void AppModel::wireAutoSkill()
{
    const QPointer<AppModel> self(this);
    m_autoSkill.sessionState = [self] { return self ? self->m_tracker->state() : TrackerState::idle; };
    m_autoSkill.sessionSkillId
        = [self]() -> std::optional<QString> { return self ? self->m_tracker->currentSkillId() : std::nullopt; };
    m_autoSkill.sessionBundleId = [self]() -> std::optional<QString> {
        if (!self || self->isTrackerIdle())
            return std::nullopt;
        return self->m_sessionBundleId;
    };
    m_autoSkill.skillCatalogue = [self] { return self ? self->m_catalogue->skills() : Skill::defaults(); };
    // By value: a handler may rebuild whatever the sender's arguments point into.
    connect(&m_autoSkill, &AbstractAutoSkillMonitor::retagSuggested, this, [this](QString skillId) {
        if (isTrackerIdle() || !catalogueHolds(skillId) || m_tracker->currentSkillId() == skillId)
            return;
        selectSkill(skillId, SkillSelectionOrigin::automatic);
    });
    connect(&m_autoSkill, &AbstractAutoSkillMonitor::autoStartSuggested, this, [this](QString skillId) {
        if (!isTrackerIdle() || !catalogueHolds(skillId))
            return;
        selectSkill(skillId, SkillSelectionOrigin::automatic);
        toggle(StartReason::automatic, StopReason::user);
    });
    connect(&m_autoSkill, &AbstractAutoSkillMonitor::tagPromptSuggested, this,
        [this](QString bundleId, QString appName) { tagPromptSuggested(bundleId, appName); });
    connect(&m_tagPrompt, &AbstractTagPromptController::answered, this,
        [this](
            QString bundleId, AbstractTagPromptController::Outcome outcome) { tagPromptAnswered(bundleId, outcome); });
    connect(&m_tagPrompt, &AbstractTagPromptController::correctionAnswered, this,
        [this](QString bundleId, QString skillId, bool accepted) {
            if (accepted)
                m_autoSkill.setRule(bundleId, skillId);
            m_autoSkill.noteTagPromptResolved(bundleId);
        });
}

void AppModel::tagPromptSuggested(const QString& bundleId, const QString& appName)
{
    const bool shown = m_tagPrompt.show(
        bundleId, appName, m_catalogue->skills(), !isTrackerIdle(), AutoSkillMonitor::isBrowser(bundleId, appName));
    // Refused by the corner: the application may be asked again.
    if (!shown)
        m_autoSkill.forgetPromptOffer(bundleId);
}

void AppModel::tagPromptAnswered(const QString& bundleId, const AbstractTagPromptController::Outcome& outcome)
{
    switch (outcome.kind()) {
    case AbstractTagPromptController::Outcome::Kind::ignore:
        m_autoSkill.setRule(bundleId, AbstractAutoSkillMonitor::ignoreRuling);
        break;
    case AbstractTagPromptController::Outcome::Kind::dismiss:
        break;
    case AbstractTagPromptController::Outcome::Kind::tagged: {
        // A copy: selecting the skill below may replace what the outcome reads from.
        const QString skillId = outcome.skillId(); // NOLINT(performance-unnecessary-copy-initialization)
        // A skill deleted while the card was up gets no rule.
        if (!catalogueHolds(skillId))
            break;
        m_autoSkill.setRule(bundleId, skillId);
        if (!isTrackerIdle() && m_tracker->currentSkillId() != skillId) {
            selectSkill(skillId, SkillSelectionOrigin::automatic);
            // The session now belongs to the application just filed, whatever is in front.
            if (!isTrackerIdle())
                m_sessionBundleId = bundleId;
        }
        break;
    }
    }
    m_autoSkill.noteTagPromptResolved(bundleId);
}

void AppModel::offerRuleFromCorrection(const QString& chosenSkillId)
{
    if (!m_settings.isAutoModeEnabled())
        return;
    const std::optional<AbstractAutoSkillMonitor::App> app = m_autoSkill.frontmostAppForCorrection();
    if (!app)
        return;
    const std::optional<QString> ruling = m_autoSkill.ruling(app->bundleId);
    if (ruling == AbstractAutoSkillMonitor::ignoreRuling || ruling == chosenSkillId)
        return;
    if (!m_autoSkill.mayOfferCorrectionPrompt(app->bundleId))
        return;

    const bool shown = m_tagPrompt.showCorrection(app->bundleId, app->name, m_catalogue->by(chosenSkillId));
    if (!shown)
        m_autoSkill.forgetPromptOffer(app->bundleId);
}

// ---- Recovery of an interrupted session

void AppModel::offerNextRecovery()
{
    while (!m_waitingRecoveries.isEmpty() && !m_offeredRecovery) {
        const OpenSessionMarker marker = m_waitingRecoveries.takeFirst();
        if (TrackerCore::recoveryCandidate(marker))
            recoverAndNotify(marker);
    }
}

void AppModel::recoverAndNotify(const OpenSessionMarker& marker)
{
    const std::optional<Session> candidate = TrackerCore::recoveryCandidate(marker);
    if (!candidate)
        return;
    const QString duration = DashFormat::sessionDuration(std::max<qint64>(60, candidate->activeSeconds()), m_settings);
    // A storage error (it could not be set aside, or an earlier card could not be kept) stays in sight; the card asks.
    if (m_tracker->storageError()) {
        setFailure(QString());
    } else {
        setNote(QStringLiteral("Found ") + duration
                + QStringLiteral(" from the previous run \u00b7 choose Keep or Discard"),
            NoteKind::question);
    }
    m_offeredRecovery = OfferedRecovery { marker, duration };
    m_recovery->show(*candidate);
}

void AppModel::wireRecovery()
{
    // An answer counts only for the session on offer: erase-everything or a settled offer makes it stale.
    connect(m_recovery, &RecoveryNoticeController::discardRequested, this, [this](const QUuid& sessionId) {
        if (!m_offeredRecovery || m_offeredRecovery->marker.id() != sessionId)
            return;
        const OpenSessionMarker marker = std::exchange(m_offeredRecovery, std::nullopt)->marker;
        m_tracker->discardRecovery(marker);
        setNote(QStringLiteral("Discarded the recovered session"), NoteKind::success);
        offerNextRecovery();
    });
    connect(m_recovery, &RecoveryNoticeController::keepRequested, this, [this](const QUuid& sessionId) {
        // After erase-everything the session must not come back into the emptied log.
        if (!m_offeredRecovery || m_offeredRecovery->marker.id() != sessionId
            || !m_tracker->isInterruptedSessionStored(sessionId))
            return;
        const OfferedRecovery offered = *std::exchange(m_offeredRecovery, std::nullopt);
        if (m_tracker->recoverSession(offered.marker)) {
            setNote(QStringLiteral("Recovered ") + offered.duration + QStringLiteral(" from the previous run"),
                NoteKind::success);
        } else {
            // The marker stays for another launch; the next card comes anyway.
            setFailure(QStringLiteral("Couldn\u2019t save the recovered session"));
        }
        offerNextRecovery();
    });
}

// ---- The notch's idle card

void AppModel::wireNotch()
{
    // The capsule's requests report as the panel's do, and are told at once since the panel may be closed. By value:
    // an operation may rebuild the capsule whose chip sent the id.
    connect(&m_notch, &AbstractNotchStatusController::stopRequested, this, [this] {
        if (!isTrackerIdle())
            askedOutOfSight([this] { toggleForvale(); });
    });
    connect(&m_notch, &AbstractNotchStatusController::skillPicked, this, [this](QString skillId) {
        if (!isTrackerIdle())
            askedOutOfSight([this, skillId] { selectSkill(skillId, SkillSelectionOrigin::human); });
    });
    connect(&m_notch, &AbstractNotchStatusController::startRequested, this,
        [this] { askedOutOfSight([this] { toggleForvale(); }); });
    // Picking a chip on the idle card starts that skill.
    connect(&m_notch, &AbstractNotchStatusController::startWithSkillRequested, this, [this](QString skillId) {
        if (!isTrackerIdle())
            return;
        askedOutOfSight([this, skillId] {
            selectSkill(skillId, SkillSelectionOrigin::human);
            toggleForvale();
        });
    });
    connect(&m_notch, &AbstractNotchStatusController::updateSkillRequested, this,
        [this](QString skillId, QString name, quint32 hexRGB) {
            askedOutOfSight([this, skillId, name, hexRGB] { updateSkill(skillId, name, hexRGB); });
        });
    connect(&m_notch, &AbstractNotchStatusController::deleteSkillRequested, this,
        [this](QString skillId) { askedOutOfSight([this, skillId] { deleteSkill(skillId); }); });
    connect(&m_notch, &AbstractNotchStatusController::addSkillRequested, this,
        [this](QString name, quint32 hexRGB) { askedOutOfSight([this, name, hexRGB] { addSkill(name, hexRGB); }); });
}

void AppModel::showIdleNotchPrompt(bool flash)
{
    // The card never flashes when asked for; the intro flash is its own step.
    Q_UNUSED(flash)
    if (!isTrackerIdle())
        return;

    m_notch.showIdlePrompt(*m_tracker, m_catalogue->by(m_selectedSkillId), m_catalogue->skills(), false);
}

void AppModel::ensureIdleNotch()
{
    if (m_settings.isOnboardDone())
        showIdleNotchPrompt(false);
}

void AppModel::flashIdleNotchIntroIfNeeded()
{
    // Not now: a later launch tries again.
    if (m_settings.isNotchIntroFlashed() || !isTrackerIdle() || m_workspace.reduceMotion())
        return;
    m_settings.setNotchIntroFlashed(true);
    after(idleIntroFlashDelay, [](AppModel& model) {
        if (model.isTrackerIdle())
            model.m_notch.flashIdleCard();
    });
}

// ---- The hot key

void AppModel::hotKeyPressed()
{
    m_settings.setHotkeyHintShown(true);
    askedOutOfSight([this] { toggle(StartReason::hotKey, StopReason::hotKey); });
}

void AppModel::askedOutOfSight(const std::function<void()>& operation)
{
    const quint64 before = m_failuresNoted;
    operation();
    if (m_failuresNoted != before && m_lastActionNote)
        emit failedOutOfSight(m_lastActionNote->text);
}

void AppModel::after(std::chrono::milliseconds delay, std::function<void(AppModel& model)> step)
{
    runAfter(this, m_schedule, delay, std::move(step));
}

} // namespace forvale
