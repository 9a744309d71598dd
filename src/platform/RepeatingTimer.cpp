#include "platform/RepeatingTimer.h"

namespace forvale {

QTimer* scheduleRepeatingTimer(std::chrono::milliseconds every, std::chrono::milliseconds tolerance, QObject* context,
                               std::function<void()> fire)
{
    auto* timer = new QTimer(context);
    timer->setTimerType(tolerance * 20 >= every ? Qt::CoarseTimer : Qt::PreciseTimer);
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
