#include "composition/OstrandApp.h"

#include "platform/FreedMemory.h"

#include "composition/LinuxPlatform.h"
#include "kit/ApplicationWindowIcon.h"
#include "kit/ContextMenuKey.h"
#include "kit/DarkToolTips.h"
#include "kit/MenuBarIcon.h"
#include "platform/linux/ReopenRequest.h"
#include "platform/linux/UnsharedXcbFrames.h"
#include "shell/AppDelegate.h"

#include <QApplication>
#include <QMetaObject>

#include <memory>

namespace forvale {

int OstrandMain(int argc, char** argv)
{
    keepLargeAllocationsMapped();
    const UnsharedXcbFrames unsharedFrames;
    // Read before Qt takes the startup notification's id for this process's first window: a copy that finds another
    // running passes both to it, which shows the window instead.
    const StartupIds startupIds = StartupIds::fromEnvironment();
    QApplication application(argc, argv);
    UnsharedXcbFrames::makeRoomForLargestScreen();
    QApplication::setApplicationName(QStringLiteral("Forvale"));
    QApplication::setOrganizationDomain(QStringLiteral("forvale.org"));
    QApplication::setDesktopFileName(QStringLiteral("forvale"));
    // Every window's decoration, the poster and the autostart entry show this icon; it goes to the windows a window
    // manager manages, as each one's own before it is made, and the application itself has none.
    ApplicationWindowIcon windowIcon(MenuBarIcon::applicationIcon());
    application.installEventFilter(&windowIcon);
    // Shift+F10 opens a control's context menu as the Menu key does, in every window.
    ContextMenuKey contextMenuKey;
    application.installEventFilter(&contextMenuKey);
    // Qt's tool tips are light boxes; the application's are in the kit's dark look.
    useDarkToolTips(application);
    // A status-item application: closing its last window does not end it; only a quit does.
    QApplication::setQuitOnLastWindowClosed(false);

    // Built once, in this order, and taken down in reverse after the event loop: the delegate's objects go before
    // the services they were built from, and both before the application object.
    // The launcher's ids were this launch's: a process it starts must not end or activate with them.
    LinuxPlatform platform(StartupIds::withoutThem(unsharedFrames.childEnvironment()), startupIds);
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
