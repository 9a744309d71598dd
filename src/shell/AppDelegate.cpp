#include "shell/AppDelegate.h"

#include "automode/AutoSkillMonitor.h"
#include "automode/TagPromptController.h"
#include "closing/StopSummaryController.h"
#include "ceremony/RippleOverlayController.h"
#include "ceremony/CeremonyHostProcess.h"
#include "kit/CeremonyFonts.h"
#include "kit/MotionClock.h"
#include "notch/NotchStatusController.h"
#include "notch/RetagToastController.h"
#include "panel/CommandCenterController.h"
#include "panel/CommandCenterPanel.h"
#include "platform/Clock.h"
#include "platform/LoginItem.h"
#include "platform/ReopenChannel.h"
#include "tracking/AppSettings.h"
#include "platform/SerialQueue.h"
#include "platform/StatusItem.h"
#include "platform/Vocabulary.h"
#include "platform/Workspace.h"
#include "shell/AppModel.h"
#include "shell/Logging.h"
#include "shell/MainMenu.h"
#include "shell/ShutdownSignals.h"
#include "shell/StatusItemController.h"
#include "kit/TopRightCardSlot.h"
#include "shell/WindowRouter.h"
#include "tracking/AppPaths.h"
#include "tracking/SingleInstanceLock.h"
#include "tracking/TrackerCore.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QSessionManager>
#include <QWidget>

namespace forvale {

AppDelegate::LaunchOptions AppDelegate::LaunchOptions::fromArguments(const QStringList& arguments)
{
    // The program's own name comes first and never counts.
    return LaunchOptions { arguments.indexOf(loginItemArgument, 1) >= 1 };
}

Alert AppDelegate::alreadyRunningAlert()
{
    Alert alert;
    alert.text = QStringLiteral("Forvale is already running");
    alert.informativeText = Vocabulary::adapt(QStringLiteral(
        "Another copy of Forvale is already using this Mac's data. This one will close so your history stays safe."));
    alert.buttons = QStringList { QStringLiteral("OK") };
    alert.style = Alert::Style::warning;
    return alert;
}

Alert AppDelegate::unsavedSessionAlert(const QString& storageError)
{
    Alert alert;
    alert.text = QStringLiteral("Forvale couldn\u2019t save the running session");
    alert.informativeText = storageError
        + QStringLiteral("\n\nKeep Forvale running, free some space and stop the session again. If you quit now, "
                         "the session is not in your history yet: the next time Forvale starts, it offers back the "
                         "minutes it had saved of it, for you to keep or discard.");
    alert.buttons = QStringList { QStringLiteral("Keep Forvale Running"), QStringLiteral("Quit Anyway") };
    alert.style = Alert::Style::warning;
    return alert;
}

Alert AppDelegate::notesLostAtQuitAlert(const QString& text, qsizetype notes, bool mayStay)
{
    Alert alert;
    alert.text = notes == 1 ? QStringLiteral("Forvale couldn\u2019t keep your note")
                            : QStringLiteral("Forvale couldn\u2019t keep your notes");
    alert.informativeText = text;
    alert.buttons = mayStay ? QStringList { QStringLiteral("Keep Forvale Running"), QStringLiteral("Quit Anyway") }
                            : QStringList { QStringLiteral("OK") };
    alert.style = Alert::Style::warning;
    return alert;
}

AppDelegate::AppDelegate(PlatformServices services, LaunchOptions options, QObject* parent)
    : AppDelegate(std::move(services), options, Steps {}, ModelControllers {}, parent)
{
}

AppDelegate::AppDelegate(
    PlatformServices services, LaunchOptions options, Steps steps, ModelControllers controllers, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_options(options)
    , m_steps(std::move(steps))
    , m_activation([this] { return m_isRegular; }, [this](bool regular) { m_isRegular = regular; })
    , m_modalPresenter(
          m_services.alerts, [this] { return m_isRegular; }, [this](bool regular) { m_isRegular = regular; })
    , m_controllers(controllers)
{
    if (!m_controllers.ripple) {
        RippleOverlayController::Services ripple { m_services.clock, m_services.settings, m_services.workspace };
        ripple.windowFrames = m_services.windowFrames;
        if (m_steps.ceremonyPage) {
            ripple.pageHost = *m_steps.ceremonyPage;
        } else if (const QString host = CeremonyHostProcess::programBesideApplication();
                   QFileInfo(host).isExecutable()) {
            // FORVALE_CEREMONY_PAGE=always lets the page's own cost be measured on a machine that would draw it in
            // software.
            m_ceremonyHost = std::make_unique<CeremonyHostProcess>(host,
                qEnvironmentVariable("FORVALE_CEREMONY_PAGE") == QStringLiteral("always")
                    ? CeremonyHostProcess::RendererCheck::skip
                    : CeremonyHostProcess::RendererCheck::probe);
            m_ceremonyHost->setEnvironment(m_services.childEnvironment);
            ripple.pageHost = m_ceremonyHost.get();
        } else {
            qCWarning(lcShell, "The ceremony's host is not installed; the native ceremony stands in");
        }
        m_ripple = std::make_unique<RippleOverlayController>(std::move(ripple));
        m_controllers.ripple = m_ripple.get();
    }
    if (!m_controllers.notch) {
        const AppSettings& settings = m_services.settings;
        m_notch = std::make_unique<NotchStatusController>(
            NotchStatusController::Services { motionClock(), [&settings] { return settings.durationStyle(); }, {}, {},
                &m_services.workspace, &m_services.pointerZoneWatch });
        m_controllers.notch = m_notch.get();
    }
    if (!m_controllers.retagToast) {
        m_retagToast = std::make_unique<RetagToastController>(
            RetagToastController::Services { motionClock(), m_services.settings, &m_services.workspace });
        m_controllers.retagToast = m_retagToast.get();
    }
    if (!m_controllers.stopSummary) {
        m_stopSummary = std::make_unique<StopSummaryController>(
            StopSummaryController::Services { m_services.settings, m_services.workspace });
        m_controllers.stopSummary = m_stopSummary.get();
    }
    if (!m_controllers.tagPrompt) {
        m_tagPrompt = std::make_unique<TagPromptController>(
            TagPromptController::Services { motionClock(), &m_services.workspace });
        m_controllers.tagPrompt = m_tagPrompt.get();
    }
    if (!m_controllers.autoSkill) {
        m_autoSkill = std::make_unique<AutoSkillMonitor>(AutoSkillMonitor::Services {
            m_services.clock, m_services.settings, m_services.workspace, m_services.idleSource });
        m_controllers.autoSkill = m_autoSkill.get();
    }
}

MotionClock& AppDelegate::motionClock()
{
    if (!m_motionClock) {
        Workspace& workspace = m_services.workspace;
        m_motionClock = std::make_unique<SystemMotionClock>([&workspace] { return workspace.reduceMotion(); });
        // What moves now hears of the desktop's change, and asks again.
        m_motionClock->follow(workspace);
    }
    return *m_motionClock;
}

AppDelegate::~AppDelegate()
{
    // The icon goes with the delegate; cards placed while it is taken apart must not ask it.
    if (m_statusItem)
        TopRightCardSlot::shared().setTrayIconArea({});
    if (m_commandCenter && m_commandCenter->panel())
        m_commandCenter->panel()->removeEventFilter(this);
}

// ---- Launch

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_outcome != LaunchOutcome::notLaunched)
        return;

