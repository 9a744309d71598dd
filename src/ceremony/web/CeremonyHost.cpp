#include "ceremony/web/CeremonyHost.h"

#include "ceremony/CeremonyHostProtocol.h"
#include "ceremony/CeremonyOverlayWindow.h"
#include "ceremony/CeremonyPageConfig.h"
#include "ceremony/web/CeremonyWebPage.h"
#include "ceremony/web/Logging.h"

#include <QJsonDocument>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace forvale {
namespace {

// The web channel's object for one page: what the page posts goes to the application as it was posted.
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

} // namespace

CeremonyHost::CeremonyHost(std::function<void(const QByteArray&)> write, std::function<void()> leave, QObject* parent)
    : QObject(parent)
    , m_write(std::move(write))
    , m_leave(std::move(leave))
{
    m_leaveTimer.setSingleShot(true);
    connect(&m_leaveTimer, &QTimer::timeout, this, [this] { m_leave(); });
    m_leaveTimer.start(firstPlayWait);
}

CeremonyHost::~CeremonyHost()
{
    closeWindows();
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

void CeremonyHost::receive(const QByteArray& bytes)
{
    m_lines.append(bytes);
    while (const std::optional<QByteArray> line = m_lines.next())
        handle(*line);
}

void CeremonyHost::inputEnded()
{
    closeWindows();
    m_leave();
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
        play(line->generation, line->frames, line->configuration);
        break;
    case CeremonyHostProtocol::Line::Kind::close:
        if (line->generation != m_generation)
            break;
        closeWindows();
        m_write(CeremonyHostProtocol::closedLine(line->generation));
        m_leaveTimer.start(linger);
        break;
    case CeremonyHostProtocol::Line::Kind::message:
    case CeremonyHostProtocol::Line::Kind::closed:
        break;
    }
}

void CeremonyHost::play(int generation, const QList<QRect>& frames, const QJsonObject& configuration)
{
    m_leaveTimer.stop();
    closeWindows();
    m_generation = generation;
    const QString script = CeremonyPageConfig::script(QJsonDocument(configuration).toJson(QJsonDocument::Compact));
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const int page = static_cast<int>(i);
        auto* port = new PagePort([this, generation, page](const QJsonValue& body) {
            m_write(CeremonyHostProtocol::messageLine(generation, page, body));
        });
        QWidget* view = CeremonyWebPage::createView(frames[i], script, port);
        if (!view) {
            delete port;
            continue;
        }
        auto* window = new CeremonyOverlayWindow(frames[i], view);
        window->show();
        m_windows.emplace_back(window);
    }
}

void CeremonyHost::closeWindows()
{
    for (const QPointer<CeremonyOverlayWindow>& window : std::exchange(m_windows, {})) {
        if (!window)
            continue;
        window->hide();
        window->deleteLater();
    }
}

} // namespace forvale

#include "CeremonyHost.moc"
