/*
 * Checks the window icon policy that the fixture installs as an application-wide event filter,
 * with a blue 64-pixel tile as its icon. The first test builds one widget per case, asks the
 * policy whether the widget is unmanaged, forces its native window with winId, and compares the
 * icon keys of the widget and of its native handle. The second test shows that an icon a window
 * set for itself survives both a tooltip flag and an ordinary window flag.
 */
#include "kit/ApplicationWindowIcon.h"

#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace forvale;

namespace {

// The policy installed as the application installs it, with an icon of the test's own; the application has none.
class ApplicationWindowIconTest : public ::testing::Test {
protected:
    // The filter is on the application for one test only, and TearDown takes it off so that a
    // later test does not see windows changed by it.
    void SetUp() override { qApp->installEventFilter(&m_policy); }
    void TearDown() override { qApp->removeEventFilter(&m_policy); }

    static QIcon tile()
    {
        QPixmap pixels(64, 64);
        pixels.fill(Qt::blue);
        return QIcon(pixels);
    }
    // A null icon maps to 0, so a window with no icon at all compares equal to 0 rather than to
    // some cache key.
    static qint64 iconKey(const QIcon& icon) { return icon.isNull() ? 0 : icon.cacheKey(); }

    // This is declared before m_policy so that it is built first, because members are initialised
    // in declaration order and the policy is given this icon at construction.
    QIcon m_appIcon = tile();
    ApplicationWindowIcon m_policy { m_appIcon };
};

struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    bool unmanaged;
};

} // namespace

TEST_F(ApplicationWindowIconTest, OnlyWindowsAWindowManagerManagesGetTheIconAsTheirOwn)
{
    const WindowCase cases[] = {
        { "an ordinary window", [] { return std::make_unique<QWidget>(); }, false },
        { "a tool window (the panel)",
            [] { return std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint); }, false },
        { "a dialog", [] { return std::make_unique<QWidget>(nullptr, Qt::Dialog); }, false },
        { "a tooltip made an ordinary window after construction",
            [] {
                auto widget = std::make_unique<QWidget>(nullptr, Qt::ToolTip);
                widget->setWindowFlags(Qt::Window);
                return widget;
            },
            false },
        { "a menu", [] { return std::make_unique<QMenu>(); }, true },
        { "a tooltip", [] { return std::make_unique<QWidget>(nullptr, Qt::ToolTip); }, true },
        { "a window bypassing the window manager (the tray's own)",
            [] { return std::make_unique<QWidget>(nullptr, Qt::Window | Qt::BypassWindowManagerHint); }, true },
        { "a window made a bypassing tool window after construction (the capsule)",
            [] {
                auto widget = std::make_unique<QWidget>();
                widget->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
                return widget;
            },
            true },
    };
    // With no application icon, a widget without an icon of its own reports a null one, so a key
    // of 0 means the policy gave it nothing.
    ASSERT_TRUE(QApplication::windowIcon().isNull());
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> window = c.make();
        EXPECT_EQ(ApplicationWindowIcon::isUnmanaged(*window), c.unmanaged);
        window->winId(); // the native window, as a first show makes it
        ASSERT_NE(window->windowHandle(), nullptr);
        // For a menu the expected key is 0, and for a dialog it is the tile's cache key.
        const qint64 expected = c.unmanaged ? 0 : iconKey(m_appIcon);
        EXPECT_EQ(iconKey(window->windowIcon()), expected);
        // What the native window holds once it is made.
        EXPECT_EQ(iconKey(window->windowHandle()->icon()), expected);
    }
}

TEST_F(ApplicationWindowIconTest, AnIconOfTheWindowsOwnIsKept)
{
    QPixmap own(16, 16);
    own.fill(Qt::red);
    const QIcon ownIcon(own);
    for (const Qt::WindowFlags flags : { Qt::WindowFlags(Qt::ToolTip), Qt::WindowFlags(Qt::Window) }) {
        QWidget window;
        window.setWindowIcon(ownIcon);
        window.setWindowFlags(flags);
        window.winId();
        EXPECT_EQ(window.windowIcon().cacheKey(), ownIcon.cacheKey());
        EXPECT_EQ(window.windowHandle()->icon().cacheKey(), ownIcon.cacheKey());
    }
}