    // A copy moved into the Applications folder has been started: this one stops before touching any data.
    if (offerMoveToApplications()) {
        m_outcome = LaunchOutcome::moved;
        endEventLoop();
        return;
    }

    if (refuseSecondCopy()) {
        m_outcome = LaunchOutcome::secondCopy;
        endEventLoop();
        return;
    }

    if (m_steps.registerTitleFont)
        m_steps.registerTitleFont();
    else
        CeremonyFonts::registerBundledFonts();

    const QPointer<AppDelegate> self(this);
    m_mainMenu = std::make_unique<MainMenu>([self] {
        if (self)
            self->quitFromMenu();
    });
    m_mainMenu->attachToEveryWindow();

    registerLoginItemOnce();

    buildModel();
    m_router = std::make_unique<WindowRouter>(m_services.settings, m_activation);
    connect(m_model.get(), &AppModel::welcomeRequested, m_router.get(), &WindowRouter::showWelcomeLater);
    registerPanelWindows();
    registerSettingsWindow();
    registerWrappedWindow();
    registerWelcomeWindow();
    registerDashboardWindow();
    registerNotesWindow();
    buildCommandCenter();
    buildStatusItem();
    joinCommandCenter();

    m_outcome = LaunchOutcome::running;
    queueFirstSurface();
}

