#include "platform/linux/QtStatusItem.h"

#include "PrivateBus.h"
#include "support/TestEnvironment.h"
#include "XvfbServer.h"

#include <QDBusConnection>
#include <QImage>
#include <QMutex>
#include <QThread>
#include <QPainter>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <cstdlib>
#include <memory>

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
    // The bodies shown, read from any thread: the service may answer on a thread of its own.
    QStringList bodies() const
    {
        const QMutexLocker lock(&m_mutex);
        QStringList texts;
        for (const Shown& one : shown)
            texts.append(one.body);
        return texts;
    }

public slots:
    QStringList GetCapabilities() { return m_capabilities; }
    uint Notify(const QString& application, uint, const QString&, const QString& summary, const QString& body,
        const QStringList&, const QVariantMap&, int)
    {
        const QMutexLocker lock(&m_mutex);
        shown.append({ application, summary, body });
        return uint(shown.size());
    }

private:
    QStringList m_capabilities;
    mutable QMutex m_mutex;
};

namespace {

const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// The item's question whether a service runs, asked as it is made, has been answered by the bus: a service that
// takes its name after this was not running at launch, as one the desktop starts on demand.
void waitForTheItemsFirstQuestion(QDBusConnection& tray)
{
    // One connection's messages are answered in the order sent.
    QDBusMessage owned = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("NameHasOwner"));
    owned << notificationsName;
    ASSERT_EQ(tray.call(owned).type(), QDBusMessage::ReplyMessage);
}

// The notification service on a thread of its own, as a separate process would be: it answers while the item waits.
class ServiceThread {
public:
    ServiceThread(test::PrivateBus& bus, const QStringList& capabilities)
        : service(capabilities)
    {
        m_thread.start();
        service.moveToThread(&m_thread);
        QDBusConnection desktop = bus.connect(QStringLiteral("desktop"));
        m_registered = desktop.registerObject(notificationsPath, &service, QDBusConnection::ExportAllSlots)
            && desktop.registerService(notificationsName);
    }
    ~ServiceThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    bool isRegistered() const { return m_registered; }

    FakeNotifications service;

private:
    QThread m_thread;
    bool m_registered = false;
};

} // namespace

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

// A service the desktop starts on demand was not running when the item was made, so it has not said whether it reads
// markup. A warning whose text reads the same either way is sent at once, and reaches the service although the item
// (as the whole process at a system's shutdown) is gone right after: it waited for that answer, and died first.
TEST(QtStatusItem, AWarningThatNeedsNoEscapingGoesAtOnceToAServiceStartedLater)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"));
    const QString plain
        = QStringLiteral("Your note couldn’t be kept for later. Once Forvale quits, it is lost: “Mine”.");
    for (const bool markup : { true, false }) {
        SCOPED_TRACE(markup ? "a service that reads markup" : "a service of plain text");
        test::PrivateBus bus;
        ASSERT_TRUE(bus.start());
        QDBusConnection tray = bus.connect(QStringLiteral("tray"));
        QStringList ownNotices;
        auto item
            = std::make_unique<QtStatusItem>([&](const QString&, const QString& text) { ownNotices << text; }, tray);
        waitForTheItemsFirstQuestion(tray);
        ServiceThread started(
            bus, markup ? QStringList { QStringLiteral("body"), QStringLiteral("body-markup") } : QStringList());
        ASSERT_TRUE(started.isRegistered());

        item->showWarning(QStringLiteral("Forvale"), plain);
        item.reset();
        EXPECT_TRUE(test::waitUntil([&] { return !started.service.bodies().isEmpty(); }, 5000));
        EXPECT_EQ(started.service.bodies().join(u'|').toStdString(), plain.toStdString());
        EXPECT_TRUE(ownNotices.isEmpty());
    }
}

// As the application ends, a warning is handed to the service and waited for (its question whether the service reads
// markup too, where the text needs escaping), within the time-out: it is with the service when the call returns,
// before anything could run later. Where no service takes it the caller hears so; the item's own notice would end
// with the process, unseen, so none is shown.
TEST(QtStatusItem, AWarningBeforeTheEndIsWithTheServiceWhenTheCallReturns)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"));
    const QString message = QStringLiteral("Nothing could be kept in <data>/kept-notes.json & more.");
    const struct {
        const char* name;
        bool bus;
        std::optional<QStringList> service; // its capabilities; none: no service
        std::optional<QString> body; // what the service shows; none: nothing reached it
    } cases[] = {
        { "a service that reads markup, started on demand", true,
            QStringList { QStringLiteral("body"), QStringLiteral("body-markup") },
            QStringLiteral("Nothing could be kept in &lt;data&gt;/kept-notes.json &amp; more.") },
        { "a service of plain text, started on demand", true, QStringList { QStringLiteral("body") }, message },
        { "no service", true, std::nullopt, std::nullopt },
        { "no bus", false, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::PrivateBus bus;
        ASSERT_TRUE(bus.start());
        QDBusConnection tray = c.bus ? bus.connect(QStringLiteral("tray")) : QDBusConnection(QStringLiteral("no bus"));
        QStringList ownNotices;
        QtStatusItem item([&](const QString&, const QString& text) { ownNotices << text; }, tray);
        std::unique_ptr<ServiceThread> started;
        if (c.bus)
            waitForTheItemsFirstQuestion(tray);
        if (c.service) {
            started = std::make_unique<ServiceThread>(bus, *c.service);
            ASSERT_TRUE(started->isRegistered());
        }

        EXPECT_EQ(
            item.showWarningBeforeExit(QStringLiteral("Forvale couldn’t keep your note"), message), c.body.has_value());
        if (c.body)
            EXPECT_EQ(started->service.bodies().join(u'|').toStdString(), c.body->toStdString())
                << "there before anything else ran";
        QCoreApplication::processEvents();
        EXPECT_TRUE(ownNotices.isEmpty());
    }
}

#include "QtStatusItemTest.moc"
