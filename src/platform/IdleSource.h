#pragma once

namespace forvale {

// How long the user has given no keyboard or mouse input. A source that cannot tell (no display server,
// no extension) reports 0, so nothing is ever taken for an absence it cannot see.
class IdleSource {
public:
    virtual ~IdleSource() = default;

    // Seconds since the last input; 0 while unavailable.
    virtual double secondsSinceLastInput() const = 0;
    virtual bool isAvailable() const = 0;
};

} // namespace forvale
