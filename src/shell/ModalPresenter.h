#pragma once

#include "platform/Alerts.h"

#include <functional>

namespace forvale {

// Runs alerts modally over the platform's alerts, from any thread, with the application in the foreground while
// one is up: when it is an accessory of its status item, it becomes a regular application for the alert and goes
// back afterwards; when a window already made it regular, nothing is switched. Everyone who shows an alert does so
// through this presenter (it is an `Alerts` itself), so the rule holds for all of them.
class ModalPresenter final : public Alerts {
public:
    // `isRegular` and `setRegular` read and set the application's activation policy, as `ForegroundActivation` does.
    ModalPresenter(Alerts& alerts, std::function<bool()> isRegular, std::function<void(bool regular)> setRegular);

    // Shows the alert on the main thread and returns the chosen button; a caller on another thread waits until the
    // alert is dismissed (so it must not be a thread the main thread is waiting for).
    int run(const Alert& alert) override;
    // The same, with an alert that `configure` fills in.
    int runAlert(const std::function<void(Alert& alert)>& configure);

private:
    int runOnMainThread(const Alert& alert);

    Alerts& m_alerts;
    std::function<bool()> m_isRegular;
    std::function<void(bool)> m_setRegular;
};

} // namespace forvale
