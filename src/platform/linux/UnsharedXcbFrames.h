#pragma once

#include <QProcessEnvironment>
#include <QtGlobal>

namespace forvale {

// Qt's X11 backing store hands each frame to the server through a shared-memory segment, and before painting again
// where the server may still be reading it, it waits for a round trip: every frame of a small animation (the tray's
// breathing dot, the capsule's pulse, the recap's field) then wakes the main thread and the X reader once more and
// blocks until the server answers. Frames sent through the connection need no such wait and cost a copy of the few
// pixels that changed. Qt reads its switch for that once, while the application object connects to the server:
// this object sets it before, unless the user has chosen. It stays set for the life of the process: taken back once
// Qt's threads run, it would be written while they may read the environment. The processes the application starts
// (the ceremony's host, a new copy of itself) get Qt's default through their own environment instead.
class UnsharedXcbFrames {
public:
    static constexpr const char* variable = "QT_XCB_NO_MITSHM";

    UnsharedXcbFrames();

    // The environment for a process the application starts: its own, without the switch unless the user set it.
    QProcessEnvironment childEnvironment() const;

    // Frames sent through the connection go through its socket's send buffer: one larger than the buffer (208 KiB by
    // default; a full-screen frame at 1440 × 900 is 5 MiB) blocks the main thread in poll() for each buffer's worth
    // while the server reads, about twelve times a frame of the start ceremony, each a wakeup. This gives the socket
    // room for `frameBytes` at once, as far as the kernel allows (net.core.wmem_max); the room is only taken while
    // bytes wait for the server. Returns the send buffer's size then, 0 when it could not be read.
    static int makeRoomForFrames(int socket, qint64 frameBytes);
    // The same for Qt's connection to the X server and a whole frame of its largest screen; nothing off X.
    static void makeRoomForLargestScreen();

private:
    bool m_set = false;
};

} // namespace forvale
