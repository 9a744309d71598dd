#include "platform/linux/X11IdleSource.h"

#include <QGuiApplication>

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

namespace {

// Qt's display when the application itself is on X, so no second connection is opened.
::Display* qtDisplay()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

} // namespace

X11IdleSource::X11IdleSource()
{
    auto connection = std::make_unique<Connection>();
    connection->display = qtDisplay();
    if (!connection->display) {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
        connection->display = XOpenDisplay(nullptr);
        connection->ownsDisplay = connection->display != nullptr;
    }
    if (!connection->display)
        return;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(connection->display, &eventBase, &errorBase))
        return;
    connection->info = XScreenSaverAllocInfo();
    if (!connection->info)
        return;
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
