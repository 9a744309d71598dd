#include "platform/linux/QtSavePanel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <memory>

namespace forvale {

void QtSavePanel::begin(const Request& request, QObject* context, Completion done)
{
    auto* dialog = new QFileDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(request.typeName + QStringLiteral(" (*.") + request.suffix + QLatin1Char(')'));
    dialog->setDefaultSuffix(request.suffix);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!folder.isEmpty() && QDir(folder).exists())
        dialog->setDirectory(folder);
    dialog->selectFile(QFileInfo(request.suggestedName).fileName());
    // Answered once: a chosen file, or anything else as a cancel.
    auto answered = std::make_shared<bool>(false);
    const QPointer<QObject> receiver(context);
    // An empty path stands for a cancel.
    const auto finish = [answered, receiver, done](const QString& path) {
        if (*answered)
            return;
        *answered = true;
        if (!receiver || !done)
            return;
        if (path.isEmpty())
            done(std::nullopt);
        else
            done(path);
    };
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [finish](const QString& path) { finish(path); });
    QObject::connect(dialog, &QDialog::finished, dialog, [finish](int) { finish(QString()); });
    dialog->open();
}

} // namespace forvale
