#include "platform/linux/LinuxWorkspace.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"
#include "XvfbServer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QDirIterator>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

using test::ScopedEnvironment;

} // namespace

namespace forvale {
void PrintTo(const RunningApplication& application, std::ostream* out)
{
    *out << '{' << application.id.toStdString() << ", " << application.name.toStdString() << '}';
}
} // namespace forvale

namespace {

// Another client of the test's X server, doing what applications and the window manager would: making
// windows with a class and a process id, and naming the active one on the root window.
class WindowMaker {
public:
    WindowMaker()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_activeWindow = atom("_NET_ACTIVE_WINDOW");
        m_pid = atom("_NET_WM_PID");
    }
    ~WindowMaker() { xcb_disconnect(m_connection); }
    WindowMaker(const WindowMaker&) = delete;
    WindowMaker& operator=(const WindowMaker&) = delete;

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

    // A window the window manager has taken on. A window manager that is still starting may drop the request
    // to show it, so it is asked again until the window is managed.
    xcb_window_t shownWindow(const QByteArray& wmClass, std::optional<quint32> pid = std::nullopt)
    {
        const xcb_window_t shown = window(wmClass, pid);
        for (int attempt = 0; attempt < 10; ++attempt) {
            xcb_map_window(m_connection, shown);
            sync();
            if (test::waitUntil([&] { return isManaged(shown); }, 1000))
                break;
        }
        return shown;
    }

    // Whether the window manager has taken the window on (it sets WM_STATE then).
    bool isManaged(xcb_window_t managed)
    {
        const xcb_atom_t state = atom("WM_STATE");
        const auto cookie = xcb_get_property(m_connection, 0, managed, state, XCB_GET_PROPERTY_TYPE_ANY, 0, 2);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection, cookie, nullptr);
        const bool found = reply && reply->type != XCB_ATOM_NONE;
        std::free(reply);
        return found;
    }

    // Whether a window manager has announced itself on the root window.
    bool hasWindowManager()
    {
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        const auto cookie = xcb_get_property(m_connection, 0, m_root, check, XCB_ATOM_WINDOW, 0, 1);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection, cookie, nullptr);
        const bool found = reply && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) >= 4;
        std::free(reply);
        return found;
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
LinuxWorkspace makeFrontmostWorkspace()
{
    return LinuxWorkspace(
        QDBusConnection(QStringLiteral("forvale-no-system-bus")), QDBusConnection(QStringLiteral("forvale-no-bus")));
}

// A Name line in the language the workspace reads names in.
QByteArray localizedName(const char* name)
{
    return "Name[" + QLocale::system().name().toLatin1() + "]=" + name + '\n';
}

QByteArray wmClass(const char* className)
{
    return QByteArray("forvale-instance") + '\0' + className + '\0';
}

} // namespace

