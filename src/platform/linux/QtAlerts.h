#pragma once

#include "platform/Alerts.h"

#include <QFont>
#include <QPalette>

#include <optional>

namespace forvale {

// Alerts as Qt message boxes, in the given palette and font (the application's dark palette and its own font) when
// there are some, and never narrower than `minimumWidth`, so a short text does not leave the rest wrapped into a
// cramped column. Callable from any thread: another thread waits while the main thread shows the box.
class QtAlerts final : public Alerts {
public:
    static constexpr int minimumWidth = 420;

    explicit QtAlerts(std::optional<QPalette> palette = std::nullopt, std::optional<QFont> font = std::nullopt);
    int run(const Alert& alert) override;

private:
    int runOnMainThread(const Alert& alert) const;

    std::optional<QPalette> m_palette;
    std::optional<QFont> m_font;
};

} // namespace forvale
