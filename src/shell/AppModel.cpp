#include "shell/AppModel.h"

#include "kit/Color.h"
#include "platform/Clock.h"
#include "tracking/AppSettings.h"
#include "platform/Vocabulary.h"
#include "recap/LastWeekRecap.h"
#include "shell/HotKey.h"
#include "shell/RecoveryNoticeController.h"
#include "tracking/FocusLink.h"
#include "tracking/IdleMonitor.h"
#include "tracking/LocaleCalendar.h"
#include "tracking/TrackerCore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace forvale {

namespace {

// What the catalogue accepts as a name, so that a refused change can be told apart from one that could not be
// saved.
bool isAcceptableName(const QString& name)
{
    return Skill::isValidCleanedName(Skill::cleanedName(name));
}

// The catalogue could not be written: which file and why, so the user knows what to free or fix.
QString catalogueSaveFailedText(const std::optional<FileError>& error)
{
    const QString text = QStringLiteral("Couldn\u2019t save your modes");
    return error ? text + QStringLiteral(" (") + error->description + QLatin1Char(')') : text;
}

} // namespace

// ---- Published fields

void AppModel::setSelectedSkillId(QString id)
{
    if (m_selectedSkillId == id)
        return;
    m_selectedSkillId = std::move(id);
    emit selectedSkillIdChanged();
    emit changed();
}

void AppModel::setSkills(const QList<Skill>& skills)
{
    if (m_skills == skills)
        return;
    m_skills = skills;
    emit skillsChanged();
    emit changed();
}

void AppModel::setLastActionNote(std::optional<ActionNote> note)
{
    if (note && (note->kind == NoteKind::failure || note->kind == NoteKind::partial))
        ++m_failuresNoted;
    if (m_lastActionNote == note)
        return;
    m_lastActionNote = std::move(note);
    emit lastActionNoteChanged();
    emit changed();
}

void AppModel::setFailure(const QString& fallback)
{
    setNote(m_tracker->storageError().value_or(fallback), NoteKind::failure);
}

void AppModel::storeSelection(QString id)
{
    setSelectedSkillId(id);
    m_settings.setLastUsedSkillId(id);
}

bool AppModel::catalogueHolds(QStringView id) const
{
    const QList<Skill>& skills = m_catalogue->skills();
    return std::any_of(skills.cbegin(), skills.cend(), [&](const Skill& skill) { return skill.id() == id; });
}

bool AppModel::isTrackerIdle() const
{
    return m_tracker->state() == TrackerCore::State::idle;
}

// ---- User operations

void AppModel::toggleForvale()
{
    toggle(StartReason::user, StopReason::user);
}

void AppModel::toggle(StartReason startReason, StopReason stopReason)
{
    clearNote();
    if (!isTrackerIdle()) {
        // A session that could not be logged keeps running.
        if (!m_tracker->stop(stopReason))
            setFailure(QStringLiteral("Couldn\u2019t save this session"));
        return;
    }
    if (!m_tracker->start(m_catalogue->by(m_selectedSkillId), 0, startReason, m_practice.kindOfStart(startReason)))
        setFailure(QStringLiteral("Couldn\u2019t start forvale"));
}

void AppModel::selectSkill(QString id, SkillSelectionOrigin origin)
{
    clearNote();
    if (!catalogueHolds(id))
        return;

    const QString previous = m_selectedSkillId;
    storeSelection(id);

    if (isTrackerIdle()) {
        // The idle card shows the new selection.
        m_notch.retag(m_catalogue->by(id), false);
        return;
    }
    if (m_tracker->currentSkillId() == id)
        return;

    // A switch mid-session: the time so far is logged under the skill left and a new session starts at once.
    const std::optional<Session> logged = m_tracker->stop(StopReason::skillSwitch);
    if (!logged) {
        storeSelection(previous);
        setFailure(QStringLiteral("Couldn\u2019t save before changing skill"));
        return;
    }
    const bool started = m_tracker
                             ->start(m_catalogue->by(id), 0, StartReason::skillSwitch,
                                 m_practice.kindOfStart(StartReason::skillSwitch))
                             .has_value();
    if (!started) {
        setFailure(QStringLiteral("Saved the previous session but couldn\u2019t start the new one"));
        // The old session is logged and nothing runs: finish it as a stop would, without its card.
        m_sessionBundleId.reset();
        m_practice.forget();
        m_autoSkill.clearSessionOverrides();
        m_focusLink->sessionEnded();
        if (m_settings.isOnboardDone())
            showIdleNotchPrompt(false);
        return;
    }
    if (origin == SkillSelectionOrigin::human && !isTrackerIdle()) {
        m_autoSkill.noteManualSkillChoice();
        offerRuleFromCorrection(id);
        const Skill left = m_catalogue->display(logged->skillId());
        m_retagToast.show(left.name(), colorFromHexRGB(left.hexRGB()), logged->activeSeconds());
    }
}

