#include "ceremony/web/CeremonyHost.h"

#include "ceremony/CeremonyHostProtocol.h"
#include "ceremony/CeremonyOverlayWindow.h"
#include "ceremony/CeremonyPageConfig.h"
#include "ceremony/web/CeremonyWebPage.h"
#include "ceremony/web/Logging.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegion>
#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace forvale {
namespace {

// The port of one page: what the page posts goes to the application as it was posted.
class PagePort final : public QObject {
    Q_OBJECT
public:
    PagePort(std::function<void(const QJsonValue&)> forward)
        : m_forward(std::move(forward))
    {
    }
    Q_INVOKABLE void postMessage(const QJsonValue& body) { m_forward(body); }

private:
    std::function<void(const QJsonValue&)> m_forward;
};

// Whether this process may make a user namespace, which the sandbox is built on: tried in a child, which then
// ends, so this process stays as it was.
bool userNamespacesWork()
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        ::_exit(::unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The marker of the frame each window holds on the display, its two cells' middle pixels, read from the X server
// without waiting for it: a look sends the request and takes the answer to the one before, when it has come, so the
// host's main thread, which also brings the page's frames to the display, never waits on a busy server (a server
// grabbed by a screen recorder for milliseconds at every frame held each look that long). The moment read is that much
// older, which only makes the page wait a little longer.
class MarkerReader {
public:
    std::optional<CeremonyHost::Marker> operator()(const QWidget& window)
    {
        const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !window.internalWinId())
            return CeremonyHost::cannotTell;
        xcb_connection_t* connection = x11->connection();
        const WId id = window.internalWinId();
        const auto pending = m_pending.find(id);
        if (pending != m_pending.end()) {
            void* answer = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (!xcb_poll_for_reply(connection, pending->second.sequence, &answer, &error))
                return m_last[id];
            std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
                static_cast<xcb_get_image_reply_t*>(answer), &std::free);
            std::free(error);
            const Pending asked = pending->second;
            m_pending.erase(pending);
            // One gone shows nothing.
            if (!reply)
                return m_last[id] = std::nullopt;
            if (reply->depth != 32
                || xcb_get_image_data_length(reply.get()) < int(sizeof(quint32)) * (asked.second + 1))
                return CeremonyHost::cannotTell;
            quint32 pixels[2] = {};
            const uint8_t* data = xcb_get_image_data(reply.get());
            std::memcpy(&pixels[0], data + sizeof(quint32) * std::size_t(asked.first), sizeof(quint32));
            std::memcpy(&pixels[1], data + sizeof(quint32) * std::size_t(asked.second), sizeof(quint32));
            m_last[id] = CeremonyHost::readMarker(pixels[0], pixels[1]);
        } else {
            // Its first look: the request outlives the window only until the window goes.
            QObject::connect(&window, &QObject::destroyed, qGuiApp, [this, id, connection] { forget(id, connection); });
        }
        const qreal ratio = window.devicePixelRatioF();
        const int cell = CeremonyHost::markerArea.height();
        const Pending next { 0, int(cell / 2 * ratio), int((cell + cell / 2) * ratio) };
        const xcb_get_image_cookie_t cookie
            = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_drawable_t>(id), 0,
                static_cast<int16_t>(next.first), static_cast<uint16_t>(next.second + 1), 1, ~0u);
        xcb_flush(connection);
        m_pending[id] = Pending { cookie.sequence, next.first, next.second };
        return m_last[id];
    }

private:
    struct Pending {
        unsigned sequence = 0;
        // The pixels read, at the middles of the marker's two cells, in the row through their middles: the cells
        // are square, so that row is as far down as the first pixel is along.
        int first = 0;
        int second = 0;
    };

    void forget(WId id, xcb_connection_t* connection)
    {
        const auto pending = m_pending.find(id);
        if (pending != m_pending.end())
            xcb_discard_reply(connection, pending->second.sequence);
        m_pending.erase(id);
        m_last.erase(id);
    }

    std::map<WId, Pending> m_pending;
    std::map<WId, std::optional<CeremonyHost::Marker>> m_last;
};

