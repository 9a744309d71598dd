#pragma once

#include "platform/Alerts.h"

#include <QFont>
#include <QPalette>

#include <functional>
#include <optional>

class QMessageBox;
class QPushButton;

namespace forvale {

// Alerts as Qt message boxes, in the given palette and font (the application's dark palette and its own font) when
// there are some, with the buttons and the finish the application's look gives them, and never narrower than
// `minimumWidth`, so a short text does not leave the rest wrapped into a cramped column. Callable from any thread:
// another thread waits while the main thread shows the box.
class QtAlerts final : public Alerts {
public:
    static constexpr int minimumWidth = 420;

    // What the application's look adds to a box.
    struct Look {
        // Makes one of the box's buttons, the box's default (the first) or another; none: the style's own buttons.
        std::function<QPushButton*(const QString& title, bool isDefault)> makeButton;
        // Finishes the box once its texts and buttons are in (a focus ring over its buttons, say).
        std::function<void(QMessageBox& box)> finish;
    };

    explicit QtAlerts(
        std::optional<QPalette> palette = std::nullopt, std::optional<QFont> font = std::nullopt, Look look = {});
    int run(const Alert& alert) override;

private:
    int runOnMainThread(const Alert& alert) const;

    std::optional<QPalette> m_palette;
    std::optional<QFont> m_font;
    Look m_look;
};

} // namespace forvale
