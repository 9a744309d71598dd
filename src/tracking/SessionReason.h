#pragma once

namespace forvale {

// Why a session starts. The caller passes it to `TrackerCore::start` and the tracker hands it back with
// `sessionStarted`, so a listener never has to guess from state set around the call.
enum class StartReason {
    user, // the panel, the capsule or a skill chip
    hotKey,
    automatic, // Auto mode started it
    skillSwitch, // the previous session goes on under another skill
};

// Whether a session is the welcome's practice: decided when it starts. A practice session never reaches the disk,
// neither its marker while it runs nor a line of the log when it stops, so no crash at any moment can leave it on the
// wall.
enum class SessionKind {
    real,
    practice,
};

// Why a session ends, handed back with `sessionEnded` as for a start.
enum class StopReason {
    user, // the panel or the capsule
    hotKey,
    skillSwitch, // a new session continues it at once under another skill
    discardPractice, // the welcome's practice session is thrown away
    quit, // the application is shutting down
};

} // namespace forvale
