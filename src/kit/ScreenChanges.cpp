/*
 * Ties a callback to screen changes. Each present screen, and each one added later, is watched for
 * geometry and resolution changes. Added and removed screens and a new primary screen also call
 * it, and every connection lasts only as long as `context`.
 */
#include "kit/ScreenChanges.h"

#include <QGuiApplication>
#include <QScreen>

namespace forvale {

void onScreensChanged(QObject* context, const std::function<void()>& changed)
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Without a GUI application there are no screens, so nothing is connected.
    if (!application)
        return;
    const auto watch = [context, changed](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, context, [changed] { changed(); });
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, context, [changed] { changed(); });
        QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, context, [changed] { changed(); });
    };
    // The new screen is watched before the callback runs, so its later changes are reported too.
    QObject::connect(application, &QGuiApplication::screenAdded, context, [watch, changed](QScreen* screen) {
        watch(screen);
        changed();
    });
    QObject::connect(application, &QGuiApplication::screenRemoved, context, [changed] { changed(); });
    QObject::connect(application, &QGuiApplication::primaryScreenChanged, context, [changed] { changed(); });
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
}

} // namespace forvale
