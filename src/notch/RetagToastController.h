#pragma once

#include "controllers/AbstractRetagToastController.h"
#include "notch/RetagToastPlacement.h"
#include "notch/RetagToastView.h"
#include "tracking/DurationStyle.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

namespace forvale {

class MotionClock;
class MotionTimer;
class AppSettings;
class Workspace;

// The small toast after a skill switch mid-session, at the top right of the main screen: it fades in (0.22 s),
// stays 2.0 s, fades out (0.35 s) and takes no clicks. Every 0.25 s while it is up it looks for top-right cards and
// glides (0.18 s) below the lowest one, or back up when they are gone; it takes no slot of the corner. A new toast
// replaces the old one at once, from any state, and the old one's fade never touches it. Main thread only.
class RetagToastController final : public QObject, public AbstractRetagToastController {
    Q_OBJECT
public:
    static constexpr double fadeInDuration = 0.22;
    static constexpr double shownDuration = 2.0;
    static constexpr double fadeOutDuration = 0.35;
    static constexpr double repositionInterval = 0.25;
    static constexpr double glideDuration = 0.18;

    struct Services {
        MotionClock& clock; // every fade, glide and timer
        const AppSettings& settings; // the duration style, read at each toast
        const Workspace* workspace = nullptr; // whether a compositing manager runs; null: assume one does
        // The screen a toast goes to; empty: the main screen, else the first; none without screens.
        std::function<std::optional<RetagToastScreen>()> screen = {};
        // The frames of the windows that may hold the corner; empty: the application's visible top-right cards.
        std::function<QList<QRect>()> cornerWindows = {};
    };

    explicit RetagToastController(Services services, QObject* parent = nullptr);
    ~RetagToastController() override;

    void show(const QString& name, const QColor& color, qint64 seconds) override;

    // The toast's duration text: at least one second, in the duration style given.
    static QString format(qint64 seconds, DurationStyle style);

    // The toast on screen or fading, if any.
    RetagToastView* panel() const { return m_panel; }
    bool isDismissPending() const;
    bool isRepositioning() const;

private:
    void dismiss();
    void reposition();
    std::optional<RetagToastScreen> currentScreen() const;
    QList<QRect> currentCornerWindows() const;
    void stopTimers();

    Services m_services;
    QPointer<RetagToastView> m_panel;
    MotionTimer* m_dismissTimer = nullptr;
    MotionTimer* m_repositionTimer = nullptr;
};

} // namespace forvale