// Runs a script in the page's own world, where the page's script put what it answers to.
void runInPage(QWidget& view, const QString& script)
{
    if (auto* web = qobject_cast<QWebEngineView*>(&view))
        web->page()->runJavaScript(script);
}

} // namespace

CeremonyHost::CeremonyHost(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    if (!m_services.screens) {
        m_services.screens = [] {
            QList<QRect> frames;
            for (const QScreen* screen : QGuiApplication::screens())
                frames.append(screen->geometry());
            return frames;
        };
    }
    if (!m_services.createPage)
        m_services.createPage = &CeremonyWebPage::createView;
    if (!m_services.monotonicMicroseconds)
        m_services.monotonicMicroseconds = &CeremonyHostProtocol::monotonicMicroseconds;
    if (!m_services.shownMarker)
        m_services.shownMarker
            = [reader = std::make_shared<MarkerReader>()](const QWidget& window) { return (*reader)(window); };
    if (!m_services.epochMilliseconds)
        m_services.epochMilliseconds = [] { return QDateTime::currentMSecsSinceEpoch(); };
    if (!m_services.tellPage)
        m_services.tellPage = &runInPage;
    m_leaveTimer.setSingleShot(true);
    connect(&m_leaveTimer, &QTimer::timeout, this, [this] {
        m_rewarmTimer.stop();
        m_services.leave();
    });
    m_rewarmTimer.setSingleShot(true);
    connect(&m_rewarmTimer, &QTimer::timeout, this, [this] {
        if (!m_pending && m_windows.empty())
            makeWarmPage();
    });
    m_leaveTimer.start(m_services.firstPlayWait);
}

CeremonyHost::~CeremonyHost()
{
    closeWindows();
    delete m_warmPage.data();
}

std::optional<CeremonyHost::Marker> CeremonyHost::readMarker(quint32 drawnAtPixel, quint32 leadPixel)
{
    const auto value = [](quint32 pixel) -> std::optional<int> {
        if ((pixel >> 24) != 0xFF || (pixel & 0xF0F0F0u) != 0)
            return std::nullopt;
        return int((pixel >> 16) & 15) << 8 | int((pixel >> 8) & 15) << 4 | int(pixel & 15);
    };
    const std::optional<int> drawnAt = value(drawnAtPixel);
    const std::optional<int> lead = value(leadPixel);
    if (!drawnAt || !lead)
        return std::nullopt;
    return Marker { *drawnAt, *lead };
}

void CeremonyHost::warmUp()
{
    if (m_generation != 0 || m_pending)
        return;
    makeWarmPage();
}

void CeremonyHost::makeWarmPage()
{
    if (m_warmPage)
        return;
    const QList<QRect> screens = m_services.screens();
    const QRect frame = screens.isEmpty() ? QRect(0, 0, 640, 480) : screens.first();
    // Configured as no play is, and never shown, so it never animates; what it might post goes nowhere.
    auto* port = new PagePort([](const QJsonValue&) {});
    m_warmPage = m_services.createPage(frame, CeremonyPageConfig::script(QByteArray()), port);
    if (!m_warmPage)
        delete port;
}

