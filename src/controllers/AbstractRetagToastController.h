#pragma once

#include <QColor>
#include <QString>

namespace forvale {

// What the application model asks of the small toast shown at the top right after a skill switch.
class AbstractRetagToastController {
public:
    virtual ~AbstractRetagToastController() = default;

    // Shows the duration of `seconds` followed by " saved" for the skill the time was saved to, without taking
    // the mouse; closes by itself after 2.0 seconds and replaces a toast still on screen.
    virtual void show(const QString& name, const QColor& color, qint64 seconds) = 0;
};

// Stands in until the toast exists.
class NullRetagToastController final : public AbstractRetagToastController {
public:
    void show(const QString&, const QColor&, qint64) override { }
};

} // namespace forvale
