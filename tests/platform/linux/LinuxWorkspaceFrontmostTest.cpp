#include "platform/linux/LinuxWorkspace.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"
#include "XvfbServer.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <unistd.h>

using namespace forvale;

namespace {

using test::ScopedEnvironment;

// Another client of the test's X server, doing what applications and the window manager would: making
// windows with a class and a process id, and naming the active one on the root window.
class OtherClient {
public:
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_activeWindow = atom("_NET_ACTIVE_WINDOW");
        m_pid = atom("_NET_WM_PID");
    }
    ~OtherClient() { xcb_disconnect(m_connection); }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    bool isConnected() const { return !xcb_connection_has_error(m_connection); }

    // `wmClass` as stored: the instance name and the class name, each ending in a zero byte.
    xcb_window_t window(
        const QByteArray& wmClass, std::optional<quint32> pid = std::nullopt, const QByteArray& machine = QByteArray())
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 100, 100, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (!wmClass.isNull())
            setString(window, XCB_ATOM_WM_CLASS, wmClass);
        if (pid)
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_pid, XCB_ATOM_CARDINAL, 32, 1, &*pid);
        if (!machine.isNull())
            setString(window, XCB_ATOM_WM_CLIENT_MACHINE, machine);
        return window;
    }

    // Names the active window and waits until the server has done everything asked so far, so the
    // workspace's own connection sees it.
    void activate(xcb_window_t window)
    {
        xcb_change_property(
            m_connection, XCB_PROP_MODE_REPLACE, m_root, m_activeWindow, XCB_ATOM_WINDOW, 32, 1, &window);
        sync();
    }

    void destroy(xcb_window_t window)
    {
        xcb_destroy_window(m_connection, window);
        sync();
    }

private:
    xcb_atom_t atom(const char* name)
    {
        const auto cookie = xcb_intern_atom(m_connection, 0, static_cast<quint16>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    void setString(xcb_window_t window, xcb_atom_t property, const QByteArray& value)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_STRING, 8,
            static_cast<quint32>(value.size()), value.constData());
    }

    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
    xcb_atom_t m_pid = XCB_ATOM_NONE;
};

void writeDesktopFile(const QString& path, const QByteArray& mainGroup)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("# made by the test\n[Desktop Entry]\nType=Application\nName=Test\nExec=true\n" + mainGroup);
}

// No bus at all: the frontmost application has nothing to do with D-Bus.
LinuxWorkspace makeWorkspace()
{
    return LinuxWorkspace(
        QDBusConnection(QStringLiteral("forvale-no-system-bus")), QDBusConnection(QStringLiteral("forvale-no-bus")));
}

QByteArray wmClass(const char* className)
{
    return QByteArray("forvale-instance") + '\0' + className + '\0';
}

} // namespace

