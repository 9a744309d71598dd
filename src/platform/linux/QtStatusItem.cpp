#include "platform/linux/QtStatusItem.h"

#include "platform/linux/Logging.h"
#include "platform/linux/XcbPointer.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

namespace forvale {

namespace {

const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage notificationsCall(const QString& method)
{
    return QDBusMessage::createMethodCall(notificationsService, notificationsPath, notificationsService, method);
}

} // namespace

QtStatusItem::QtStatusItem(Notice ownNotice, QDBusConnection bus, QObject* parent)
    : StatusItem(parent)
    , m_ownNotice(std::move(ownNotice))
    , m_bus(std::move(bus))
{
    learnCapabilities();
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A double click also reports its second click as a trigger, so it is not counted again here.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
            emit activated();
    });
}

QtStatusItem::~QtStatusItem()
{
    m_icon.hide();
}

bool QtStatusItem::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QImage QtStatusItem::tinted(const QImage& image, const QColor& tint)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), result.deviceIndependentSize()), tint);
    return result;
}

QImage QtStatusItem::forAnyTray(const QImage& shape)
{
    const QImage edge = tinted(shape, QColor(0x1C, 0x1C, 0x1E));
    const QImage fill = tinted(shape, QColor(0xF2, 0xF2, 0xF7));
    QImage result(shape.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(shape.devicePixelRatio());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // The dark copy, moved one device pixel each way, makes the edge around the light one.
    const qreal pixel = 1.0 / shape.devicePixelRatio();
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx != 0 || dy != 0)
                painter.drawImage(QPointF(dx * pixel, dy * pixel), edge);
        }
    }
    painter.drawImage(QPointF(0, 0), fill);
    painter.end();
    return result;
}

QImage QtStatusItem::highlightedImage(const QImage& image)
{
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(image.devicePixelRatio());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate(QPointF(0, 0), image.deviceIndependentSize());
    painter.setPen(Qt::NoPen);
    painter.setBrush(highlightPlate);
    painter.drawRoundedRect(plate, plate.width() / 5, plate.height() / 5);
    painter.drawImage(QPointF(0, 0), image);
    return result;
}

void QtStatusItem::setImage(const QImage& image, bool isTemplate)
{
    // Trays neither tint icons nor tell their own colour, and a dark panel is as usual as a light one; the
    // application's palette says nothing about the tray's.
    m_plain = isTemplate ? forAnyTray(image) : image;
    showCurrentImage();
}

void QtStatusItem::showCurrentImage()
{
    m_shown = m_highlighted ? highlightedImage(m_plain) : m_plain;
    m_icon.setIcon(QIcon(QPixmap::fromImage(m_shown)));
}

void QtStatusItem::setToolTip(const QString& toolTip)
{
    m_icon.setToolTip(toolTip);
}

void QtStatusItem::learnCapabilities()
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage running = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("NameHasOwner"));
    running << notificationsService;
    auto* asked = new QDBusPendingCallWatcher(m_bus.asyncCall(running, notificationTimeoutMs), this);
    connect(asked, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<bool> owned = *call;
        if (owned.isError() || !owned.value())
            return;
        askCapabilities([](std::optional<QStringList>) {});
    });
}

void QtStatusItem::askCapabilities(std::function<void(std::optional<QStringList>)> then)
{
    auto* asked = new QDBusPendingCallWatcher(
        m_bus.asyncCall(notificationsCall(QStringLiteral("GetCapabilities")), notificationTimeoutMs), this);
    connect(
        asked, &QDBusPendingCallWatcher::finished, this, [this, then = std::move(then)](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<QStringList> reply = *call;
            if (reply.isError()) {
                then(std::nullopt);
                return;
            }
            m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
            then(reply.value());
        });
}

bool QtStatusItem::readsAlikeEitherWay(const QString& message)
{
    return !message.contains(u'<') && !message.contains(u'>') && !message.contains(u'&');
}

void QtStatusItem::showWarning(const QString& title, const QString& message)
{
    if (!m_bus.isConnected()) {
        showOwnNotice(title, message);
        return;
    }
    // Sent at once: a warning given just before the process ends (a service the desktop starts on demand had not
    // answered yet) was never sent. What the service reads is still learnt, for a later warning that needs it.
    if (m_bodyMarkup || readsAlikeEitherWay(message)) {
        const bool learns = !m_bodyMarkup;
        notify(title, message);
        if (learns)
            askCapabilities([](std::optional<QStringList>) {});
        return;
    }
    // Asked now (a service the desktop starts on demand starts here): whether it reads markup in a body decides how the
    // message goes, as the text of a failure may hold "<" or "&" (a path), which markup would swallow.
    askCapabilities([this, title, message](std::optional<QStringList> capabilities) {
        if (capabilities)
            notify(title, message);
        else
            showOwnNotice(title, message);
    });
}

