/*
 * Shows a file in the file manager by an asynchronous ShowItems call, and opens its folder instead
 * when the bus is unconnected or the call fails. The path-only overload hands the session bus to
 * the other, whose watcher reports the outcome once the reply arrives.
 */
#include "platform/linux/FileManagerReveal.h"

#include "platform/Workspace.h"
#include "platform/linux/Logging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace forvale {

void revealInFileManager(const QString& path, std::function<void(const std::optional<QString>& failure)> done)
{
    revealInFileManager(QDBusConnection::sessionBus(), path, std::move(done));
}

void revealInFileManager(const QDBusConnection& sessionBus, const QString& path,
    std::function<void(const std::optional<QString>& failure)> done)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Captured by value, because it may run from the watcher after this function has returned.
    const auto openFolder = [absolute, done] {
        const QString folder = QFileInfo(absolute).absolutePath();
        const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        if (!opened)
            qCWarning(lcPlatformLinux, "No file manager opened the folder %s", qUtf8Printable(folder));
        if (done)
            done(opened ? std::nullopt : std::optional(Workspace::noFileManagerText(absolute)));
    };
    const QDBusConnection& bus = sessionBus;
    if (!bus.isConnected()) {
        qCWarning(lcPlatformLinux, "No session bus: the file manager is asked to open the folder instead");
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    // The empty second argument passes no startup id.
    call << QStringList { QUrl::fromLocalFile(absolute).toString() } << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, openFolder, done] {
        if (watcher->isError()) {
            qCWarning(lcPlatformLinux, "The file manager could not show the file (%s); opening its folder instead",
                qUtf8Printable(watcher->error().message()));
            openFolder();
        } else if (done)
            done(std::nullopt);
        // Deleted later rather than at once, because this runs inside the watcher's own signal.
        watcher->deleteLater();
    });
}

} // namespace forvale
