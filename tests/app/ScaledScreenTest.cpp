// The application on a large screen at the scale factors a high-density desktop runs at, with and without a
// compositing manager: the pointer comes from xdotool and what shows is read back from the X server.
#include "Desktop.h"

#include <QColor>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace forvale;

namespace {

const QSize screenPixels(2880, 1800);

// The X server of the test's desktop, asked directly for a pixel of the screen.
class Screen {
public:
    explicit Screen(const QString& display)
        : m_connection(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        if (!xcb_connection_has_error(m_connection))
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~Screen() { xcb_disconnect(m_connection); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool isConnected() const { return m_root != 0; }

    std::optional<QColor> pixel(const QPoint& at) const
    {
        const xcb_get_image_cookie_t cookie = xcb_get_image(
            m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, std::int16_t(at.x()), std::int16_t(at.y()), 1, 1, ~0U);
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(m_connection, cookie, nullptr), &std::free);
        if (!reply || xcb_get_image_data_length(reply.get()) < 3)
            return std::nullopt;
        const std::uint8_t* bgr = xcb_get_image_data(reply.get());
        return QColor(bgr[2], bgr[1], bgr[0]);
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
};

// Two points near the top edge, inside the narrowest open capsule (340 points) and outside the closed one (198), are
// its dark glass while it is open and the grey or white desktop while it is not.
std::optional<bool> capsuleOpen(const Screen& screen, qreal scale)
{
    const int centre = screenPixels.width() / 2;
    const int offset = int(std::lround(160 * scale));
    const int y = int(std::lround(3 * scale));
    std::optional<bool> open;
    for (const int x : { centre - offset, centre + offset }) {
        const std::optional<QColor> colour = screen.pixel(QPoint(x, y));
        if (!colour)
            return std::nullopt;
        const int lightness = colour->lightness();
        const std::optional<bool> here
            = lightness < 60 ? std::optional(true) : (lightness > 100 ? std::optional(false) : std::nullopt);
        if (!here || (open && *open != *here))
            return std::nullopt; // half open: moving
        open = here;
    }
    return open;
}

bool movePointer(const test::Desktop& desktop, const QPoint& point)
{
    return desktop.xdotool({ QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()) })
        .has_value();
}

} // namespace

// On a 2880 × 1800 screen the strip that opens the capsule is 230 × 10 points at the top centre, whatever the
// scale: at 2 it is 460 × 20 pixels around x = 1440. With a compositing manager its input region was once set in
// points where the X server takes pixels, so at 2 only a strip left of the centre opened the capsule.
TEST(ScaledScreen, TheStripAtTheTopCentreOpensTheCapsuleAtEveryScale)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("trayer"),
        QStringLiteral("xdotool"), QStringLiteral("xprop"), QStringLiteral("xcompmgr"));
    for (const bool compositor : { true, false }) {
        SCOPED_TRACE(compositor ? "with a compositing manager" : "without a compositing manager");
        test::Desktop desktop;
        ASSERT_TRUE(desktop.start({ QStringLiteral("%1x%2x24").arg(screenPixels.width()).arg(screenPixels.height()),
            compositor, { QStringLiteral("-wr") } }))
            << desktop.error().toStdString();
        const Screen screen(desktop.display());
        ASSERT_TRUE(screen.isConnected());
        for (const qreal scale : { 1.25, 1.5, 2.0 }) {
            SCOPED_TRACE(scale);
            test::ForvaleProcess app(desktop.display());
            app.setEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
            const QPoint away(screenPixels.width() / 2, screenPixels.height() - 200);
            ASSERT_TRUE(movePointer(desktop, away));
            ASSERT_TRUE(test::markOnboarded("notch.intro.flashed=true\n") && app.start());
            ASSERT_TRUE(
                test::waitUntil([&] { return desktop.trayIcon() && capsuleOpen(screen, scale) == false; }, 15000))
                << app.output().toStdString();

            const qreal centre = screenPixels.width() / 2.0;
            const int top = int(std::lround(2 * scale));
            // The centre and 100 points either side, as a user reaches for it, open the capsule.
            for (const qreal x : { centre, centre - 100 * scale, centre + 100 * scale }) {
                SCOPED_TRACE(x);
                ASSERT_TRUE(movePointer(desktop, QPoint(int(std::lround(x)), top)));
                EXPECT_TRUE(test::waitUntil([&] { return capsuleOpen(screen, scale) == true; }, 5000));
                ASSERT_TRUE(movePointer(desktop, away));
                ASSERT_TRUE(test::waitUntil([&] { return capsuleOpen(screen, scale) == false; }, 5000));
            }
        }
    }
}
