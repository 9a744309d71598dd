#include "platform/NotificationCenter.h"

#include <QMetaObject>

namespace forvale {

void NotificationCenter::post(const QString& name)
{
    emit posted(name);
}

void NotificationCenter::postQueued(const QString& name)
{
    QMetaObject::invokeMethod(
        this, [this, name] { emit posted(name); }, Qt::QueuedConnection);
}

QMetaObject::Connection NotificationCenter::observe(
    const QString& name, const QObject* context, std::function<void()> handler)
{
    return connect(this, &NotificationCenter::posted, context, [name, handler = std::move(handler)](const QString& n) {
        if (n == name)
            handler();
    });
}

} // namespace forvale
