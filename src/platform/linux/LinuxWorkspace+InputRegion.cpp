#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/QtX11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <vector>

namespace forvale {

bool LinuxWorkspace::setInputRegion(quintptr windowId, const QList<QRect>& rectangles) const
{
    // On Qt's own connection, so the change comes in order with the window's other requests (each frame of a
    // motion may set one).
    Display* display = qtX11Display();
    if (windowId == 0 || !display)
        return false;
    int eventBase = 0;
    int errorBase = 0;
    if (!XShapeQueryExtension(display, &eventBase, &errorBase))
        return false;
    std::vector<XRectangle> shape;
    shape.reserve(static_cast<std::size_t>(rectangles.size()));
    for (const QRect& rect : rectangles) {
        shape.push_back({ static_cast<short>(rect.x()), static_cast<short>(rect.y()),
            static_cast<unsigned short>(rect.width()), static_cast<unsigned short>(rect.height()) });
    }
    XShapeCombineRectangles(display, static_cast<Window>(windowId), ShapeInput, 0, 0, shape.data(),
        static_cast<int>(shape.size()), ShapeSet, Unsorted);
    XFlush(display);
    return true;
}

} // namespace forvale
