#pragma once

namespace forvale {

// Qt's X11 backing store hands each frame to the server through a shared-memory segment, and before painting again
// where the server may still be reading it, it waits for a round trip: every frame of a small animation (the tray's
// breathing dot, the capsule's pulse, the recap's field) then wakes the main thread and the X reader once more and
// blocks until the server answers. Frames sent through the connection need no such wait and cost a copy of the few
// pixels that changed. Qt reads its switch for that once, while the application object connects to the server:
// this object sets it unless the user has chosen, and takes it back when it goes, so programs started later (the
// ceremony's host) keep Qt's default.
class UnsharedXcbFrames {
public:
    static constexpr const char* variable = "QT_XCB_NO_MITSHM";

    UnsharedXcbFrames();
    ~UnsharedXcbFrames();
    UnsharedXcbFrames(const UnsharedXcbFrames&) = delete;
    UnsharedXcbFrames& operator=(const UnsharedXcbFrames&) = delete;

private:
    bool m_set = false;
};

} // namespace forvale
