#pragma once

#include "platform/LoginItem.h"

#include <QIcon>
#include <QString>
#include <QStringList>

namespace forvale {

// The login item as an XDG autostart entry: `<autostart folder>/forvale.desktop`, whose command starts the
// application with `--login-item`. The entry counts as enabled while it exists and is neither hidden nor switched
// off by the desktop's own startup settings. With an icon, registering also installs it in the user's icon theme
// folder as `forvale.png` at a few sizes and names it in the entry; unregistering removes those files again.
class XdgLoginItem final : public LoginItem {
public:
    static constexpr const char* fileName = "forvale.desktop";
    static constexpr const char* loginItemArgument = "--login-item";
    static constexpr const char* iconName = "forvale";
    static constexpr int iconSizes[] = { 48, 64, 128, 256 };

    // The running executable in the standard autostart folder, with the application's icon.
    explicit XdgLoginItem(QIcon icon);
    XdgLoginItem(QString executablePath, QString autostartFolder, QString iconThemeFolder = {}, QIcon icon = {});

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when that variable is unset or not absolute.
    static QString defaultAutostartFolder();
    // $XDG_DATA_HOME/icons/hicolor, or ~/.local/share/icons/hicolor when that variable is unset or not absolute.
    static QString defaultIconThemeFolder();
    // The file the application runs from: the image file named by $APPIMAGE when set, else the executable.
    static QString currentExecutable();

    // The command line for the entry's Exec key, quoted and escaped as desktop entries require; empty when the
    // program cannot be written there (an empty or relative path, an equals sign or a control character in it).
    static QString execLine(const QString& program, const QStringList& arguments);

    QString filePath() const;
    // Where the icon goes, one file per size; none without an icon.
    QStringList iconPaths() const;

    Status status() const override;
    bool registerItem() override;
    bool unregisterItem() override;

private:
    bool installIcon() const;

    QString m_executablePath;
    QString m_autostartFolder;
    QString m_iconThemeFolder;
    QIcon m_icon;
};

} // namespace forvale
