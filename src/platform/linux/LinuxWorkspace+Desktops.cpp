#include "platform/linux/LinuxWorkspace.h"

#include "platform/linux/Logging.h"
#include "platform/linux/XcbPointer.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <array>
#include <memory>

namespace forvale {

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name, quint16 length)
{
    const XcbPointer<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, length, name), nullptr));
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

} // namespace

void LinuxWorkspace::keepOnEveryDesktop(quintptr windowId) const
{
    // Only an X window has an id the window manager knows.
    if (windowId == 0 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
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
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return;
    const xcb_window_t root = screens.data->root;
    const auto window = static_cast<xcb_window_t>(windowId);

    const xcb_atom_t desktop = internAtom(connection, "_NET_WM_DESKTOP", 15);
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE", 13);
    const xcb_atom_t sticky = internAtom(connection, "_NET_WM_STATE_STICKY", 20);
    constexpr quint32 allDesktops = 0xFFFFFFFF;
    constexpr quint32 fromApplication = 1;
    constexpr quint32 add = 1;
    if (desktop != XCB_ATOM_NONE) {
        // The property for a window manager that reads it at mapping, the message for one that has mapped it.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
        sendToWindowManager(connection, root, window, desktop, { allDesktops, fromApplication, 0, 0, 0 });
    }
    if (state != XCB_ATOM_NONE && sticky != XCB_ATOM_NONE)
        sendToWindowManager(connection, root, window, state, { add, sticky, 0, fromApplication, 0 });
    xcb_flush(connection);
}

} // namespace forvale
