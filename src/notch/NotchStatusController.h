#pragma once

#include "controllers/AbstractNotchStatusController.h"
#include "notch/NotchMetrics.h"
#include "tracking/DurationStyle.h"
#include "tracking/Skill.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPointF>

#include <functional>
#include <optional>

class QWidget;

namespace forvale {

class MotionClock;
class MotionTimer;
class NotchCapsuleView;
class PointerZoneWatch;
class TrackerCore;
class Workspace;

// Shows, retags, flashes and hides the one capsule at the top centre of the screen for the application model, and
// rebuilds it where it belongs when the screens change. The capsule is its own window: always on top, never
// activated, never given focus and left out of the window manager's lists, so showing it never brings the
// application to the front. Main thread only.
class NotchStatusController final : public AbstractNotchStatusController {
    Q_OBJECT
public:
    static constexpr double sessionFlashHold = 2.0;
    static constexpr double idleFlashHold = 1.6;
    static constexpr double rebuildDelay = 0.7; // after the last of a burst of screen changes
    static constexpr qreal maxChipRowWidth = 420;
    // After a session's capsule is shown, the idle card its stop brings back is built with its window, unshown:
    // after the start ceremony's end (3.2 s) and the windows it makes ahead 0.25 s later.
    static constexpr double idleAheadDelay = 3.7;

    // The screens in the system's order and which of them is the main one (-1: none).
    struct ScreenList {
        QList<NotchScreen> screens;
        int mainIndex = -1;
    };

    struct Services {
        MotionClock& clock;
        std::function<DurationStyle()> durationStyle = [] { return DurationStyle(); };
        // Empty: the application's screens, the primary one as the main screen.
        std::function<ScreenList()> screens = {};
        // Passed to every capsule; empty: the real pointer.
        std::function<std::optional<QPointF>(const QWidget&)> pointerLocation = {};
        const Workspace* workspace = nullptr; // whether a compositing manager runs; null: assume one does
        // Without a compositing manager: where the pointer reaches the hover strip; null: looked for on a timer.
        PointerZoneWatch* zoneWatch = nullptr;
    };

    // What a capsule was built from, kept to build an equal one after a screen change.
    struct PresentArgs {
        QPointer<const TrackerCore> tracker;
        Skill skill;
        QList<Skill> skills;
        bool idlePrompt = false;
    };

    explicit NotchStatusController(Services services, QObject* parent = nullptr);
    ~NotchStatusController() override;

    void show(const TrackerCore& tracker, const Skill& skill, const QList<Skill>& skills, bool flash) override;
    void showIdlePrompt(
        const TrackerCore& tracker, const Skill& skill, const QList<Skill>& skills, bool flash) override;
    void retag(const Skill& skill, bool flash) override;
    void hide() override;
    void flashSessionStart() override;
    void flashIdleCard() override;

    // Schedules one rebuild `rebuildDelay` after the last change, while a capsule is shown.
    void screensChanged();

    // The screen a capsule goes to: the first with a notch, else the main one, else the first; none without screens.
    static std::optional<NotchScreen> chooseScreen(const ScreenList& list);
    static QString toolTip(bool idlePrompt, qsizetype skillCount);

    NotchCapsuleView* capsule() const;
    // The idle card built ahead for the session's stop, its window made and not shown; none while idle, and until
    // `idleAheadDelay` after a session's capsule, a retag or a screen change.
    NotchCapsuleView* idleAhead() const;
    const std::optional<PresentArgs>& lastArgs() const { return m_lastArgs; }
    bool isRebuildPending() const;

private:
    // The idle card built ahead, with what it was built for.
    struct IdleAhead {
        QPointer<NotchCapsuleView> view;
        PresentArgs args;
        NotchScreen screen;
        bool compositing = true;
    };

    void present(PresentArgs args);
    NotchCapsuleView* build(const PresentArgs& args, const NotchScreen& screen);
    static void applyToolTip(NotchCapsuleView& view, const TrackerCore* tracker, bool idlePrompt, qsizetype skillCount);
    bool compositing() const;
    // The idle card built ahead when it is the one `args` asks for on `screen`; else none, and it goes.
    NotchCapsuleView* takeIdleAhead(const PresentArgs& args, const NotchScreen& screen);
    bool idleAheadFits(const PresentArgs& args, const NotchScreen& screen) const;
    void prepareIdleAhead();
    void dropIdleAhead();
    void dismiss(bool animated);
    ScreenList currentScreens() const;

    Services m_services;
    QPointer<NotchCapsuleView> m_capsule;
    std::optional<PresentArgs> m_lastArgs;
    MotionTimer* m_repositionWork = nullptr;
    IdleAhead m_idleAhead;
    MotionTimer* m_idleAheadWork = nullptr;
};

} // namespace forvale
