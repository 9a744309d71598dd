/*
 * Offers, at launch, to copy the running application image into the home folder's Applications
 * folder and to carry on from the copy. offerMoveToApplicationsIfNeeded drives it in order:
 * imageToMove decides whether there is anything to offer, an alert asks to move and, when
 * something already sits at the destination, another asks to replace it, installCopy writes a full
 * copy beside the destination and renames it over, then the launcher starts the copy and the old
 * image goes to the trash. Each failure returns false, after an alert where the copy or the start
 * failed, so the launch goes on from the running copy.
 */
#include "shell/AppInstaller.h"

#include "platform/Alerts.h"
#include "platform/ApplicationLauncher.h"
#include "tracking/AppSettings.h"
#include "platform/Vocabulary.h"
#include "shell/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace forvale {
namespace {

// The image is copied one mebibyte at a time, so a large image is never held whole in memory.
constexpr qint64 copyChunkSize = 1024 * 1024;

// Fills the %1 of a message with the platform's word for the Applications folder.
QString withApplicationsFolder(const QString& text)
{
    return text.arg(Vocabulary::applicationsFolder());
}

// Makes the rename that put a file into `folder` survive a crash of the system.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened, or an fsync failing with anything but EINVAL or ENOTSUP, is
    // only logged: the rename has happened either way.
    if (fd < 0 || (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)) {
        qCWarning(lcShell, "Could not flush the folder %s: %s", qUtf8Printable(folder),
            qUtf8Printable(qt_error_string(errno)));
    }
    if (fd >= 0)
        ::close(fd);
}

} // namespace

AppInstaller::Environment AppInstaller::Environment::current()
{
    // APPIMAGE is empty when the process was not started from an image, and imageToMove then finds
    // nothing to offer.
    return { qEnvironmentVariable("APPIMAGE"), QDir::homePath() };
}

AppInstaller::AppInstaller(Alerts& alerts, AppSettings& settings, ApplicationLauncher& launcher,
    Environment environment, RevealFile revealInFileManager)
    : m_alerts(alerts)
    , m_settings(settings)
    , m_launcher(launcher)
    , m_environment(std::move(environment))
    , m_revealInFileManager(std::move(revealInFileManager))
{
}

QString AppInstaller::applicationsFolder() const
{
    // For example, home "/home/u/" gives "/home/u//Applications", which cleanPath turns into
    // "/home/u/Applications".
    return QDir::cleanPath(m_environment.homePath + QStringLiteral("/Applications"));
}

bool AppInstaller::isInsideFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QString cleanPath = QDir::cleanPath(path);
    const QString cleanFolder = QDir::cleanPath(folder);
    if (cleanPath == cleanFolder)
        return true;
    // The slash keeps a sibling with the same start out: "/a/Applications Old" does not begin with
    // "/a/Applications/"; a folder of "/" already ends with one.
    const QString prefix = cleanFolder.endsWith(u'/') ? cleanFolder : cleanFolder + u'/';
    return cleanPath.startsWith(prefix);
}

QString AppInstaller::imageToMove() const
{
    const QString& image = m_environment.appImagePath;
    // A relative path, a missing file or a folder gives nothing to offer.
    if (!QDir::isAbsolutePath(image) || !QFileInfo(image).isFile())
        return {};
    const QString folder = applicationsFolder();
    if (isInsideFolder(image, folder))
        return {};
    // Through a link the image may already be the one in the Applications folder; moving it onto itself and
    // then putting the "old" one away would lose the only copy.
    const QString realImage = QFileInfo(image).canonicalFilePath();
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    // The canonical folder is empty while the Applications folder does not exist yet; then only
    // the plain check above applies.
    if (!realFolder.isEmpty() && isInsideFolder(realImage, realFolder))
        return {};
    return QDir::cleanPath(image);
}

