#include "platform/linux/SessionBusReopenChannel.h"

#include "platform/MainThread.h"
#include "platform/linux/Logging.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QThread>
#include <QVariantMap>

#include <atomic>

namespace forvale {

// The object a later launch calls. QtDBus may hand it the call on its own thread: the request is passed to the main
// thread, which announces it and only then answers, so an answer means the running copy has taken the request.
class SessionBusReopenChannel::Activation final : public QDBusVirtualObject {
public:
    explicit Activation(SessionBusReopenChannel& channel) { m_channel.store(&channel, std::memory_order_release); }

    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.Application\">"
                              "<method name=\"Activate\"><arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/>"
                              "</method></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QLatin1String(interfaceName) || message.member() != QLatin1String("Activate")
            || message.signature() != QLatin1String("a{sv}")) {
            return false;
        }
        // Dropped unanswered when the channel goes first; it takes this object off the bus before it does.
        SessionBusReopenChannel* channel = m_channel.load(std::memory_order_acquire);
        postToThreadOf(channel, [channel, bus = connection, reply = message.createReply()] {
            emit channel->reopenRequested();
            bus.send(reply);
        });
        return true;
    }

private:
    // Read on QtDBus's thread, whose hand-over from the main thread goes through locks the sanitizers cannot see.
    std::atomic<SessionBusReopenChannel*> m_channel { nullptr };
};

SessionBusReopenChannel::SessionBusReopenChannel(
    const QDBusConnection& bus, std::chrono::milliseconds patience, QObject* parent)
    : ReopenChannel(parent)
    , m_bus(bus)
    , m_patience(patience)
{
}

SessionBusReopenChannel::~SessionBusReopenChannel()
{
    if (m_ownsName && m_bus.isConnected())
        m_bus.unregisterService(QLatin1String(serviceName));
    if (m_activation)
        m_bus.unregisterObject(QLatin1String(objectPath));
}

bool SessionBusReopenChannel::listen()
{
    if (m_ownsName)
        return true;
    if (!m_bus.isConnected()) {
        qCWarning(lcPlatformLinux, "No session bus: a later launch cannot ask this copy to reopen");
        return false;
    }
    // The object first, so that a caller who finds the name finds the object too.
    if (!m_activation) {
        m_activation = std::make_unique<Activation>(*this);
        if (!m_bus.registerVirtualObject(QLatin1String(objectPath), m_activation.get())) {
            qCWarning(lcPlatformLinux, "Cannot put the reopen object on the session bus: %s",
                qUtf8Printable(m_bus.lastError().message()));
            m_activation.reset();
            return false;
        }
    }
    QDBusConnectionInterface* busInterface = m_bus.interface();
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> owned = busInterface
        ? busInterface->registerService(QLatin1String(serviceName), QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement)
        : QDBusReply<QDBusConnectionInterface::RegisterServiceReply>();
    if (!owned.isValid() || owned.value() != QDBusConnectionInterface::ServiceRegistered) {
        qCWarning(lcPlatformLinux,
            "Cannot own %s on the session bus (%s): a later launch cannot ask this copy to reopen", serviceName,
            owned.isValid() ? "held by another process" : qUtf8Printable(owned.error().message()));
        return false;
    }
    m_ownsName = true;
    return true;
}

bool SessionBusReopenChannel::askToReopen()
{
    if (!m_bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(serviceName), QLatin1String(objectPath),
        QLatin1String(interfaceName), QStringLiteral("Activate"));
    // Nothing is started on the bus's behalf: only a copy that runs may answer.
    call.setAutoStartService(false);
    call << QVariantMap();

    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const qint64 left = m_patience.count() - waited.elapsed();
        if (left <= 0)
            return false;
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, static_cast<int>(left));
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        // The copy that holds the data may not own the name yet, early in its launch: ask again shortly.
        const QString error = reply.errorName();
        if (error != QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            && error != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            qCInfo(lcPlatformLinux, "The running copy did not answer the request to reopen: %s",
                qUtf8Printable(reply.errorMessage()));
            return false;
        }
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 50)));
    }
}

} // namespace forvale
