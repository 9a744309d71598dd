#include "platform/linux/LinuxWorkspace.h"

#include "platform/linux/Logging.h"
#include "platform/linux/XcbPointer.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <memory>

namespace forvale {

bool LinuxWorkspace::hasCompositingManager() const
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return true;
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return false;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.constData(), &screenNumber);
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owned(connection, xcb_disconnect);
    if (xcb_connection_has_error(connection)) {
        qCWarning(lcPlatformLinux, "Cannot connect to the X display \"%s\" to look for a compositing manager",
            display.constData());
        return false;
    }
    // The compositing manager of screen n owns the selection _NET_WM_CM_Sn.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    const xcb_intern_atom_cookie_t atomCookie
        = xcb_intern_atom(connection, 1, static_cast<quint16>(name.size()), name.constData());
    const XcbPointer<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(connection, atomCookie, nullptr));
    // An atom nobody ever made has no owner either.
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const XcbPointer<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace forvale
