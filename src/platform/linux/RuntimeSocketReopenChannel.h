#pragma once

#include "platform/linux/ReopenTransport.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

#include <sys/types.h>

class QSocketNotifier;

namespace forvale {

// The reopen channel where there is no session bus: a local socket in the user's runtime folder
// (`$XDG_RUNTIME_DIR/forvale/reopen`), in a folder only the user may enter and itself only the user's to read and
// write. Each side checks that the process at the other end runs as the same user (its credentials as the system
// gives them), and talks to no other; the asker, moreover, only to the process that holds the instance lock. A later
// launch connects, writes its request line and waits for "reopened"; closing its end withdraws the request.
class RuntimeSocketReopenChannel final : public ReopenTransport {
public:
    static constexpr std::chrono::milliseconds defaultPatience { 5000 };

    // `runtimeFolder`: the user's runtime folder; none: there is no channel. `patience`: how long a later launch
    // waits for the running copy's answer, the time it takes to listen while it is still launching included.
    explicit RuntimeSocketReopenChannel(QString runtimeFolder = defaultRuntimeFolder(),
        std::chrono::milliseconds patience = defaultPatience, QObject* parent = nullptr);
    ~RuntimeSocketReopenChannel() override;

    // $XDG_RUNTIME_DIR when it is an absolute path, else none.
    static QString defaultRuntimeFolder();
    // Where the running copy listens; none without a runtime folder.
    QString socketPath() const;

    bool listen() override;
    std::unique_ptr<ReopenAttempt> startAsking(const ReopenRequest& request) override;

private:
    class Request;
    class Attempt;

    void acceptRequests();

    QString m_runtimeFolder;
    int m_listener = -1;
    ino_t m_socketInode = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace forvale
