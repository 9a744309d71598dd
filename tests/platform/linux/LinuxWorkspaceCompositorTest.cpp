#include "platform/linux/LinuxWorkspace.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"
#include "XvfbServer.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

using namespace forvale;

namespace {

LinuxWorkspace makeWorkspace()
{
    return LinuxWorkspace(
        QDBusConnection(QStringLiteral("forvale-no-system-bus")), QDBusConnection(QStringLiteral("forvale-no-bus")));
}

// Stands in for a compositing manager: owns the selection of screen 0 while it is connected.
class FakeCompositor {
public:
    FakeCompositor()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
    }
    ~FakeCompositor() { xcb_disconnect(m_connection); }
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    bool claim()
    {
        if (xcb_connection_has_error(m_connection))
            return false;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const xcb_window_t owner = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, owner, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        const char name[] = "_NET_WM_CM_S0";
        xcb_intern_atom_reply_t* atom
            = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof(name) - 1, name), nullptr);
        if (!atom)
            return false;
        xcb_set_selection_owner(m_connection, owner, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        m_owner = owner;
        sync();
        return true;
    }

    // Goes away as a compositor that quits: its window, and with it the selection, is gone.
    void release()
    {
        xcb_destroy_window(m_connection, m_owner);
        sync();
    }

private:
    // Waits until the server has done everything asked so far, so the workspace's own connection sees it.
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection;
    xcb_window_t m_owner = XCB_WINDOW_NONE;
};

} // namespace

TEST(LinuxWorkspace, CompositingManagerIsTheOwnerOfTheScreensSelection)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"));
    test::XvfbServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    // Connected first: the server resets, refusing clients for a moment, whenever its last client leaves.
    FakeCompositor compositor;
    LinuxWorkspace workspace = makeWorkspace();

    EXPECT_FALSE(workspace.hasCompositingManager());
    ASSERT_TRUE(compositor.claim());
    EXPECT_TRUE(workspace.hasCompositingManager());
    // Asked afresh: a compositor that went away is noticed.
    compositor.release();
    EXPECT_FALSE(workspace.hasCompositingManager());
}

TEST(LinuxWorkspace, NoCompositingManagerWithoutAnXServer)
{
    for (const std::optional<QByteArray>& display :
        { std::optional<QByteArray>(), std::optional<QByteArray>(":4095") }) {
        const test::ScopedEnvironment environment("DISPLAY", display);
        EXPECT_FALSE(makeWorkspace().hasCompositingManager());
    }
}

// The input region is set on Qt's own X connection; where Qt does not draw on X (here the offscreen platform) the
// workspace says it cannot, and the caller cuts the window instead.
TEST(LinuxWorkspace, AnInputRegionNeedsQtOnX)
{
    const LinuxWorkspace workspace = makeWorkspace();
    EXPECT_FALSE(workspace.setInputRegion(0x1234, { QRect(0, 0, 10, 10) }));
    EXPECT_FALSE(workspace.setInputRegion(0, { QRect(0, 0, 10, 10) }));
}
