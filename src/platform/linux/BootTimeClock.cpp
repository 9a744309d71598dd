#include "platform/linux/BootTimeClock.h"

#include <ctime>

namespace forvale {

qint64 BootTimeClock::elapsedMs() const
{
    timespec now {};
    // Linux has had the boot-time clock since 2.6.39; it cannot fail for a valid clock id and pointer.
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + qint64(now.tv_nsec) / 1'000'000;
}

} // namespace forvale
