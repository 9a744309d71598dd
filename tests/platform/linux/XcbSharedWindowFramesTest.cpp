#include "platform/linux/XcbSharedWindowFrames.h"
#include "support/TestEnvironment.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/resource.h>

using namespace forvale;

namespace {

constexpr int width = 64;
constexpr int height = 48;
constexpr int left = 30;
constexpr int top = 20;

// A client of the test's own that makes a window of the given depth and reads back what it shows.
class Client {
public:
    Client()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
    }
    ~Client() { xcb_disconnect(m_connection); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // A window of `depth` bits, unmapped; 0 when the screen has no visual that deep.
    xcb_window_t makeWindow(std::uint8_t depth)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_visualid_t visual = 0;
        for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && !visual; xcb_depth_next(&d)) {
            if (d.data->depth == depth && d.data->visuals_len > 0)
                visual = xcb_depth_visuals(d.data)->visual_id;
        }
        if (!visual)
            return 0;
        const xcb_colormap_t colormap = xcb_generate_id(m_connection);
        xcb_create_colormap(m_connection, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual);
        const xcb_window_t window = xcb_generate_id(m_connection);
        const std::uint32_t values[] = { 0, 0, colormap };
        xcb_create_window(m_connection, depth, window, screen->root, left, top, width, height, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP, values);
        xcb_flush(m_connection);
        return window;
    }

    // The window's pixels as 32-bit words, row by row; empty when it cannot be read.
    std::vector<std::uint32_t> read(xcb_window_t window)
    {
        xcb_get_image_reply_t* image = xcb_get_image_reply(m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0u), nullptr);
        std::vector<std::uint32_t> pixels;
        if (image && xcb_get_image_data_length(image) == width * height * 4) {
            pixels.resize(width * height);
            std::memcpy(pixels.data(), xcb_get_image_data(image), pixels.size() * 4);
        }
        std::free(image);
        return pixels;
    }

    xcb_connection_t* connection() const { return m_connection; }

    struct Placed {
        int x = 0;
        int y = 0;
        bool viewable = false;
    };
    Placed placed(xcb_window_t window)
    {
        Placed placed;
        xcb_get_geometry_reply_t* geometry
            = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        xcb_get_window_attributes_reply_t* attributes
            = xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        if (geometry)
            placed = { geometry->x, geometry->y, attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE };
        std::free(geometry);
        std::free(attributes);
        return placed;
    }

    // The structure events of `window` that came, by type.
    void watch(xcb_window_t window)
    {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // Waited for: another connection's map after this must find the window watched.
        std::free(xcb_request_check(
            m_connection, xcb_change_window_attributes_checked(m_connection, window, XCB_CW_EVENT_MASK, &mask)));
    }
    std::vector<std::uint8_t> events()
    {
        // A round trip first, so that whatever was sent before has come.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        std::vector<std::uint8_t> types;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            types.push_back(event->response_type & 0x7f);
            std::free(event);
        }
        return types;
    }

private:
    xcb_connection_t* m_connection;
};

// What a compositing manager is told of a window's drawing: the window redirected off the screen (Composite), as
// one is while composited, and every drawing request on it reported apart with its rectangles (X Damage, raw).
class DamageWatch {
public:
    DamageWatch(xcb_connection_t* connection, xcb_window_t window)
        : m_connection(connection)
    {
        m_ready = version(m_composite, 0, 4) && version(m_damage, 1, 1);
        if (!m_ready)
            return;
        const std::uint32_t redirect[] = { window, 1 }; // manual, as a compositing manager redirects
        send(m_composite, 1, redirect, sizeof redirect);
        const std::uint32_t create[] = { xcb_generate_id(m_connection), window, 0 }; // raw rectangles
        send(m_damage, 1, create, sizeof create);
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_connection, &m_damage);
        m_event = damage ? damage->first_event : 0;
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    bool ready() const { return m_ready; }

