#pragma once

#include <QObject>

namespace forvale {

// The desktop session around the application. Signals arrive on the main thread.
class Workspace : public QObject {
    Q_OBJECT
public:
    ~Workspace() override = default;

signals:
    // The displays went dark (screen locked or blanked, or the system is about to sleep).
    void screensDidSleep();
    // The displays are back.
    void screensDidWake();

protected:
    explicit Workspace(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
};

} // namespace forvale