TEST(LinuxWorkspace, FrontmostApplicationIsNamedByItsDesktopFileElseItsClass)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"));
    test::XvfbServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    WindowMaker client;
    ASSERT_TRUE(client.isConnected());

    // The user's applications folder first, then two system folders in search order.
    QTemporaryDir system;
    ASSERT_TRUE(system.isValid());
    const QString user = test::testDataHome() + u"/applications"_s;
    const QString first = system.path() + u"/first/applications"_s;
    const QString second = system.path() + u"/second/applications"_s;
    const ScopedEnvironment dataDirs(
        "XDG_DATA_DIRS", QFile::encodeName(system.path() + u"/first:"_s + system.path() + u"/second"_s));
    // The name in the user's language wins over the plain one.
    writeDesktopFile(
        user + u"/org.example.Editor.desktop"_s, "StartupWMClass=ForvaleEditor\n" + localizedName("Editor"));
    writeDesktopFile(user + u"/vendor/tool.desktop"_s, "StartupWMClass=ForvaleVendorTool\n");
    writeDesktopFile(user + u"/org.example.Gone.desktop"_s, "Hidden=true\n");
    writeDesktopFile(first + u"/forvale-notes.desktop"_s, "");
    writeDesktopFile(first + u"/forvale-both.desktop"_s, "");
    writeDesktopFile(first + u"/org.example.Both.desktop"_s, "StartupWMClass=forvale-both\n");
    writeDesktopFile(first + u"/org.example.Action.desktop"_s, "[Desktop Action new]\nStartupWMClass=ForvaleAction\n");
    writeDesktopFile(second + u"/org.example.Gone.desktop"_s, "StartupWMClass=ForvaleGone\n");
    writeDesktopFile(second + u"/org.example.Editor.desktop"_s, "StartupWMClass=ForvaleOldEditor\n");

    LinuxWorkspace workspace = makeFrontmostWorkspace();
    // Xvfb has no window manager, so nothing has named an active window yet.
    EXPECT_EQ(workspace.frontmostApplicationId(), std::nullopt);

    const struct {
        const char* windowClass;
        const char* expected;
        const char* name;
    } cases[] = {
        { "ForvaleEditor", "org.example.Editor", "Editor" }, // claimed by StartupWMClass
        { "ForvaleVendorTool", "vendor-tool", "Test" }, // a file in a subfolder has the folder in its id
        { "Forvale-Notes", "forvale-notes", "Test" }, // the file name, compared without case
        { "forvale-both", "org.example.Both", "Test" }, // a claim wins over a file of the same name
        { "ForvaleOldEditor", "ForvaleOldEditor", "ForvaleOldEditor" }, // hidden by the user's file of the same id
        { "ForvaleGone", "ForvaleGone", "ForvaleGone" }, // deleted by the user's Hidden file
        { "ForvaleAction", "ForvaleAction", "ForvaleAction" }, // only the main group counts
        { "ForvaleStranger", "ForvaleStranger", "ForvaleStranger" }, // no desktop file: the class names it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowClass);
        client.activate(client.window(wmClass(c.windowClass), quint32(1)));
        EXPECT_EQ(workspace.frontmostApplicationId(), std::optional<QString>(QString::fromLatin1(c.expected)));
        EXPECT_EQ(workspace.frontmostApplication(),
            (RunningApplication { QString::fromLatin1(c.expected), QString::fromLatin1(c.name) }));
    }
}

