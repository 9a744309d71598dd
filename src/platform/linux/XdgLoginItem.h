#pragma once

#include "platform/LoginItem.h"

#include <QString>
#include <QStringList>

namespace forvale {

// The login item as an XDG autostart entry: `<autostart folder>/forvale.desktop`, whose command starts the
// application with `--login-item`. The entry counts as enabled while it exists and is neither hidden nor switched
// off by the desktop's own startup settings.
class XdgLoginItem final : public LoginItem {
public:
    static constexpr const char* fileName = "forvale.desktop";
    static constexpr const char* loginItemArgument = "--login-item";

    // The running executable in the standard autostart folder.
    XdgLoginItem();
    XdgLoginItem(QString executablePath, QString autostartFolder);

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when that variable is unset or not absolute.
    static QString defaultAutostartFolder();
    // The file the application runs from: the image file named by $APPIMAGE when set, else the executable.
    static QString currentExecutable();

    // The command line for the entry's Exec key, quoted and escaped as desktop entries require; empty when the
    // program cannot be written there (an empty or relative path, an equals sign or a control character in it).
    static QString execLine(const QString& program, const QStringList& arguments);

    QString filePath() const;

    Status status() const override;
    bool registerItem() override;
    bool unregisterItem() override;

private:
    QString m_executablePath;
    QString m_autostartFolder;
};

} // namespace forvale
