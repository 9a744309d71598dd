#pragma once

#include "platform/StatusItem.h"
#include "tracking/TrackerState.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace forvale {

class ReduceMotionChanges;
class SkillCatalogue;
class TrackerCore;

// Owns the status item and shows the tracker on it: the bricks while idle, a dot in the skill's colour that
// breathes about once a second while a session runs, the dot held still under Reduce Motion or while the tray is
// covered, and the dimmed dot with a pause sign while the session is paused. A click with either button goes to
// `onClick`; the controller does nothing else with it.
class StatusItemController : public QObject {
    Q_OBJECT
public:
    enum class Face {
        brick,
        breathingDot,
        stillDot,
        pausedDot,
    };

    static constexpr std::chrono::milliseconds pulseInterval { 120 };
    static constexpr std::chrono::milliseconds pulseTolerance { 20 };

    // Shows the bricks with the tool tip "Forvale". `reduceMotion` is asked afresh at every change of face.
    StatusItemController(
        std::unique_ptr<StatusItem> item, std::function<bool()> reduceMotion, QObject* parent = nullptr);
    ~StatusItemController() override;

    // The tracker's state and the colour of its current skill (its skill, else the catalogue's first), given at
    // every change of either; the owner connects this to the tracker. The colour is not used while idle. A new
    // colour during a running session shows at the next step of the breathing.
    void setSessionFace(TrackerState state, quint32 hexRGB = 0);
    // Follows the tracker's state and current skill, coloured from `catalogue`, from now on: each change reaches
    // `setSessionFace` on a later turn of the event loop, with the tracker's values of that moment; so does the first,
    // without a change. Each step of the breathing also reads the skill's colour afresh, so a recoloured skill shows at
    // the next step. The tool tip adds the tracker's storage error, while there is one, on a line under "Forvale".
    void follow(const TrackerCore& tracker, const SkillCatalogue& catalogue);
    // Asks `reduceMotion` again at each announced change of the desktop's setting, so a running session's dot stops
    // breathing, or starts again, at once rather than at the tracker's next change.
    void followReduceMotion(const ReduceMotionChanges& changes);

    const std::function<void()>& onClick() const { return m_onClick; }
    void setOnClick(std::function<void()> onClick);

    // The item, for the panel that opens under it and for its highlight.
    StatusItem& item() const { return *m_item; }

    Face face() const { return m_face; }
    int pulsePhase() const { return m_pulsePhase; }
    // The repeating timer of the breathing; it exists only while the dot breathes.
    QTimer* pulseTimer() const { return m_pulseTimer; }

private:
    void apply();
    void startPulse();
    void stopPulse();
    void tickPulse();
    void showImage(const QImage& image, bool isTemplate);

    std::unique_ptr<StatusItem> m_item;
    std::function<bool()> m_reduceMotion;
    // The followed tracker's skill colour at this moment; empty until `follow`.
    std::function<std::optional<quint32>()> m_currentHexRGB;
    std::function<void()> m_onClick = [] {};
    TrackerState m_state = TrackerState::idle;
    quint32 m_hexRGB = 0;
    Face m_face = Face::brick;
    QPointer<QTimer> m_pulseTimer;
    int m_pulsePhase = 0;
};

} // namespace forvale
