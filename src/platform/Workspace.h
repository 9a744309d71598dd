#pragma once

#include <QObject>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace forvale {

// An application as the desktop knows it.
struct RunningApplication {
    QString id; // its desktop-file id, else its window class
    QString name; // the name its desktop file gives, else the id
    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// The desktop session around the application. Signals arrive on the main thread.
class Workspace : public QObject {
    Q_OBJECT
public:
    ~Workspace() override = default;

    // The application in front; none when no application is in front, it has no identifier, or it is this
    // application. A desktop that cannot tell answers none.
    virtual std::optional<RunningApplication> frontmostApplication() const { return std::nullopt; }
    // The identifier of the application in front, as above.
    std::optional<QString> frontmostApplicationId() const
    {
        const std::optional<RunningApplication> application = frontmostApplication();
        return application ? std::optional(application->id) : std::nullopt;
    }
    // Starts announcing `frontmostApplicationChanged`; false when this desktop cannot tell (then nothing comes).
    // Calling it again changes nothing.
    virtual bool watchFrontmostApplication() { return false; }
    // Whether the user asked the desktop for less motion; animations then fade instead of moving. Followed while the
    // application runs: `reduceMotionChanged` tells when it changed.
    virtual bool reduceMotion() const { return false; }
    // Whether a compositing manager blends translucent windows over the desktop; without one a translucent
    // window shows black where it is clear. A desktop that cannot tell answers false.
    virtual bool hasCompositingManager() const { return false; }
    // Asks the desktop to show one of our top-level windows (by its native id) on every virtual desktop, as the
    // floating cards are. A desktop that cannot does nothing.
    virtual void keepOnEveryDesktop(quintptr windowId) const { Q_UNUSED(windowId); }
    // Limits where one of our top-level windows (by its native id) takes the pointer to the union of `rectangles`,
    // in its own device pixels (its coordinates times its device pixel ratio), while all of it is still drawn: the rest
    // lets the pointer through to the window beneath. False where the desktop cannot, for the caller to cut the window
    // to the region instead.
    virtual bool setInputRegion(quintptr windowId, const QList<QRect>& rectangles) const
    {
        Q_UNUSED(windowId);
        Q_UNUSED(rectangles);
        return false;
    }

    // What became of a reveal: nothing when the file manager came up, else why not, as the user reads it.
    using RevealDone = std::function<void(const std::optional<QString>& failure)>;
    // Shows the file selected in the file manager and tells `done`, on the main thread, once the desktop answered.
    // A desktop without a file manager answers at once.
    virtual void revealFile(const QString& path, RevealDone done)
    {
        if (done)
            done(noFileManagerText(path));
    }
    // "no file manager could show sessions.jsonl"
    static QString noFileManagerText(const QString& path);

signals:
    // The displays went dark (screen locked or blanked, or the system is about to sleep).
    void screensDidSleep();
    // The displays are back.
    void screensDidWake();
    // Another application came to the front: `frontmostApplication()` as of that moment. Our own windows count
    // as one application of their own, announced as none; a switch between two windows of one application is
    // not announced.
    void frontmostApplicationChanged(const std::optional<forvale::RunningApplication>& application);
    // The user turned animations off or on in the desktop: `reduceMotion()` answers the new way.
    void reduceMotionChanged();

protected:
    explicit Workspace(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
};

} // namespace forvale