bool QtStatusItem::showWarningBeforeExit(const QString& title, const QString& message)
{
    // Nothing of the process outlives it, its own notice included, and an answer that comes after its end is never
    // read: the question and the notice are waited for here, each within the time-out.
    if (!m_bus.isConnected())
        return false;
    if (!m_bodyMarkup && !readsAlikeEitherWay(message)) {
        const QDBusReply<QStringList> capabilities
            = m_bus.call(notificationsCall(QStringLiteral("GetCapabilities")), QDBus::Block, notificationTimeoutMs);
        if (!capabilities.isValid())
            return false;
        m_bodyMarkup = capabilities.value().contains(QStringLiteral("body-markup"));
    }
    const QDBusMessage reply = m_bus.call(notifyRequest(title, message), QDBus::Block, notificationTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

QDBusMessage QtStatusItem::notifyRequest(const QString& title, const QString& message) const
{
    QDBusMessage request = notificationsCall(QStringLiteral("Notify"));
    const QString body = m_bodyMarkup.value_or(false) ? message.toHtmlEscaped() : message;
    // Application, no notice to replace, icon, summary, body, no actions, hints, the server's own time-out.
    request << QStringLiteral("Forvale") << uint(0) << QStringLiteral("dialog-warning") << title << body
            << QStringList() << QVariantMap { { QStringLiteral("urgency"), QVariant::fromValue(uchar(1)) } } << -1;
    return request;
}

void QtStatusItem::notify(const QString& title, const QString& message)
{
    auto* sent
        = new QDBusPendingCallWatcher(m_bus.asyncCall(notifyRequest(title, message), notificationTimeoutMs), this);
    connect(sent, &QDBusPendingCallWatcher::finished, this, [this, title, message](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (call->isError())
            showOwnNotice(title, message);
    });
}

void QtStatusItem::showOwnNotice(const QString& title, const QString& message)
{
    if (m_ownNotice)
        m_ownNotice(title, message);
    else
        m_icon.showMessage(title, message, QSystemTrayIcon::Warning);
}

void QtStatusItem::setVisible(bool visible)
{
    if (visible && !isAvailable())
        qCWarning(lcPlatformLinux, "No system tray: the status item cannot be shown");
    m_icon.setVisible(visible);
    (void)iconWindow();
}

QWidget* QtStatusItem::iconWindow() const
{
    if (m_iconWindow || QGuiApplication::platformName() != QLatin1String("xcb"))
        return m_iconWindow;
    // Made by Qt when a tray is there to take the icon in, and kept, hidden, while none is.
    const auto widgets = QApplication::topLevelWidgets();
    const auto icon = std::find_if(widgets.cbegin(), widgets.cend(),
        [](const QWidget* widget) { return widget->objectName() == QLatin1String("QSystemTrayIconSys"); });
    if (icon == widgets.cend())
        return nullptr;
    m_iconWindow = *icon;
    m_iconWindow->installEventFilter(const_cast<QtStatusItem*>(this));
    return m_iconWindow;
}

bool QtStatusItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_iconWindow && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        emit placeChanged();
    return StatusItem::eventFilter(watched, event);
}

// Trays draw no pressed look of their own, so the icon is swapped for one on a plate.
void QtStatusItem::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    if (!m_plain.isNull())
        showCurrentImage();
}

QRect QtStatusItem::geometry() const
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return m_icon.geometry();
    // On X the icon is a window of Qt's that the tray takes in as its child (XEmbed). Qt does not follow that
    // reparenting and reports the window where it was made, at the screen's origin, so the server is asked.
    const QWidget* icon = iconWindow();
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!icon || icon->internalWinId() == 0 || !x11 || !x11->connection())
        return {};
    return embeddedGeometry(x11->connection(), static_cast<quint32>(icon->internalWinId()));
}

QRect QtStatusItem::embeddedGeometry(xcb_connection_t* connection, quint32 window)
{
    const XcbPointer<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    // Still a top-level window: no tray has taken the icon in yet, so it is nowhere to be seen.
    if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
        return {};
    const XcbPointer<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    const XcbPointer<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, tree->root, 0, 0), nullptr));
    if (!geometry || !origin || !origin->same_screen)
        return {};
    // Qt works in device-independent pixels; the server in device pixels.
    const qreal ratio = qApp->devicePixelRatio();
    return QRect(QPoint(qRound(origin->dst_x / ratio), qRound(origin->dst_y / ratio)),
        QSize(qRound(geometry->width / ratio), qRound(geometry->height / ratio)));
}

} // namespace forvale