TEST(LinuxWorkspace, FrontmostApplicationIsNamedByItsDesktopFileElseItsClass)
{
    if (!test::XvfbServer::isInstalled())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    test::XvfbServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    OtherClient client;
    ASSERT_TRUE(client.isConnected());

    // The user's applications folder first, then two system folders in search order.
    QTemporaryDir system;
    ASSERT_TRUE(system.isValid());
    const QString user = test::testDataHome() + "/applications";
    const QString first = system.path() + "/first/applications";
    const QString second = system.path() + "/second/applications";
    const ScopedEnvironment dataDirs(
        "XDG_DATA_DIRS", QFile::encodeName(system.path() + "/first:" + system.path() + "/second"));
    writeDesktopFile(user + "/org.example.Editor.desktop", "StartupWMClass=ForvaleEditor\n");
    writeDesktopFile(user + "/vendor/tool.desktop", "StartupWMClass=ForvaleVendorTool\n");
    writeDesktopFile(user + "/org.example.Gone.desktop", "Hidden=true\n");
    writeDesktopFile(first + "/forvale-notes.desktop", "");
    writeDesktopFile(first + "/forvale-both.desktop", "");
    writeDesktopFile(first + "/org.example.Both.desktop", "StartupWMClass=forvale-both\n");
    writeDesktopFile(first + "/org.example.Action.desktop", "[Desktop Action new]\nStartupWMClass=ForvaleAction\n");
    writeDesktopFile(second + "/org.example.Gone.desktop", "StartupWMClass=ForvaleGone\n");
    writeDesktopFile(second + "/org.example.Editor.desktop", "StartupWMClass=ForvaleOldEditor\n");

    LinuxWorkspace workspace = makeWorkspace();
    // Xvfb has no window manager, so nothing has named an active window yet.
    EXPECT_EQ(workspace.frontmostApplicationId(), std::nullopt);

    const struct {
        const char* windowClass;
        const char* expected;
    } cases[] = {
        { "ForvaleEditor", "org.example.Editor" }, // claimed by StartupWMClass
        { "ForvaleVendorTool", "vendor-tool" }, // a file in a subfolder has the folder in its id
        { "Forvale-Notes", "forvale-notes" }, // the file name, compared without case
        { "forvale-both", "org.example.Both" }, // a claim wins over a file of the same name
        { "ForvaleOldEditor", "ForvaleOldEditor" }, // that file is hidden by the user's one of the same id
        { "ForvaleGone", "ForvaleGone" }, // deleted by the user's Hidden file
        { "ForvaleAction", "ForvaleAction" }, // only the main group counts
        { "ForvaleStranger", "ForvaleStranger" }, // no desktop file: the class itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowClass);
        client.activate(client.window(wmClass(c.windowClass), quint32(1)));
        EXPECT_EQ(workspace.frontmostApplicationId(), std::optional<QString>(QString::fromLatin1(c.expected)));
    }
}

TEST(LinuxWorkspace, FrontmostApplicationIsNoneForOurOwnWindowsAndWindowsWithoutAClass)
{
    if (!test::XvfbServer::isInstalled())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    test::XvfbServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    OtherClient client;
    ASSERT_TRUE(client.isConnected());
    LinuxWorkspace workspace = makeWorkspace();

    const quint32 ourPid = static_cast<quint32>(::getpid());
    const QByteArray ourHost = QSysInfo::machineHostName().toLatin1();
    const std::optional<QString> other = QStringLiteral("ForvaleOther");
    const struct {
        const char* what;
        xcb_window_t window;
        std::optional<QString> expected;
    } cases[] = {
        { "our window", client.window(wmClass("ForvaleOwn"), ourPid), std::nullopt },
        { "our window naming our host", client.window(wmClass("ForvaleOwn"), ourPid, ourHost), std::nullopt },
        { "our process id on another host", client.window(wmClass("ForvaleOther"), ourPid, "elsewhere.invalid"),
            other },
        { "no process id", client.window(wmClass("ForvaleOther")), other },
        { "no class", client.window(QByteArray(), ourPid + 1), std::nullopt },
        { "an empty class", client.window(QByteArray("instance\0\0", 10), ourPid + 1), std::nullopt },
        { "no active window", XCB_WINDOW_NONE, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        client.activate(c.window);
        EXPECT_EQ(workspace.frontmostApplicationId(), c.expected);
    }

    // The active window closes before the root names another: the server's error is no answer, and the
    // next question is answered as usual.
    const xcb_window_t closing = client.window(wmClass("ForvaleOther"));
    client.activate(closing);
    client.destroy(closing);
    EXPECT_EQ(workspace.frontmostApplicationId(), std::nullopt);
    client.activate(client.window(wmClass("ForvaleOther")));
    EXPECT_EQ(workspace.frontmostApplicationId(), other);
}

TEST(LinuxWorkspace, FrontmostApplicationIsNoneWithoutAnXServer)
{
    for (const std::optional<QByteArray>& display :
        { std::optional<QByteArray>(), std::optional<QByteArray>(""), std::optional<QByteArray>(":4095") }) {
        SCOPED_TRACE(display ? display->constData() : "unset");
        const ScopedEnvironment environment("DISPLAY", display);
        LinuxWorkspace workspace = makeWorkspace();
        EXPECT_EQ(workspace.frontmostApplicationId(), std::nullopt);
    }
}
