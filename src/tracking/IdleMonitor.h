#pragma once

#include "platform/Clock.h"
#include "platform/IdleSource.h"
#include "platform/Workspace.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <vector>

class QTimer;

namespace forvale {

class AppSettings;

// Watches how long the user has given no input and reports when an idle period begins (with the seconds
// already passed, so a session can pause as of the last input), when input returns and when the displays
// sleep. It keeps the last 45 minutes of its polls to vouch for a backdated start. It knows nothing of
// sessions: the application model joins its signals to the tracker.
class IdleMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds pollInterval { 10 };
    static constexpr std::chrono::seconds pollTolerance { 2 };
    static constexpr double historyWindow = 2700; // seconds of samples kept
    static constexpr double defaultThresholdSeconds = 180;
    static constexpr double minimumThresholdSeconds = 10;

    IdleMonitor(Clock& clock, SteadyClock& steadyClock, AppSettings& settings, IdleSource& idleSource,
        Workspace& workspace, QObject* parent = nullptr);
    ~IdleMonitor() override;

    // Polls every 10 seconds and follows the displays' sleep and wake; polls once at once. Starting again
    // while started does nothing.
    void start();
    // Stops polling and following the displays; the history and the idle state stay as they are.
    void stop();
    bool isStarted() const { return m_pollTimer != nullptr; }

    bool isIdle() const { return m_isIdle; }
    // The stored threshold when it is at least 10 seconds, else 180; read afresh at every use.
    double thresholdSeconds() const;
    double systemIdleSeconds() const { return m_idleSource.secondsSinceLastInput(); }

    // Whether the user was continuously active over the last `minutes` minutes, as far as the history shows.
    bool wasActiveForLast(int minutes) const;
    // Whole minutes from the oldest sample of the history to `now`.
    int coverageMinutes(const QDateTime& now) const;
    int coverageMinutes() const { return coverageMinutes(m_clock.now()); }

    // One poll: what the timer runs every 10 seconds.
    void poll();

signals:
    // An idle period began; the last input was this many seconds ago.
    void idleBegan(double secondsSinceLastInput);
    void activityResumed();
    void screensSlept();

private:
    struct Sample {
        QDateTime date;
        qint64 steadyMs = 0; // when it was taken in real time: what the time between two samples is measured on
        double idleSeconds = 0; // the largest finite double for a display sleep: idle without limit
    };

    void reportAbsenceSince(const Sample& previous, double idle, qint64 nowMs, double threshold);

    void noteScreensSlept();
    void beginIdle(double seconds);
    void resumeActivity();

    Clock& m_clock;
    SteadyClock& m_steadyClock;
    AppSettings& m_settings;
    IdleSource& m_idleSource;
    Workspace& m_workspace;

    bool m_isIdle = false;
    QTimer* m_pollTimer = nullptr;
    QMetaObject::Connection m_sleepConnection;
    QMetaObject::Connection m_wakeConnection;
    std::vector<Sample> m_samples; // oldest first
    QDateTime m_lastScreenSleepAt;
};

} // namespace forvale
