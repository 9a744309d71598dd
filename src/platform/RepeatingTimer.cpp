#include "platform/RepeatingTimer.h"

namespace forvale {

QTimer* scheduleRepeatingTimer(std::chrono::milliseconds every, std::chrono::milliseconds tolerance, QObject* context,
    std::function<void()> fire, TimerTicks ticks)
{
    auto* timer = new QTimer(context);
    const bool mayBeCoarse = ticks == TimerTicks::polling && tolerance * 20 >= every;
    timer->setTimerType(mayBeCoarse ? Qt::CoarseTimer : Qt::PreciseTimer);
    timer->setInterval(every);
    QObject::connect(timer, &QTimer::timeout, context, std::move(fire));
    timer->start();
    return timer;
}

void cancelRepeatingTimer(QTimer* timer)
{
    if (!timer)
        return;
    timer->stop();
    timer->deleteLater();
}

} // namespace forvale