void AppModel::rereadStandInCatalogue()
{
    if (!m_catalogue->rereadIfStandIn(*m_tracker))
        return;
    if (isTrackerIdle() && !catalogueHolds(m_selectedSkillId))
        setSelectedSkillId(m_catalogue->skills().constFirst().id());
}

void AppModel::addSkill(QString name, quint32 hexRGB)
{
    clearNote();
    rereadStandInCatalogue();
    const QString key = Skill::comparisonKey(name);
    for (const Skill& skill : m_catalogue->skills()) {
        if (Skill::comparisonKey(skill.name()) != key)
            continue;
        if (isTrackerIdle())
            storeSelection(skill.id());
        setNote(skill.name() + QStringLiteral(" already exists"), NoteKind::refusal);
        return;
    }

    const bool acceptable = isAcceptableName(name) && m_catalogue->skills().size() < Skill::maxCount;
    const std::optional<Skill> added = m_catalogue->addCustom(*m_tracker, name, hexRGB);
    if (!added) {
        if (acceptable)
            setNote(catalogueSaveFailedText(m_tracker->skillsSaveError()), NoteKind::failure);
        else
            setNote(QStringLiteral("Couldn\u2019t add mode \u00b7 %1 modes max, %2 characters")
                        .arg(Skill::maxCount)
                        .arg(Skill::maxNameLength),
                NoteKind::refusal);
        return;
    }

    if (isTrackerIdle()) {
        storeSelection(added->id());
        showIdleNotchPrompt(false);
    }
    setNote(QStringLiteral("Added ") + added->name(), NoteKind::success);
}

void AppModel::updateSkill(QString id, QString name, quint32 hexRGB)
{
    clearNote();
    rereadStandInCatalogue();
    const QString key = Skill::comparisonKey(name);
    for (const Skill& skill : m_catalogue->skills()) {
        // The skill itself may take another capitalisation of its own name.
        if (skill.id() != id && Skill::comparisonKey(skill.name()) == key) {
            setNote(QStringLiteral("That mode already exists"), NoteKind::refusal);
            return;
        }
    }

    const bool acceptable = isAcceptableName(name) && catalogueHolds(id);
    const std::optional<Skill> updated = m_catalogue->update(*m_tracker, id, name, hexRGB);
    if (!updated) {
        if (acceptable)
            setNote(catalogueSaveFailedText(m_tracker->skillsSaveError()), NoteKind::failure);
        else
            setNote(
                QStringLiteral("Couldn\u2019t save mode \u00b7 names are 1 to %1 characters").arg(Skill::maxNameLength),
                NoteKind::refusal);
        return;
    }

    if (m_tracker->currentSkillId() == id)
        m_notch.retag(*updated, true);
    else if (isTrackerIdle())
        showIdleNotchPrompt(false);
    setNote(QStringLiteral("Saved ") + updated->name(), NoteKind::success);
}

void AppModel::deleteSkill(QString id)
{
    rereadStandInCatalogue();
    const QString name = m_catalogue->by(id).name();
    const bool acceptable = m_catalogue->skills().size() > 1 && catalogueHolds(id);
    if (!m_catalogue->remove(*m_tracker, id)) {
        if (acceptable)
            setNote(catalogueSaveFailedText(m_tracker->skillsSaveError()), NoteKind::failure);
        else
            setNote(QStringLiteral("Keep at least one skill"), NoteKind::refusal);
        return;
    }

    m_autoSkill.removeRules(id);
    // A running session is logged under the deleted id and goes on under the first skill.
    bool switchFailed = false;
    if (m_selectedSkillId == id || m_tracker->currentSkillId() == id) {
        selectSkill(m_catalogue->skills().constFirst().id(), SkillSelectionOrigin::automatic);
        switchFailed = m_lastActionNote && m_lastActionNote->kind == NoteKind::failure;
    }
    if (isTrackerIdle())
        showIdleNotchPrompt(false);
    // A switch that failed keeps its note; the deletion itself is saved either way.
    if (!switchFailed)
        setNote(QStringLiteral("Deleted ") + name, NoteKind::success);
}

