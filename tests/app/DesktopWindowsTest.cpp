// The application's windows among a window manager's, a tray's and another application's, as a user meets them:
// the mouse and the keyboard come from xdotool, and what the user sees is read back from the X server.
#include "Desktop.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

const QString panelName = QStringLiteral("^Forvale Command Center$");

// A launch with the onboarding done opens the Command Center once the tray has taken the icon in.
bool launched(const test::Desktop& desktop, test::ForvaleProcess& app, const QByteArray& preferences = {})
{
    return test::markOnboarded(preferences) && app.start()
        && test::waitUntil([&] { return desktop.trayIcon() && desktop.visibleWindow(panelName); }, 15000);
}

// The window's place once it has stood where it is over a few reads, or none if it never settles.
std::optional<QRect> heldStill(const test::Desktop& desktop, quint32 window)
{
    std::optional<QRect> placed;
    int stillFor = 0;
    const bool settled = test::waitUntil([&] {
        const std::optional<QRect> now = desktop.geometry(window);
        stillFor = now && now == placed ? stillFor + 1 : 0;
        placed = now;
        QTest::qWait(50);
        return stillFor >= 3;
    });
    return settled ? placed : std::nullopt;
}

} // namespace

// A click into one of the application's windows, then one on the tray icon: the panel opens under the icon at the
// first click and the window stays where it was. A press on a window's background used to hand the window to the
// window manager to move at once; the button was up again before the window manager took it, so the window
// followed the pointer to the tray and that click went to ending the move instead of to the icon.
TEST(DesktopWindows, ATrayClickOpensThePanelAndMovesNoWindow)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("trayer"),
        QStringLiteral("xdotool"), QStringLiteral("xprop"), QStringLiteral("xcompmgr"));
    test::Desktop desktop;
    ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();
    test::ForvaleProcess app(desktop.display());
    ASSERT_TRUE(launched(desktop, app)) << app.output().toStdString();
    const QRect icon = *desktop.trayIcon();

    struct Case {
        const char* key; // the panel's shortcut that opens the window
        QString name;
        QPoint background; // a point inside the window where no control takes the press
    };
    const Case cases[] = {
        { "ctrl+d", QStringLiteral("^Your hours$"), QPoint(300, 400) },
        { "ctrl+comma", QStringLiteral("^Settings$"), QPoint(8, 300) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The panel has the keyboard, as after a click on it.
        const quint32 panel = *desktop.visibleWindow(panelName);
        ASSERT_TRUE(
            desktop.xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(panel) }));
        ASSERT_TRUE(desktop.key(QString::fromLatin1(c.key)));
        ASSERT_TRUE(
            test::waitUntil([&] { return desktop.visibleWindow(c.name) && !desktop.visibleWindow(panelName); }));
        const quint32 window = *desktop.visibleWindow(c.name);
        // The window manager places a window after it is mapped, and a slow process may still size it: its place
        // is read once it has held still a moment.
        const std::optional<QRect> placed = heldStill(desktop, window);
        ASSERT_TRUE(placed);
        const QRect before = *placed;

        // A plain click on the window's background, which makes it the active window, then time for the window
        // manager to act on whatever else the click asked of it: the window holds still again.
        ASSERT_TRUE(desktop.click(before.topLeft() + c.background));
        ASSERT_TRUE(test::waitUntil([&] { return desktop.activeWindow() == window; }));
        ASSERT_TRUE(heldStill(desktop, window));
        ASSERT_TRUE(desktop.click(icon.center()));

        const bool shown = test::waitUntil([&] { return desktop.visibleWindow(panelName).has_value(); }, 3000);
        EXPECT_EQ(desktop.geometry(window), before) << "the window moved";
        ASSERT_TRUE(shown) << "the first click opened no panel";
        const QRect opened = *desktop.geometry(*desktop.visibleWindow(panelName));
        EXPECT_GE(opened.top(), icon.bottom()) << "under the icon";
        EXPECT_LE(opened.top(), icon.bottom() + 16);
        EXPECT_LE(opened.left(), icon.center().x());
    }
}

// The tray restarts while the panel is open: the panel goes with the icon it hung under, and the first click on the
// icon the new tray shows opens it under that icon (it used to stay where the old icon was, and that click closed it).
TEST(DesktopWindows, ATrayThatRestartsTakesThePanelAndTheNewIconOpensIt)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("trayer"),
        QStringLiteral("xdotool"), QStringLiteral("xprop"), QStringLiteral("xcompmgr"));
    test::Desktop desktop;
    ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();
    test::ForvaleProcess app(desktop.display());
    ASSERT_TRUE(launched(desktop, app)) << app.output().toStdString();

    ASSERT_TRUE(desktop.restartTray());
    ASSERT_TRUE(test::waitUntil([&] { return desktop.trayIcon().has_value(); }, 10000)) << "the new tray took no icon";
    EXPECT_TRUE(test::waitUntil([&] { return !desktop.visibleWindow(panelName); }, 3000))
        << "the panel stayed where the old icon was";

    const QRect icon = *desktop.trayIcon();
    ASSERT_TRUE(desktop.click(icon.center()));
    ASSERT_TRUE(test::waitUntil([&] { return desktop.visibleWindow(panelName).has_value(); }, 3000))
        << "the first click on the new icon opened no panel";
    const QRect opened = *desktop.geometry(*desktop.visibleWindow(panelName));
    EXPECT_GE(opened.top(), icon.bottom());
    EXPECT_LE(opened.top(), icon.bottom() + 16);
}

