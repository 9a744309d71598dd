#pragma once

#include "platform/WindowFrames.h"
#include "shell/AppInstaller.h"

#include <QProcessEnvironment>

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
class AppSettings;
class ProcessRunner;
class ReopenChannel;
class SavePanel;
class StatusItem;
class Workspace;

// The operating system's services as the application sees them, handed to the application delegate in one piece: the
// real adapters in the running application (built by the executable, `LinuxPlatform`), fakes in tests. The objects
// belong to whoever built the bundle and must outlive everything built from it.
struct PlatformServices {
    Clock& clock;
    // How long sessions last, whatever the wall clock does.
    SteadyClock& steadyClock;
    // The user's settings, typed, over the preferences file.
    AppSettings& settings;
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
    // Where a later launch by the same user asks this copy, already running, to reopen.
    ReopenChannel& reopenChannel;
    // The pixels of a window the display reads itself, for the ceremony's overlays; empty or null: none.
    WindowFramesFactory windowFrames = {};
    // What the processes the application starts (the ceremony's host) run with.
    QProcessEnvironment childEnvironment = QProcessEnvironment(QProcessEnvironment::InheritFromParent);
};

} // namespace forvale
