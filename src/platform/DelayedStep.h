#pragma once

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

namespace forvale {

// Runs `step` on `owner` once after `delay` on the main thread: through `schedule` when there is one (tests pass a
// scheduler they run by hand), else on a timer of `owner`'s. A step that comes due after `owner` is gone does
// nothing, so the step itself needs no guard.
template <typename Owner>
void runAfter(Owner* owner, const std::function<void(std::chrono::milliseconds, std::function<void()>)>& schedule,
    std::chrono::milliseconds delay, std::function<void(Owner&)> step, Qt::TimerType timerType = Qt::CoarseTimer)
{
    auto guarded = [self = QPointer<Owner>(owner), step = std::move(step)] {
        if (self)
            step(*self);
    };
    if (schedule)
        schedule(delay, std::move(guarded));
    else
        QTimer::singleShot(delay, timerType, owner, std::move(guarded));
}

} // namespace forvale
