#include "platform/linux/XcbSharedWindowFrames.h"

#include "platform/NamedThread.h"
#include "platform/linux/QtX11Display.h"

#include <X11/Xlib.h>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace forvale {

namespace {

template <typename Reply> struct Freed {
    Reply* reply;
    ~Freed() { std::free(reply); }
};

} // namespace

std::unique_ptr<WindowFrames> XcbSharedWindowFrames::create(
    xcb_connection_t* connection, std::uint32_t window, QSize size)
{
    if (!connection)
        return nullptr;
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owned(connection, xcb_disconnect);
    if (xcb_connection_has_error(connection) || size.isEmpty())
        return nullptr;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!shm || !shm->present)
        return nullptr;
    // The frames are the premultiplied ARGB words of a 32-bit window; anything else would be shown wrong.
    const Freed<xcb_get_geometry_reply_t> geometry { xcb_get_geometry_reply(
        connection, xcb_get_geometry(connection, window), nullptr) };
    if (!geometry.reply || geometry.reply->depth != 32)
        return nullptr;
    const QPoint place(geometry.reply->x, geometry.reply->y);

    const auto bytes = static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height()) * 4;
    const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return nullptr;
    void* address = ::shmat(id, nullptr, 0);
    // shmat fails with the address (void*)-1.
    if (reinterpret_cast<std::intptr_t>(address) == -1) {
        ::shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    const std::uint32_t segment = xcb_generate_id(connection);
    // Asked and answered now, ahead of any frame: a server on another machine cannot attach it.
    xcb_generic_error_t* error
        = xcb_request_check(connection, xcb_shm_attach_checked(connection, segment, static_cast<std::uint32_t>(id), 1));
    // Attached or not, the segment goes once the last process lets it go.
    ::shmctl(id, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        ::shmdt(address);
        return nullptr;
    }
    const std::uint32_t context = xcb_generate_id(connection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection, context, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    xcb_flush(connection);
    std::unique_ptr<XcbSharedWindowFrames> frames(new XcbSharedWindowFrames(
        owned.release(), window, place, size, static_cast<uchar*>(address), segment, context));
    frames->m_toucher
        = namedThread(QStringLiteral("frames-touch"), [address, bytes] { std::memset(address, 0, bytes); });
    return frames;
}

uchar* XcbSharedWindowFrames::pixels()
{
    joinHelpers();
    return m_pixels;
}

void XcbSharedWindowFrames::joinHelpers()
{
    // The putter first: it joins the toucher itself.
    if (m_standByPutter.joinable())
        m_standByPutter.join();
    if (m_toucher.joinable())
        m_toucher.join();
}

std::unique_ptr<WindowFrames> XcbSharedWindowFrames::createBesideQt(quintptr window, QSize size)
{
    Display* display = qtX11Display();
    if (!display)
        return nullptr;
    return create(xcb_connect(DisplayString(display), nullptr), static_cast<std::uint32_t>(window), size);
}

XcbSharedWindowFrames::XcbSharedWindowFrames(xcb_connection_t* connection, std::uint32_t window, QPoint place,
    QSize size, uchar* pixels, std::uint32_t segment, std::uint32_t context)
    : m_connection(connection)
    , m_window(window)
    , m_place(place)
    , m_size(size)
    , m_pixels(pixels)
    , m_segment(segment)
    , m_context(context)
{
}

XcbSharedWindowFrames::~XcbSharedWindowFrames()
{
    joinHelpers();
    if (m_readSequence != 0)
        xcb_discard_reply(m_connection, m_readSequence);
    xcb_free_gc(m_connection, m_context);
    // The server keeps its own mapping until it has done with the requests before this one.
    xcb_shm_detach(m_connection, m_segment);
    xcb_flush(m_connection);
    ::shmdt(m_pixels);
    xcb_disconnect(m_connection);
}

void XcbSharedWindowFrames::waitUntilRead()
{
    if (m_standByPutter.joinable())
        m_standByPutter.join();
    if (m_readSequence == 0)
        return;
    // The server answers requests in order: once this is answered, the frames put before it have been read.
    const Freed<xcb_get_input_focus_reply_t> answered { xcb_get_input_focus_reply(
        m_connection, xcb_get_input_focus_cookie_t { m_readSequence }, nullptr) };
    m_readSequence = 0;
}

void XcbSharedWindowFrames::standBy()
{
    if (m_standingBy)
        return;
    m_standingBy = true;
    // Wholly left of the screens' origin, where no screen reaches.
    moveTo(QPoint(-m_size.width(), m_place.y()));
    xcb_map_window(m_connection, m_window);
    // Told of the map, the toolkit would take its own show later for the show of a window up already, and warn: to
    // it the window is still down, as it is to the user. Sent with no event mask, it goes to the window's maker alone,
    // not to a compositing manager that watches the window.
    xcb_unmap_notify_event_t down {};
    down.response_type = XCB_UNMAP_NOTIFY;
    down.event = m_window;
    down.window = m_window;
    char event[32] {};
    std::memcpy(event, &down, sizeof down);
    xcb_send_event(m_connection, 0, m_window, XCB_EVENT_MASK_NO_EVENT, event);
    xcb_flush(m_connection);
    // About a mebibyte a band.
    constexpr int bandBytes = 1 << 20;
    const int rows = std::max(1, bandBytes / bytesPerLine());
    // A stand-by after a show: the last one's bands are all read, and its clip goes, before the bands are put.
    if (m_standByPutter.joinable())
        m_standByPutter.join();
    setClip({});
    m_standByPutter = namedThread(QStringLiteral("frames-stand-by"), [this, rows] {
        if (m_toucher.joinable())
            m_toucher.join();
        for (int top = 0; top < m_size.height(); top += rows) {
            const int bandRows = std::min(rows, m_size.height() - top);
            xcb_shm_put_image(m_connection, m_window, m_context, static_cast<std::uint16_t>(m_size.width()),
                static_cast<std::uint16_t>(m_size.height()), 0, static_cast<std::uint16_t>(top),
                static_cast<std::uint16_t>(m_size.width()), static_cast<std::uint16_t>(bandRows), 0,
                static_cast<std::int16_t>(top), 32, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m_segment, 0);
            std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        }
    });
}

void XcbSharedWindowFrames::moveTo(QPoint at)
{
    const std::uint32_t values[] = { static_cast<std::uint32_t>(at.x()), static_cast<std::uint32_t>(at.y()) };
    xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
}

void XcbSharedWindowFrames::mapWindow()
{
    if (m_standingBy) {
        m_standingBy = false;
        moveTo(m_place);
    }
    xcb_map_window(m_connection, m_window);
    xcb_flush(m_connection);
}

void XcbSharedWindowFrames::show(const QList<QRect>& parts)
{
    const QRect bounds(QPoint(0, 0), m_size);
    std::vector<xcb_rectangle_t> clip;
    clip.reserve(static_cast<std::size_t>(parts.size()));
    QRect whole;
    for (const QRect& part : parts) {
        const QRect r = part.intersected(bounds);
        if (r.isEmpty())
            continue;
        clip.push_back({ static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
            static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height()) });
        whole |= r;
    }
    if (clip.empty())
        return;
    // The whole frame in one request, its parts the clip of that one put: the server carries out a request whole,
    // while between two it may serve a compositing manager, which then shows some parts of the new frame beside
    // others of the last (a ring of the ripple above a row and the one before below it). The server copies only the
    // clipped parts; a compositing manager is told of the bounds.
    const auto clipRequest = 12 + 8 * clip.size();
    if (clip.size() == 1 || clipRequest > 4 * static_cast<std::size_t>(xcb_get_maximum_request_length(m_connection))) {
        // The pixels outside the parts are those on the window already: put whole over the bounds, they change
        // nothing.
        setClip({});
    } else {
        setClip(clip);
    }
    xcb_shm_put_image(m_connection, m_window, m_context, static_cast<std::uint16_t>(m_size.width()),
        static_cast<std::uint16_t>(m_size.height()), static_cast<std::uint16_t>(whole.x()),
        static_cast<std::uint16_t>(whole.y()), static_cast<std::uint16_t>(whole.width()),
        static_cast<std::uint16_t>(whole.height()), static_cast<std::int16_t>(whole.x()),
        static_cast<std::int16_t>(whole.y()), 32, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m_segment, 0);
    // Nothing reads this connection's events: the errors a window gone meanwhile would bring are let go here.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_connection))
        std::free(event);
    if (m_readSequence != 0)
        xcb_discard_reply(m_connection, m_readSequence);
    m_readSequence = xcb_get_input_focus(m_connection).sequence;
    xcb_flush(m_connection);
}

void XcbSharedWindowFrames::setClip(const std::vector<xcb_rectangle_t>& clip)
{
    if (clip.empty()) {
        if (!m_clipped)
            return;
        const std::uint32_t none = XCB_NONE;
        xcb_change_gc(m_connection, m_context, XCB_GC_CLIP_MASK, &none);
        m_clipped = false;
        return;
    }
    xcb_set_clip_rectangles(m_connection, XCB_CLIP_ORDERING_UNSORTED, m_context, 0, 0,
        static_cast<std::uint32_t>(clip.size()), clip.data());
    m_clipped = true;
}

} // namespace forvale
