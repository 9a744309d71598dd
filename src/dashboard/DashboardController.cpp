#include "dashboard/DashboardController.h"

#include "platform/Clock.h"
#include "tracking/AppSettings.h"
#include "platform/RepeatingTimer.h"
#include "tracking/DashFormat.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/TrackerCore.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace forvale {

namespace {

constexpr std::chrono::milliseconds tickInterval { 1000 };
constexpr std::chrono::milliseconds tickTolerance { 200 };

} // namespace

DashboardController::DashboardController(Services services, QObject* parent)
    : QObject(parent)
    , m_tracker(services.tracker)
    , m_settings(services.settings)
    , m_clock(services.clock)
    , m_catalogue(services.catalogue)
    , m_selectedSkillId(std::move(services.selectedSkillId))
    , m_calendar(std::move(services.calendar))
    , m_sumInBackground(std::move(services.sumInBackground))
    , m_newestApart(services.newestApart)
    , m_boundaryTimer(new QTimer(this))
{
    // Never early: a check that came before the boundary would only aim again.
    m_boundaryTimer->setTimerType(Qt::PreciseTimer);
    m_boundaryTimer->setSingleShot(true);
    connect(m_boundaryTimer, &QTimer::timeout, this, &DashboardController::refreshIfStale);

    connect(&m_tracker, &TrackerCore::stateChanged, this, &DashboardController::trackerStateChanged);
    connect(&m_tracker, &TrackerCore::currentSkillIdChanged, this, &DashboardController::liveChanged);
    connect(&m_tracker, &TrackerCore::storageErrorChanged, this, &DashboardController::warningChanged);
    connect(&m_tracker, &TrackerCore::dataWarningChanged, this, &DashboardController::warningChanged);
    // A logged, edited or deleted session, another program's lines, a new day and a new duration style announce
    // themselves this way.
    connect(&m_tracker, &TrackerCore::sessionsChanged, this, [this] { (void)followChanges(); });
    connect(&m_settings, &AppSettings::dailyGoalHoursChanged, this, [this] { recompute(); });
    connect(&m_settings, &AppSettings::durationStyleChanged, this, [this] { recompute(); });
    if (!isIdle())
        m_tickTimer = scheduleRepeatingTimer(tickInterval, tickTolerance, this, [this] { tick(); });
}

DashboardController::~DashboardController() = default;

void DashboardController::load()
{
    m_summing.drop();
    m_behind = false;
    const SessionHistory history = m_tracker.allSessions();
    m_places = m_tracker.placesChanged();
    m_tally = DashboardTally::of(history.sessions(), m_clock.now(), m_calendar, m_newestApart);
    m_loaded = true;
    publish();
}

void DashboardController::recompute()
{
    publish();
}

bool DashboardController::followChanges()
{
    if (!m_loaded) {
        load();
        return true;
    }
    // The sum out is taken in first: this change is read once it is back.
    if (m_summing.isWaiting()) {
        m_behind = true;
        return false;
    }
    qsizetype lowest = 0;
    SessionHistory history = m_tracker.allSessions(m_places, lowest);
    const quint64 places = m_tracker.placesChanged();
    const QDateTime now = m_clock.now();
    const qsizetype summed = m_tally.sessionCount();
    // The tracker changes a session in its place only by its note, which no figure shows: sessions before the lowest
    // place changed are the ones summed.
    if (lowest >= m_tally.settledCount() && m_tally.holdsAt(now, m_calendar)) {
        m_places = places;
        if (lowest >= summed && history.size() == summed)
            return false;
        // Only sessions after every one summed came; else the change reaches among the newest.
        if (lowest >= summed && history.size() > summed)
            m_tally.takeIn(history.sessions(), now);
        else
            m_tally.sumNewestAgain(history.sessions(), now);
        publish();
        return true;
    }
    sumAfresh(std::move(history), places, now);
    // Summed in the call, the figures changed; off the main thread, they change once the sum is back.
    return !m_summing.isWaiting();
}

