#include "composition/LinuxPlatform.h"

#include "kit/DarkButton.h"
#include "kit/DarkUI.h"
#include "kit/FocusRing.h"
#include "kit/MenuBarIcon.h"
#include "kit/TrayNotice.h"
#include "platform/Clock.h"
#include "tracking/AppSettings.h"
#include "platform/linux/BootTimeClock.h"
#include "platform/linux/BothWaysReopenChannel.h"
#include "platform/linux/DetachedApplicationLauncher.h"
#include "platform/linux/FileManagerReveal.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/QtAlerts.h"
#include "platform/linux/QtSavePanel.h"
#include "platform/linux/QtStatusItem.h"
#include "platform/linux/RuntimeSocketReopenChannel.h"
#include "platform/linux/SessionBusReopenChannel.h"
#include "platform/linux/UnavailableLanguageModel.h"
#include "platform/linux/UnavailableProcessRunner.h"
#include "platform/linux/X11HotKeyBackend.h"
#include "platform/linux/X11IdleSource.h"
#include "platform/linux/X11PointerZoneWatch.h"
#include "platform/linux/XcbSharedWindowFrames.h"
#include "platform/linux/XdgLoginItem.h"
#include "tracking/SingleInstanceLock.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace forvale {
namespace {

// Alerts in the look of the application's own windows: the kit's buttons (the default one the accent-filled primary
// action) and its ring on the button that has the keyboard.
QtAlerts::Look darkAlertLook()
{
    QtAlerts::Look look;
    look.makeButton = [](const QString& title, bool isDefault) -> QPushButton* {
        return new DarkButton(isDefault ? DarkButtonStyle::Primary : DarkButtonStyle::Secondary, title);
    };
    look.finish = [](QMessageBox& box) {
        auto* ring = new FocusRing(&box, &FocusRing::kitShape);
        ring->followKeyboard(
            [](const QWidget& control) { return qobject_cast<const QAbstractButton*>(&control) != nullptr; });
    };
    return look;
}

// The desktop's way where there is a session bus, and a socket of the user's own where there is a runtime folder: a
// copy started with a bus and one started without (a shell, cron, ssh) still meet. Only the copy holding the instance
// lock may answer.
std::unique_ptr<ReopenChannel> makeReopenChannel(const StartupIds& startupIds)
{
    constexpr std::chrono::milliseconds patience = SessionBusReopenChannel::defaultPatience;
    std::vector<std::unique_ptr<ReopenTransport>> ways;
    ways.push_back(std::make_unique<SessionBusReopenChannel>(QDBusConnection::sessionBus(), patience));
    ways.push_back(
        std::make_unique<RuntimeSocketReopenChannel>(RuntimeSocketReopenChannel::defaultRuntimeFolder(), patience));
    return std::make_unique<BothWaysReopenChannel>(
        std::move(ways), &SingleInstanceLock::isHeldBy, startupIds, patience);
}

} // namespace

LinuxPlatform::LinuxPlatform(const QProcessEnvironment& childEnvironment, const StartupIds& startupIds)
    : m_clock(std::make_unique<SystemClock>())
    , m_steadyClock(std::make_unique<BootTimeClock>())
    , m_settings(std::make_unique<AppSettings>())
    , m_idleSource(std::make_unique<X11IdleSource>())
    , m_workspace(std::make_unique<LinuxWorkspace>())
    , m_hotKeyBackend(std::make_unique<X11HotKeyBackend>())
    , m_processRunner(std::make_unique<UnavailableProcessRunner>())
    , m_loginItem(std::make_unique<XdgLoginItem>(MenuBarIcon::applicationIcon()))
    , m_alerts(std::make_unique<QtAlerts>(DarkUI::windowPalette(), DarkUI::font(13), darkAlertLook()))
    , m_launcher(std::make_unique<DetachedApplicationLauncher>(childEnvironment))
    , m_languageModel(std::make_unique<UnavailableLanguageModel>())
    , m_savePanel(
          std::make_unique<QtSavePanel>(QDBusConnection::sessionBus(), DarkUI::windowPalette(), DarkUI::font(13)))
    , m_pointerZoneWatch(std::make_unique<X11PointerZoneWatch>())
    , m_reopenChannel(makeReopenChannel(startupIds))
    , m_childEnvironment(childEnvironment)
{
}

LinuxPlatform::~LinuxPlatform() = default;

PlatformServices LinuxPlatform::services()
{
    return PlatformServices {
        *m_clock,
        *m_steadyClock,
        *m_settings,
        *m_idleSource,
        *m_workspace,
        *m_hotKeyBackend,
        *m_processRunner,
        *m_loginItem,
        *m_alerts,
        *m_launcher,
        *m_languageModel,
        *m_savePanel,
        [workspace = m_workspace.get()] {
            // Where the desktop has no notification service, the tray's notices are dark cards of the kit's.
            auto notice = [workspace](const QString& title, const QString& message) {
                TrayNotice::present(title, message,
                    workspace->hasCompositingManager() ? CardSurface::translucent : CardSurface::opaque);
            };
            return std::unique_ptr<StatusItem>(
                std::make_unique<QtStatusItem>(std::move(notice), QDBusConnection::sessionBus()));
        },
        [](const QString& path) { revealInFileManager(path); },
        AppInstaller::Environment::current(),
        *m_pointerZoneWatch,
        *m_reopenChannel,
        &XcbSharedWindowFrames::createBesideQt,
        m_childEnvironment,
    };
}

} // namespace forvale
