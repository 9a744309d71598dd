#pragma once

namespace forvale {

// What the tracker is doing: no session, a session counting time, or a session held while the user is away.
// Shared by the tracker and everything that shows its state.
enum class TrackerState {
    idle,
    running,
    paused,
};

} // namespace forvale