// A desktop file installed while Forvale runs names the application from its first window on, as it will after a
// restart, so one application is never recorded under two ids. Classes that no desktop file claims read no file
// again while the applications folders stay as they were.
TEST(LinuxWorkspace, AnApplicationInstalledWhileRunningIsKnownByItsDesktopFileFromItsFirstWindow)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"));
    test::XvfbServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    WindowMaker client;
    ASSERT_TRUE(client.isConnected());

    QTemporaryDir system;
    ASSERT_TRUE(system.isValid());
    const QString folder = system.path() + u"/share/applications"_s;
    const QString later = system.path() + u"/later/applications"_s; // on the search path, made only later
    const ScopedEnvironment dataDirs(
        "XDG_DATA_DIRS", QFile::encodeName(system.path() + u"/share:"_s + system.path() + u"/later"_s));
    writeDesktopFile(folder + u"/org.example.Known.desktop"_s, "StartupWMClass=ForvaleKnown\n");
    // Folders left alone for an hour: nothing in them can have changed unseen since they were read.
    const timespec hourAgo { ::time(nullptr) - 3600, 0 };
    const auto leftAlone = [&hourAgo](const QString& root) {
        QStringList folders { root };
        QDirIterator inner(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (inner.hasNext())
            folders << inner.next();
        const timespec times[2] { hourAgo, hourAgo };
        for (const QString& path : folders)
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    leftAlone(folder);

    LinuxWorkspace workspace = makeFrontmostWorkspace();
    const auto frontmostOf = [&](const char* windowClass) {
        client.activate(client.window(wmClass(windowClass), quint32(1)));
        return workspace.frontmostApplication();
    };
    EXPECT_EQ(frontmostOf("ForvaleKnown"), (RunningApplication { u"org.example.Known"_s, u"Test"_s }));

    // A file changed in place changes no folder: a stream of unknown classes does not read every file again.
    writeDesktopFile(folder + u"/org.example.Known.desktop"_s, "StartupWMClass=ForvaleEdited\n");
    leftAlone(folder);
    EXPECT_EQ(frontmostOf("ForvaleEdited"), (RunningApplication { u"ForvaleEdited"_s, u"ForvaleEdited"_s }));
    EXPECT_EQ(frontmostOf("ForvaleStranger"), (RunningApplication { u"ForvaleStranger"_s, u"ForvaleStranger"_s }));

    const struct {
        const char* what;
        QString path;
        const char* windowClass;
        const char* id;
    } installs[] = {
        { "a file in a folder read before", folder + u"/figstudio.desktop"_s, "Figmastudio", "figstudio" },
        { "a file in a new subfolder", folder + u"/vendor/tool.desktop"_s, "ForvaleVendorTool", "vendor-tool" },
        { "a folder of the search path made since", later + u"/org.example.Late.desktop"_s, "ForvaleLate",
            "org.example.Late" },
    };
    for (const auto& install : installs) {
        SCOPED_TRACE(install.what);
        writeDesktopFile(
            install.path, "StartupWMClass=" + QByteArray(install.windowClass) + '\n' + localizedName("Figma Studio"));
        EXPECT_EQ(frontmostOf(install.windowClass),
            (RunningApplication { QString::fromLatin1(install.id), u"Figma Studio"_s }));
    }
    // Read again, the folders give the edited file too.
    EXPECT_EQ(frontmostOf("ForvaleEdited"), (RunningApplication { u"org.example.Known"_s, u"Test"_s }));
}

TEST(LinuxWorkspace, FrontmostApplicationIsNoneForOurOwnWindowsAndWindowsWithoutAClass)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"));
    test::XvfbServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    WindowMaker client;
    ASSERT_TRUE(client.isConnected());
    LinuxWorkspace workspace = makeFrontmostWorkspace();

    const quint32 ourPid = static_cast<quint32>(::getpid());
    const QByteArray ourHost = QSysInfo::machineHostName().toLatin1();
    const std::optional<QString> other = QStringLiteral("ForvaleOther");
    // The class Qt gives every window of this application.
    ASSERT_EQ(QCoreApplication::applicationName(), u"Forvale"_s);
    const QByteArray ourClass = wmClass("Forvale");
    const struct {
        const char* what;
        xcb_window_t window;
        std::optional<QString> expected;
    } cases[] = {
        { "our window", client.window(wmClass("ForvaleOwn"), ourPid), std::nullopt },
        { "our window naming our host", client.window(wmClass("ForvaleOwn"), ourPid, ourHost), std::nullopt },
        { "our process id on another host", client.window(wmClass("ForvaleOther"), ourPid, "elsewhere.invalid"),
            other },
        // Another process of this application: a second copy's "already running" alert, the ceremony's host.
        { "our class from another process", client.window(ourClass, ourPid + 1), std::nullopt },
        { "our class without a process id", client.window(ourClass), std::nullopt },
        { "our class in another case is another's", client.window(wmClass("forvale"), ourPid + 1),
            QStringLiteral("forvale") },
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
        LinuxWorkspace workspace = makeFrontmostWorkspace();
        EXPECT_EQ(workspace.frontmostApplicationId(), std::nullopt);
        EXPECT_FALSE(workspace.watchFrontmostApplication());
    }
}

TEST(LinuxWorkspace, NoActiveWindowIsAnnouncedOnlyOnceItHasLasted)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"));
    test::XvfbServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    WindowMaker client;
    ASSERT_TRUE(client.isConnected());
    const xcb_window_t editor = client.window(wmClass("ForvaleEditor"), quint32(1));
    const xcb_window_t secondEditorWindow = client.window(wmClass("ForvaleEditor"), quint32(1));
    const xcb_window_t terminal = client.window(wmClass("ForvaleTerminal"), quint32(2));
    client.activate(editor);

    LinuxWorkspace workspace = makeFrontmostWorkspace();
    QList<std::optional<RunningApplication>> announced;
    QObject::connect(&workspace, &Workspace::frontmostApplicationChanged, &workspace,
        [&](const std::optional<RunningApplication>& application) { announced.append(application); });
    workspace.setNoActiveWindowGrace(std::chrono::hours(1));
    ASSERT_TRUE(workspace.watchFrontmostApplication());

    // A window manager moving the focus to another window of the same application names none in between.
    client.activate(XCB_WINDOW_NONE);
    EXPECT_FALSE(test::waitUntil([&] { return !announced.isEmpty(); }, 200)) << "the moment without a window";
    client.activate(secondEditorWindow);
    client.activate(terminal);
    test::waitUntil([&] { return !announced.isEmpty(); }, 5000);
    const std::optional<RunningApplication> terminalApp
        = RunningApplication { QStringLiteral("ForvaleTerminal"), QStringLiteral("ForvaleTerminal") };
    EXPECT_EQ(announced, (QList<std::optional<RunningApplication>> { terminalApp }));

    // A desktop that stays without an active window is announced once the grace is over.
    workspace.setNoActiveWindowGrace(std::chrono::milliseconds(0));
    client.activate(XCB_WINDOW_NONE);
    test::waitUntil([&] { return announced.size() >= 2; }, 5000);
    EXPECT_EQ(announced, (QList<std::optional<RunningApplication>> { terminalApp, std::nullopt }));
}

