#include "platform/linux/LinuxWorkspace.h"

#include "platform/linux/Logging.h"
#include "platform/linux/XcbPointer.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace forvale {

namespace {

xcb_atom_t internedAtom(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie)
{
    const XcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t { XCB_ATOM_NONE };
}

// An EWMH request to the window manager about `window`, sent to the root window as EWMH asks.
void sendToWindowManager(
    xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type, std::array<quint32, 5> data)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    for (size_t i = 0; i < data.size(); ++i)
        message.data.data32[i] = data[i];
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
}

// The atoms a window is kept on every desktop with (none: one the server would not make).
struct EveryDesktopAtoms {
    xcb_atom_t desktop = XCB_ATOM_NONE;
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t sticky = XCB_ATOM_NONE;
};

// Asked together: one round trip.
EveryDesktopAtoms everyDesktopAtoms(xcb_connection_t* connection)
{
    const auto ask = [connection](const char* name) {
        return xcb_intern_atom(connection, 0, static_cast<quint16>(std::strlen(name)), name);
    };
    const xcb_intern_atom_cookie_t desktop = ask("_NET_WM_DESKTOP");
    const xcb_intern_atom_cookie_t state = ask("_NET_WM_STATE");
    const xcb_intern_atom_cookie_t sticky = ask("_NET_WM_STATE_STICKY");
    return { internedAtom(connection, desktop), internedAtom(connection, state), internedAtom(connection, sticky) };
}

void askForEveryDesktop(
    xcb_connection_t* connection, int screenNumber, xcb_window_t window, const EveryDesktopAtoms& atoms)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return;
    const xcb_window_t root = screens.data->root;
    constexpr quint32 allDesktops = 0xFFFFFFFF;
    constexpr quint32 fromApplication = 1;
    constexpr quint32 add = 1;
    if (atoms.desktop != XCB_ATOM_NONE) {
        // The property for a window manager that reads it at mapping, the message for one that has mapped it.
        xcb_change_property(
            connection, XCB_PROP_MODE_REPLACE, window, atoms.desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
        sendToWindowManager(connection, root, window, atoms.desktop, { allDesktops, fromApplication, 0, 0, 0 });
    }
    if (atoms.state != XCB_ATOM_NONE && atoms.sticky != XCB_ATOM_NONE)
        sendToWindowManager(connection, root, window, atoms.state, { add, atoms.sticky, 0, fromApplication, 0 });
    xcb_flush(connection);
}

} // namespace

void LinuxWorkspace::keepOnEveryDesktop(quintptr windowId) const
{
    // Only an X window has an id the window manager knows.
    if (windowId == 0 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // On Qt's own connection, which made the window, with the atoms learnt once: a connection of its own and three
    // atoms' round trips held the UI thread some 8 ms at every stop card.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    char* host = nullptr;
    int displayNumber = 0;
    int qtScreen = 0;
    const bool parsed = xcb_parse_display(nullptr, &host, &displayNumber, &qtScreen) != 0;
    std::free(host);
    if (x11 && x11->connection() && parsed) {
        if (!m_everyDesktopAtoms) {
            const EveryDesktopAtoms learnt = everyDesktopAtoms(x11->connection());
            m_everyDesktopAtoms = { learnt.desktop, learnt.state, learnt.sticky };
        }
        const auto& [desktop, state, sticky] = *m_everyDesktopAtoms;
        askForEveryDesktop(
            x11->connection(), qtScreen, static_cast<xcb_window_t>(windowId), { desktop, state, sticky });
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.constData(), &screenNumber);
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owned(connection, xcb_disconnect);
    if (xcb_connection_has_error(connection)) {
        qCWarning(lcPlatformLinux, "Cannot connect to the X display \"%s\" to keep a window on every desktop",
            display.constData());
        return;
    }
    askForEveryDesktop(connection, screenNumber, static_cast<xcb_window_t>(windowId), everyDesktopAtoms(connection));
}

} // namespace forvale
