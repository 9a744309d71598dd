#pragma once

#include "platform/WindowFrames.h"

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

struct xcb_connection_t;
struct xcb_rectangle_t;

namespace forvale {

// A window's frames in a shared-memory segment the X server reads itself (MIT-SHM), put on the window with
// ShmPutImage: a full-screen frame then skips the kernel's copy of its 5 MB into the X socket. Whether the server has
// read a frame is learnt from the reply to a request sent after it, asked for only before the next frame is written,
// by when it has usually come: no frame waits for the server, as Qt's own shared-memory frames do (which is why the
// application turns those off, see UnsharedXcbFrames). The frames go through a connection of their own, which no
// thread watches: on Qt's, each reply would wake Qt's event reader, some sixty times a second. A frame is one put,
// whatever its parts: see `show`.
class XcbSharedWindowFrames final : public WindowFrames {
public:
    // Null without MIT-SHM on the server, or when the server cannot attach the segment (a display on another
    // machine), or for a window that is not 32 bits deep. Takes the connection, which it ends when it goes.
    static std::unique_ptr<WindowFrames> create(xcb_connection_t* connection, std::uint32_t window, QSize size);
    // The same on a connection of its own to Qt's display; null off X.
    static std::unique_ptr<WindowFrames> createBesideQt(quintptr window, QSize size);
    ~XcbSharedWindowFrames() override;
    XcbSharedWindowFrames(const XcbSharedWindowFrames&) = delete;
    XcbSharedWindowFrames& operator=(const XcbSharedWindowFrames&) = delete;

    // Once every page of the segment has been touched (see `m_toucher`) and the stand-by's frame is read.
    uchar* pixels() override;
    int bytesPerLine() const override { return m_size.width() * 4; }
    QSize size() const override { return m_size; }
    void waitUntilRead() override;
    void show(const QList<QRect>& parts) override;
    void mapWindow() override;
    void standBy() override;

private:
    XcbSharedWindowFrames(xcb_connection_t* connection, std::uint32_t window, QPoint place, QSize size, uchar* pixels,
        std::uint32_t segment, std::uint32_t context);
    void moveTo(QPoint at);
    // The graphics context's clip: these rectangles, or none when empty.
    void setClip(const std::vector<xcb_rectangle_t>& clip);
    // The threads below done with.
    void joinHelpers();

    xcb_connection_t* m_connection;
    std::uint32_t m_window;
    QPoint m_place; // where the window shows, in the display's pixels
    QSize m_size;
    uchar* m_pixels;
    std::uint32_t m_segment; // the server's name for it
    std::uint32_t m_context; // the graphics context the frames are put with
    // The request whose reply says the server has read the last frame; 0: none outstanding.
    unsigned int m_readSequence = 0;
    bool m_standingBy = false;
    bool m_clipped = false; // the graphics context holds the last frame's parts as its clip
    // Touches every page of the segment, so that the first frame faults in none: off the thread that makes the
    // frames, whose making ahead of a play (a full screen of them, 20.7 MB at 2880 x 1800) otherwise held the UI
    // thread 20-160 ms in page faults. It writes the zeros the segment holds already, and is joined before the pixels
    // are handed out or let go.
    std::thread m_toucher;
    // Puts the stand-by's empty frame, once the pages are touched, a band of rows at a time, each read by the server
    // before the next goes: the server then faults its own mapping of the segment in, so the first frame of a play
    // does not, in steps short enough that it answers every other client between them. Put whole, the frame held the
    // server, and every window's answers, 15-30 ms at 1440 x 900, and more on a larger screen.
    std::thread m_standByPutter;
};

} // namespace forvale
