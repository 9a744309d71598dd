#include "platform/linux/QtStatusItem.h"

#include "PrivateBus.h"
#include "support/TestEnvironment.h"
#include "XvfbServer.h"

#include <QDBusConnection>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

using namespace forvale;

TEST(QtStatusItem, TintsATemplateImageKeepingItsShape)
{
    QImage shape(4, 2, QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(2);
    shape.fill(Qt::transparent);
    shape.setPixelColor(0, 0, QColor(0, 0, 0, 255));
    shape.setPixelColor(1, 0, QColor(0, 0, 0, 128));

    const QImage tinted = QtStatusItem::tinted(shape, QColor(240, 240, 240));
    EXPECT_EQ(tinted.size(), shape.size());
    EXPECT_EQ(tinted.devicePixelRatio(), 2);
    EXPECT_EQ(tinted.pixelColor(0, 0), QColor(240, 240, 240, 255));
    EXPECT_NEAR(tinted.pixelColor(1, 0).alpha(), 128, 1);
    EXPECT_NEAR(tinted.pixelColor(1, 0).red(), 240, 2);
    EXPECT_EQ(tinted.pixelColor(2, 0).alpha(), 0);
}

// The welcome points at the item: highlighted, it shows on a plate, and the image it shows follows later changes.
TEST(QtStatusItem, HighlightedItShowsOnAPlateUntilUnhighlighted)
{
    QImage shape(36, 36, QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(2);
    shape.fill(Qt::transparent);
    shape.setPixelColor(18, 18, Qt::black);
    QImage dot = shape;
    dot.fill(QColor(0x30, 0xD1, 0x58));

    const auto onPlate = [](const QImage& image) {
        const QColor corner = image.pixelColor(6, 6);
        return std::abs(corner.alpha() - QtStatusItem::highlightPlate.alpha()) <= 2
            && std::abs(corner.blue() - QtStatusItem::highlightPlate.blue()) <= 2;
    };
    QtStatusItem item;
    item.setHighlighted(true); // before any image: kept for the first
    item.setImage(shape, true);
    const QImage plain = QtStatusItem::forAnyTray(shape);
    EXPECT_TRUE(onPlate(item.shownImage()));
    EXPECT_FALSE(onPlate(plain));
    EXPECT_EQ(item.shownImage().pixelColor(18, 18), plain.pixelColor(18, 18)) << "the shape is drawn over the plate";

    // A new image while highlighted stays on the plate; a colour image covering it all hides it.
    item.setImage(dot, false);
    EXPECT_EQ(item.shownImage().pixelColor(6, 6), QColor(0x30, 0xD1, 0x58));
    item.setImage(shape, true);
    EXPECT_TRUE(onPlate(item.shownImage()));

    item.setHighlighted(false);
    EXPECT_EQ(item.shownImage(), plain);
    EXPECT_FALSE(item.isHighlighted());
}

// The bricks of the idle icon are a template shape; on a dark panel black bricks vanish. Shown in any tray, the
// shape keeps a clear contrast with the panel whatever its colour.
TEST(QtStatusItem, ATemplateImageReadsOnLightAndDarkTrays)
{
    // Two bricks of 8 by 4 device pixels, two pixels apart, at twice the point size.
    QImage shape(36, 36, QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(2);
    shape.fill(Qt::transparent);
    for (int x = 4; x < 12; ++x) {
        for (int y = 10; y < 14; ++y) {
            shape.setPixelColor(x, y, Qt::black);
            shape.setPixelColor(x + 10, y, Qt::black);
        }
    }
    QtStatusItem item;
    item.setImage(shape, true);
    const QImage shown = item.shownImage();
    ASSERT_EQ(shown.size(), shape.size());
    EXPECT_EQ(shown.devicePixelRatio(), 2);

    const struct {
        const char* tray;
        QColor background;
    } trays[] = {
        { "light", QColor(0xEE, 0xEE, 0xEC) },
        { "dark", QColor(0x20, 0x20, 0x24) },
        { "mid grey", QColor(0x80, 0x80, 0x80) },
        { "dark blue", QColor(0x1A, 0x23, 0x3A) },
    };
    for (const auto& tray : trays) {
        SCOPED_TRACE(tray.tray);
        QImage onTray(shown.size(), QImage::Format_ARGB32_Premultiplied);
        onTray.fill(tray.background);
        QPainter painter(&onTray);
        QImage pixels = shown;
        pixels.setDevicePixelRatio(1); // drawn pixel for pixel
        painter.drawImage(QPoint(0, 0), pixels);
        painter.end();
        // The brick's body or its edge stands out clearly from the panel, all around the brick.
        const int backgroundGray = qGray(tray.background.rgb());
        const auto contrast = [&](int x, int y) { return std::abs(qGray(onTray.pixel(x, y)) - backgroundGray); };
        const int body = contrast(7, 12);
        for (const QPoint edge : { QPoint(3, 12), QPoint(12, 12), QPoint(7, 9), QPoint(7, 14) })
            EXPECT_GT(std::max(body, contrast(edge.x(), edge.y())), 90) << edge.x() << "," << edge.y();
        EXPECT_EQ(onTray.pixelColor(30, 30), tray.background) << "outside the shape nothing is drawn";
    }
    // The edge separates the two bricks: between them the colour is not the bricks' own.
    EXPECT_NE(shown.pixelColor(12, 12), shown.pixelColor(8, 12));
}

// Without a tray (as under the offscreen platform) the item still takes every call.
TEST(QtStatusItem, WorksWithoutATray)
{
    QtStatusItem item;
    QImage image(36, 36, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    item.setImage(image, true);
    item.setToolTip(QStringLiteral("Forvale"));
    item.setVisible(true);
    item.setHighlighted(true);
    EXPECT_FALSE(item.isOccluded());
    if (!item.isAvailable()) {
        EXPECT_TRUE(item.geometry().isEmpty());
    }
    item.setVisible(false);
}

// A tray takes the icon's window in as its child; where it shows is where the server says, relative to the root.
TEST(QtStatusItem, AnEmbeddedIconIsWhereTheServerPutsIt)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"));
    test::XvfbServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

    // A tray 200 × 24 at (800, 0) and the icon 22 × 22 at (151, 1) inside it; the icon made at the origin first.
    const xcb_window_t tray = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, tray, root, 800, 0, 200, 24, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_window_t icon = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, icon, root, 0, 0, 22, 22, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(connection);
    EXPECT_EQ(QtStatusItem::embeddedGeometry(connection, icon), QRect()) << "not taken in by a tray yet";

    xcb_reparent_window(connection, icon, tray, 151, 1);
    xcb_flush(connection);
    EXPECT_EQ(QtStatusItem::embeddedGeometry(connection, icon), QRect(951, 1, 22, 22));
    EXPECT_EQ(QtStatusItem::embeddedGeometry(connection, 0x7fffff), QRect()) << "a window that is gone";
    xcb_disconnect(connection);
}

// A stand-in for the desktop's notification service: says what it reads and keeps what it is asked to show.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotifications(QStringList capabilities)
        : m_capabilities(std::move(capabilities))
    {
    }

    struct Shown {
        QString application;
        QString summary;
        QString body;
    };
    QList<Shown> shown;

public slots:
    QStringList GetCapabilities() { return m_capabilities; }
    uint Notify(const QString& application, uint, const QString&, const QString& summary, const QString& body,
        const QStringList&, const QVariantMap&, int)
    {
        shown.append({ application, summary, body });
        return uint(shown.size());
    }

private:
    QStringList m_capabilities;
};

// A warning goes to the desktop's notification service, which draws it in the desktop's look and place (its body as
// plain text where the service reads markup, so a "<" or "&" in a failure's text shows as typed); where there is no
// service, or no bus, it is the application's own notice, never Qt's light balloon.
TEST(QtStatusItem, AWarningIsTheDesktopsNotificationElseTheApplicationsOwnNotice)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"));
    const QString title = QStringLiteral("Forvale");
    const QString message = QStringLiteral("Something other than a file stands at <data>/sessions.jsonl & more.");
    struct Case {
        const char* name;
        bool bus;
        std::optional<QStringList> service; // its capabilities; none: no service
        std::optional<QString> body; // what the service shows; none: the application's own notice
    };
    const Case cases[] = {
        { "a service that reads markup", true, QStringList { QStringLiteral("body"), QStringLiteral("body-markup") },
            QStringLiteral("Something other than a file stands at &lt;data&gt;/sessions.jsonl &amp; more.") },
        { "a service of plain text", true, QStringList { QStringLiteral("body") }, message },
        { "no service", true, std::nullopt, std::nullopt },
        { "no bus", false, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PrivateBus bus;
        ASSERT_TRUE(bus.start());
        QDBusConnection desktop = bus.connect(QStringLiteral("desktop"));
        FakeNotifications service(c.service.value_or(QStringList()));
        if (c.service) {
            ASSERT_TRUE(desktop.registerObject(
                QStringLiteral("/org/freedesktop/Notifications"), &service, QDBusConnection::ExportAllSlots));
            ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.Notifications")));
        }
        QStringList ownNotices;
        QtStatusItem item([&](const QString& heading, const QString& text) { ownNotices << heading + u'\n' + text; },
            c.bus ? bus.connect(QStringLiteral("tray")) : QDBusConnection(QStringLiteral("no bus")));

        item.showWarning(title, message);
        ASSERT_TRUE(test::waitUntil([&] { return !service.shown.isEmpty() || !ownNotices.isEmpty(); }, 5000));
        if (c.body) {
            ASSERT_EQ(service.shown.size(), 1);
            EXPECT_EQ(service.shown[0].application, QStringLiteral("Forvale"));
            EXPECT_EQ(service.shown[0].summary, title);
            EXPECT_EQ(service.shown[0].body, *c.body);
            EXPECT_TRUE(ownNotices.isEmpty());
        } else {
            EXPECT_EQ(ownNotices, QStringList { title + u'\n' + message });
            EXPECT_TRUE(service.shown.isEmpty());
        }
    }
}

#include "QtStatusItemTest.moc"
