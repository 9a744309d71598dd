#pragma once

#include "platform/ReopenChannel.h"

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <memory>

namespace forvale {

// The reopen channel on the session bus, as unique desktop applications have it: the running copy owns the
// well-known name `org.forvale.Forvale` and answers `org.freedesktop.Application.Activate` on
// `/org/forvale/Forvale`; a later launch calls it. The bus lets only the same user's processes reach the name.
class SessionBusReopenChannel final : public ReopenChannel {
public:
    static constexpr std::chrono::milliseconds defaultPatience { 5000 };
    static constexpr const char* serviceName = "org.forvale.Forvale";
    static constexpr const char* objectPath = "/org/forvale/Forvale";
    static constexpr const char* interfaceName = "org.freedesktop.Application";

    // `patience`: how long a later launch waits for the running copy's answer, the time it takes to own the name
    // while it is still launching included.
    explicit SessionBusReopenChannel(
        const QDBusConnection& bus, std::chrono::milliseconds patience = defaultPatience, QObject* parent = nullptr);
    ~SessionBusReopenChannel() override;

    bool listen() override;
    bool askToReopen() override;

private:
    class Activation;

    QDBusConnection m_bus;
    std::chrono::milliseconds m_patience;
    std::unique_ptr<Activation> m_activation;
    bool m_ownsName = false;
};

} // namespace forvale
