#include "shell/StatusItemController.h"

#include "platform/RepeatingTimer.h"
#include "kit/MenuBarIcon.h"
#include "kit/MotionClock.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/TrackerCore.h"

#include <QImage>

#include <utility>

namespace forvale {

StatusItemController::StatusItemController(
    std::unique_ptr<StatusItem> item, std::function<bool()> reduceMotion, QObject* parent)
    : QObject(parent)
    , m_item(std::move(item))
    , m_reduceMotion(std::move(reduceMotion))
{
    if (!m_reduceMotion)
        m_reduceMotion = [] { return false; };
    showImage(MenuBarIcon::brick(), true);
    m_item->setToolTip(QStringLiteral("Forvale"));
    m_item->setVisible(true);
    connect(m_item.get(), &StatusItem::activated, this, [this] { m_onClick(); });
    // A covered tray is not worth redrawing eight times a second; uncovered, the breathing resumes.
    connect(m_item.get(), &StatusItem::occlusionChanged, this, [this] { apply(); });
}

StatusItemController::~StatusItemController()
{
    stopPulse();
    m_item->setVisible(false);
}

void StatusItemController::setOnClick(std::function<void()> onClick)
{
    m_onClick = onClick ? std::move(onClick) : [] {};
}

void StatusItemController::setSessionFace(TrackerState state, quint32 hexRGB)
{
    m_state = state;
    if (state != TrackerState::idle)
        m_hexRGB = hexRGB;
    apply();
}

void StatusItemController::follow(const TrackerCore& tracker, const SkillCatalogue& catalogue)
{
    const QPointer<const TrackerCore> followed(&tracker);
    const QPointer<const SkillCatalogue> skills(&catalogue);
    m_currentHexRGB = [followed, skills]() -> std::optional<quint32> {
        if (!followed || !skills)
            return std::nullopt;
        // Without a current skill the catalogue's first gives the colour.
        return skills->by(followed->currentSkillId().value_or(QString())).hexRGB();
    };
    const auto update = [this, followed] {
        if (followed)
            setSessionFace(followed->state(), m_currentHexRGB().value_or(m_hexRGB));
    };
    connect(&tracker, &TrackerCore::stateChanged, this, update, Qt::QueuedConnection);
    connect(&tracker, &TrackerCore::currentSkillIdChanged, this, update, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, update, Qt::QueuedConnection);

    // Nothing is being saved while the tracker has a storage error: the tool tip says so under the name.
    const auto showStorageError = [this, followed] {
        const std::optional<QString> error = followed ? followed->storageError() : std::nullopt;
        m_item->setToolTip(error ? QStringLiteral("Forvale\n") + *error : QStringLiteral("Forvale"));
    };
    connect(&tracker, &TrackerCore::storageErrorChanged, this, showStorageError);
    showStorageError();
}

void StatusItemController::followReduceMotion(const ReduceMotionChanges& changes)
{
    connect(&changes, &ReduceMotionChanges::changed, this, [this] { apply(); });
}

void StatusItemController::apply()
{
    switch (m_state) {
    case TrackerState::idle:
        stopPulse();
        m_face = Face::brick;
        showImage(MenuBarIcon::brick(), true);
        return;
    case TrackerState::running:
        if (!m_reduceMotion() && !m_item->isOccluded()) {
            m_face = Face::breathingDot;
            startPulse();
        } else {
            stopPulse();
            m_face = Face::stillDot;
            // The fullest form of the breath.
            showImage(MenuBarIcon::statusDot(m_hexRGB, 2, false), false);
        }
        return;
    case TrackerState::paused:
        stopPulse();
        m_face = Face::pausedDot;
        showImage(MenuBarIcon::statusDot(m_hexRGB, 0, true), false);
        return;
    }
}

void StatusItemController::startPulse()
{
    // A second "running" (a resume reported twice) keeps the one timer.
    if (m_pulseTimer)
        return;
    m_pulseTimer = scheduleRepeatingTimer(
        pulseInterval, pulseTolerance, this, [this] { tickPulse(); }, TimerTicks::polling);
    tickPulse();
}

void StatusItemController::stopPulse()
{
    cancelRepeatingTimer(std::exchange(m_pulseTimer, nullptr));
}

// The phase is never reset: after a pause or a covered tray the breath continues where it was.
void StatusItemController::tickPulse()
{
    m_pulsePhase = (m_pulsePhase + 1) % MenuBarIcon::phaseCount;
    if (m_currentHexRGB)
        m_hexRGB = m_currentHexRGB().value_or(m_hexRGB);
    showImage(MenuBarIcon::statusDot(m_hexRGB, m_pulsePhase, false), false);
}

void StatusItemController::showImage(const QImage& image, bool isTemplate)
{
    m_item->setImage(image, isTemplate);
}

} // namespace forvale
