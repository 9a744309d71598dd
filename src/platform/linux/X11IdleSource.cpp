#include "platform/linux/X11IdleSource.h"

#include "platform/linux/Logging.h"
#include "platform/linux/QtX11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace forvale {

struct X11IdleSource::Connection {
    ::Display* display = nullptr;
    bool ownsDisplay = false;
    XScreenSaverInfo* info = nullptr;

    ~Connection()
    {
        if (info)
            XFree(info);
        if (ownsDisplay && display)
            XCloseDisplay(display);
    }
};

X11IdleSource::X11IdleSource()
{
    auto connection = std::make_unique<Connection>();
    connection->display = qtX11Display();
    if (!connection->display) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            qCWarning(lcPlatformLinux, "Idle time unavailable: DISPLAY is not set");
            return;
        }
        connection->display = XOpenDisplay(nullptr);
        connection->ownsDisplay = connection->display != nullptr;
    }
    if (!connection->display) {
        qCWarning(
            lcPlatformLinux, "Idle time unavailable: cannot open the X display \"%s\"", qgetenv("DISPLAY").constData());
        return;
    }
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(connection->display, &eventBase, &errorBase)) {
        qCWarning(lcPlatformLinux, "Idle time unavailable: the X server lacks the screen saver extension");
        return;
    }
    connection->info = XScreenSaverAllocInfo();
    if (!connection->info) {
        qCWarning(lcPlatformLinux, "Idle time unavailable: out of memory for the screen saver's answer");
        return;
    }
    m_connection = std::move(connection);
}

X11IdleSource::~X11IdleSource() = default;

bool X11IdleSource::isAvailable() const
{
    return m_connection != nullptr;
}

double X11IdleSource::secondsSinceLastInput() const
{
    if (!m_connection)
        return 0;
    ::Display* display = m_connection->display;
    if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), m_connection->info))
        return 0;
    return static_cast<double>(m_connection->info->idle) / 1000.0;
}

} // namespace forvale
