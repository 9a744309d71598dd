#pragma once

#include "platform/Alerts.h"

namespace forvale {

// Alerts as Qt message boxes. Callable from any thread: another thread waits while the main thread shows the box.
class QtAlerts final : public Alerts {
public:
    int run(const Alert& alert) override;

private:
    static int runOnMainThread(const Alert& alert);
};

} // namespace forvale
