#pragma once

#include "platform/Workspace.h"

#include <QList>
#include <QRegion>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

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
    // The user turns animations off or on in the desktop.
    void setReducesMotion(bool on)
    {
        reducesMotion = on;
        emit reduceMotionChanged();
    }
    bool hasCompositingManager() const override { return composites; }
    void keepOnEveryDesktop(quintptr windowId) const override { onEveryDesktop.push_back(windowId); }
    bool setInputRegion(quintptr windowId, const QList<QRect>& rectangles) const override
    {
        if (!limitsInput || windowId == 0)
            return false;
        QRegion region;
        for (const QRect& rect : rectangles)
            region += rect;
        inputRegions.append(region);
        return true;
    }
    // Held until the test answers it (`answerReveal`).
    void revealFile(const QString& path, RevealDone done) override
    {
        revealedPaths.append(path);
        m_pendingReveals.append(std::move(done));
    }
    // Answers the oldest reveal: none when the file manager came up, else why not.
    void answerReveal(const std::optional<QString>& failure = std::nullopt)
    {
        if (m_pendingReveals.isEmpty())
            return;
        RevealDone done = m_pendingReveals.takeFirst();
        if (done)
            done(failure);
    }

    // What the queries answer.
    std::optional<RunningApplication> frontmost;
    bool reducesMotion = false;
    bool composites = false; // off, so that no test opens a full-screen overlay unless it asks for one
    // Whether this desktop can announce the application in front, and whether someone asked it to.
    bool canWatch = true;
    bool isWatched = false;
    // Every file asked to be revealed, in order.
    QStringList revealedPaths;
    // The windows asked to show on every desktop, in order.
    mutable std::vector<quintptr> onEveryDesktop;
    // Whether this desktop limits where a window takes the pointer, and each region asked for, in order.
    bool limitsInput = false;
    mutable QList<QRegion> inputRegions;

private:
    QList<RevealDone> m_pendingReveals;
};

} // namespace forvale::test
