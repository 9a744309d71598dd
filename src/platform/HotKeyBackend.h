#pragma once

#include <functional>

namespace forvale {

// The system side of the application's one global shortcut, Alt+Super+B. Two steps, as the system sees them:
// a handler that receives presses, then the key itself. `HotKey` drives both and owns the user-visible texts.
class HotKeyBackend {
public:
    enum class Outcome {
        Registered, // the shortcut is in force
        AlreadyUsed, // another application holds the combination
        Failed, // refused for another reason; `code` says which
    };
    struct Registration {
        Outcome outcome = Outcome::Failed;
        int code = 0; // the platform's status; 0 when registered
    };

    virtual ~HotKeyBackend() = default;

    // Starts listening for presses; `onPress` is called on the main thread once per press, until
    // `removeHandler`. Returns 0 on success, else the platform's status.
    virtual int installHandler(std::function<void()> onPress) = 0;
    virtual void removeHandler() = 0;

    // Takes the shortcut system-wide. Needs an installed handler.
    virtual Registration registerKey() = 0;
    virtual void unregisterKey() = 0;
};

} // namespace forvale
