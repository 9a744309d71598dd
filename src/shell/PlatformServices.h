#pragma once

#include "shell/AppInstaller.h"

#include <functional>
#include <memory>

namespace forvale {

class Alerts;
class ApplicationLauncher;
class Clock;
class SteadyClock;
class HotKeyBackend;
class IdleSource;
class LanguageModel;
class LoginItem;
class PointerZoneWatch;
class Preferences;
class ProcessRunner;
class SavePanel;
class StatusItem;
class Workspace;

// The operating system's services as the application sees them, handed to the composition root in one piece: the
// real adapters in the running application (`LinuxPlatform`), fakes in tests. The objects belong to whoever built
// the bundle and must outlive everything built from it.
struct PlatformServices {
    Clock& clock;
    // How long sessions last, whatever the wall clock does.
    SteadyClock& steadyClock;
    Preferences& preferences;
    IdleSource& idleSource;
    Workspace& workspace;
    HotKeyBackend& hotKeyBackend;
    ProcessRunner& processRunner;
    LoginItem& loginItem;
    Alerts& alerts;
    ApplicationLauncher& launcher;
    // The on-device language model; none on Linux, so its adapter reports itself unavailable.
    LanguageModel& languageModel;
    // The save dialog of the poster's export.
    SavePanel& savePanel;
    // Makes the status item; called once, when the menu-bar item is built.
    std::function<std::unique_ptr<StatusItem>()> makeStatusItem;
    // Shows a file selected in the file manager.
    AppInstaller::RevealFile revealInFileManager;
    // Where the application runs, for the offer to move it.
    AppInstaller::Environment installerEnvironment;
    // Where the pointer reaches the capsule's hover strip, on a desktop without a compositing manager.
    PointerZoneWatch& pointerZoneWatch;
};

// The real adapters, built once by the entry point: X11 for idle time and the hot key, D-Bus for the desktop
// session, XDG autostart for the login item, Qt for alerts and the tray icon.
class LinuxPlatform {
public:
    LinuxPlatform();
    ~LinuxPlatform();
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    PlatformServices services();

private:
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<SteadyClock> m_steadyClock;
    std::unique_ptr<Preferences> m_preferences;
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
};

} // namespace forvale
