#pragma once

#include <functional>

namespace forvale {

// Counts the managed windows that are open. While at least one is, the application is a regular application (on a
// desktop with a dock it shows there and in the window switcher); when the last closes it goes back to being an
// accessory of its status item. The policy itself is the workspace's; without one given this object only records it.
class ForegroundActivation {
public:
    ForegroundActivation();
    ForegroundActivation(std::function<bool()> isRegular, std::function<void(bool regular)> setRegular);
    ForegroundActivation(const ForegroundActivation&) = delete;
    ForegroundActivation& operator=(const ForegroundActivation&) = delete;

    void windowAppeared();
    // Never takes the count below zero, so a close reported twice changes nothing.
    void windowDisappeared();

    int openWindowCount() const { return m_openWindowCount; }
    bool isRegular() const { return m_isRegular(); }

private:
    std::function<bool()> m_isRegular;
    std::function<void(bool)> m_setRegular;
    bool m_recordedRegular = false;
    int m_openWindowCount = 0;
};

} // namespace forvale
