#include "platform/linux/QtSavePanel.h"

#include "platform/linux/Logging.h"

#include <QAbstractFileIconProvider>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <memory>

namespace forvale {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString fileChooserInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// The portal's filter list, a(sa(us)): a name and its patterns (0 = a glob).
struct PortalPattern {
    uint kind = 0;
    QString pattern;
};
struct PortalFilter {
    QString name;
    QList<PortalPattern> patterns;
};
using PortalFilters = QList<PortalFilter>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalPattern& pattern)
{
    argument.beginStructure();
    argument << pattern.kind << pattern.pattern;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalPattern& pattern)
{
    argument.beginStructure();
    argument >> pattern.kind >> pattern.pattern;
    argument.endStructure();
    return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const PortalFilter& filter)
{
    argument.beginStructure();
    argument << filter.name << filter.patterns;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalFilter& filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.patterns;
    argument.endStructure();
    return argument;
}

} // namespace

} // namespace forvale

Q_DECLARE_METATYPE(forvale::PortalPattern)
Q_DECLARE_METATYPE(forvale::PortalFilter)

namespace forvale {

namespace {

// Icons and type names from what the folder listing already knows (folder or not) and the name alone: the standard
// provider sniffs a file's contents for its type, and a file such as /proc/kmsg never answers.
class NameOnlyIconProvider final : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override
    {
        return QAbstractFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QStringLiteral("Folder");
        const QMimeType mime = m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return mime.isDefault() ? QStringLiteral("File") : mime.comment();
    }

private:
    QMimeDatabase m_types;
};

// Answers once: a chosen path, or none for a cancel; nothing when the asking object is gone.
SavePanel::Completion once(QObject* context, SavePanel::Completion done)
{
    auto answered = std::make_shared<bool>(false);
    const QPointer<QObject> receiver(context);
    return [answered, receiver, done = std::move(done)](std::optional<QString> path) {
        if (*answered)
            return;
        *answered = true;
        if (receiver && done)
            done(std::move(path));
    };
}

// The portal's answer to one request: the Response signal on the request's object.
class PortalRequest final : public QObject {
    Q_OBJECT
public:
    PortalRequest(QDBusConnection bus, SavePanel::Completion done)
        : m_bus(std::move(bus))
        , m_done(std::move(done))
    {
    }

    // Listens on the object the portal will use; the signal may come before the call's reply names it.
    bool listen(const QString& path)
    {
        if (m_paths.contains(path))
            return true;
        m_paths.append(path);
        return m_bus.connect(
            portalService, path, requestInterface, QStringLiteral("Response"), this, SLOT(respond(uint, QVariantMap)));
    }

public slots:
    void respond(uint response, const QVariantMap& results)
    {
        for (const QString& path : std::as_const(m_paths))
            m_bus.disconnect(portalService, path, requestInterface, QStringLiteral("Response"), this,
                SLOT(respond(uint, QVariantMap)));
        std::optional<QString> chosen;
        const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
        if (response == 0 && !uris.isEmpty()) {
            const QUrl url(uris.first());
            if (url.isLocalFile())
                chosen = url.toLocalFile();
            else
                qCWarning(lcPlatformLinux, "The file chooser answered with a place that is not a file");
        }
        m_done(chosen);
        deleteLater();
    }

private:
    QDBusConnection m_bus;
    SavePanel::Completion m_done;
    QStringList m_paths;
};

// "x11:<window id>" of the asking window, so the chooser stays above it; empty elsewhere.
QString parentWindowOf(QObject* context)
{
    auto* widget = qobject_cast<QWidget*>(context);
    if (!widget || QGuiApplication::platformName() != QStringLiteral("xcb") || !widget->window()->isVisible())
        return {};
    return QStringLiteral("x11:") + QString::number(widget->window()->winId(), 16);
}

} // namespace

