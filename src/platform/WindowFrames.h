#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace forvale {

// A window's pixels in memory the display reads by itself, for a view that puts its own frames on screen: a frame
// then costs the display one copy, where sent through the connection it costs the kernel another of every byte.
// Main thread only.
class WindowFrames {
public:
    virtual ~WindowFrames() = default;

    // The window's pixels, `size()` of them in rows of `bytesPerLine()`: premultiplied 0xAARRGGBB words, the layout
    // of QImage::Format_ARGB32_Premultiplied.
    virtual uchar* pixels() = 0;
    virtual int bytesPerLine() const = 0;
    virtual QSize size() const = 0;
    // Returns once the display has read what the last `show` handed it, so the pixels may be written again: at once
    // when it has, which it usually has by the next frame.
    virtual void waitUntilRead() = 0;
    // Puts these parts of the pixels on the window, all at once (no one sees some of them new and others not yet),
    // without waiting for the display to read them.
    virtual void show(const QList<QRect>& parts) = 0;
    // Puts the window itself on the display now, so that the first frame shown follows it at once: the toolkit's
    // own show, which may come after, then finds it there already. A window standing by is moved into its place.
    virtual void mapWindow() = 0;
    // Puts the window up now out of sight, beyond the screens' edge, with its pixels (clear) read once: a display that
    // keeps a window's own copy of its pixels while it is up (a compositing manager's) then has that copy made and
    // every page of both touched ahead, and the show only moves the window into place. Made at the show, that copy
    // and the display's first read of the pixels held the first frame 100–600 ms on a 2880 × 1800 screen.
    virtual void standBy() = 0;
};

// Makes the frames of the native window `window`, `size` device pixels; null where the display cannot share memory
// with this process (a remote display, none at all, a window that is not 32 bits deep): the view then paints as
// every other does.
using WindowFramesFactory = std::function<std::unique_ptr<WindowFrames>(quintptr window, QSize size)>;

} // namespace forvale