    struct Told {
        int requests = 0; // the drawing requests reported
        QRect last; // the last rectangle reported
    };
    // What was reported since the last call, once everything sent before it has been carried out.
    Told since()
    {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        Told told;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == m_event) {
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(event);
                std::uint16_t area[4];
                std::memcpy(area, bytes + 16, sizeof area); // x, y, width, height
                told.last = QRect(area[0], area[1], area[2], area[3]);
                // The last rectangle of a report is the one without the "more" bit.
                told.requests += (bytes[1] & 0x80) ? 0 : 1;
            }
            std::free(event);
        }
        return told;
    }

private:
    bool version(xcb_extension_t& extension, std::uint32_t major, std::uint32_t minor)
    {
        const xcb_query_extension_reply_t* present = xcb_get_extension_data(m_connection, &extension);
        if (!present || !present->present)
            return false;
        const std::uint32_t wanted[] = { major, minor };
        std::free(xcb_wait_for_reply(m_connection, send(extension, 0, wanted, sizeof wanted, false), nullptr));
        return true;
    }

    unsigned int send(
        xcb_extension_t& extension, std::uint8_t minor, const void* body, std::size_t bytes, bool isVoid = true)
    {
        std::vector<char> request(4 + bytes);
        std::memcpy(request.data() + 4, body, bytes);
        iovec parts[2] = { { request.data(), request.size() }, {} };
        xcb_protocol_request_t header { 1, &extension, minor, isVoid ? std::uint8_t(1) : std::uint8_t(0) };
        return xcb_send_request(m_connection, 0, parts, &header);
    }

    xcb_connection_t* m_connection;
    xcb_extension_t m_composite { "Composite", 0 };
    xcb_extension_t m_damage { "DAMAGE", 0 };
    std::uint8_t m_event = 0;
    bool m_ready = false;
};

std::uint32_t pattern(int x, int y)
{
    return 0xff000000u | static_cast<std::uint32_t>(x) << 8 | static_cast<std::uint32_t>(y);
}

} // namespace

// The window goes up, and the parts shown, and only those, hold the pixels written; written again once the display
// has read them, the next parts show the new ones.
TEST(XcbSharedWindowFrames, PutsTheShownPartsOfItsPixelsOnTheWindow)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"));
    test::XvfbServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    Client client;
    const xcb_window_t window = client.makeWindow(32);
    ASSERT_NE(window, 0u) << "Xvfb offers no 32-bit visual";
    const std::unique_ptr<WindowFrames> frames
        = XcbSharedWindowFrames::create(xcb_connect(nullptr, nullptr), window, QSize(width, height));
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(frames->bytesPerLine(), width * 4);

    const auto write = [&](std::uint32_t add) {
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(frames->pixels() + y * frames->bytesPerLine());
            for (int x = 0; x < width; ++x)
                row[x] = pattern(x, y) + add;
        }
    };
    write(0);
    frames->mapWindow();
    frames->show({ QRect(8, 4, 16, 10), QRect(40, 30, 5, 5) });
    frames->waitUntilRead();
    write(0x10000);
    frames->show({ QRect(0, 40, 64, 8) });
    frames->waitUntilRead();

    const std::vector<std::uint32_t> shown = client.read(window);
    ASSERT_EQ(shown.size(), std::size_t(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const bool first = QRect(8, 4, 16, 10).contains(x, y) || QRect(40, 30, 5, 5).contains(x, y);
            const bool second = y >= 40;
            const std::uint32_t expected = second ? pattern(x, y) + 0x10000 : first ? pattern(x, y) : 0;
            ASSERT_EQ(shown[static_cast<std::size_t>(y * width + x)], expected);
        }
    }
}

