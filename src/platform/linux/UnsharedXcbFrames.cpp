/*
 * Turns off Qt's shared-memory frames by setting the switch before Qt connects, takes it out again
 * for child processes, and widens the X connection's socket send buffer so that a whole frame fits
 * at once.
 */
#include "platform/linux/UnsharedXcbFrames.h"

#include "platform/linux/QtX11Display.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QtGlobal>

#include <X11/Xlib.h>

#include <algorithm>
#include <climits>

#include <sys/socket.h>

namespace forvale {

UnsharedXcbFrames::UnsharedXcbFrames()
{
    // Set, even empty, is the user's choice.
    if (qEnvironmentVariableIsSet(variable))
        return;
    // m_set is true only when this object wrote the switch, so a value the user set reaches
    // children unchanged.
    m_set = qputenv(variable, QByteArrayLiteral("1"));
}

QProcessEnvironment UnsharedXcbFrames::childEnvironment() const
{
    if (!m_set)
        return QProcessEnvironment(QProcessEnvironment::InheritFromParent);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QString::fromLatin1(variable));
    return environment;
}

int UnsharedXcbFrames::makeRoomForFrames(int socket, qint64 frameBytes)
{
    int size = 0;
    socklen_t length = sizeof size;
    if (::getsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, &length) != 0)
        return 0;
    // The kernel doubles what it is asked for (for its own bookkeeping) and reports the doubled size.
    if (frameBytes > size / 2) {
        // Example: a reported 425984 means 212992 usable; a 5242880-byte frame is above that, so
        // 5242880 is asked for. The cap at INT_MAX / 2 keeps the doubled size within an int.
        const int wanted = static_cast<int>(std::min<qint64>(frameBytes, INT_MAX / 2));
        (void)::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &wanted, sizeof wanted);
        length = sizeof size;
        if (::getsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, &length) != 0)
            return 0;
    }
    return size;
}

void UnsharedXcbFrames::makeRoomForLargestScreen()
{
    Display* display = qtX11Display();
    if (!display)
        return;
    qint64 largest = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Geometry is in device-independent pixels; times the ratio and 4 bytes a pixel, a 1440 ×
        // 900 screen at ratio 1 gives 5184000 bytes.
        const QSizeF pixels = QSizeF(screen->geometry().size()) * screen->devicePixelRatio();
        largest = std::max(largest, qint64(pixels.width()) * qint64(pixels.height()) * 4);
    }
    // A little over the pixels, for the requests around them.
    (void)makeRoomForFrames(ConnectionNumber(display), largest + 64 * 1024);
}

} // namespace forvale
