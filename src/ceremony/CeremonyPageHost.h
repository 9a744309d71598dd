#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QRect>

#include <functional>
#include <optional>

namespace forvale {

// Shows the ceremony page, one page per screen, somewhere other than the application's own windows. Each play is
// known by the controller's generation; what its pages post comes back through `onMessage`, and `onFailure` says
// that a play can no longer show (its host could not start or went away). Main thread only.
class CeremonyPageHost {
public:
    virtual ~CeremonyPageHost() = default;

    // Shows the page over every frame (logical pixels), configured by `configuration`. A page that begins at
    // `beginBy` (microseconds on CLOCK_MONOTONIC) or later is too late to take over: it is not brought up over the
    // screen. False when no page can be shown at all; true does not yet mean that anything is on screen.
    virtual bool play(int generation, const QList<QRect>& frames, const QJsonObject& configuration,
        std::optional<qint64> beginBy = std::nullopt)
        = 0;
    // Takes the pages off the screen: politely, and by force if they are still there shortly after.
    virtual void close() = 0;
    // Takes the pages off the screen now, whatever they are doing.
    virtual void kill() = 0;
    // Gets ready for a play that may come soon, so that its page can begin in time; shows nothing, and waits for
    // nothing. What is made ready goes again by itself when no play comes for a while.
    virtual void prepare() { }
    // What was made ready is there now: a play would not start anything cold.
    virtual bool isPrepared() const { return false; }
    // Whether a page plays here at all: false where it is known not to draw well (in software), or not yet known.
    // Then no play is handed over and the native ceremony plays alone.
    virtual bool playsHere() const { return true; }
    // The application's overlays are on screen (a start's native ceremony, the collapse ripple, the fade), or all
    // gone again: work of the host's own that can wait, such as asking the display for its renderer, waits for them.
    virtual void setOverlaysShowing(bool showing) { (void)showing; }

    // A message the page over frame `page` of play `generation` posted, as it posted it.
    std::function<void(int generation, int page, const QJsonValue& body)> onMessage;
    // Play `generation` lost its host before it was closed.
    std::function<void(int generation)> onFailure;
};

} // namespace forvale
