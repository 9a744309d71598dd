#include "shell/WindowRouter.h"

#include "tracking/AppSettings.h"
#include "shell/ForegroundActivation.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace forvale;

namespace {

// Registers a plain widget for every window and remembers what each build was given.
class WindowRouterTest : public ::testing::Test {
protected:
    WindowRouterTest()
    {
        for (WindowKind kind : WindowRouter::allKinds)
            registerPlain(kind);
    }
    ~WindowRouterTest() override
    {
        router.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void registerPlain(WindowKind kind)
    {
        router->registerWindow(kind, [this, kind](ManagedWindow::CloseAction close) {
            ++builds[kind];
            closeActions[kind] = std::move(close);
            builtOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            if (kind == WindowKind::wrapped)
                periodsAtBuild.push_back(router->wrappedInitialPeriod());
            auto* root = new QWidget;
            root->resize(300, 200);
            return root;
        });
    }

    ManagedWindow& managed(WindowKind kind) const
    {
        ManagedWindow* window = router->managedWindow(kind);
        EXPECT_NE(window, nullptr);
        return *window;
    }
    // Closed windows are deleted on a later turn.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    AppSettings settings;
    ForegroundActivation activation;
    std::unique_ptr<WindowRouter> router = std::make_unique<WindowRouter>(settings, activation);
    std::map<WindowKind, int> builds;
    std::map<WindowKind, ManagedWindow::CloseAction> closeActions;
    std::vector<std::optional<WrappedPeriod>> periodsAtBuild;
    bool builtOnMainThread = false;
};

} // namespace

TEST_F(WindowRouterTest, EachWindowHasItsTitleSizeAndAutosaveName)
{
    struct Row {
        WindowKind kind;
        const char* title;
        bool resizable;
        QSize contentSize; // as first opened
        std::optional<AppSettings::WindowFrame> keptFrame;
    };
    const Row rows[] = {
        { WindowKind::dashboard, "Your hours", true, QSize(612, 512), AppSettings::WindowFrame::dashboard },
        { WindowKind::wrapped, "Wrapped", false, QSize(300, 200), std::nullopt },
        { WindowKind::log, "Your notes", true, QSize(520, 620), AppSettings::WindowFrame::notes },
        { WindowKind::quickLog, "Quick Log", false, QSize(300, 200), std::nullopt },
        { WindowKind::welcome, "Welcome", false, QSize(300, 200), std::nullopt },
        { WindowKind::settings, "Settings", false, QSize(480, 620), std::nullopt },
    };
    for (const Row& row : rows) {
        router->show(row.kind);
        const ManagedWindow& window = managed(row.kind);
        ASSERT_TRUE(window.isOpen()) << row.title;
        EXPECT_EQ(window.window()->windowTitle(), QString::fromUtf8(row.title));
        EXPECT_EQ(window.window()->size(), row.contentSize) << row.title;
        EXPECT_TRUE(window.configuration().dark) << row.title;
        if (row.resizable) {
            EXPECT_EQ(window.window()->minimumSize(), QSize(380, 320)) << row.title;
            EXPECT_NE(window.window()->maximumSize(), window.window()->minimumSize()) << row.title;
        } else {
            EXPECT_EQ(window.window()->maximumSize(), window.window()->minimumSize()) << row.title;
        }
        EXPECT_EQ(window.configuration().keptFrame, row.keptFrame) << row.title;
        // Every window is dark.
        EXPECT_LT(window.window()->palette().color(QPalette::Window).lightness(), 20) << row.title;
    }
}

TEST_F(WindowRouterTest, ShowingAnOpenWindowOnlyBringsItForward)
{
    router->showDashboard();
    const QPointer<QWidget> window = managed(WindowKind::dashboard).window();
    const QPointer<QWidget> root = managed(WindowKind::dashboard).rootView();
    router->showDashboard();
    EXPECT_EQ(builds[WindowKind::dashboard], 1);
    EXPECT_EQ(managed(WindowKind::dashboard).window(), window.data());
    EXPECT_EQ(managed(WindowKind::dashboard).rootView(), root.data());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(activation.openWindowCount(), 1);
}

TEST_F(WindowRouterTest, ShowingAfterACloseBuildsAFreshRoot)
{
    router->showLog();
    const QPointer<QWidget> firstRoot = managed(WindowKind::log).rootView();
    closeActions[WindowKind::log]();
    EXPECT_FALSE(managed(WindowKind::log).isOpen());
    settle();
    EXPECT_TRUE(firstRoot.isNull()) << "the root view goes with its window";

    router->showLog();
    EXPECT_EQ(builds[WindowKind::log], 2);
    ASSERT_TRUE(managed(WindowKind::log).isOpen());
    EXPECT_NE(managed(WindowKind::log).rootView(), nullptr);

    // Closed by the user through the window manager: the same.
    managed(WindowKind::log).window()->close();
    EXPECT_FALSE(managed(WindowKind::log).isOpen());
}

TEST_F(WindowRouterTest, FirstOpeningIsCentredAndLaterOnesKeepTheFrame)
{
    router->showDashboard();
    QWidget* window = managed(WindowKind::dashboard).window();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Centred as far as the window knows its frame before it is first mapped.
    EXPECT_LE((window->frameGeometry().center() - available.center()).manhattanLength(), 4);

    const QRect moved(40, 50, 700, 540);
    window->setGeometry(moved);
    closeActions[WindowKind::dashboard]();
    EXPECT_FALSE(settings.windowFrame(AppSettings::WindowFrame::dashboard).isEmpty());
    settle();

    router->showDashboard();
    EXPECT_EQ(builds[WindowKind::dashboard], 2);
    EXPECT_EQ(managed(WindowKind::dashboard).window()->geometry(), moved);
}

TEST_F(WindowRouterTest, WindowsWithoutAnAutosaveNameKeepNoFrame)
{
    router->showSettings();
    managed(WindowKind::settings).window()->move(10, 10);
    closeActions[WindowKind::settings]();
    settle();
    router->showSettings();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(
        (managed(WindowKind::settings).window()->frameGeometry().center() - available.center()).manhattanLength(), 4);
}

TEST_F(WindowRouterTest, DashboardAndRecapAreNeverBothVisible)
{
    router->showWrapped();
    router->showDashboard();
    EXPECT_FALSE(managed(WindowKind::wrapped).isOpen());
    EXPECT_TRUE(managed(WindowKind::dashboard).isOpen());

    router->showWrapped();
    EXPECT_FALSE(managed(WindowKind::dashboard).isOpen());
    EXPECT_TRUE(managed(WindowKind::wrapped).isOpen());

    // A minimised recap is not in the way and stays.
    managed(WindowKind::wrapped).window()->showMinimized();
    router->showDashboard();
    EXPECT_TRUE(managed(WindowKind::wrapped).isOpen());
    EXPECT_TRUE(managed(WindowKind::dashboard).isOpen());
}

TEST_F(WindowRouterTest, RecapRebuildsOnlyForAPeriod)
{
    router->showWrapped(WrappedPeriod::week);
    ASSERT_EQ(periodsAtBuild.size(), 1u);
    EXPECT_EQ(periodsAtBuild[0], std::optional<WrappedPeriod>(WrappedPeriod::week));

    // Another period rebuilds the open recap on it.
    router->showWrapped(WrappedPeriod::lastWeek);
    ASSERT_EQ(periodsAtBuild.size(), 2u);
    EXPECT_EQ(periodsAtBuild[1], std::optional<WrappedPeriod>(WrappedPeriod::lastWeek));

    // No period only brings it forward; the next build opens with none.
    const QWidget* root = managed(WindowKind::wrapped).rootView();
    router->showWrapped();
    EXPECT_EQ(periodsAtBuild.size(), 2u);
    EXPECT_EQ(managed(WindowKind::wrapped).rootView(), root);
    EXPECT_EQ(router->wrappedInitialPeriod(), std::nullopt);
    managed(WindowKind::wrapped).close();
    router->showWrapped();
    ASSERT_EQ(periodsAtBuild.size(), 3u);
    EXPECT_EQ(periodsAtBuild[2], std::nullopt);
}

TEST_F(WindowRouterTest, MissingWindowOpensNothingAndIsReported)
{
    router = std::make_unique<WindowRouter>(settings, activation);
    registerPlain(WindowKind::log);
    EXPECT_EQ(router->missingWindows(),
        (QList<WindowKind> { WindowKind::dashboard, WindowKind::wrapped, WindowKind::quickLog, WindowKind::welcome,
            WindowKind::settings }));
    EXPECT_FALSE(router->isRegistered(WindowKind::settings));

    router->showLog();
    router->showSettings();
    router->showDashboard();
    router->showWrapped(WrappedPeriod::today);
    EXPECT_EQ(router->managedWindow(WindowKind::settings), nullptr);
    EXPECT_EQ(router->managedWindow(WindowKind::dashboard), nullptr);
    EXPECT_EQ(router->wrappedInitialPeriod(), std::nullopt);
    EXPECT_EQ(activation.openWindowCount(), 1);

    registerPlain(WindowKind::settings);
    router->showSettings();
    EXPECT_TRUE(managed(WindowKind::settings).isOpen());
}

TEST_F(WindowRouterTest, WelcomeNotificationOpensOnALaterTurn)
{
    router->showWelcomeLater();
    EXPECT_EQ(router->managedWindow(WindowKind::welcome), nullptr);
    ASSERT_TRUE(test::waitUntil([this] { return builds[WindowKind::welcome] == 1; }));
    EXPECT_TRUE(managed(WindowKind::welcome).isOpen());
    closeActions[WindowKind::welcome]();

    std::thread poster([this] { router->showWelcomeLater(); });
    poster.join();
    ASSERT_TRUE(test::waitUntil([this] { return builds[WindowKind::welcome] == 2; }));
    EXPECT_TRUE(builtOnMainThread);
}

TEST_F(WindowRouterTest, RegularApplicationExactlyWhileAWindowIsOpen)
{
    EXPECT_FALSE(activation.isRegular());
    router->showSettings();
    router->showLog();
    EXPECT_TRUE(activation.isRegular());
    EXPECT_EQ(activation.openWindowCount(), 2);

    managed(WindowKind::settings).close();
    EXPECT_TRUE(activation.isRegular());
    managed(WindowKind::log).close();
    managed(WindowKind::log).close();
    EXPECT_EQ(activation.openWindowCount(), 0);
    EXPECT_FALSE(activation.isRegular());
}

TEST_F(WindowRouterTest, CtrlWAndEscapeCloseTheNotesDashboardRecapAndSettings)
{
    struct Row {
        WindowKind kind;
        bool closesOnKeys;
    };
    const Row rows[] = {
        { WindowKind::dashboard, true },
        { WindowKind::wrapped, true },
        { WindowKind::log, true },
        { WindowKind::settings, true },
        // The welcome runs a practice session and the quick log has its own Cancel.
        { WindowKind::welcome, false },
        { WindowKind::quickLog, false },
    };
    for (const QKeyCombination key :
        { QKeyCombination(Qt::ControlModifier, Qt::Key_W), QKeyCombination(Qt::NoModifier, Qt::Key_Escape) }) {
        for (const Row& row : rows) {
            SCOPED_TRACE(WindowRouter::configuration(row.kind).title.toStdString() + " "
                + QKeySequence(key).toString().toStdString());
            router->show(row.kind);
            QWidget* root = managed(row.kind).rootView();
            ASSERT_NE(root, nullptr);
            // From the focused root view, the key travels up to the window as an unhandled key does.
            QTest::keyClick(root, key.key(), key.keyboardModifiers());
            EXPECT_EQ(managed(row.kind).isOpen(), !row.closesOnKeys);
            managed(row.kind).close();
            settle();
        }
    }
}
