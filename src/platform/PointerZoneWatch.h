#pragma once

#include <QRect>

#include <functional>

class QObject;

namespace forvale {

// Tells when the pointer comes into one rectangle of the screen, from the system's own events: nothing runs while
// the pointer stays away, however long that is.
class PointerZoneWatch {
public:
    virtual ~PointerZoneWatch() = default;

    // Watches `zone` (in the screen's pixels) for `owner` until `stop`; `onEnter` runs on the main thread each time
    // the pointer comes into it. A later call, from any owner, moves the watch and replaces the callback. False when
    // the system cannot tell: the caller then looks for the pointer itself.
    virtual bool watch(const QObject* owner, const QRect& zone, std::function<void()> onEnter) = 0;
    // Ends the watch if `owner` holds it: an owner going after another took the watch over leaves it alone.
    virtual void stop(const QObject* owner) = 0;
};

} // namespace forvale
