#pragma once

#include <QCoreApplication>
#include <QGuiApplication>

namespace forvale {

// Qt's own Xlib display when the application itself is on X, so that no second connection is opened; else null.
inline Display* qtX11Display()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

} // namespace forvale