QtSavePanel::QtSavePanel(QDBusConnection bus, std::optional<QPalette> palette, std::optional<QFont> font)
    : m_bus(std::move(bus))
    , m_palette(std::move(palette))
    , m_font(std::move(font))
{
    qDBusRegisterMetaType<PortalPattern>();
    qDBusRegisterMetaType<QList<PortalPattern>>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<PortalFilters>();
    // Qt's file dialog keeps its history and last folder in a settings file of Qt's own ($XDG_CONFIG_HOME/
    // QtProject.conf), written when a dialog goes, even after an erase. The application keeps nothing but its data
    // folder and its preferences: Qt's settings of this process point below a device, where no file can be made by
    // anyone, so they are neither read nor written.
    for (const QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat }) {
        for (const QSettings::Scope scope : { QSettings::UserScope, QSettings::SystemScope })
            QSettings::setPath(format, scope, QStringLiteral("/dev/null"));
    }
}

QString QtSavePanel::startFolder(Place place)
{
    QString folder = QStandardPaths::writableLocation(
        place == Place::documents ? QStandardPaths::DocumentsLocation : QStandardPaths::PicturesLocation);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QDir::homePath();
}

void QtSavePanel::begin(const Request& request, QObject* context, Completion done)
{
    Completion answer = once(context, std::move(done));
    if (!m_bus.isConnected()) {
        openFallback(request, context, std::move(answer));
        return;
    }

    // The request's object path is known before the call, so its answer cannot be missed.
    const QString token = QStringLiteral("forvale") + QUuid::createUuid().toString(QUuid::Id128);
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString expected = portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    auto* portalRequest = new PortalRequest(m_bus, answer);
    portalRequest->listen(expected);

    const QString suffix = request.suffix;
    const PortalFilter filter { request.typeName, { PortalPattern { 0, QStringLiteral("*.") + suffix } } };
    QVariantMap options {
        { QStringLiteral("handle_token"), token },
        { QStringLiteral("modal"), false },
        { QStringLiteral("current_name"), QFileInfo(request.suggestedName).fileName() },
        { QStringLiteral("current_folder"), QFile::encodeName(startFolder(request.place)).append('\0') },
        { QStringLiteral("filters"), QVariant::fromValue(PortalFilters { filter }) },
        { QStringLiteral("current_filter"), QVariant::fromValue(filter) },
    };
    QDBusMessage call
        = QDBusMessage::createMethodCall(portalService, portalPath, fileChooserInterface, QStringLiteral("SaveFile"));
    call << parentWindowOf(context) << QString() << options;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), portalRequest);
    const QPointer<QObject> receiver(context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, portalRequest,
        [this, watcher, portalRequest, request, receiver, answer] {
            watcher->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
            if (reply.isError()) {
                // No chooser on this desktop: Qt's dialog instead.
                qCInfo(lcPlatformLinux, "No file chooser portal (%s); using the built-in save dialog",
                    qUtf8Printable(reply.error().name()));
                portalRequest->deleteLater();
                openFallback(request, receiver.data(), answer);
                return;
            }
            // An older portal may pick its own path for the request.
            portalRequest->listen(reply.value().path());
        });
}

QFileDialog* QtSavePanel::makeFallbackDialog(
    const Request& request, const std::optional<QPalette>& palette, const std::optional<QFont>& font)
{
    auto* dialog = new QFileDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (palette) {
        dialog->setPalette(*palette);
        dialog->setAutoFillBackground(true);
    }
    if (font)
        dialog->setFont(*font);
    // Qt's own widgets, so the provider below is what the listing and the name field ask; symbolic links and
    // folder icons are left as they are instead of being followed or read.
    dialog->setOptions(
        QFileDialog::DontUseNativeDialog | QFileDialog::DontUseCustomDirectoryIcons | QFileDialog::DontResolveSymlinks);
    auto* icons = new NameOnlyIconProvider;
    dialog->setIconProvider(icons);
    QObject::connect(dialog, &QObject::destroyed, [icons] { delete icons; });
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(request.typeName + QStringLiteral(" (*.") + request.suffix + QLatin1Char(')'));
    dialog->setDefaultSuffix(request.suffix);
    dialog->setDirectory(startFolder(request.place));
    dialog->selectFile(QFileInfo(request.suggestedName).fileName());
    return dialog;
}

void QtSavePanel::openFallback(const Request& request, QObject* context, Completion done)
{
    if (!context)
        return;
    QFileDialog* dialog = makeFallbackDialog(request, m_palette, m_font);
    // An empty path stands for a cancel.
    const auto finish = [done](const QString& path) {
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

#include "QtSavePanel.moc"
