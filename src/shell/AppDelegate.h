#pragma once

#include "automode/AbstractAutoSkillMonitor.h"
#include "controllers/AbstractNotchStatusController.h"
#include "controllers/AbstractRetagToastController.h"
#include "controllers/AbstractRippleOverlayController.h"
#include "controllers/AbstractStopSummaryController.h"
#include "controllers/AbstractTagPromptController.h"
#include "shell/ForegroundActivation.h"
#include "shell/ModalPresenter.h"
#include "panel/SkillSection.h"
#include "shell/PlatformServices.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QGuiApplication;
class QRect;
class QWidget;

namespace forvale {

class AppModel;
class AutoSkillMonitor;
class CeremonyHostProcess;
class CeremonyPageHost;
class CommandCenterController;
class MainMenu;
class NotchStatusController;
class MotionClock;
class SerialQueue;
class RetagToastController;
class RippleOverlayController;
class ShutdownSignals;
class StatusItemController;
class StopSummaryController;
class TagPromptController;
class WindowRouter;
struct CommandCenterState;

// Builds the running application once launching has finished and takes it down once, however the process ends.
// It keeps the four long-lived objects (the application model, the window router, the Command Center and the
// menu-bar item) for the life of the process and joins them with closures that hold them weakly.
//
// The launch, in this order: the offer to move into the Applications folder (a move ends this process here); the
// single-instance lock (a second copy asks the copy that runs to reopen, or says it runs when that one does not
// answer, and ends; the copy that runs listens for such requests from then on); the title font; the menu commands;
// the login item, once per installation; the model, the router, the Command Center and the menu-bar item, and the
// closures between them; then, on a later turn of the event loop (after the model's own queued recovery offer and
// idle card), the first surface: the welcome while onboarding is not done, nothing at a login-item launch, else the
// Command Center and the notch's one-time intro flash.
//
// Every way out (the "Quit Forvale" command, the panel's Quit, SIGTERM/SIGINT/SIGHUP, the session manager) runs the
// model's shutdown steps once, then ends the event loop. Main thread only.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // How this launch came about.
    struct LaunchOptions {
        // Started by the login item (its command line carries `--login-item`).
        bool isLoginItemLaunch = false;

        static LaunchOptions fromArguments(const QStringList& arguments);
    };

    // The launch steps that reach process-wide state. Empty ones take the real step: the installer's offer over the
    // platform services, `SingleInstanceLock::acquire`, `CeremonyFonts::registerBundledFonts`.
    struct Steps {
        std::function<bool()> offerMoveToApplications;
        std::function<bool()> acquireInstanceLock;
        std::function<void()> registerTitleFont;
        // Shows the ceremony page. Unset: the ceremony's host process beside the application, when it is there;
        // set but null: no page, the native ceremony.
        std::optional<CeremonyPageHost*> ceremonyPage;
    };

    // The controllers the model drives. Each one left null is the real controller where its subsystem exists (the
    // ceremony's overlays, the stop card, Auto mode, its question cards and the retag toast), else a do-nothing
    // stand-in; either is owned by the delegate.
    struct ModelControllers {
        AbstractRippleOverlayController* ripple = nullptr;
        AbstractNotchStatusController* notch = nullptr;
        AbstractRetagToastController* retagToast = nullptr;
        AbstractStopSummaryController* stopSummary = nullptr;
        AbstractTagPromptController* tagPrompt = nullptr;
        AbstractAutoSkillMonitor* autoSkill = nullptr;
    };

    enum class LaunchOutcome {
        notLaunched, // launching has not finished yet
        moved, // the copy in the Applications folder was started; this process ends
        secondCopy, // another copy holds the data: it was asked to reopen, or the alert said it runs; this one ends
        running,
    };

    // The alert a second copy shows before it ends, when the copy that runs did not answer its request to reopen.
    static Alert alreadyRunningAlert();
    // The question a quit asks when the running session could not be saved: keep running (the first button, also
    // the answer when the alert is dismissed) or quit anyway.
    static Alert unsavedSessionAlert(const QString& storageError);
    // Shown at quit when notes the log could not take cannot be kept for the next launch either: to the user who
    // quits, the question whether to keep running (the first button, also the answer when the alert is dismissed) or
    // quit anyway (`mayStay`); else only told.
    static Alert notesLostAtQuitAlert(const QString& text, qsizetype notes, bool mayStay);
    static constexpr int quitAnywayButton = 1;
    static inline const QString loginItemArgument = QStringLiteral("--login-item");

