#include "platform/Vocabulary.h"

#include <QList>
#include <QPair>

namespace forvale::Vocabulary {

QString thisComputer()
{
    return QStringLiteral("this computer");
}
QString thisComputerTitle()
{
    return QStringLiteral("This computer");
}
QString fileManager()
{
    return QStringLiteral("the file manager");
}
QString hotKeyLabel()
{
    return QStringLiteral("Alt+Super+B");
}
QString commandKey()
{
    return QStringLiteral("Super");
}
QString optionKey()
{
    return QStringLiteral("Alt");
}
QString dashboardShortcut()
{
    return QStringLiteral("Ctrl+D");
}
QString settingsShortcut()
{
    return QStringLiteral("Ctrl+,");
}
QString quitShortcut()
{
    return QStringLiteral("Ctrl+Q");
}
QString systemName()
{
    return QStringLiteral("Linux");
}
QString applicationsFolder()
{
    return QStringLiteral("Applications");
}

QString statusArea()
{
    return QStringLiteral("system tray");
}

QString topCapsule()
{
    return QStringLiteral("capsule");
}

QString adapt(const QString& designText)
{
    // Longest forms first, so "⌥⌘B" is not taken apart by the single keycaps.
    static const QList<QPair<QString, QString>> words = {
        { QStringLiteral("option-command-B"), hotKeyLabel() },
        { QStringLiteral("option command B"), hotKeyLabel() },
        { QStringLiteral("\u2325\u2318B"), hotKeyLabel() },
        { QStringLiteral("\u2318\u2325B"), hotKeyLabel() },
        { QStringLiteral("\u2318D"), dashboardShortcut() },
        { QStringLiteral("\u2318,"), settingsShortcut() },
        { QStringLiteral("\u2318Q"), quitShortcut() },
        { QStringLiteral("this Mac"), thisComputer() },
        { QStringLiteral("your Mac"), thisComputer() },
        { QStringLiteral("This Mac"), thisComputerTitle() },
        { QStringLiteral("Finder"), fileManager() },
        { QStringLiteral("menu bar"), statusArea() },
        // Where the capsule is, said where the design leans on the notch to place it.
        { QStringLiteral("the notch at the top of your screen"),
            QStringLiteral("the ") + topCapsule() + QStringLiteral(" at the top centre of your screen") },
        { QStringLiteral("notch"), topCapsule() },
        { QStringLiteral("macOS"), systemName() },
        { QStringLiteral("\u2318"), commandKey() },
        { QStringLiteral("\u2325"), optionKey() },
    };
    QString text = designText;
    for (const auto& [from, to] : words)
        text.replace(from, to);
    return text;
}

} // namespace forvale::Vocabulary
