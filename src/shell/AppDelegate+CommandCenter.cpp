// The Command Center's side of the composition: what the panel shows, what its requests do, the chips it lists,
// the manual-entry window it leads to, and the menu-bar item it hangs from.
#include "shell/AppDelegate.h"

#include "ceremony/RippleOverlayController.h"

#include "panel/CommandCenterActions.h"
#include "panel/CommandCenterController.h"
#include "panel/CommandCenterPanel.h"
#include "panel/CommandCenterState.h"
#include "panel/CommandCenterView.h"
#include "panel/QuickLogView.h"
#include "panel/SkillSection.h"
#include "tracking/AppSettings.h"
#include "shell/AppModel.h"
#include "shell/StatusItemController.h"
#include "kit/TopRightCardSlot.h"
#include "platform/Workspace.h"
#include "shell/WindowRouter.h"
#include "tracking/DurationStyle.h"
#include "tracking/Skill.h"
#include "tracking/TrackerCore.h"

#include <QEvent>

namespace forvale {

namespace {

CommandCenterState::Tracker panelTrackerState(TrackerState state)
{
    switch (state) {
    case TrackerState::idle:
        return CommandCenterState::Tracker::idle;
    case TrackerState::running:
        return CommandCenterState::Tracker::running;
    case TrackerState::paused:
        return CommandCenterState::Tracker::paused;
    }
    return CommandCenterState::Tracker::idle;
}

// Only a plain success stays out of the header: a partial outcome ("Saved the previous session but couldn’t start
// the new one"), a refusal or a question is something the user has to see, whatever its first word.
CommandCenterState::NoteKind panelNoteKind(AppModel::NoteKind kind)
{
    return kind == AppModel::NoteKind::success ? CommandCenterState::NoteKind::success
                                               : CommandCenterState::NoteKind::failure;
}

// A skill edit the model could not save ends in a failure note; a refusal of the name is a refusal, and the
// editor closes for it.
CommandCenterActions::SkillEdit skillEditOutcome(const AppModel& model)
{
    const auto& note = model.lastActionNote();
    return note && note->kind == AppModel::NoteKind::failure ? CommandCenterActions::SkillEdit::notSaved
                                                             : CommandCenterActions::SkillEdit::done;
}

} // namespace

CommandCenterState AppDelegate::commandCenterState(const AppModel& model, const AppSettings& settings)
{
    const TrackerCore& tracker = model.tracker();
    CommandCenterState state;
    state.tracker = panelTrackerState(tracker.state());
    // The session's skill while one runs, else the selection; either falls back to the catalogue's first skill.
    const Skill skill = model.catalogue().by(tracker.currentSkillId().value_or(model.selectedSkillId()));
    state.skillName = skill.name();
    state.skillHexRGB = skill.hexRGB();
    state.activeSeconds = tracker.displayActiveSeconds();
    state.welcomeBack = tracker.welcomeBack();
    // A storage error that outlives the operation that met it (the data folder cannot be used) stays in the
    // header until it is mended; a note the user must read comes first.
    const auto& note = model.lastActionNote();
    const auto& storageError = tracker.storageError();
    if (note && (note->kind != AppModel::NoteKind::success || !storageError)) {
        state.lastActionNote = note->text;
        state.lastActionNoteKind = panelNoteKind(note->kind);
    } else if (storageError) {
        state.lastActionNote = *storageError;
        state.lastActionNoteKind = CommandCenterState::NoteKind::failure;
    }
    for (const AppModel::KeptNote& kept : model.keptNotes()) {
        state.keptNotes.append(CommandCenterState::KeptNote { kept.key, AppModel::keptNoteText(kept), kept.note,
            kept.hold == AppModel::KeptNoteHold::noteChangedElsewhere });
    }
    state.wrappedReady = model.wrappedReady();
    state.backfillCoverageMinutes = model.backfillCoverageMinutes();
    state.durationStyle = settings.durationStyle();
    return state;
}

void AppDelegate::buildCommandCenter()
{
    const QPointer<AppModel> model(m_model.get());
    const QPointer<WindowRouter> router(m_router.get());
    const QPointer<AppDelegate> self(this);
    AppSettings& settings = m_services.settings;

    CommandCenterActions actions;
    actions.toggleForvale = [model] {
        if (model)
            model->toggleForvale();
    };
    actions.selectSkill = [model](const QString& id) {
        if (model)
            model->selectSkill(id, AppModel::SkillSelectionOrigin::human);
    };
    actions.addSkill = [model](const QString& name, quint32 hexRGB) {
        if (!model)
            return CommandCenterActions::SkillEdit::done;
        model->addSkill(name, hexRGB);
        return skillEditOutcome(*model);
    };
    actions.updateSkill = [model](const QString& id, const QString& name, quint32 hexRGB) {
        if (!model)
            return CommandCenterActions::SkillEdit::done;
        model->updateSkill(id, name, hexRGB);
        return skillEditOutcome(*model);
    };
    actions.deleteSkill = [model](const QString& id) {
        if (model)
            model->deleteSkill(id);
    };
    actions.backfill = [model](int minutes) {
        if (model)
            model->startWithBackfill(minutes);
    };
    actions.openDashboard = [router] {
        if (router)
            router->showDashboard();
    };
    actions.openWrapped = [router](std::optional<WrappedPeriod> period) {
        if (router)
            router->showWrapped(period);
    };
    actions.openNotes = [router] {
        if (router)
            router->showLog();
    };
    actions.openSettings = [router] {
        if (router)
            router->showSettings();
    };
    actions.quit = [self] {
        if (self)
            self->quitFromMenu();
    };
    actions.replaceWithKeptNote = [model](quint64 key) {
        if (model)
            model->replaceWithKeptNote(key);
    };
    actions.letKeptNoteGo = [model](quint64 key) {
        if (model)
            model->letKeptNoteGo(key);
    };

    auto state = [model, &settings] { return model ? commandCenterState(*model, settings) : CommandCenterState {}; };
    // Asked afresh each time: the tray may move the icon, or have none.
    auto anchor = [self] { return self && self->m_statusItem ? self->m_statusItem->item().geometry() : QRect(); };
    m_commandCenter = std::make_unique<CommandCenterController>(
        std::move(actions), std::move(state), std::move(anchor), m_services.clock);
    // The count moves each second; it needs the tracker's seconds, not the whole panel state.
    if (CommandCenterView* view = m_commandCenter->view())
        view->setLiveSecondsSource([model]() -> qint64 { return model ? model->tracker().displayActiveSeconds() : 0; });
    m_commandCenter->setWillShow([model] {
        if (model)
            model->refreshPanelState();
    });
    Workspace& workspace = m_services.workspace;
    m_commandCenter->setComposited([&workspace] { return workspace.hasCompositingManager(); });
    // The icon is marked as the panel's anchor exactly while the panel is shown, and the top-right cards step
    // aside from the panel's frame while it is visible (the event filter).
    if (CommandCenterPanel* panel = m_commandCenter->panel()) {
        panel->installEventFilter(this);
        // A panel that goes while shown covers nothing any more.
        connect(panel, &QObject::destroyed, panel, [] { TopRightCardSlot::shared().setObstacle(std::nullopt); });
    }
}

void AppDelegate::joinCommandCenter()
{
    CommandCenterController* commandCenter = m_commandCenter.get();
    AppModel* model = m_model.get();
    TrackerCore& tracker = model->tracker();

    if (CommandCenterView* view = commandCenter->view()) {
        m_skillSection = view->findChild<SkillSection*>();
        if (!m_skillSection)
            m_skillSection = SkillSection::install(*view);
    }

    // Right after a stop, Return never reaches the panel's start: the panel closes as the stop card comes up.
    connect(model, &AppModel::stopCardShown, commandCenter, &CommandCenterController::hide);
    connect(model, &AppModel::changed, commandCenter, &CommandCenterController::stateChanged);
    connect(&tracker, &TrackerCore::changed, commandCenter, &CommandCenterController::stateChanged);
    // The duration style announces itself with the sessions.
    connect(&tracker, &TrackerCore::sessionsChanged, commandCenter, &CommandCenterController::stateChanged);

    connect(model, &AppModel::skillsChanged, this, &AppDelegate::refreshSkillSection);
    connect(model, &AppModel::selectedSkillIdChanged, this, &AppDelegate::refreshSkillSection);
    connect(&tracker, &TrackerCore::currentSkillIdChanged, this, &AppDelegate::refreshSkillSection);
    refreshSkillSection();
}

void AppDelegate::refreshSkillSection()
{
    if (!m_skillSection || !m_model)
        return;
    m_skillSection->setSkills(m_model->skills());
    m_skillSection->setSelectedSkillId(m_model->selectedSkillId());
    m_skillSection->setCurrentSkillId(m_model->tracker().currentSkillId());
}

void AppDelegate::registerPanelWindows()
{
    const QPointer<AppModel> model(m_model.get());
    AppSettings& settings = m_services.settings;
    m_router->registerWindow(WindowKind::quickLog, [model, &settings](ManagedWindow::CloseAction close) -> QWidget* {
        QuickLogActions actions;
        actions.quickLog = [model](const QString& skillId, int minutes, const QString& note) {
            return model && model->quickLog(skillId, minutes, note);
        };
        actions.storageError
            = [model] { return model ? model->tracker().storageError().value_or(QString()) : QString(); };
        const QList<Skill> skills = model ? model->skills() : Skill::defaults();
        auto* view = new QuickLogView(skills, settings.lastUsedSkillId(), actions);
        QObject::connect(view, &QuickLogView::closeRequested, view, std::move(close));
        if (model)
            QObject::connect(
                model, &AppModel::skillsChanged, view, [model, view] { view->setSkills(model->skills()); });
        return view;
    });
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    CommandCenterPanel* panel = m_commandCenter ? m_commandCenter->panel() : nullptr;
    const bool isPanel = panel && watched == panel;
    if (isPanel && m_statusItem && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        m_statusItem->item().setHighlighted(event->type() == QEvent::Show);
    // The panel opened: a start may come from it.
    if (isPanel && event->type() == QEvent::Show && m_ripple)
        m_ripple->preparePage();
    if (isPanel) {
        // The model's cards share the process-wide corner; a hidden panel's moves cover nothing.
        TopRightCardSlot& corner = TopRightCardSlot::shared();
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            if (panel->isVisible())
                corner.setObstacle(panel->frameGeometry());
            break;
        case QEvent::Hide:
            corner.setObstacle(std::nullopt);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace forvale