bool AppInstaller::offerMoveToApplicationsIfNeeded()
{
    // When the settings say to skip the prompt, nothing is asked and nothing on disk is looked at.
    if (m_settings.skipsInstallPrompt())
        return false;
    const QString image = imageToMove();
    if (image.isEmpty())
        return false;
    const QString destination = applicationsFolder() + u'/' + QFileInfo(image).fileName();

    const int move = m_alerts.run({
        withApplicationsFolder(QStringLiteral("Move Forvale to %1?")),
        withApplicationsFolder(QStringLiteral("Forvale runs best from your %1 folder \u2014 it keeps it out of "
                                              "Downloads and lets it update cleanly. Move it there now?")),
        { withApplicationsFolder(QStringLiteral("Move to %1")), QStringLiteral("Not Now") },
        Alert::Style::informational,
    });
    // Any answer but the first button leaves the launch as it was.
    if (move != 0)
        return false;

    const QFileInfo existing(destination);
    // isSymLink also catches a dangling link, which exists() reports as missing because it follows
    // the link.
    if (existing.exists() || existing.isSymLink()) {
        const int replace = m_alerts.run({
            withApplicationsFolder(QStringLiteral("Forvale is already in %1.")),
            QStringLiteral("Replace it with this version?"),
            { QStringLiteral("Replace"), QStringLiteral("Cancel") },
            Alert::Style::warning,
        });
        if (replace != 0)
            return false;
    }

    // The older copy is replaced only by a complete new one, so a failed copy leaves it as it was.
    if (!installCopy(image, destination)) {
        showMoveFailed();
        return false;
    }
    // The running copy stays until the new one runs, so there is always one to start.
    if (!m_launcher.startDetached(destination, {})) {
        showStartFailed();
        return false;
    }
    // Putting the old image away is a courtesy; the move has happened either way.
    if (!QFile::moveToTrash(image))
        qCWarning(lcShell, "Could not move %s to the trash", qUtf8Printable(image));
    return true;
}

bool AppInstaller::installCopy(const QString& source, const QString& destination) const
{
    const QString folder = applicationsFolder();
    const auto failed = [](const QString& path, const QString& error) {
        qCWarning(lcShell, "Could not copy the application to %s: %s", qUtf8Printable(path), qUtf8Printable(error));
        return false;
    };
    if (!QDir().mkpath(folder))
        return failed(folder, QStringLiteral("the folder cannot be made"));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed(destination, source + QStringLiteral(": ") + in.errorString());

    // The hidden temporary file sits in the Applications folder itself, so the rename below stays
    // within one file system.
    QTemporaryFile out(folder + QStringLiteral("/.") + QFileInfo(destination).fileName() + QStringLiteral(".XXXXXX"));
    if (!out.open())
        return failed(out.fileTemplate(), out.errorString());
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(copyChunkSize);
        // An empty read also comes from a read error; in.error() just below tells the two apart.
        if (chunk.isEmpty())
            break;
        if (out.write(chunk) != chunk.size())
            return failed(out.fileName(), out.errorString());
    }
    if (in.error() != QFileDevice::NoError)
        return failed(destination, source + QStringLiteral(": ") + in.errorString());
    if (!out.flush())
        return failed(out.fileName(), out.errorString());
    const auto permissions
        = in.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!out.setPermissions(permissions))
        return failed(out.fileName(), out.errorString());
    // The contents reach the disk before the name points at them, so a crash cannot leave a named
    // but empty file.
    if (::fsync(out.handle()) != 0)
        return failed(out.fileName(), qt_error_string(errno));

    // One rename replaces whatever is at the destination, so it is never missing and never half written.
    const QString temporary = out.fileName();
    // Kept past close so the rename can still use its name; a failed rename removes it by hand.
    out.setAutoRemove(false);
    out.close();
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(destination).constData()) != 0) {
        const QString error = qt_error_string(errno);
        QFile::remove(temporary);
        return failed(destination, error);
    }
    syncFolder(folder);
    return true;
}

void AppInstaller::showMoveFailed()
{
    // Selects the image that is still running, for the user to drag by hand.
    if (m_revealInFileManager)
        m_revealInFileManager(m_environment.appImagePath);
    m_alerts.run({
        QStringLiteral("Couldn't move it automatically."),
        withApplicationsFolder(
            Vocabulary::adapt(QStringLiteral("Drag Forvale into %1 yourself \u2014 it's selected in Finder now."))),
        { QStringLiteral("OK") },
        Alert::Style::warning,
    });
}

void AppInstaller::showStartFailed()
{
    // Reached with the copy already in place; the running image stays where it is and is not put
    // away.
    m_alerts.run({
        QStringLiteral("Couldn't start the moved copy."),
        withApplicationsFolder(
            QStringLiteral("Forvale is in %1 now, but it didn't start from there. This copy keeps running.")),
        { QStringLiteral("OK") },
        Alert::Style::warning,
    });
}

} // namespace forvale
