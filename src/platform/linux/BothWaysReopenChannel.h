#pragma once

#include "platform/ReopenChannel.h"
#include "platform/linux/ReopenTransport.h"
#include "platform/linux/StartupNotification.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <memory>
#include <vector>

namespace forvale {

// The copies meet whichever way each was started: the running copy listens on every way it has (the session bus when
// it had one at launch, the runtime socket when it has a runtime folder), and a later launch asks on every way its own
// environment gives, at once; the first answer counts. A request that reaches the running copy both ways is acted on
// once, and the launcher's startup notification it carries is applied around the reopening (`StartupNotification`).
class BothWaysReopenChannel final : public ReopenChannel {
public:
    // `ways`: the session bus's and the runtime socket's. `peerCheck`: who may answer (the instance lock's holder).
    // `startupIds`: what this launch's launcher handed it, passed on when it asks.
    BothWaysReopenChannel(std::vector<std::unique_ptr<ReopenTransport>> ways, ReopenTransport::PeerCheck peerCheck,
        const StartupIds& startupIds, std::chrono::milliseconds patience, QObject* parent = nullptr);
    ~BothWaysReopenChannel() override;

    // True when it listens on one way at least.
    bool listen() override;
    bool askToReopen() override;

private:
    void take(const ReopenRequest& request, ReopenTransport::Done done);
    void remember(const QByteArray& id);

    std::vector<std::unique_ptr<ReopenTransport>> m_ways;
    StartupIds m_startupIds;
    std::chrono::milliseconds m_patience;
    StartupNotification m_startupNotification;
    // Requests being taken, each with whoever waits for its outcome: the same request may come both ways.
    QHash<QByteArray, QList<ReopenTransport::Done>> m_taking;
    // The latest requests acted on, so that the second way's copy of one is answered without acting again.
    QList<QByteArray> m_recent;
    quint64 m_unnamed = 0;
};

} // namespace forvale
