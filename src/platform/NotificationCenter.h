#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace forvale {

// The in-process notification names.
namespace Notifications {
inline const QString sessionsChanged = QStringLiteral("OstrandSessionsChanged");
inline const QString showWelcome = QStringLiteral("OstrandShowWelcome");
inline const QString stopSummaryResolved = QStringLiteral("OstrandStopSummaryResolved");
} // namespace Notifications

// One centre for in-process notifications keyed by name. Observers run on the main thread; an
// observer tied to a context object stops when that object is destroyed.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Runs the observers now (must be called on the main thread).
    void post(const QString& name);
    // Runs the observers on a later turn of the main event loop; safe from any thread.
    void postQueued(const QString& name);
    QMetaObject::Connection observe(const QString& name, const QObject* context, std::function<void()> handler);

signals:
    void posted(const QString& name);
};

} // namespace forvale
