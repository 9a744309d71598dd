#pragma once

#include "platform/Alerts.h"

#include <QPalette>

#include <optional>

namespace forvale {

// Alerts as Qt message boxes, in the given palette (the application's dark one) when there is one. Callable from any
// thread: another thread waits while the main thread shows the box.
class QtAlerts final : public Alerts {
public:
    explicit QtAlerts(std::optional<QPalette> palette = std::nullopt);
    int run(const Alert& alert) override;

private:
    int runOnMainThread(const Alert& alert) const;

    std::optional<QPalette> m_palette;
};

} // namespace forvale
