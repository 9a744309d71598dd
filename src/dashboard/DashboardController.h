#pragma once

#include "dashboard/DashboardFigures.h"
#include "dashboard/HourWallCard.h"
#include "tracking/DurationStyle.h"
#include "tracking/LocaleCalendar.h"
#include "tracking/SessionHistory.h"
#include "tracking/Skill.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

namespace forvale {

class Clock;
class AppSettings;
class SkillCatalogue;
class TrackerCore;

// What the dashboard's session state chip shows.
struct DashboardChip {
    Skill skill;
    QString elapsed;
    bool paused = false;
    friend bool operator==(const DashboardChip&, const DashboardChip&) = default;
};

// The dashboard's model: keeps the history as last read and the figures computed from it, and says when either
// or the live part (the hour in progress, the chip) changes. The history is read from the tracker when the window
// comes on screen (`load`), when the tracker's state changes and on `TrackerCore::sessionsChanged`, never on a tick;
// the figures are computed again without a read when the catalogue, the daily goal or the duration style change and at
// the next local midnight, so a window left open overnight shows the new day. While a session runs or is paused, a
// one-second tick moves the live part only. Main thread only.
class DashboardController : public QObject {
    Q_OBJECT
public:
    struct Services {
        TrackerCore& tracker;
        AppSettings& settings;
        const Clock& clock;
        const SkillCatalogue& catalogue; // read at each computation of the figures
        // The skill the next session starts with (the application model's selection).
        std::function<QString()> selectedSkillId;
        LocaleCalendar calendar = {};
    };

    // A day-boundary check that waits longer than this is cut short and aimed again, so a machine that slept
    // through midnight catches up soon after it wakes.
    static constexpr std::chrono::minutes longestBoundaryWait { 15 };

    explicit DashboardController(Services services, QObject* parent = nullptr);
    ~DashboardController() override;

    // Reads the history from the tracker and computes the figures again.
    void load();
    bool isLoaded() const { return m_loaded; }
    // Computes the figures again from the history already read.
    void recompute();

    const SessionHistory& sessions() const { return m_sessions; }
    const DashboardFigures& figures() const { return m_figures; }
    DurationStyle style() const;
    std::array<StatBlockState, 3> statBlocks() const;

    // ---- The live part
    bool isIdle() const;
    // The hour wall: the figures' dots with the hour in progress (the logged remainder plus the live seconds).
    HourWallState hourWall() const;
    // The chip that stands in for the start button while a session runs or is paused.
    DashboardChip chip() const;
    // The storage error, else the data warning, else none.
    std::optional<QString> warning() const;

    // What the one-second timer runs while a session runs or is paused.
    void tick();
    bool isTicking() const { return m_tickTimer != nullptr; }
    // Computes the figures again when they have gone stale (midnight passed, a future-dated session counts now);
    // what the boundary timer and every tick run.
    void refreshIfStale();
    // When the figures go stale next, and whether a timer waits for it.
    QDateTime staleAt() const { return m_figures.staleAt; }
    bool isWaitingForBoundary() const;
    // How long that timer waits.
    std::chrono::milliseconds boundaryWait() const;

    // The application model's selection changed; the chip and the hour in progress may follow it.
    void selectedSkillChanged();

signals:
    // The history was read again or the figures recomputed.
    void figuresChanged();
    // The chip, the hour in progress or the tracker's state changed.
    void liveChanged();
    // The storage error or the data warning changed.
    void warningChanged();

private:
    void trackerStateChanged();
    void aimBoundaryTimer();

    TrackerCore& m_tracker;
    AppSettings& m_settings;
    const Clock& m_clock;
    const SkillCatalogue& m_catalogue;
    std::function<QString()> m_selectedSkillId;
    LocaleCalendar m_calendar;

    bool m_loaded = false;
    SessionHistory m_sessions;
    DashboardFigures m_figures;
    QTimer* m_tickTimer = nullptr;
    QTimer* m_boundaryTimer;
};

} // namespace forvale