void AppModel::startWithBackfill(int minutes)
{
    clearNote();
    // Time already in the log is refused for that reason, not for the activity the idle monitor saw.
    const auto reachesIntoTheLog
        = [this, minutes] { return m_tracker->isHistoryLoaded() && minutes > m_tracker->backfillRoomMinutes(); };
    if (!isTrackerIdle()) {
        if (m_tracker->applyBackfill(minutes))
            setNote(QStringLiteral("Moved the session start back %1 min").arg(minutes), NoteKind::success);
        else if (reachesIntoTheLog())
            setNote(QStringLiteral("Backfill skipped \u00b7 it would overlap a session already in your log"),
                NoteKind::refusal);
        else
            setNote(Vocabulary::adapt(QStringLiteral("Backfill skipped \u00b7 couldn't confirm this Mac was active")),
                NoteKind::refusal);
        // The panel stays open: it offers only what still fits, never more than it did.
        if (m_tracker->isHistoryLoaded())
            setBackfillCoverage(std::min(m_backfillCoverageMinutes, backfillFitMinutes(m_tracker->allSessions())));
        return;
    }
    const bool intoTheLog = reachesIntoTheLog();
    const std::optional<int> applied = m_tracker->start(
        m_catalogue->by(m_selectedSkillId), minutes, StartReason::user, m_practice.kindOfStart(StartReason::user));
    if (!applied)
        setFailure(QStringLiteral("Couldn\u2019t start forvale"));
    else if (*applied < minutes && intoTheLog)
        setNote(
            QStringLiteral("Started now \u00b7 %1 min back would overlap a session already in your log").arg(minutes),
            NoteKind::partial);
    else if (*applied < minutes)
        setNote(
            QStringLiteral("Started now \u00b7 couldn't confirm %1 min of activity").arg(minutes), NoteKind::partial);
}

bool AppModel::quickLog(QString skillId, int minutes, QString note)
{
    const int clamped = std::clamp(minutes, 1, TrackerCore::maxManualMinutes);
    if (!catalogueHolds(skillId) || !m_tracker->logManual(skillId, clamped, note)) {
        setFailure(QStringLiteral("Couldn\u2019t log that time"));
        return false;
    }
    setNote(Vocabulary::adapt(QStringLiteral("Logged %1 min manually (stays on this Mac)").arg(clamped)),
        NoteKind::success);
    return true;
}

std::optional<QString> AppModel::eraseEverything()
{
    // The offer of an interrupted session goes with the data, also when it waits behind another card.
    m_recovery->dismiss();
    m_cardSlot.forget(m_recovery);
    m_offeredRecovery.reset();
    m_waitingRecoveries.clear();

    m_tracker->discardOpenSessionForErase();
    m_sessionBundleId.reset();
    // Their sessions go with the log, and the kept notes' file with the other data files.
    m_keptStopNotes.clear();
    m_stopNotesOnTheirWay.clear();
    m_mayHaveKeptNotesFile = false;
    m_keptNotesFileInTheWay = false;
    // The panel's rows of kept notes go with them, and a note kept after the erase is news again.
    announceKeptNotes();
    m_practice.forget();
    m_autoSkill.eraseAllData();

    m_tracker->drainPendingIO();
    m_autoSkill.drainPendingIO();

    QStringList failures;
    const QStringList files = AppPaths::allDataFiles();
    for (const QString& file : files) {
        // The description already starts with the file's name: "sessions.jsonl: Permission denied".
        if (const std::optional<FileError> error = m_removeDataFile(file))
            failures.append(error->description);
    }
    // The queued work is drained and held copies of the log let go: every other file of ours goes too (a crash's
    // leftover, a file set aside as unreadable, a copy of the log a launch kept), perhaps a copy of the history.
    for (const FileError& error : AppPaths::removeFilesMadeBeside())
        failures.append(error.description);

    // The whole preferences domain goes. Its own write's failure stands until the sync below, which answers for both.
    (void)m_settings.eraseAll();

    m_catalogue->resetAfterErase();
    // What the erase leaves in the preferences is on disk before it reports; a write that failed (its own, or the
    // emptying one) may leave the old ones there, which the report must say.
    if (const std::optional<FileError> error = m_settings.sync())
        failures.append(error->description);
    setSelectedSkillId(m_catalogue->skills().constFirst().id());

    m_tracker->clearStorageError();
    m_autoSkill.refreshFromDefaults();
    showIdleNotchPrompt(false);
    m_tracker->notifySessionsChanged();

    for (const QString& file : files) {
        const QFileInfo info(file);
        if (info.exists() || info.isSymLink())
            failures.append(info.fileName() + QStringLiteral(" still exists"));
    }

    if (failures.isEmpty()) {
        setNote(QStringLiteral("All local Forvale data was erased"), NoteKind::success);
        return std::nullopt;
    }
    const QString text = QStringLiteral("Some local data could not be erased: ") + failures.join(QStringLiteral("; "));
    setNote(text, NoteKind::failure);
    return text;
}

