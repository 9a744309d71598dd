#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace forvale {

// The desktop session around the application. Signals arrive on the main thread.
class Workspace : public QObject {
    Q_OBJECT
public:
    ~Workspace() override = default;

    // The identifier of the application in front (its desktop-file id, else its window class); none when no
    // application is in front or it has no identifier. A desktop that cannot tell answers none.
    virtual std::optional<QString> frontmostApplicationId() const { return std::nullopt; }
    // Whether the user asked the desktop for less motion; animations then fade instead of moving.
    virtual bool reduceMotion() const { return false; }
    // Whether a compositing manager blends translucent windows over the desktop; without one a translucent
    // window shows black where it is clear. A desktop that cannot tell answers false.
    virtual bool hasCompositingManager() const { return false; }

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
