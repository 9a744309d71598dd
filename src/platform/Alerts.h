#pragma once

#include <QString>
#include <QStringList>

namespace forvale {

// One modal question or notice: a short message, a longer explanation under it and the buttons in their order.
// The first button is the default one.
struct Alert {
    enum class Style { informational, warning, critical };

    QString text;
    QString informativeText;
    QStringList buttons;
    Style style = Style::warning;
};

// Runs alerts modally. Every text is shown as plain text, never interpreted as markup.
class Alerts {
public:
    static constexpr int noButton = -1;

    virtual ~Alerts() = default;

    // Shows the alert and waits until the user answers it; returns the index of the chosen button in
    // `alert.buttons`, or `noButton` when it was dismissed without one. An alert without buttons gets one "OK".
    virtual int run(const Alert& alert) = 0;
};

} // namespace forvale