// Making the frames faults none of their pages in on the calling thread (a full screen of them made ahead of a play
// held the UI thread in page faults); they come cleared, each page touched.
TEST(XcbSharedWindowFrames, AreMadeWithoutFaultingTheirPagesInOnTheCallingThread)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"));
    test::XvfbServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    Client client;
    const xcb_window_t window = client.makeWindow(32);
    ASSERT_NE(window, 0u) << "Xvfb offers no 32-bit visual";
    const QSize size(1024, 1024); // 4 MiB, a thousand pages
    const auto faults = [] {
        rusage usage {};
        ::getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    };
    const long before = faults();
    const std::unique_ptr<WindowFrames> frames
        = XcbSharedWindowFrames::create(xcb_connect(nullptr, nullptr), window, size);
    const long made = faults() - before;
    ASSERT_NE(frames, nullptr);
    EXPECT_LT(made, 256) << "pages faulted in on the calling thread";
    const uchar* pixels = frames->pixels();
    const auto bytes = static_cast<std::size_t>(frames->bytesPerLine()) * static_cast<std::size_t>(size.height());
    EXPECT_TRUE(std::all_of(pixels, pixels + bytes, [](uchar byte) { return byte == 0; }));
}

// Where the display cannot read the window's pixels itself, or not as this process writes them, there are no frames,
// and the window is painted as every other is.
TEST(XcbSharedWindowFrames, NoFramesWhereTheDisplayCannotShareThem)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"));
    EXPECT_EQ(XcbSharedWindowFrames::create(nullptr, 1, QSize(width, height)), nullptr);
    // Qt is not on X here (the offscreen platform).
    EXPECT_EQ(XcbSharedWindowFrames::createBesideQt(1, QSize(width, height)), nullptr);

    const struct {
        const char* name;
        QStringList serverArguments;
        std::uint8_t depth;
        QSize size;
    } cases[] = {
        { "a server without MIT-SHM", { QStringLiteral("-extension"), QStringLiteral("MIT-SHM") }, 32,
            QSize(width, height) },
        { "a window 24 bits deep", {}, 24, QSize(width, height) },
        { "no window at all", {}, 0, QSize(width, height) },
        { "no pixels", {}, 32, QSize() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::XvfbServer server;
        ASSERT_TRUE(server.start(c.serverArguments)) << server.error().toStdString();
        Client client;
        const xcb_window_t window = c.depth ? client.makeWindow(c.depth) : xcb_generate_id(client.connection());
        ASSERT_NE(window, 0u);
        EXPECT_EQ(XcbSharedWindowFrames::create(xcb_connect(nullptr, nullptr), window, c.size), nullptr);
    }
}

// Standing by, the window is up wholly left of the screen, while its maker alone is told it is down (so that the
// toolkit's own show of it later is a first show; another client watching the window, as a compositing manager
// may, hears only of the map); shown, it is moved into its place, where the parts shown then appear.
TEST(XcbSharedWindowFrames, StandsByOutOfSightAndShowsInItsPlace)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"));
    test::XvfbServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    Client client;
    Client watcher;
    const xcb_window_t window = client.makeWindow(32);
    ASSERT_NE(window, 0u) << "Xvfb offers no 32-bit visual";
    client.watch(window);
    watcher.watch(window);
    const std::unique_ptr<WindowFrames> frames
        = XcbSharedWindowFrames::create(xcb_connect(nullptr, nullptr), window, QSize(width, height));
    ASSERT_NE(frames, nullptr);

    frames->standBy();
    frames->waitUntilRead();
    const Client::Placed waiting = client.placed(window);
    EXPECT_TRUE(waiting.viewable);
    EXPECT_LE(waiting.x + width, 0) << "some of it on the screen";
    EXPECT_EQ(waiting.y, top);
    const std::vector<std::uint8_t> told = client.events();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), XCB_UNMAP_NOTIFY) << "the last word its maker had was not that it is down";
    const std::vector<std::uint8_t> watched = watcher.events();
    EXPECT_NE(std::find(watched.begin(), watched.end(), XCB_MAP_NOTIFY), watched.end());
    EXPECT_EQ(std::find(watched.begin(), watched.end(), XCB_UNMAP_NOTIFY), watched.end())
        << "a watcher told it is down";

    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(frames->pixels() + y * frames->bytesPerLine());
        for (int x = 0; x < width; ++x)
            row[x] = pattern(x, y);
    }
    frames->mapWindow();
    frames->show({ QRect(0, 0, width, height / 2) });
    frames->waitUntilRead();
    const Client::Placed shown = client.placed(window);
    EXPECT_TRUE(shown.viewable);
    EXPECT_EQ(shown.x, left);
    EXPECT_EQ(shown.y, top);
    const std::vector<std::uint32_t> pixels = client.read(window);
    ASSERT_EQ(pixels.size(), std::size_t(width * height));
    EXPECT_EQ(pixels[0], pattern(0, 0));
    EXPECT_EQ(
        pixels[static_cast<std::size_t>((height / 2 - 1) * width + width - 1)], pattern(width - 1, height / 2 - 1));
    EXPECT_EQ(pixels[static_cast<std::size_t>((height - 1) * width)], 0u) << "a part not shown";

    // A second show of a window in place leaves it there.
    frames->mapWindow();
    frames->waitUntilRead();
    EXPECT_EQ(client.placed(window).x, left);
}

