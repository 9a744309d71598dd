#pragma once

#include "platform/Workspace.h"

namespace forvale::test {

// A desktop session the test drives by hand.
class FakeWorkspace final : public Workspace {
public:
    explicit FakeWorkspace(QObject* parent = nullptr)
        : Workspace(parent)
    {
    }

    void sleepScreens() { emit screensDidSleep(); }
    void wakeScreens() { emit screensDidWake(); }
};

} // namespace forvale::test