    AppDelegate(PlatformServices services, LaunchOptions options, QObject* parent = nullptr);
    AppDelegate(PlatformServices services, LaunchOptions options, Steps steps, ModelControllers controllers,
        QObject* parent = nullptr);
    ~AppDelegate() override;

    // Ends the event loop; what every way out calls last. QCoreApplication::quit when empty.
    std::function<void()> terminate;

    // The launch sequence.
    void applicationDidFinishLaunching();
    // The application was opened again while it runs (a later launch asked through the platform's reopen channel):
    // the Command Center shows (never toggles) and the notch's idle card comes up. Always false.
    bool applicationShouldHandleReopen();
    // The event loop is ending: the shutdown steps, unless a quit already ran them.
    void applicationWillTerminate();
    // "Quit Forvale": the model's quit (shutdown steps, then the end of the event loop), or just the end without a
    // model.
    void quitFromMenu();
    // The system asked the process to end (a termination signal): the shutdown steps and the end of the event
    // loop, asking nothing.
    void terminationRequested();
    // Joins the process's ways out to the shutdown: the termination signals, the session manager's save request
    // (which must not start a second copy at the next login: the login item does that) and the end of the event
    // loop.
    void listenForShutdownRequests(QGuiApplication& application);

    LaunchOutcome outcome() const { return m_outcome; }

    // The long-lived objects, null until launching has created them.
    AppModel* model() const { return m_model.get(); }
    WindowRouter* router() const { return m_router.get(); }
    CommandCenterController* commandCenter() const { return m_commandCenter.get(); }
    StatusItemController* statusItem() const { return m_statusItem.get(); }
    MainMenu* mainMenu() const { return m_mainMenu.get(); }
    // The Command Center's skill chips while the panel has them.
    SkillSection* skillSection() const { return m_skillSection; }

    ModalPresenter& modalPresenter() { return m_modalPresenter; }
    ForegroundActivation& activation() { return m_activation; }
    // Regular while a managed window is open or an alert is up, else an accessory of the status item. Linux has no
    // dock, so the policy is only recorded.
    bool isRegularApplication() const { return m_isRegular; }

    // What the Command Center shows, read from the model and the tracker.
    static CommandCenterState commandCenterState(const AppModel& model, const AppSettings& settings);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool offerMoveToApplications();
    bool refuseSecondCopy();
    void listenForReopen();
    void registerLoginItemOnce();
    void buildModel();
    void buildCommandCenter();
    void buildStatusItem();
    void registerPanelWindows();
    void registerSettingsWindow();
    void registerWrappedWindow();
    void registerWelcomeWindow();
    void registerDashboardWindow();
    void registerNotesWindow();
    void joinCommandCenter();
    void refreshSkillSection();
    void queueFirstSurface();
    void endEventLoop();
    // The clock of the interface's motion, made on first use.
    MotionClock& motionClock();

    PlatformServices m_services;
    LaunchOptions m_options;
    Steps m_steps;
    LaunchOutcome m_outcome = LaunchOutcome::notLaunched;

    bool m_isRegular = false;
    ForegroundActivation m_activation;
    ModalPresenter m_modalPresenter;

    std::unique_ptr<CeremonyHostProcess> m_ceremonyHost; // before the ripple, which it must outlive
    std::unique_ptr<RippleOverlayController> m_ripple; // the start ceremony and the collapse ripple
    std::unique_ptr<StopSummaryController> m_stopSummary; // the card after each session
    std::unique_ptr<AutoSkillMonitor> m_autoSkill; // Auto mode
    ModelControllers m_controllers;

    std::unique_ptr<MainMenu> m_mainMenu;
    // The clock of the interface's motion (the recap, the welcome, the toast, the question cards' time-out), and
    // the queues the recap's figures and its notes sentence are worked out on.
    std::unique_ptr<MotionClock> m_motionClock;
    std::unique_ptr<NotchStatusController> m_notch; // the capsule at the top centre of the screen
    std::unique_ptr<RetagToastController> m_retagToast; // the toast after a skill switch mid-session
    std::unique_ptr<TagPromptController> m_tagPrompt; // Auto mode's question cards
    std::unique_ptr<SerialQueue> m_recapQueue;
    std::unique_ptr<SerialQueue> m_narrativeQueue;
    std::unique_ptr<ShutdownSignals> m_shutdownSignals;

    // Destroyed in reverse: the menu-bar item and the panel go before the model they show.
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<WindowRouter> m_router;
    std::unique_ptr<CommandCenterController> m_commandCenter;
    std::unique_ptr<StatusItemController> m_statusItem;
    QPointer<SkillSection> m_skillSection;
};

} // namespace forvale
