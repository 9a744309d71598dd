#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace forvale {

// What a repeating timer's ticks are for. Qt's coarse timers may fire up to 5 % early, so a timer whose ticks are
// counted as elapsed time (a session's one-second tick, a clock on screen) is always precise; a timer that only
// looks at something (a poll, an animation step) may be coarse when its tolerance allows it.
enum class TimerTicks {
    elapsedTime,
    polling,
};

// A repeating main-thread timer owned by `context` (so it never outlives what it touches). It does not fire on
// creation. `tolerance` is how far off the caller can accept a tick; for elapsed time it only ever fires late.
QTimer* scheduleRepeatingTimer(std::chrono::milliseconds every, std::chrono::milliseconds tolerance, QObject* context,
    std::function<void()> fire, TimerTicks ticks = TimerTicks::elapsedTime);

// Stops such a timer and deletes it on a later turn, so it may be called from inside the timer's own callback.
// Callers clear their pointer first: `cancelRepeatingTimer(std::exchange(m_timer, nullptr));`.
void cancelRepeatingTimer(QTimer* timer);

} // namespace forvale