// A frame of many parts reaches the display as one drawing request, the parts alone changed: between two requests the
// server may let a compositing manager paint the screen, which then shows some parts of the new frame beside others
// of the last (the ripple's new ring above a row, the one before below it). A stand-by after such a frame puts its
// whole frame again.
TEST(XcbSharedWindowFrames, PutsAFrameOfManyPartsAsOneRequest)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"));
    test::XvfbServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    Client client;
    const xcb_window_t window = client.makeWindow(32);
    ASSERT_NE(window, 0u) << "Xvfb offers no 32-bit visual";
    Client compositor;
    DamageWatch damage(compositor.connection(), window);
    ASSERT_TRUE(damage.ready()) << "Xvfb offers no Composite or Damage";
    const std::unique_ptr<WindowFrames> frames
        = XcbSharedWindowFrames::create(xcb_connect(nullptr, nullptr), window, QSize(width, height));
    ASSERT_NE(frames, nullptr);
    // Up, with a first frame (its pixels still clear) carried out, before anything is counted.
    frames->mapWindow();
    frames->show({ QRect(0, 0, 1, 1) });
    frames->waitUntilRead();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(frames->pixels() + y * frames->bytesPerLine());
        for (int x = 0; x < width; ++x)
            row[x] = pattern(x, y);
    }
    damage.since();

    // A ring's parts: bands of rows, each cut around the clear middle.
    const QList<QRect> parts = { QRect(10, 2, 44, 4), QRect(4, 6, 8, 36), QRect(52, 6, 8, 36), QRect(10, 42, 44, 4) };
    frames->show(parts);
    frames->waitUntilRead();
    EXPECT_EQ(damage.since().requests, 1) << "the frame reached the display in pieces";
    const std::vector<std::uint32_t> shown = client.read(window);
    ASSERT_EQ(shown.size(), std::size_t(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const bool inParts
                = std::any_of(parts.begin(), parts.end(), [&](const QRect& r) { return r.contains(x, y); });
            ASSERT_EQ(shown[static_cast<std::size_t>(y * width + x)], inParts ? pattern(x, y) : 0u);
        }
    }

    // One part alone, and parts reaching past the window, are one request too.
    frames->show({ QRect(0, 0, 8, 8) });
    frames->show({ QRect(-5, -5, 7, 7), QRect(4, 0, 4, 2) });
    frames->waitUntilRead();
    EXPECT_EQ(damage.since().requests, 2);

    frames->standBy();
    frames->waitUntilRead();
    EXPECT_EQ(damage.since().last, QRect(0, 0, width, height)) << "the stand-by's frame was put through the last clip";
}
