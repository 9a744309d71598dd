#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <optional>

namespace forvale {

// Shows a file selected in the desktop's file manager (org.freedesktop.FileManager1.ShowItems on the session bus);
// where no file manager answers that call, opens the folder that holds the file instead. Returns at once; `done`,
// when given, learns on the main thread whether either worked (none) or why not.
void revealInFileManager(const QString& path, std::function<void(const std::optional<QString>& failure)> done = {});
// The same, asking the file manager on this bus.
void revealInFileManager(
    const QDBusConnection& bus, const QString& path, std::function<void(const std::optional<QString>& failure)> done);

} // namespace forvale
