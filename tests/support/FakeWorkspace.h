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
    // Brings an application to the front (none: one of ours, or no window) and announces it while watched.
    void activate(const std::optional<RunningApplication>& application)
    {
        frontmost = application;
        if (isWatched)
            emit frontmostApplicationChanged(application);
    }

    std::optional<RunningApplication> frontmostApplication() const override { return frontmost; }
    bool watchFrontmostApplication() override
    {
        isWatched = canWatch;
        return canWatch;
    }
    bool reduceMotion() const override { return reducesMotion; }
    bool hasCompositingManager() const override { return composites; }

    // What the queries answer.
    std::optional<RunningApplication> frontmost;
    bool reducesMotion = false;
    bool composites = false; // off, so that no test opens a full-screen overlay unless it asks for one
    // Whether this desktop can announce the application in front, and whether someone asked it to.
    bool canWatch = true;
    bool isWatched = false;
};

} // namespace forvale::test
