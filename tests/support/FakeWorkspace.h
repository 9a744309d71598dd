#pragma once

#include "platform/Workspace.h"

#include <QString>

#include <optional>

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

    std::optional<QString> frontmostApplicationId() const override { return frontmostId; }
    bool reduceMotion() const override { return reducesMotion; }
    bool hasCompositingManager() const override { return composites; }

    // What the queries answer.
    std::optional<QString> frontmostId;
    bool reducesMotion = false;
    bool composites = false; // off, so that no test opens a full-screen overlay unless it asks for one
};

} // namespace forvale::test
