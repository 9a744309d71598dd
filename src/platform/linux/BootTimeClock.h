#pragma once

#include "platform/Clock.h"

namespace forvale {

// The time since the system booted, suspended time included: what the wall clock would say had nobody set it.
class BootTimeClock final : public SteadyClock {
public:
    qint64 elapsedMs() const override;
};

} // namespace forvale
