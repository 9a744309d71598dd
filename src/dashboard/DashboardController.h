#pragma once

#include "dashboard/DashboardFigures.h"
#include "dashboard/HourWallCard.h"
#include "platform/LatestResult.h"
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

// The dashboard's model: keeps the sums the figures are made from (`DashboardTally`) and says when the figures or the
// live part (the hour in progress, the chip) change. It holds no history: one still held makes the tracker copy every
// session before it changes one in place. The window coming on screen (`load`) reads the history and sums it in the
// call. Every change of the tracker's state and every `TrackerCore::sessionsChanged` reads it again: sessions that
// came after those summed (a stop, another program's lines) are added by themselves, a change among the newest few
// thousand (a session taken in among them, one taken out) sums those again, a note edit adds nothing, and a change
// further back (the log read afresh, say) or a new day sums the whole history again, off the main thread where the
// services give a way there, the figures shown staying until that sum is back; a sum started before a later one or
// before a load changes nothing. The catalogue, the daily goal and the duration style make the figures again from the
// sums; the next local midnight sums afresh, so a window left open overnight shows the new day. While a session runs
// or is paused, a one-second tick moves the live part only. Main thread only.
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
        // Runs a sum of the whole history off the main thread; none sums it in the call.
        std::function<void(std::function<void()>)> sumInBackground = {};
        // How many of the newest sessions are summed apart from the settled ones (a test lowers it).
        qsizetype newestApart = DashboardTally::newestApart;
    };

    // A day-boundary check that waits longer than this is cut short and aimed again, so a machine that slept
    // through midnight catches up soon after it wakes.
    static constexpr std::chrono::minutes longestBoundaryWait { 15 };

    explicit DashboardController(Services services, QObject* parent = nullptr);
    ~DashboardController() override;

    // Reads the history from the tracker and sums it in the call; a sum still out is dropped.
    void load();
    bool isLoaded() const { return m_loaded; }
    // The figures again from the sums already made, with the catalogue and the daily goal as they are now.
    void recompute();
    // Whether the figures shown are the history's as last read: no sum of it is still out.
    bool isSettled() const { return !m_summing.isWaiting(); }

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
    // Sums again when the sums have gone stale (midnight passed, a future-dated session counts now, the clock or
    // the time zone changed); what the boundary timer and every tick run.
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
    // Reads the history and takes in what changed since the sums were made; true when the figures changed.
    bool followChanges();
    void sumAfresh(SessionHistory history, quint64 places, const QDateTime& now);
    void summed(LatestResult::Token token, const DashboardTally& tally, quint64 places);
    // Makes the figures from the sums and tells the view.
    void publish();
    void aimBoundaryTimer();

    TrackerCore& m_tracker;
    AppSettings& m_settings;
    const Clock& m_clock;
    const SkillCatalogue& m_catalogue;
    std::function<QString()> m_selectedSkillId;
    LocaleCalendar m_calendar;

    std::function<void(std::function<void()>)> m_sumInBackground;
    qsizetype m_newestApart;

    bool m_loaded = false;
    DashboardTally m_tally;
    // The tracker's count of sessions moved from their places as of the history the sums were made from.
    quint64 m_places = 0;
    LatestResult m_summing;
    // A change came while a sum was out: it is taken in once the sum is back.
    bool m_behind = false;
    DashboardFigures m_figures;
    QTimer* m_tickTimer = nullptr;
    QTimer* m_boundaryTimer;
};

} // namespace forvale