bool AppDelegate::offerMoveToApplications()
{
    if (m_steps.offerMoveToApplications)
        return m_steps.offerMoveToApplications();
    // Its alerts go through the presenter, so they come to the front of an application without windows.
    AppInstaller installer(m_modalPresenter, m_services.settings, m_services.launcher, m_services.installerEnvironment,
        m_services.revealInFileManager);
    return installer.offerMoveToApplicationsIfNeeded();
}

bool AppDelegate::refuseSecondCopy()
{
    const bool mayRun = m_steps.acquireInstanceLock ? m_steps.acquireInstanceLock() : SingleInstanceLock::acquire();
    if (mayRun) {
        // With the lock held no other copy is writing, so every temporary file of ours is a crash's leftover (a
        // whole copy of the history, perhaps). Without a lock file another copy might be mid-write: they stay. The
        // log itself is never cut: a last line without its line feed may be the user's, and stays, unreadable
        // perhaps, while the next append starts a line of its own.
        if (SingleInstanceLock::fd() >= 0) {
            (void)AppPaths::removeLeftoverTemporaryFiles();
            (void)m_services.settings.removeLeftoverFiles();
        }
        listenForReopen();
        return false;
    }
    // No model, menu or status item exists in this process, so it reads and writes none of the data files. The copy
    // that runs brings up its panel instead; only when it does not answer in time is the user told here.
    if (m_services.reopenChannel.askToReopen())
        return true;
    m_modalPresenter.run(alreadyRunningAlert());
    return true;
}

void AppDelegate::listenForReopen()
{
    connect(&m_services.reopenChannel, &ReopenChannel::reopenRequested, this,
        [this] { (void)applicationShouldHandleReopen(); });
    if (!m_services.reopenChannel.listen())
        qCWarning(lcShell, "Opening Forvale again will not reach this copy: a second launch shows its alert instead");
}

void AppDelegate::registerLoginItemOnce()
{
    AppSettings& settings = m_services.settings;
    if (settings.isLoginAutoRegistered())
        return;
    // Set first: a registration that fails is not tried again, and a login item the user removes later stays
    // removed.
    settings.setLoginAutoRegistered(true);
    if (m_services.loginItem.status() == LoginItem::Status::notRegistered)
        (void)m_services.loginItem.registerItem();
}

void AppDelegate::buildModel()
{
    AppModel::Services services {
        m_services.clock,
        m_services.steadyClock,
        m_services.settings,
        m_services.idleSource,
        m_services.workspace,
        m_services.hotKeyBackend,
        m_services.processRunner,
        *m_controllers.ripple,
        *m_controllers.notch,
        *m_controllers.retagToast,
        *m_controllers.stopSummary,
        *m_controllers.tagPrompt,
        *m_controllers.autoSkill,
    };
    m_model = std::make_unique<AppModel>(std::move(services));

    const QPointer<AppDelegate> self(this);
    m_model->terminate = [self] {
        if (self)
            self->endEventLoop();
        else
            QCoreApplication::quit();
    };
    m_model->confirmQuitWithUnsavedSession = [self](const QString& storageError) {
        return !self || self->m_modalPresenter.run(unsavedSessionAlert(storageError)) == quitAnywayButton;
    };
    // The last moment a note can still be read before the application goes: the user who quits is asked while the
    // application can still stay; when the system ends it, the tray's notification (which the desktop keeps) tells
    // it, or an alert where there is no tray.
    m_model->confirmQuitLosingNotes = [self](const QString& text, qsizetype notes) {
        return !self || self->m_modalPresenter.run(notesLostAtQuitAlert(text, notes, true)) == quitAnywayButton;
    };
    connect(m_model.get(), &AppModel::notesLostAtQuit, this, [this](const QString& text, qsizetype notes) {
        const Alert alert = notesLostAtQuitAlert(text, notes, false);
        // The application ends right after: only a notification the desktop's service took outlives it.
        if (m_statusItem && m_statusItem->item().isAvailable()
            && m_statusItem->item().showWarningBeforeExit(alert.text, text))
            return;
        m_modalPresenter.run(alert);
    });
    // Onboarding points at the menu-bar item.
    m_model->highlightStatusItem = [self](bool highlighted) {
        if (self && self->m_statusItem)
            self->m_statusItem->item().setHighlighted(highlighted);
    };
    // Auto mode asking which skill an application counts toward often ends in a start.
    if (m_ripple) {
        connect(m_controllers.autoSkill, &AbstractAutoSkillMonitor::tagPromptSuggested, m_ripple.get(),
            &RippleOverlayController::preparePage);
    }
}

