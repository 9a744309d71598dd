#include "platform/Workspace.h"

#include <QFileInfo>

namespace forvale {

QString Workspace::noFileManagerText(const QString& path)
{
    return QStringLiteral("no file manager could show %1").arg(QFileInfo(path).fileName());
}

} // namespace forvale
