#pragma once

#include "platform/HotKeyBackend.h"

#include <functional>

namespace forvale::test {

// A hot-key backend that answers as the test sets it up and presses the key on request.
class FakeHotKeyBackend final : public HotKeyBackend {
public:
    // What the next calls answer.
    int handlerStatus = 0;
    Registration registration { Outcome::Registered, 0 };

    // What the system holds now, and how often it was asked.
    bool hasHandler() const { return static_cast<bool>(m_onPress); }
    bool hasKey() const { return m_hasKey; }
    int installCalls = 0;
    int removeCalls = 0;
    int registerCalls = 0;
    int unregisterCalls = 0;

    // A press of the shortcut as the system delivers it: only while the key and its handler are in place.
    void press()
    {
        if (m_hasKey && m_onPress)
            m_onPress();
    }

    int installHandler(std::function<void()> onPress) override
    {
        ++installCalls;
        if (handlerStatus != 0)
            return handlerStatus;
        m_onPress = std::move(onPress);
        return 0;
    }
    void removeHandler() override
    {
        ++removeCalls;
        m_onPress = nullptr;
    }
    Registration registerKey() override
    {
        ++registerCalls;
        m_hasKey = registration.outcome == Outcome::Registered;
        return registration;
    }
    void unregisterKey() override
    {
        ++unregisterCalls;
        m_hasKey = false;
    }

private:
    std::function<void()> m_onPress;
    bool m_hasKey = false;
};

} // namespace forvale::test
