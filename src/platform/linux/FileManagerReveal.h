#pragma once

#include <QString>

namespace forvale {

// Shows a file selected in the desktop's file manager (org.freedesktop.FileManager1.ShowItems on the session bus);
// where no file manager answers that call, opens the folder that holds the file instead. Returns at once.
void revealInFileManager(const QString& path);

} // namespace forvale
