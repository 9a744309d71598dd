#include "composition/OstrandApp.h"

#include "composition/LinuxPlatform.h"
#include "kit/MenuBarIcon.h"
#include "kit/UnmanagedWindowIcon.h"
#include "platform/linux/UnsharedXcbFrames.h"
#include "shell/AppDelegate.h"

#include <QApplication>
#include <QMetaObject>

#include <memory>
#include <optional>

namespace forvale {

int OstrandMain(int argc, char** argv)
{
    std::optional<UnsharedXcbFrames> unsharedFrames(std::in_place);
    QApplication application(argc, argv);
    unsharedFrames.reset();
    QApplication::setApplicationName(QStringLiteral("Forvale"));
    QApplication::setOrganizationDomain(QStringLiteral("forvale.org"));
    QApplication::setDesktopFileName(QStringLiteral("forvale"));
    // Every window's decoration, the poster and the autostart entry show this icon; windows no window manager
    // manages are spared it before they are made.
    UnmanagedWindowIcon unmanagedWindowIcon;
    application.installEventFilter(&unmanagedWindowIcon);
    QApplication::setWindowIcon(MenuBarIcon::applicationIcon());
    // A status-item application: closing its last window does not end it; only a quit does.
    QApplication::setQuitOnLastWindowClosed(false);

    // Built once, in this order, and taken down in reverse after the event loop: the delegate's objects go before
    // the services they were built from, and both before the application object.
    LinuxPlatform platform;
    auto delegate = std::make_unique<AppDelegate>(
        platform.services(), AppDelegate::LaunchOptions::fromArguments(QCoreApplication::arguments()));
    delegate->listenForShutdownRequests(application);

    // Launching finishes inside the event loop, so that everything it queues, and a quit during it, take effect.
    QMetaObject::invokeMethod(
        delegate.get(), [&delegate] { delegate->applicationDidFinishLaunching(); }, Qt::QueuedConnection);
    const int status = QApplication::exec();
    delegate.reset();
    return status;
}

} // namespace forvale