void AppModel::prepareForTermination()
{
    if (m_isQuitting)
        return;
    m_isQuitting = true;
    // The end handler runs without its stop card; the result does not matter any more.
    (void)m_tracker->stop(StopReason::quit);
    // A note typed into a card still up, and those kept from earlier cards, are written while the log can still
    // take them, unless the user's quit did so already.
    if (!m_areStopNotesSettledForQuit) {
        m_stopSummary.closeSavingNote();
        retryStopNotes();
    }
    m_hotKey->unregisterHotKey();
    m_idle->stop();
    m_tracker->drainPendingIO();
    m_autoSkill.drainPendingIO();
    // Nobody is asked here (the system ends the application): what cannot be kept is told while it can be read.
    if (!m_areStopNotesSettledForQuit) {
        if (const std::optional<NotesNotKept> lost = keepStopNotesForNextLaunch())
            emit notesLostAtQuit(notesLostAtQuitText(lost->why, lost->notes), lost->notes.size());
    }
    // The preferences' coalesced write, which would otherwise wait for its delay, is made now.
    m_settings.sync();
}

void AppModel::quit()
{
    // Logged before anything shuts down, so that a session that cannot be saved (a full disk) is not ended
    // silently: the user may keep the application running, free some space and stop again.
    if (!m_isQuitting && !isTrackerIdle() && !m_tracker->stop(StopReason::quit)) {
        const QString error = m_tracker->storageError().value_or(QStringLiteral("Couldn\u2019t save this session"));
        if (confirmQuitWithUnsavedSession && !confirmQuitWithUnsavedSession(error)) {
            setFailure(QStringLiteral("Couldn\u2019t save this session"));
            return;
        }
    }
    // The same for notes that can be neither written nor kept for the next launch.
    if (!m_isQuitting && !keepStopNotesOrAsk())
        return;
    prepareForTermination();
    if (terminate)
        terminate();
    else
        QCoreApplication::quit();
}

void AppModel::refreshPanelState()
{
    const QDateTime now = m_clock.now();
    // The panel shows at once: while the history is still being read at launch the badge waits for it (the
    // model refreshes again when it is in).
    // One read of the history for both: each read waits its turn on the tracker's queue.
    const std::optional<SessionHistory> history
        = m_tracker->isHistoryLoaded() ? std::optional(m_tracker->allSessions()) : std::nullopt;
    const bool ready
        = history ? LastWeekRecap::wrappedIsReady(*history, now, LocaleCalendar(), m_settings) : m_wrappedReady;
    if (m_wrappedReady != ready) {
        m_wrappedReady = ready;
        emit wrappedReadyChanged();
        emit changed();
    }
    // Until the history is in, nothing is offered.
    setBackfillCoverage(history ? backfillFitMinutes(*history) : 0);
}

int AppModel::backfillFitMinutes(const SessionHistory& history) const
{
    // Only minutes after the last logged session are offered. A running or paused session's start moves back: the
    // idle monitor must have seen the time before it, as the tracker asks.
    const std::optional<QDateTime>& started = m_tracker->startedAt();
    const QDateTime from = !isTrackerIdle() && started ? *started : m_clock.now();
    return std::min(m_idle->coverageMinutes(from), m_tracker->backfillRoomMinutes(history));
}

void AppModel::setBackfillCoverage(int minutes)
{
    if (m_backfillCoverageMinutes == minutes)
        return;
    m_backfillCoverageMinutes = minutes;
    emit backfillCoverageMinutesChanged();
    emit changed();
}

// ---- Onboarding

bool AppModel::needsWelcome() const
{
    return !m_settings.isOnboardDone();
}

void AppModel::markWelcomeDone()
{
    m_settings.setOnboardDone(true);
    m_settings.clearOnboardStage();
    // The practice step is over: a later start is a real session. One already running stays practice until it
    // ends or is discarded.
    m_practice.disarm();
}

void AppModel::beginPracticeSession()
{
    m_practice.arm();
}

void AppModel::endPracticeStep()
{
    m_practice.disarm();
}

void AppModel::discardPracticeSession()
{
    const std::optional<QUuid> running = m_tracker->currentSessionId();
    if (isTrackerIdle() || !running || !m_practice.isPractice(*running))
        return;
    (void)m_tracker->stop(StopReason::discardPractice);
}

std::optional<QString> AppModel::projectName() const
{
    // Spaces and tabs only: a line break is part of what the user typed.
    const QString name = m_settings.projectName();
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && isBlank(name[begin]))
        ++begin;
    while (end > begin && isBlank(name[end - 1]))
        --end;
    if (begin == end)
        return std::nullopt;
    return name.sliced(begin, end - begin);
}

void AppModel::setProjectName(const QString& name)
{
    m_settings.setProjectName(name);
}

} // namespace forvale
