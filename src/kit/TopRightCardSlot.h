#pragma once

#include <QObject>
#include <QRect>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace forvale {

// The top-right corner of the screen holds one card at a time. Each card's controller asks the slot before it
// shows its panel and tells it when the card goes away; the slot draws nothing. A higher kind pushes a lower one
// out, an equal or higher card in place keeps it, and a recovery card that was pushed out or refused comes back
// once the slot is free again, so the offer to keep an interrupted session is never lost.
//
// The slot also knows the obstacle in the corner: the Command Center's frame while it is visible, reported by the
// composition root. Cards place themselves beside it (`topRightCardOrigin`) and follow it through the observers.
//
// Main thread only; `evict`, the queued closure and the observers run synchronously inside `request`, `release`
// and `setObstacle`. A QObject so that a card, whose window may be deleted later than its slot, can hold it by a
// guarded pointer.
class TopRightCardSlot : public QObject {
public:
    // Ordered by priority; compared by raw value.
    enum class Kind : int {
        prompt = 0, // Auto mode's question cards
        recovery = 1, // the interrupted-session card
        summary = 2, // the card after a session stops
    };
    static std::optional<Kind> kindFromRawValue(int rawValue);

    // The owner's identity only: the slot never dereferences or retains it.
    using Owner = const void*;

    struct Holder {
        Owner id = nullptr;
        Kind kind = Kind::prompt;
        std::function<void()> evict;
        std::function<void()> represent; // kept only for recovery cards
    };

    // The process-wide slot, created on first use.
    static TopRightCardSlot& shared();

    TopRightCardSlot() = default;
    TopRightCardSlot(const TopRightCardSlot&) = delete;
    TopRightCardSlot& operator=(const TopRightCardSlot&) = delete;

    // True when `owner` now holds the slot and may show its card. May run the current holder's `evict` first.
    bool request(Owner owner, Kind kind, std::function<void()> evict, std::function<void()> represent = {});
    // Frees the slot when `owner` holds it, then runs the waiting recovery closure once. A card that was evicted
    // or refused releases harmlessly.
    void release(Owner owner);
    // Drops the waiting recovery closure when `owner` queued it, so a card whose session no longer exists (after
    // everything was erased) does not come back. Leaves the holder alone.
    void forget(Owner owner);

    bool isHeld() const { return m_holder.has_value(); }
    Owner holderId() const { return m_holder ? m_holder->id : nullptr; }
    std::optional<Kind> holderKind() const;
    bool hasQueued() const { return m_queued.has_value(); }

    // The window that covers the corner now, in screen coordinates; absent when none does. A change runs every
    // observer once; the same value again runs none.
    void setObstacle(std::optional<QRect> obstacle);
    std::optional<QRect> obstacle() const { return m_obstacle; }
    // `onChange` runs after each change of the obstacle until `owner` stops observing. One observer per owner: a
    // second call replaces the first.
    void observeObstacle(Owner owner, std::function<void()> onChange);
    void stopObservingObstacle(Owner owner);

    // The tray icon's rectangle in screen coordinates, asked afresh each time (the tray may move it); an empty
    // rectangle while no icon tells its position. Cards never cover it. Set by the composition root.
    void setTrayIconArea(std::function<QRect()> area) { m_trayIconArea = std::move(area); }
    QRect trayIconArea() const { return m_trayIconArea ? m_trayIconArea() : QRect(); }

private:
    struct Queued {
        Owner owner = nullptr;
        std::function<void()> represent;
    };
    void queue(Owner owner, std::function<void()> represent);

    std::optional<Holder> m_holder;
    std::optional<Queued> m_queued;
    std::optional<QRect> m_obstacle;
    std::vector<std::pair<Owner, std::function<void()>>> m_obstacleObservers;
    std::function<QRect()> m_trayIconArea;
};

} // namespace forvale
