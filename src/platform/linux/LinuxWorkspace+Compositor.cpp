#include "platform/linux/LinuxWorkspace.h"

#include "platform/linux/Logging.h"
#include "platform/linux/XcbPointer.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace forvale {

namespace {

// Whether anyone owns the selection `name` on `connection`; `atom` is the selection's, when known, and is learnt
// here otherwise (none: an atom nobody ever made, which has no owner either).
bool selectionHasOwner(xcb_connection_t* connection, const QByteArray& name, xcb_atom_t& atom)
{
    if (atom == XCB_ATOM_NONE) {
        const xcb_intern_atom_cookie_t atomCookie
            = xcb_intern_atom(connection, 1, static_cast<quint16>(name.size()), name.constData());
        const XcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, atomCookie, nullptr));
        if (!reply || reply->atom == XCB_ATOM_NONE)
            return false;
        atom = reply->atom;
    }
    const XcbPointer<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace

bool LinuxWorkspace::hasCompositingManager() const
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return true;
    // The compositing manager of screen n owns the selection _NET_WM_CM_Sn. Asked on Qt's own connection when the
    // application is on X: one round trip, where a connection of its own (and the atom's name) cost three, which a
    // start ceremony paid twice before its window went up.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app && QGuiApplication::platformName() == QLatin1String("xcb")
        ? app->nativeInterface<QNativeInterface::QX11Application>()
        : nullptr;
    char* host = nullptr;
    int displayNumber = 0;
    int qtScreen = 0;
    const bool parsed = xcb_parse_display(nullptr, &host, &displayNumber, &qtScreen) != 0;
    std::free(host);
    if (x11 && x11->connection() && parsed)
        return selectionHasOwner(
            x11->connection(), "_NET_WM_CM_S" + QByteArray::number(qtScreen), m_compositorSelection);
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
    xcb_atom_t atom = XCB_ATOM_NONE;
    return selectionHasOwner(connection, "_NET_WM_CM_S" + QByteArray::number(screenNumber), atom);
}

} // namespace forvale
