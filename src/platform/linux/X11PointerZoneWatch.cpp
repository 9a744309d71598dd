#include "platform/linux/X11PointerZoneWatch.h"

#include "platform/linux/Logging.h"
#include "platform/linux/XcbPointer.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

namespace forvale {

X11PointerZoneWatch::X11PointerZoneWatch(QString displayName)
    : m_displayName(std::move(displayName))
{
}

X11PointerZoneWatch::~X11PointerZoneWatch()
{
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection); // the server destroys the window with its connection
}

bool X11PointerZoneWatch::connectOnce()
{
    if (m_connection)
        return !xcb_connection_has_error(m_connection);
    if (m_failed)
        return false;
    int screenNumber = 0;
    const QByteArray display = m_displayName.toLocal8Bit();
    xcb_connection_t* connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    if (const int error = xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        m_failed = true;
        qCWarning(lcPlatformLinux, "Cannot watch the pointer: no X display at \"%s\" (xcb error %d)",
            display.isEmpty() ? qgetenv("DISPLAY").constData() : display.constData(), error);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    m_connection = connection;
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
    return true;
}

bool X11PointerZoneWatch::watch(const QObject* owner, const QRect& zone, std::function<void()> onEnter)
{
    if (zone.isEmpty() || !connectOnce())
        return false;
    m_owner = owner;
    m_onEnter = std::move(onEnter);
    const auto x = static_cast<std::int16_t>(zone.x());
    const auto y = static_cast<std::int16_t>(zone.y());
    const auto width = static_cast<std::uint16_t>(zone.width());
    const auto height = static_cast<std::uint16_t>(zone.height());
    if (!m_window) {
        m_window = xcb_generate_id(m_connection);
        // Placed by no window manager, and only the pointer's entering is asked for.
        const std::uint32_t values[] = { 1, XCB_EVENT_MASK_ENTER_WINDOW };
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, x, y, width, height, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    } else if (zone != m_zone) {
        const std::uint32_t values[] = { std::uint32_t(x), std::uint32_t(y), width, height };
        xcb_configure_window(m_connection, m_window,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    }
    m_zone = zone;
    // On top of whatever was mapped since: another always-on-top window must not hide the strip.
    const std::uint32_t above[] = { XCB_STACK_MODE_ABOVE };
    xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_STACK_MODE, above);
    if (!m_isMapped) {
        xcb_map_window(m_connection, m_window);
        m_isMapped = true;
    }
    xcb_flush(m_connection);
    return true;
}

void X11PointerZoneWatch::stop(const QObject* owner)
{
    if (owner != m_owner)
        return;
    m_owner = nullptr;
    m_onEnter = nullptr;
    if (!m_connection || !m_isMapped)
        return;
    xcb_unmap_window(m_connection, m_window);
    xcb_flush(m_connection);
    m_isMapped = false;
}

void X11PointerZoneWatch::readEvents()
{
    if (!m_connection)
        return;
    int entries = 0;
    while (XcbPointer<xcb_generic_event_t> event { xcb_poll_for_event(m_connection) }) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type != XCB_ENTER_NOTIFY)
            continue;
        const auto* enter = reinterpret_cast<const xcb_enter_notify_event_t*>(event.get());
        // A grab's end reports an entry too; only the pointer's own motion counts.
        if (enter->event == m_window && enter->mode == XCB_NOTIFY_MODE_NORMAL && m_isMapped)
            ++entries;
    }
    // A lost server leaves the socket readable for ever; stop listening instead of spinning.
    if (xcb_connection_has_error(m_connection) && m_notifier)
        m_notifier->setEnabled(false);
    // Called last: the receiver may stop or move the watch.
    if (entries > 0 && m_onEnter) {
        const std::function<void()> onEnter = m_onEnter;
        onEnter();
    }
}

} // namespace forvale
