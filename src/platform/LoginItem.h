#pragma once

namespace forvale {

// Whether the application starts when the user logs in. Registering and unregistering change only the user's own
// login item; the result of either is read back through `status`, which always tells the real state.
class LoginItem {
public:
    enum class Status {
        enabled, // the application starts at login
        notRegistered, // it does not (never registered, removed, or switched off by the user)
        unavailable, // this system cannot start it at login
    };

    virtual ~LoginItem() = default;

    virtual Status status() const = 0;
    // Makes the application start at login. False when that could not be done.
    virtual bool registerItem() = 0;
    // Stops it from starting at login. False when that could not be done.
    virtual bool unregisterItem() = 0;

    bool isEnabled() const { return status() == Status::enabled; }
};

} // namespace forvale