TEST(LinuxWorkspace, AnnouncesEachApplicationThatComesToTheFront)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("xdotool"));
    test::XvfbServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    WindowMaker client;
    ASSERT_TRUE(client.isConnected());

    // A window manager, which names the active window on the root as the user switches.
    QProcess openbox;
    openbox.setStandardInputFile(QProcess::nullDevice());
    openbox.setStandardOutputFile(QProcess::nullDevice());
    openbox.setStandardErrorFile(QProcess::nullDevice());
    openbox.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
    ASSERT_TRUE(openbox.waitForStarted(5000));
    const auto endOpenbox = qScopeGuard([&] {
        openbox.terminate();
        if (!openbox.waitForFinished(3000))
            openbox.kill();
        openbox.waitForFinished(3000);
    });
    ASSERT_TRUE(test::waitUntil([&] { return client.hasWindowManager(); }, 10000));

    writeDesktopFile(test::testDataHome() + u"/applications/org.example.Editor.desktop"_s,
        "StartupWMClass=ForvaleEditor\n" + localizedName("Editor"));
    const xcb_window_t editor = client.shownWindow(wmClass("ForvaleEditor"), quint32(1));
    const xcb_window_t secondEditorWindow = client.shownWindow(wmClass("ForvaleEditor"), quint32(1));
    const xcb_window_t terminal = client.shownWindow(wmClass("ForvaleTerminal"), quint32(2));
    const xcb_window_t ours = client.shownWindow(wmClass("ForvaleOwn"), static_cast<quint32>(::getpid()));
    auto switchTo = [](xcb_window_t window) {
        // The way a user's click or Alt+Tab reaches the window manager; returns once the window is active.
        QProcess xdotool;
        xdotool.setStandardOutputFile(QProcess::nullDevice());
        xdotool.setStandardErrorFile(QProcess::nullDevice());
        xdotool.start(QStringLiteral("xdotool"),
            { QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window) });
        return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit ? xdotool.exitCode() : -1;
    };
    ASSERT_EQ(switchTo(ours), 0);

    LinuxWorkspace workspace = makeFrontmostWorkspace();
    QList<std::optional<RunningApplication>> announced;
    QObject::connect(&workspace, &Workspace::frontmostApplicationChanged, &workspace,
        [&](const std::optional<RunningApplication>& application) { announced.append(application); });
    ASSERT_TRUE(workspace.watchFrontmostApplication());
    EXPECT_TRUE(workspace.watchFrontmostApplication()) << "a second call changes nothing";

    const std::optional<RunningApplication> editorApp
        = RunningApplication { QStringLiteral("org.example.Editor"), QStringLiteral("Editor") };
    const std::optional<RunningApplication> terminalApp
        = RunningApplication { QStringLiteral("ForvaleTerminal"), QStringLiteral("ForvaleTerminal") };
    const struct {
        const char* what;
        xcb_window_t window;
        QList<std::optional<RunningApplication>> announcedSoFar;
    } steps[] = {
        { "an application comes to the front", editor, { editorApp } },
        // Not announced: the next step shows that nothing came in between.
        { "another window of the same application", secondEditorWindow, { editorApp } },
        { "another application", terminal, { editorApp, terminalApp } },
        { "one of our own windows", ours, { editorApp, terminalApp, std::nullopt } },
        { "back to the editor", secondEditorWindow, { editorApp, terminalApp, std::nullopt, editorApp } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(switchTo(step.window), 0);
        test::waitUntil([&] { return announced.size() >= step.announcedSoFar.size(); }, 5000);
        EXPECT_EQ(announced, step.announcedSoFar);
    }
    EXPECT_EQ(workspace.frontmostApplication(), editorApp);
}
