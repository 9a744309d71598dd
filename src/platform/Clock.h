#pragma once

#include <QDateTime>

namespace forvale {

// Every "now" in the system comes through a Clock so tests can move time without sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

// Real time that only ever moves forward, for how long something lasted: setting the wall clock, a time sync or a
// time-zone change never moves it. It runs on while the system sleeps, as the wall clock does.
class SteadyClock {
public:
    virtual ~SteadyClock() = default;
    // Milliseconds from an arbitrary origin; only differences mean anything.
    virtual qint64 elapsedMs() const = 0;
};

} // namespace forvale