void AppDelegate::buildStatusItem()
{
    Workspace& workspace = m_services.workspace;
    std::unique_ptr<StatusItem> item = m_services.makeStatusItem();
    auto controller
        = std::make_unique<StatusItemController>(std::move(item), [&workspace] { return workspace.reduceMotion(); });
    controller->follow(m_model->tracker(), m_model->catalogue());
    controller->followReduceMotion(motionClock().reduceMotionChanges());

    const QPointer<AppModel> model(m_model.get());
    const QPointer<CommandCenterController> commandCenter(m_commandCenter.get());
    controller->setOnClick([model, commandCenter] {
        if (commandCenter)
            commandCenter->toggle();
        if (model)
            model->ensureIdleNotch();
    });
    m_statusItem = std::move(controller);
    // The panel hangs under the icon: when the tray lets the icon go (it ended or restarted) the panel goes with it,
    // so the first click on the icon the next tray shows opens it there instead of closing it where nothing is.
    connect(&m_statusItem->item(), &StatusItem::placeChanged, this, [commandCenter] {
        if (commandCenter)
            commandCenter->iconMoved();
    });

    // The hot key and the capsule work with no window in sight: what they could not do is told at once, by the
    // tray's notification, or by the panel (which shows the note) where there is no tray to give one.
    connect(m_model.get(), &AppModel::failedOutOfSight, this, [this](const QString& text) {
        if (m_commandCenter && m_commandCenter->isVisible())
            return;
        if (m_statusItem->item().isAvailable())
            m_statusItem->item().showWarning(QStringLiteral("Forvale"), text);
        else if (m_commandCenter)
            m_commandCenter->show();
    });

    // The cards of the corner keep off the icon.
    const QPointer<AppDelegate> self(this);
    TopRightCardSlot::shared().setTrayIconArea(
        [self] { return self && self->m_statusItem ? self->m_statusItem->item().geometry() : QRect(); });
}

void AppDelegate::queueFirstSurface()
{
    // Decided now, run after what the model queued while it was built: the recovery offer, then the idle card.
    const bool needsWelcome = !m_services.settings.isOnboardDone();
    if (needsWelcome) {
        const QPointer<WindowRouter> router(m_router.get());
        QMetaObject::invokeMethod(
            this,
            [router] {
                if (router)
                    router->showWelcome();
            },
            Qt::QueuedConnection);
        return;
    }
    // Started with the session: the application just sits in the tray.
    if (m_options.isLoginItemLaunch)
        return;
    const QPointer<CommandCenterController> commandCenter(m_commandCenter.get());
    const QPointer<AppModel> model(m_model.get());
    QMetaObject::invokeMethod(
        this,
        [commandCenter, model] {
            if (commandCenter)
                commandCenter->show();
            if (model)
                model->flashIdleNotchIntroIfNeeded();
        },
        Qt::QueuedConnection);
}

bool AppDelegate::applicationShouldHandleReopen()
{
    if (m_commandCenter)
        m_commandCenter->show();
    if (m_model)
        m_model->ensureIdleNotch();
    return false;
}

// ---- Shutdown

void AppDelegate::applicationWillTerminate()
{
    if (m_model)
        m_model->prepareForTermination();
}

void AppDelegate::quitFromMenu()
{
    if (m_model)
        m_model->quit();
    else
        endEventLoop();
}

void AppDelegate::terminationRequested()
{
    // Nobody is there to answer a question: the session is logged if it can be, else its marker stays for the
    // recovery at the next launch.
    if (m_model)
        m_model->prepareForTermination();
    endEventLoop();
}

void AppDelegate::listenForShutdownRequests(QGuiApplication& application)
{
    if (m_shutdownSignals)
        return;
    m_shutdownSignals = std::make_unique<ShutdownSignals>();
    connect(m_shutdownSignals.get(), &ShutdownSignals::received, this, [this] { terminationRequested(); });
    connect(&application, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
#if QT_CONFIG(sessionmanager)
    // The login item starts the application at the next login; a session manager restoring it as well would start
    // a second copy. Logging out itself ends the event loop, and with it runs the shutdown.
    connect(
        &application, &QGuiApplication::commitDataRequest, this,
        [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); }, Qt::DirectConnection);
#endif
}

void AppDelegate::endEventLoop()
{
    if (terminate)
        terminate();
    else
        QCoreApplication::quit();
}

} // namespace forvale
