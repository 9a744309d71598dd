#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace forvale {

// A repeating main-thread timer owned by `context` (so it never outlives what it touches). It does not
// fire on creation. A tolerance of at least 5 % of the interval allows Qt's coarse timer.
QTimer* scheduleRepeatingTimer(std::chrono::milliseconds every, std::chrono::milliseconds tolerance, QObject* context,
                               std::function<void()> fire);

// Stops such a timer and deletes it on a later turn, so it may be called from inside the timer's own callback.
// Callers clear their pointer first: `cancelRepeatingTimer(std::exchange(m_timer, nullptr));`.
void cancelRepeatingTimer(QTimer* timer);

} // namespace forvale
