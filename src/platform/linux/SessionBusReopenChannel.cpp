#include "platform/linux/SessionBusReopenChannel.h"

#include "platform/MainThread.h"
#include "platform/linux/Logging.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <optional>

namespace forvale {
namespace {

constexpr char busService[] = "org.freedesktop.DBus";
constexpr char busPath[] = "/org/freedesktop/DBus";
constexpr char noOwner[] = "org.freedesktop.DBus.Error.NameHasNoOwner";
constexpr char unknownService[] = "org.freedesktop.DBus.Error.ServiceUnknown";
// Until the name has an owner (the copy that holds the data may be early in its launch), it is looked up this often.
constexpr std::chrono::milliseconds lookAgain { 50 };

} // namespace

// The object a later launch calls. QtDBus may hand it the call on its own thread: the request is passed to the main
// thread, which takes it and only then answers, so an answer means the running copy has reopened.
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
        const ReopenRequest request
            = ReopenRequest::fromPlatformData(qdbus_cast<QVariantMap>(message.arguments().constFirst()));
        // Dropped unanswered when the channel goes first; it takes this object off the bus before it does.
        SessionBusReopenChannel* channel = m_channel.load(std::memory_order_acquire);
        postToThreadOf(channel, [channel, bus = connection, message, request] {
            channel->take(request, [bus, message](bool reopened) {
                bus.send(reopened ? message.createReply()
                                  : message.createErrorReply(QLatin1String(tooLateError),
                                      QStringLiteral("The request came after its asker stopped waiting")));
            });
        });
        return true;
    }

private:
    // Read on QtDBus's thread, whose hand-over from the main thread goes through locks the sanitizers cannot see.
    std::atomic<SessionBusReopenChannel*> m_channel { nullptr };
};

// Finds the process that owns the name, checks it, and calls it by its unique name, which no other process can
// take over between the check and the call.
class SessionBusReopenChannel::Attempt final : public ReopenAttempt {
public:
    Attempt(const QDBusConnection& bus, const ReopenRequest& request, PeerCheck peerCheck,
        std::chrono::milliseconds patience)
        : m_bus(bus)
        , m_request(request)
        , m_peerCheck(std::move(peerCheck))
        , m_giveUpAt(std::chrono::steady_clock::now() + patience)
    {
    }

    Outcome advance() override
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_call) {
            if (!m_call->isFinished())
                return Outcome::pending;
            const QDBusMessage reply = m_call->reply();
            m_call.reset();
            if (reply.type() == QDBusMessage::ReplyMessage)
                return Outcome::answered;
            // The owner left between the look-up and the call: whoever owns the name next is asked.
            if (reply.errorName() != QLatin1String(unknownService)) {
                qCInfo(lcPlatformLinux, "The running copy did not answer the request to reopen: %s",
                    qUtf8Printable(reply.errorMessage()));
                return Outcome::unanswered;
            }
            m_nextTry = now + lookAgain;
            return Outcome::pending;
        }
        if (now < m_nextTry)
            return Outcome::pending;

        const QDBusMessage owner = askTheBus(QStringLiteral("GetNameOwner"), QLatin1String(serviceName));
        if (owner.type() != QDBusMessage::ReplyMessage) {
            if (owner.errorName() != QLatin1String(noOwner)) {
                qCInfo(lcPlatformLinux, "Cannot look up %s on the session bus: %s", serviceName,
                    qUtf8Printable(owner.errorMessage()));
                return Outcome::unanswered;
            }
            m_nextTry = now + lookAgain;
            return Outcome::pending;
        }
        const QString uniqueName = owner.arguments().value(0).toString();
        if (m_peerCheck) {
            const QDBusMessage process = askTheBus(QStringLiteral("GetConnectionUnixProcessID"), uniqueName);
            bool isNumber = false;
            const qint64 pid = process.arguments().value(0).toLongLong(&isNumber);
            if (process.type() != QDBusMessage::ReplyMessage || !isNumber) {
                // The owner has just left; whoever owns the name next is asked.
                m_nextTry = now + lookAgain;
                return Outcome::pending;
            }
            if (!m_peerCheck(pid)) {
                qCWarning(lcPlatformLinux,
                    "%s is owned on the session bus by process %lld, which is not the running copy of Forvale; "
                    "it is not asked to reopen",
                    serviceName, static_cast<long long>(pid));
                return Outcome::unanswered;
            }
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            uniqueName, QLatin1String(objectPath), QLatin1String(interfaceName), QStringLiteral("Activate"));
        // Nothing is started on the bus's behalf: only a copy that runs may answer.
        call.setAutoStartService(false);
        call << m_request.platformData();
        m_call = m_bus.asyncCall(call, timeLeftMs());
        return Outcome::pending;
    }

private:
    int timeLeftMs() const
    {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(m_giveUpAt - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<qint64>(left.count(), 1));
    }

    // A question to the bus itself, which answers at once unless it is hung.
    QDBusMessage askTheBus(const QString& method, const QString& name) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QLatin1String(busService), QLatin1String(busPath), QLatin1String(busService), method);
        call << name;
        return m_bus.call(call, QDBus::Block, timeLeftMs());
    }

    QDBusConnection m_bus;
    ReopenRequest m_request;
    PeerCheck m_peerCheck;
    std::chrono::steady_clock::time_point m_giveUpAt;
    std::chrono::steady_clock::time_point m_nextTry;
    std::optional<QDBusPendingCall> m_call;
};

SessionBusReopenChannel::SessionBusReopenChannel(
    const QDBusConnection& bus, std::chrono::milliseconds patience, QObject* parent)
    : ReopenTransport(patience, parent)
    , m_bus(bus)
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
    if (!m_bus.isConnected())
        return false;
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
        qCWarning(lcPlatformLinux, "Cannot own %s on the session bus (%s)", serviceName,
            owned.isValid() ? "held by another process" : qUtf8Printable(owned.error().message()));
        return false;
    }
    m_ownsName = true;
    return true;
}

std::unique_ptr<ReopenAttempt> SessionBusReopenChannel::startAsking(const ReopenRequest& request)
{
    if (!m_bus.isConnected())
        return nullptr;
    return std::make_unique<Attempt>(m_bus, request, peerCheck(), patience());
}

} // namespace forvale
