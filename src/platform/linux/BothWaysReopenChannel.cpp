#include "platform/linux/BothWaysReopenChannel.h"

#include "platform/linux/Logging.h"

namespace forvale {
namespace {

// Enough for the copies of requests still on their way the other way.
constexpr qsizetype rememberedRequests = 16;

} // namespace

BothWaysReopenChannel::BothWaysReopenChannel(std::vector<std::unique_ptr<ReopenTransport>> ways,
    ReopenTransport::PeerCheck peerCheck, const StartupIds& startupIds, std::chrono::milliseconds patience,
    QObject* parent)
    : ReopenChannel(parent)
    , m_ways(std::move(ways))
    , m_startupIds(startupIds)
    , m_patience(patience)
{
    for (const auto& way : m_ways) {
        way->setPeerCheck(peerCheck);
        way->setHandler(
            [this](const ReopenRequest& request, ReopenTransport::Done done) { take(request, std::move(done)); });
    }
}

BothWaysReopenChannel::~BothWaysReopenChannel()
{
    // The ways go first: no request comes in while the rest is taken down.
    m_ways.clear();
}

bool BothWaysReopenChannel::listen()
{
    bool listening = false;
    for (const auto& way : m_ways)
        listening = way->listen() || listening;
    if (!listening) {
        qCWarning(lcPlatformLinux,
            "Neither a session bus nor a runtime folder ($XDG_RUNTIME_DIR): a later launch cannot ask this copy to "
            "reopen");
    }
    return listening;
}

bool BothWaysReopenChannel::askToReopen()
{
    const auto started = std::chrono::steady_clock::now();
    const ReopenRequest request = ReopenRequest::make(m_startupIds, m_patience);
    std::vector<std::unique_ptr<ReopenAttempt>> attempts;
    for (const auto& way : m_ways)
        attempts.push_back(way->startAsking(request));
    return ReopenAttempt::awaitAnswer(attempts, started, m_patience);
}

void BothWaysReopenChannel::take(const ReopenRequest& request, ReopenTransport::Done done)
{
    if (!request.id.isEmpty() && m_recent.contains(request.id)) {
        done(true);
        return;
    }
    // A request without an id (a launcher calling the interface itself, an earlier version) is one of its own.
    const QByteArray key = request.id.isEmpty() ? QByteArray::number(++m_unnamed) + '#' : request.id;
    auto waiting = m_taking.find(key);
    if (waiting != m_taking.end()) {
        waiting->append(std::move(done));
        return;
    }
    m_taking.insert(key, { std::move(done) });
    m_startupNotification.present(request.startup, [this, key, request] {
        // Checked last: the asker may have given up while the server's time was awaited.
        const bool reopen = !request.isStale();
        if (reopen) {
            emit reopenRequested();
            if (!request.id.isEmpty())
                remember(request.id);
        }
        for (const ReopenTransport::Done& finished : m_taking.take(key))
            finished(reopen);
        return reopen;
    });
}

void BothWaysReopenChannel::remember(const QByteArray& id)
{
    m_recent.append(id);
    if (m_recent.size() > rememberedRequests)
        m_recent.removeFirst();
}

} // namespace forvale
