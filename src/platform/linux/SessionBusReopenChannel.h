#pragma once

#include "platform/linux/ReopenTransport.h"

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <memory>

namespace forvale {

// The reopen channel on the session bus, as unique desktop applications have it: the running copy owns the
// well-known name `org.forvale.Forvale` and answers `org.freedesktop.Application.Activate` on
// `/org/forvale/Forvale`; a later launch calls it. The bus lets only the same user's processes reach the name. The
// asker first asks the bus which process owns the name and calls it, by its unique name, only when that process
// holds the instance lock: a program that took the name first does not get the launch.
class SessionBusReopenChannel final : public ReopenTransport {
public:
    static constexpr std::chrono::milliseconds defaultPatience { 5000 };
    static constexpr const char* serviceName = "org.forvale.Forvale";
    static constexpr const char* objectPath = "/org/forvale/Forvale";
    static constexpr const char* interfaceName = "org.freedesktop.Application";
    // The error a request gets when it came after its asker stopped waiting.
    static constexpr const char* tooLateError = "org.forvale.Forvale.Error.TooLate";

    // `patience`: how long a later launch waits for the running copy's answer, the time it takes to own the name
    // while it is still launching included.
    explicit SessionBusReopenChannel(
        const QDBusConnection& bus, std::chrono::milliseconds patience = defaultPatience, QObject* parent = nullptr);
    ~SessionBusReopenChannel() override;

    bool isConnected() const { return m_bus.isConnected(); }

    bool listen() override;
    std::unique_ptr<ReopenAttempt> startAsking(const ReopenRequest& request) override;

private:
    class Activation;
    class Attempt;

    QDBusConnection m_bus;
    std::unique_ptr<Activation> m_activation;
    bool m_ownsName = false;
};

} // namespace forvale
