/*
 * Tests for an application-wide event filter that gives windows it counts as unmanaged (menus,
 * tooltips and windows that bypass the window manager) a bare icon, while ordinary, tool and
 * dialog windows keep the application's icon. The fixture sets a known application icon and
 * installs the filter, and puts both back afterwards. Each case builds its window, checks the
 * classification, then forces the native window with winId so the check covers the icon the native
 * window holds as well as the widget's. An icon a window sets for itself is kept, and the bare
 * icon is a single fully transparent pixel.
 */
#include "kit/UnmanagedWindowIcon.h"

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

// The application's icon for the test's length, the policy installed as the application installs it.
class UnmanagedWindowIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved so TearDown can give later tests the application icon they had before.
        m_before = QApplication::windowIcon();
        // A solid 64 × 64 tile gives an icon with its own cache key to compare against.
        QPixmap tile(64, 64);
        tile.fill(Qt::blue);
        m_appIcon = QIcon(tile);
        QApplication::setWindowIcon(m_appIcon);
        // Installed before any test window exists, so the filter sees the events each window sends
        // while its native window is made.
        qApp->installEventFilter(&m_policy);
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&m_policy);
        QApplication::setWindowIcon(m_before);
    }

    // Icons are compared by cache key; a null icon maps to 0, so a window with no icon never
    // matches a real one.
    static qint64 iconKey(const QIcon& icon) { return icon.isNull() ? 0 : icon.cacheKey(); }

    UnmanagedWindowIcon m_policy;
    QIcon m_appIcon;
    QIcon m_before;
};

// A named factory for one kind of window, with whether the filter should count it as unmanaged.
struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    bool unmanaged;
};

} // namespace

TEST_F(UnmanagedWindowIconTest, OnlyWindowsNoWindowManagerManagesGoWithoutTheApplicationsIcon)
{
    const WindowCase cases[] = {
        { "an ordinary window", [] { return std::make_unique<QWidget>(); }, false },
        { "a tool window (the panel)",
            [] { return std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint); }, false },
        { "a dialog", [] { return std::make_unique<QWidget>(nullptr, Qt::Dialog); }, false },
        { "a menu", [] { return std::make_unique<QMenu>(); }, true },
        { "a tooltip", [] { return std::make_unique<QWidget>(nullptr, Qt::ToolTip); }, true },
        { "a window bypassing the window manager (the tray's own)",
            [] { return std::make_unique<QWidget>(nullptr, Qt::Window | Qt::BypassWindowManagerHint); }, true },
        { "a window made a bypassing tool window after construction (the capsule)",
            [] {
                auto widget = std::make_unique<QWidget>();
                // The flags change after construction, so the classification has to read the flags
                // as they stand when the native window is made.
                widget->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
                return widget;
            },
            true },
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> window = c.make();
        EXPECT_EQ(UnmanagedWindowIcon::isUnmanaged(*window), c.unmanaged);
        window->winId(); // the native window, as a first show makes it
        ASSERT_NE(window->windowHandle(), nullptr);
        // Unmanaged windows must carry the bare icon's key, and all others the blue tile's key.
        const qint64 expected = iconKey(c.unmanaged ? UnmanagedWindowIcon::bareIcon() : m_appIcon);
        EXPECT_EQ(iconKey(window->windowIcon()), expected);
        // What the native window holds once it is made.
        EXPECT_EQ(iconKey(window->windowHandle()->icon()), expected);
    }
}

TEST_F(UnmanagedWindowIconTest, AnIconOfTheWindowsOwnIsKept)
{
    QPixmap own(16, 16);
    own.fill(Qt::red);
    const QIcon ownIcon(own);
    QWidget tip;
    // The icon is set before the tooltip flag, and it must survive both the flag change and the
    // creation of the native window.
    tip.setWindowIcon(ownIcon);
    tip.setWindowFlags(Qt::ToolTip);
    tip.winId();
    EXPECT_EQ(tip.windowIcon().cacheKey(), ownIcon.cacheKey());
    EXPECT_EQ(tip.windowHandle()->icon().cacheKey(), ownIcon.cacheKey());
}

TEST(UnmanagedWindowIcon, TheBareIconIsOneClearPixel)
{
    const QIcon icon = UnmanagedWindowIcon::bareIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), QList<QSize> { QSize(1, 1) });
    EXPECT_EQ(qAlpha(icon.pixmap(QSize(1, 1)).toImage().pixel(0, 0)), 0);
}
