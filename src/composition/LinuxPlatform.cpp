#include "composition/LinuxPlatform.h"

#include "kit/DarkUI.h"
#include "kit/MenuBarIcon.h"
#include "platform/Clock.h"
#include "tracking/AppSettings.h"
#include "platform/linux/BootTimeClock.h"
#include "platform/linux/DetachedApplicationLauncher.h"
#include "platform/linux/FileManagerReveal.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/QtAlerts.h"
#include "platform/linux/QtSavePanel.h"
#include "platform/linux/QtStatusItem.h"
#include "platform/linux/UnavailableLanguageModel.h"
#include "platform/linux/UnavailableProcessRunner.h"
#include "platform/linux/X11HotKeyBackend.h"
#include "platform/linux/X11IdleSource.h"
#include "platform/linux/X11PointerZoneWatch.h"
#include "platform/linux/XcbSharedWindowFrames.h"
#include "platform/linux/XdgLoginItem.h"

namespace forvale {

LinuxPlatform::LinuxPlatform(const QProcessEnvironment& childEnvironment)
    : m_clock(std::make_unique<SystemClock>())
    , m_steadyClock(std::make_unique<BootTimeClock>())
    , m_settings(std::make_unique<AppSettings>())
    , m_idleSource(std::make_unique<X11IdleSource>())
    , m_workspace(std::make_unique<LinuxWorkspace>())
    , m_hotKeyBackend(std::make_unique<X11HotKeyBackend>())
    , m_processRunner(std::make_unique<UnavailableProcessRunner>())
    , m_loginItem(std::make_unique<XdgLoginItem>(MenuBarIcon::applicationIcon()))
    , m_alerts(std::make_unique<QtAlerts>(DarkUI::windowPalette(), DarkUI::font(13)))
    , m_launcher(std::make_unique<DetachedApplicationLauncher>(childEnvironment))
    , m_languageModel(std::make_unique<UnavailableLanguageModel>())
    , m_savePanel(std::make_unique<QtSavePanel>())
    , m_pointerZoneWatch(std::make_unique<X11PointerZoneWatch>())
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
        [] { return std::unique_ptr<StatusItem>(std::make_unique<QtStatusItem>()); },
        [](const QString& path) { revealInFileManager(path); },
        AppInstaller::Environment::current(),
        *m_pointerZoneWatch,
        &XcbSharedWindowFrames::createBesideQt,
        m_childEnvironment,
    };
}

} // namespace forvale
