#include "platform/linux/StartupNotification.h"

#include "platform/linux/Logging.h"
#include "platform/linux/XcbPointer.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>

namespace forvale {
namespace {

// How long the panel waits for the server's time before it comes up with the time Qt has: the answer comes within
// milliseconds unless the machine is very busy, and a server that does not answer at all shows no panel either.
constexpr int serverTimeWaitMs = 1000;

xcb_connection_t* qtConnection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    const XcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<quint16>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_ATOM_NONE;
}

xcb_window_t rootOfQtScreen(xcb_connection_t* connection)
{
    char* host = nullptr;
    int displayNumber = 0;
    int screen = 0;
    if (xcb_parse_display(nullptr, &host, &displayNumber, &screen) == 0)
        screen = 0;
    std::free(host);
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; roots.rem > 0 && screen > 0; --screen)
        xcb_screen_next(&roots);
    return roots.rem > 0 ? roots.data->root : XCB_WINDOW_NONE;
}

// The value of a startup message's key, quoted where it must be.
QByteArray messageValue(const QByteArray& value)
{
    if (!value.contains(' ') && !value.contains('"') && !value.contains('\\'))
        return value;
    QByteArray quoted = value;
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + quoted + '"';
}

} // namespace

// Sees the server's notice of the property change before Qt takes its time from it.
class StartupNotification::TimeNotice final : public QAbstractNativeEventFilter {
public:
    TimeNotice(StartupNotification& owner, xcb_window_t window, xcb_atom_t atom)
        : m_owner(owner)
        , m_window(window)
        , m_atom(atom)
    {
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* notice = static_cast<const xcb_property_notify_event_t*>(message);
        if (notice->window == m_window && notice->atom == m_atom) {
            // Qt handles the event once this returns: the panel comes up after that.
            QMetaObject::invokeMethod(
                &m_owner, [owner = &m_owner] { owner->serverTimeKnown(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    StartupNotification& m_owner;
    xcb_window_t m_window;
    xcb_atom_t m_atom;
};

StartupNotification::StartupNotification(QObject* parent)
    : QObject(parent)
{
}

StartupNotification::~StartupNotification()
{
    if (m_timeNotice && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_timeNotice.get());
}

void StartupNotification::present(const StartupIds& ids, std::function<bool()> reopen)
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // Qt's Wayland shell activates the next window with the token it finds here, and takes it away.
        if (!ids.activationToken.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", ids.activationToken);
        (void)reopen();
        qunsetenv("XDG_ACTIVATION_TOKEN");
        return;
    }
    const bool asking = !m_waiting.empty();
    m_waiting.push_back(Waiting { ids, std::move(reopen) });
    if (asking)
        return;
    if (!askServerTime())
        serverTimeKnown();
}

bool StartupNotification::askServerTime()
{
    xcb_connection_t* connection = qtConnection();
    if (!connection)
        return false;
    if (!m_window) {
        m_timeAtom = atomNamed(connection, "_FORVALE_TIME");
        m_beginAtom = atomNamed(connection, "_NET_STARTUP_INFO_BEGIN");
        m_moreAtom = atomNamed(connection, "_NET_STARTUP_INFO");
        if (m_timeAtom == XCB_ATOM_NONE)
            return false;
        // Never shown: Qt selects property changes on every window it makes, and reads their time.
        m_window = std::make_unique<QWindow>();
        m_window->create();
        m_timeNotice = std::make_unique<TimeNotice>(*this, static_cast<xcb_window_t>(m_window->winId()), m_timeAtom);
        QCoreApplication::instance()->installNativeEventFilter(m_timeNotice.get());
        m_giveUp = new QTimer(this);
        m_giveUp->setSingleShot(true);
        m_giveUp->setInterval(serverTimeWaitMs);
        connect(m_giveUp, &QTimer::timeout, this, [this] {
            qCInfo(lcPlatformLinux, "The X server did not tell its time in %d ms", serverTimeWaitMs);
            serverTimeKnown();
        });
    }
    const quint32 nothing = 0;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(m_window->winId()), m_timeAtom,
        XCB_ATOM_CARDINAL, 32, 1, &nothing);
    xcb_flush(connection);
    m_giveUp->start();
    return true;
}

void StartupNotification::serverTimeKnown()
{
    if (m_giveUp)
        m_giveUp->stop();
    std::vector<Waiting> waiting;
    waiting.swap(m_waiting);
    for (Waiting& request : waiting) {
        if (request.reopen() && !request.ids.desktopStartupId.isEmpty())
            endLaunch(request.ids.desktopStartupId);
    }
}

void StartupNotification::endLaunch(const QByteArray& startupId)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection || !m_window || m_beginAtom == XCB_ATOM_NONE || m_moreAtom == XCB_ATOM_NONE)
        return;
    const xcb_window_t root = rootOfQtScreen(connection);
    if (root == XCB_WINDOW_NONE)
        return;
    // Sent to the root window in pieces of 20 bytes, the first as the message's beginning, the last ending with its
    // terminating zero; whoever follows launches listens for property changes there.
    const QByteArray message = "remove: ID=" + messageValue(startupId) + '\0';
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = static_cast<xcb_window_t>(m_window->winId());
    event.type = m_beginAtom;
    constexpr qsizetype piece = sizeof(event.data.data8);
    for (qsizetype sent = 0; sent < message.size(); sent += piece) {
        std::memset(event.data.data8, 0, sizeof(event.data.data8));
        std::memcpy(
            event.data.data8, message.constData() + sent, static_cast<size_t>(std::min(piece, message.size() - sent)));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
        event.type = m_moreAtom;
    }
    xcb_flush(connection);
}

} // namespace forvale
