#include "kit/TopRightCardSlot.h"

#include <algorithm>
#include <utility>

namespace forvale {

std::optional<TopRightCardSlot::Kind> TopRightCardSlot::kindFromRawValue(int rawValue)
{
    switch (rawValue) {
    case 0:
        return Kind::prompt;
    case 1:
        return Kind::recovery;
    case 2:
        return Kind::summary;
    default:
        return std::nullopt;
    }
}

TopRightCardSlot& TopRightCardSlot::shared()
{
    static TopRightCardSlot slot;
    return slot;
}

std::optional<TopRightCardSlot::Kind> TopRightCardSlot::holderKind() const
{
    if (!m_holder)
        return std::nullopt;
    return m_holder->kind;
}

void TopRightCardSlot::queue(Owner owner, std::function<void()> represent)
{
    // An absent closure leaves nothing waiting, replacing whatever was.
    if (represent)
        m_queued = Queued { owner, std::move(represent) };
    else
        m_queued.reset();
}

bool TopRightCardSlot::request(Owner owner, Kind kind, std::function<void()> evict, std::function<void()> represent)
{
    if (kind != Kind::recovery)
        represent = nullptr;

    if (m_holder && m_holder->id != owner) {
        if (static_cast<int>(m_holder->kind) >= static_cast<int>(kind)) {
            if (kind == Kind::recovery)
                queue(owner, std::move(represent));
            return false;
        }
        // Clear the holder before its evict runs, so a card that releases from inside its evict changes nothing.
        Holder evicted = std::move(*m_holder);
        m_holder.reset();
        if (evicted.kind == Kind::recovery)
            queue(evicted.id, std::move(evicted.represent));
        if (evicted.evict)
            evicted.evict();
    }
    // Free, the same owner asking again, or the lower holder just evicted.
    m_holder = Holder { owner, kind, std::move(evict), std::move(represent) };
    return true;
}

void TopRightCardSlot::release(Owner owner)
{
    if (!m_holder || m_holder->id != owner)
        return;
    m_holder.reset();
    if (!m_queued)
        return;
    // Taken out first: the closure normally asks for the slot again.
    std::function<void()> represent = std::move(m_queued->represent);
    m_queued.reset();
    represent();
}

void TopRightCardSlot::forget(Owner owner)
{
    if (m_queued && m_queued->owner == owner)
        m_queued.reset();
}

void TopRightCardSlot::setObstacle(std::optional<QRect> obstacle)
{
    if (obstacle == m_obstacle)
        return;
    m_obstacle = obstacle;
    // An observer may start or stop observing (a card closing as it moves): each owner is looked up afresh and
    // its closure copied before it runs, so one that stopped meanwhile is skipped and none runs destroyed.
    std::vector<Owner> owners;
    owners.reserve(m_obstacleObservers.size());
    for (const auto& observer : m_obstacleObservers)
        owners.push_back(observer.first);
    for (Owner owner : owners) {
        const auto found = std::find_if(m_obstacleObservers.cbegin(), m_obstacleObservers.cend(),
            [owner](const auto& observer) { return observer.first == owner; });
        if (found == m_obstacleObservers.cend() || !found->second)
            continue;
        const std::function<void()> onChange = found->second;
        onChange();
    }
}

void TopRightCardSlot::observeObstacle(Owner owner, std::function<void()> onChange)
{
    stopObservingObstacle(owner);
    m_obstacleObservers.emplace_back(owner, std::move(onChange));
}

void TopRightCardSlot::stopObservingObstacle(Owner owner)
{
    std::erase_if(m_obstacleObservers, [owner](const auto& observer) { return observer.first == owner; });
}

} // namespace forvale
