// The application's windows among a window manager's, a tray's and another application's, as a user meets them:
// the mouse and the keyboard come from xdotool, and what the user sees is read back from the X server.
#include "Desktop.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

const QString panelName = QStringLiteral("^Forvale Command Center$");

// A launch with the onboarding done opens the Command Center once the tray has taken the icon in.
bool launched(const test::Desktop& desktop, test::ForvaleProcess& app)
{
    return test::markOnboarded() && app.start()
        && test::waitUntil([&] { return desktop.trayIcon() && desktop.visibleWindow(panelName); }, 15000);
}

} // namespace

// A click into one of the application's windows, then one on the tray icon: the panel opens under the icon at the
// first click and the window stays where it was. A press on a window's background used to hand the window to the
// window manager to move at once; the button was up again before the window manager took it, so the window
// followed the pointer to the tray and that click went to ending the move instead of to the icon.
TEST(DesktopWindows, ATrayClickOpensThePanelAndMovesNoWindow)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("trayer"),
        QStringLiteral("xdotool"), QStringLiteral("xprop"));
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
        ASSERT_TRUE(desktop.key(QString::fromLatin1(c.key)));
        ASSERT_TRUE(
            test::waitUntil([&] { return desktop.visibleWindow(c.name) && !desktop.visibleWindow(panelName); }));
        const quint32 window = *desktop.visibleWindow(c.name);
        ASSERT_TRUE(test::waitUntil([&] { return desktop.activeWindow() == window; }));
        const QRect before = *desktop.geometry(window);

        // A plain click on the window's background, then time for the window manager to act on whatever the click
        // asked of it.
        ASSERT_TRUE(desktop.click(before.topLeft() + c.background));
        QTest::qWait(300);
        ASSERT_TRUE(desktop.click(icon.center()));

        const bool opened = test::waitUntil([&] { return desktop.visibleWindow(panelName).has_value(); }, 3000);
        EXPECT_EQ(desktop.geometry(window), before) << "the window moved";
        ASSERT_TRUE(opened) << "the first click opened no panel";
        const QRect panel = *desktop.geometry(*desktop.visibleWindow(panelName));
        EXPECT_GE(panel.top(), icon.bottom()) << "under the icon";
        EXPECT_LE(panel.top(), icon.bottom() + 16);
        EXPECT_LE(panel.left(), icon.center().x());
    }
}
