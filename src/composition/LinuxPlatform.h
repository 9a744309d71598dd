#pragma once

#include "platform/linux/ReopenRequest.h"
#include "shell/PlatformServices.h"

#include <QProcessEnvironment>

#include <memory>

namespace forvale {

// The real adapters, built once by the entry point: X11 for idle time and the hot key, D-Bus for the desktop
// session and for a later launch's request to reopen (a socket in the runtime folder without a bus), XDG autostart
// for the login item, Qt for alerts and the tray icon. Only the executable builds them, so
// the shell and its tests link none of them.
class LinuxPlatform {
public:
    // `childEnvironment`: what the processes the application starts run with. `startupIds`: what the launcher handed
    // this launch, read before the application object took it from the environment.
    LinuxPlatform(const QProcessEnvironment& childEnvironment, const StartupIds& startupIds);
    ~LinuxPlatform();
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    PlatformServices services();

private:
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<SteadyClock> m_steadyClock;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<IdleSource> m_idleSource;
    std::unique_ptr<Workspace> m_workspace;
    std::unique_ptr<HotKeyBackend> m_hotKeyBackend;
    std::unique_ptr<ProcessRunner> m_processRunner;
    std::unique_ptr<LoginItem> m_loginItem;
    std::unique_ptr<Alerts> m_alerts;
    std::unique_ptr<ApplicationLauncher> m_launcher;
    std::unique_ptr<LanguageModel> m_languageModel;
    std::unique_ptr<SavePanel> m_savePanel;
    std::unique_ptr<PointerZoneWatch> m_pointerZoneWatch;
    std::unique_ptr<ReopenChannel> m_reopenChannel;
    QProcessEnvironment m_childEnvironment;
};

} // namespace forvale
