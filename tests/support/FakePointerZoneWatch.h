#pragma once

#include "platform/PointerZoneWatch.h"

namespace forvale::test {

// A pointer watch the test drives: it keeps the zone asked for, and `enter()` is the pointer arriving there.
class FakePointerZoneWatch final : public PointerZoneWatch {
public:
    bool watch(const QObject* owner, const QRect& watched, std::function<void()> onEnter) override
    {
        if (!available)
            return false;
        ++watchCalls;
        m_owner = owner;
        zone = watched;
        m_onEnter = std::move(onEnter);
        return true;
    }
    void stop(const QObject* owner) override
    {
        if (owner != m_owner)
            return;
        m_owner = nullptr;
        m_onEnter = nullptr;
        zone = QRect();
    }

    bool isWatching() const { return m_onEnter != nullptr; }
    void enter()
    {
        if (const std::function<void()> onEnter = m_onEnter)
            onEnter();
    }

    bool available = true;
    QRect zone;
    int watchCalls = 0;

private:
    const QObject* m_owner = nullptr;
    std::function<void()> m_onEnter;
};

} // namespace forvale::test