void DashboardController::sumAfresh(SessionHistory history, quint64 places, const QDateTime& now)
{
    if (!m_sumInBackground) {
        m_tally = DashboardTally::of(history.sessions(), now, m_calendar, m_newestApart);
        m_places = places;
        publish();
        return;
    }
    const LatestResult::Token token = m_summing.start();
    const QPointer<DashboardController> self(this);
    m_sumInBackground([self, token, history = std::move(history), now, calendar = m_calendar, places,
                          apart = m_newestApart]() mutable {
        DashboardTally tally = DashboardTally::of(history.sessions(), now, calendar, apart);
        // Let go of the history at once: the tracker copies a history still held before it changes it in place.
        history = SessionHistory();
        LatestResult::backTo(self, [token, tally = std::move(tally), places](DashboardController& controller) {
            controller.summed(token, tally, places);
        });
    });
}

void DashboardController::summed(LatestResult::Token token, const DashboardTally& tally, quint64 places)
{
    if (!m_summing.arrived(token))
        return;
    m_tally = tally;
    m_places = places;
    publish();
    if (std::exchange(m_behind, false) || !m_tally.holdsAt(m_clock.now(), m_calendar))
        (void)followChanges();
}

void DashboardController::publish()
{
    m_figures = DashboardFigures::of(m_tally, m_settings.dailyGoalHours(), m_catalogue.skills());
    aimBoundaryTimer();
    emit figuresChanged();
    emit liveChanged();
}

DurationStyle DashboardController::style() const
{
    return m_settings.durationStyle();
}

std::array<StatBlockState, 3> DashboardController::statBlocks() const
{
    return dashboardStatBlocks(m_figures, style());
}

bool DashboardController::isIdle() const
{
    return m_tracker.state() == TrackerCore::State::idle;
}

HourWallState DashboardController::hourWall() const
{
    HourWallState wall;
    wall.dotCount = m_figures.dotCount;
    wall.newestDots = m_figures.newestDots;
    const qint64 live = isIdle() ? 0 : m_tracker.displayActiveSeconds();
    wall.partialFraction = hourWallPartialFraction(m_figures.loggedSeconds, live);
    wall.partialColor = dashboardPartialHourColor(
        m_figures, isIdle(), m_tracker.currentSkillId(), m_selectedSkillId ? m_selectedSkillId() : QString());
    return wall;
}

DashboardChip DashboardController::chip() const
{
    const QString selected = m_selectedSkillId ? m_selectedSkillId() : QString();
    return { m_catalogue.by(m_tracker.currentSkillId().value_or(selected)),
        DashFormat::sessionDuration(std::max<qint64>(0, m_tracker.displayActiveSeconds()), style()),
        m_tracker.state() == TrackerCore::State::paused };
}

std::optional<QString> DashboardController::warning() const
{
    if (m_tracker.storageError())
        return m_tracker.storageError();
    return m_tracker.dataWarning();
}

void DashboardController::tick()
{
    refreshIfStale();
    emit liveChanged();
}

void DashboardController::refreshIfStale()
{
    // A sum still out is looked at again once it is back.
    if (m_loaded && !m_summing.isWaiting() && !m_tally.holdsAt(m_clock.now(), m_calendar))
        (void)followChanges();
    else if (!m_boundaryTimer->isActive())
        aimBoundaryTimer();
}

bool DashboardController::isWaitingForBoundary() const
{
    return m_boundaryTimer->isActive();
}

std::chrono::milliseconds DashboardController::boundaryWait() const
{
    return m_boundaryTimer->isActive() ? std::chrono::milliseconds(m_boundaryTimer->interval())
                                       : std::chrono::milliseconds(0);
}

void DashboardController::selectedSkillChanged()
{
    emit liveChanged();
}

void DashboardController::trackerStateChanged()
{
    if (isIdle())
        cancelRepeatingTimer(std::exchange(m_tickTimer, nullptr));
    else if (!m_tickTimer)
        m_tickTimer = scheduleRepeatingTimer(tickInterval, tickTolerance, this, [this] { tick(); });
    // A stopped session is in the log now, a started one may have followed a practice or a recovery.
    if (!followChanges())
        emit liveChanged();
}

void DashboardController::aimBoundaryTimer()
{
    if (!m_loaded || !m_figures.staleAt.isValid()) {
        m_boundaryTimer->stop();
        return;
    }
    const qint64 wait = std::clamp<qint64>(
        m_clock.now().msecsTo(m_figures.staleAt), 0, std::chrono::milliseconds(longestBoundaryWait).count());
    m_boundaryTimer->start(std::chrono::milliseconds(wait));
}

} // namespace forvale
