#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPlatformSurfaceEvent>
#include <QWindow>

namespace forvale::test {

// Counts the native windows the application makes while it lives: each one Qt makes on the display, whatever widget
// or window it is for.
struct NativeWindowsMade final : QObject {
    NativeWindowsMade() { QCoreApplication::instance()->installEventFilter(this); }
    ~NativeWindowsMade() override { QCoreApplication::instance()->removeEventFilter(this); }
    NativeWindowsMade(const NativeWindowsMade&) = delete;
    NativeWindowsMade& operator=(const NativeWindowsMade&) = delete;

    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::PlatformSurface && qobject_cast<QWindow*>(watched)
            && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
            ++count;
        return false;
    }
};

} // namespace forvale::test