// The stop card is non-activating: with another application's window in front, a start and a stop by the hot key
// leave the keyboard there, what the user types next reaches that application, and Return neither writes a note
// nor starts a session.
TEST(DesktopWindows, TheStopCardLeavesTheKeyboardWithTheApplicationInFront)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("trayer"),
        QStringLiteral("xdotool"), QStringLiteral("xprop"), QStringLiteral("xev"), QStringLiteral("xcompmgr"));
    test::Desktop desktop;
    ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();
    test::ForvaleProcess app(desktop.display());
    // No start ceremony: its overlay is not what this is about.
    ASSERT_TRUE(launched(desktop, app, QByteArrayLiteral("ripple.disabled=true\n"))) << app.output().toStdString();
    ASSERT_TRUE(desktop.key(QStringLiteral("Escape")));
    ASSERT_TRUE(test::waitUntil([&] { return !desktop.visibleWindow(panelName); }));

    // Another application: xev prints every key its window receives.
    test::DesktopProgram editor;
    ASSERT_TRUE(editor.start(desktop.display(), QStringLiteral("xev"),
        { QStringLiteral("-name"), QStringLiteral("Typing here"), QStringLiteral("-event"),
            QStringLiteral("keyboard") },
        true));
    ASSERT_TRUE(test::waitUntil([&] { return desktop.visibleWindow(QStringLiteral("^Typing here$")).has_value(); }));
    const quint32 typingHere = *desktop.visibleWindow(QStringLiteral("^Typing here$"));
    ASSERT_TRUE(
        desktop.xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(typingHere) }));

    const QString openSession = test::dataFolder() + QStringLiteral("/open-session.json");
    const QString log = test::dataFolder() + QStringLiteral("/sessions.jsonl");
    ASSERT_TRUE(desktop.key(QStringLiteral("super+alt+b")));
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(openSession); })) << "the hot key started no session";
    ASSERT_TRUE(desktop.key(QStringLiteral("super+alt+b")));
    ASSERT_TRUE(test::waitUntil([&] { return !QFile::exists(openSession) && test::lines(log).size() == 1; }));
    editor.process().readAllStandardOutput();

    ASSERT_TRUE(desktop.type(QStringLiteral("notes")));
    ASSERT_TRUE(desktop.key(QStringLiteral("Return")));
    QByteArray received;
    ASSERT_TRUE(test::waitUntil(
        [&] { return (received += editor.process().readAllStandardOutput()).contains("(keysym 0xff0d, Return)"); },
        5000))
        << "the keys did not reach the application in front";
    EXPECT_EQ(desktop.activeWindow(), typingHere);
    EXPECT_FALSE(QFile::exists(openSession)) << "Return started a session";

    // The application ends as the user quits: a card still up saves what was typed into it, which is nothing.
    app.terminate();
    ASSERT_TRUE(app.waitForExit(10000));
    for (const QByteArray& line : test::lines(log))
        EXPECT_TRUE(line.contains("\"note\":\"\"")) << line.toStdString();
}

// A mode's menu by keys alone on a keyboard without a Menu key: Tab to the first mode, Shift+F10 opens its menu,
// Down reaches "Change color…" and Return opens the editor on that mode, which makes the panel taller.
TEST(DesktopWindows, ShiftF10OpensAModesMenuInThePanel)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("trayer"),
        QStringLiteral("xdotool"), QStringLiteral("xprop"), QStringLiteral("xcompmgr"));
    test::Desktop desktop;
    ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();
    test::ForvaleProcess app(desktop.display());
    ASSERT_TRUE(launched(desktop, app)) << app.output().toStdString();
    const quint32 panel = *desktop.visibleWindow(panelName);
    ASSERT_TRUE(
        desktop.xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(panel) }));
    const std::optional<QRect> before = heldStill(desktop, panel);
    ASSERT_TRUE(before);

    for (const char* key : { "Tab", "shift+F10", "Down", "Return" }) {
        ASSERT_TRUE(desktop.key(QString::fromLatin1(key)));
        QTest::qWait(150);
    }
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const std::optional<QRect> now = desktop.geometry(panel);
            return now && now->height() > before->height() + 60;
        },
        5000))
        << "the editor did not open";
}
