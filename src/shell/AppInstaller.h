#pragma once

#include <QString>

#include <functional>

namespace forvale {

class Alerts;
class ApplicationLauncher;
class AppSettings;

// The offer, first thing at launch, to move a downloaded application image into the user's Applications folder
// and to carry on from there. On Linux the running copy is the image file named by $APPIMAGE; a copy that was not
// started from an image file is never offered a move.
class AppInstaller {
public:
    // Where the application runs, as the process was started.
    struct Environment {
        QString appImagePath; // $APPIMAGE: the image file the application runs from; empty when there is none
        QString homePath; // the user's home folder

        static Environment current();
    };
    // Shows a file selected in the file manager.
    using RevealFile = std::function<void(const QString& path)>;

    AppInstaller(Alerts& alerts, AppSettings& settings, ApplicationLauncher& launcher, Environment environment,
        RevealFile revealInFileManager);

    // True when the application has been copied into the Applications folder and the copy has started: the caller
    // then stops its launch here and ends the process. False in every other case, and the launch goes on.
    bool offerMoveToApplicationsIfNeeded();

    // The user's Applications folder: the home folder followed by "Applications".
    QString applicationsFolder() const;
    // The image file to offer to move; empty when there is nothing to offer (no image, or it already runs from
    // the Applications folder).
    QString imageToMove() const;

    // True when `path` is `folder` itself or lies inside it; "/a/Applications Old" is not inside "/a/Applications".
    static bool isInsideFolder(const QString& path, const QString& folder);

private:
    bool installCopy(const QString& source, const QString& destination) const;
    void showMoveFailed();
    void showStartFailed();

    Alerts& m_alerts;
    AppSettings& m_settings;
    ApplicationLauncher& m_launcher;
    Environment m_environment;
    RevealFile m_revealInFileManager;
};

} // namespace forvale