void CeremonyHost::prepareSandbox()
{
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return;
    const char* why = nullptr;
    if (::geteuid() == 0)
        why = "it cannot run as root";
    else if (!userNamespacesWork())
        why = "the kernel allows no user namespaces";
    if (!why)
        return;
    qCWarning(lcCeremonyWeb, "The ceremony page runs without the web engine's sandbox: %s", why);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void CeremonyHost::prepareEngineFlags()
{
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.split(' ').contains("--process-per-site"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --process-per-site").trimmed());
}

void CeremonyHost::receive(const QByteArray& bytes)
{
    m_lines.append(bytes);
    while (const std::optional<QByteArray> line = m_lines.next())
        handle(*line);
    if (m_pending)
        open(*std::exchange(m_pending, std::nullopt));
}

void CeremonyHost::inputEnded()
{
    m_rewarmTimer.stop();
    m_pending.reset();
    closeWindows();
    delete m_warmPage.data();
    m_services.leave();
}

void CeremonyHost::handle(const QByteArray& text)
{
    const std::optional<CeremonyHostProtocol::Line> line = CeremonyHostProtocol::parse(text);
    if (!line) {
        qCWarning(lcCeremonyWeb, "The ceremony's host ignores a line it does not understand");
        return;
    }
    switch (line->kind) {
    case CeremonyHostProtocol::Line::Kind::play:
        // The play before goes at once, before anything of this one opens.
        m_leaveTimer.stop();
        m_rewarmTimer.stop();
        closeWindows();
        m_generation = line->generation;
        m_pending = Play { line->generation, line->frames, line->configuration, line->beginBy };
        break;
    case CeremonyHostProtocol::Line::Kind::close:
        if (line->generation != m_generation)
            break;
        m_pending.reset();
        closeWindows();
        m_services.write(CeremonyHostProtocol::closedLine(line->generation));
        m_leaveTimer.start(m_services.linger);
        m_rewarmTimer.start(m_services.rewarmDelay);
        break;
    case CeremonyHostProtocol::Line::Kind::message:
    case CeremonyHostProtocol::Line::Kind::closed:
        break;
    }
}

void CeremonyHost::open(const Play& play)
{
    const QString script = CeremonyPageConfig::script(QJsonDocument(play.configuration).toJson(QJsonDocument::Compact));
    const int generation = play.generation;
    const std::optional<qint64> beginBy = play.beginBy;
    // A page that knows the play's clock takes over from the native ceremony: unseen until it has caught up with it.
    const QJsonValue start = play.configuration.value(QStringLiteral("start"));
    const std::optional<qint64> startMs
        = start.isDouble() ? std::optional<qint64>(qint64(start.toDouble())) : std::nullopt;
    const std::optional<qint64> revealBy = beginBy
        ? std::optional<qint64>(*beginBy + qint64(std::chrono::microseconds(revealGrace).count()))
        : std::nullopt;
    // The windows of the play before are gone already.
    for (const CeremonyHostProtocol::Placement& placement :
        CeremonyHostProtocol::placePages(play.frames, m_services.screens())) {
        const int page = placement.page;
        auto window = std::make_shared<QPointer<CeremonyOverlayWindow>>();
        // The page's lines held while it catches up, in the order they came.
        auto held = std::make_shared<std::optional<QList<QByteArray>>>();
        auto* port
            = new PagePort([this, generation, page, window, beginBy, startMs, revealBy, held](const QJsonValue& body) {
                  // Stamped first, before anything else of the host's: the application judges the page by when it
                  // began, not by when the message gets through a busy pipe to a busy main thread.
                  const qint64 now = m_services.monotonicMicroseconds();
                  const QByteArray line
                      = CeremonyHostProtocol::messageLine(generation, page, CeremonyHostProtocol::stamped(body, now));
                  if (*held) {
                      (*held)->append(line);
                      return;
                  }
                  if (*window && CeremonyHostProtocol::isStarted(body)) {
                      if (!beginBy || now < *beginBy) {
                          // A page that begins comes up over whatever is on the screen, the application's native
                          // ceremony too, which it takes over from: told of once the moment it shows there has caught
                          // up, as the native figure then fades.
                          (*window)->raise();
                          if (startMs) {
                              *held = QList<QByteArray> { line };
                              awaitCaughtUp(*window, *startMs, revealBy, held);
                              return;
                          }
                      } else if (generation == m_generation) {
                          // Too late: the native ceremony plays on, and this play's pages stay off the screen. Hidden,
                          // not taken apart: this is a page's own call.
                          for (const QPointer<CeremonyOverlayWindow>& shown : m_windows) {
                              if (shown)
                                  shown->hide();
                          }
                      }
                  }
                  m_services.write(line);
              });
        QWidget* view = m_services.createPage(placement.frame, script, port);
        if (!view) {
            delete port;
            continue;
        }
        *window = new CeremonyOverlayWindow(placement.frame, view);
        // Unseen until it has caught up: a compositing manager draws it fully transparent, while its frames still
        // reach the display, where the marker is read.
        if (startMs)
            (*window)->setWindowOpacity(0);
        (*window)->show();
        m_windows.emplace_back(*window);
    }
    // The warm page stays: taken apart now, its teardown would keep this thread and the renderer the play's pages
    // share with it busy just as those pages load.
}

void CeremonyHost::awaitCaughtUp(CeremonyOverlayWindow* window, qint64 startMs, std::optional<qint64> revealByUs,
    const std::shared_ptr<std::optional<QList<QByteArray>>>& held)
{
    // Owned by the window: a page closed meanwhile takes its check, and its held lines, with it.
    auto* check = new QTimer(window);
    check->setInterval(frameCheckInterval);
    auto askedLead = std::make_shared<qint64>(m_learnedLead * 3 / 4);
    if (*askedLead > 0 && window->content())
        m_services.tellPage(*window->content(), QStringLiteral("ceremonyHandOver.lead(%1)").arg(*askedLead));
    auto seen = std::make_shared<std::optional<Marker>>();
    connect(check, &QTimer::timeout, window, [this, window, check, startMs, revealByUs, held, askedLead, seen] {
        if (revealByUs && m_services.monotonicMicroseconds() >= *revealByUs) {
            // Still behind: it stays unseen, and says nothing more (its "started" would take over from the native
            // ceremony too late, its "done" close it) until the application closes it as late.
            qCDebug(lcCeremonyWeb, "The ceremony page had not caught up in time (%s)",
                *seen ? qPrintable(QStringLiteral("asked to draw %1 ms ahead").arg(*askedLead))
                      : "no frame of it on the display");
            check->stop();
            check->deleteLater();
            if (*held)
                (*held)->clear();
            return;
        }
        const std::optional<Marker> marker = m_services.shownMarker(*window);
        // A frame seen before is only older now than when it came: it tells nothing more of how long frames take.
        if (!marker || marker == *seen)
            return;
        *seen = marker;
        const qint64 nowMs = m_services.epochMilliseconds() - startMs;
        const qint64 shownMs = qint64(marker->drawnAtMs) + marker->leadMs;
        if (shownMs < nowMs + caughtUpMargin.count()) {
            // Its frames take this long to come: drawn that far ahead (and a little more), they come in time. Never
            // less than asked before, so that the page's figure never steps back.
            const qint64 wanted = nowMs - marker->drawnAtMs + leadMargin.count();
            if (wanted > *askedLead && window->content()) {
                *askedLead = wanted;
                m_services.tellPage(*window->content(), QStringLiteral("ceremonyHandOver.lead(%1)").arg(wanted));
            }
            return;
        }
        qCDebug(lcCeremonyWeb, "The ceremony page caught up %lld ms into the play, %lld ms ahead, drawing %d ms ahead",
            nowMs, shownMs - nowMs, marker->leadMs);
        m_learnedLead = marker->leadMs;
        check->stop();
        check->deleteLater();
        // The frames already on their way to the display still carry the marker (4 to 9 of them, until the page's
        // first frame after it hears it is seen comes): its cells are cut out of the window's shape first, which
        // the compositing manager honours, so the native plate beneath shows there instead. The cut stays until the
        // window goes: the X server hands back nothing of a window outside its shape, so when the marker has gone
        // cannot be seen, and what the window's own pixels held there is the marker again once the cut is undone,
        // until its next frame is put there.
        window->setMask(QRegion(window->rect()) - markerArea);
        window->setWindowOpacity(1);
        window->raise();
        if (window->content())
            m_services.tellPage(*window->content(), QStringLiteral("ceremonyHandOver.shown()"));
        for (const QByteArray& line : std::exchange(*held, std::nullopt).value_or(QList<QByteArray>()))
            m_services.write(line);
    });
    check->start();
}

void CeremonyHost::closeWindows()
{
    // Taken apart now, not on a later turn: a page and its web processes are gone before the next play's open.
    // Only ever called from the host's input or its own teardown, never from inside a page's call.
    for (const QPointer<CeremonyOverlayWindow>& window : std::exchange(m_windows, {}))
        delete window.data();
}

} // namespace forvale

#include "CeremonyHost.moc"
