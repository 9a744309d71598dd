#include "platform/linux/XdgLoginItem.h"

#include "platform/linux/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QHash>
#include <QSaveFile>

#include <utility>

namespace forvale {
namespace {

bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// One argument as the command line of a desktop entry reads it: quoted when it holds a reserved character,
// with the four characters that stay special inside quotes escaped, and "%" doubled so no field code is read.
QString quotedArgument(const QString& argument, bool alwaysQuote)
{
    bool needsQuotes = alwaysQuote || argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || isReserved(c);

    QString out;
    if (needsQuotes)
        out += u'"';
    for (const QChar c : argument) {
        if (needsQuotes && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            out += u'\\';
        out += c;
        if (c == u'%')
            out += u'%';
    }
    if (needsQuotes)
        out += u'"';
    return out;
}

// The escapes of every string value, which a reader undoes before it unquotes the command line.
QString escapedStringValue(const QString& value)
{
    QString out;
    for (const QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

bool isWritableArgument(const QString& argument)
{
    for (const QChar c : argument) {
        if (c.category() == QChar::Other_Control && c != u'\n' && c != u'\t' && c != u'\r')
            return false;
    }
    return true;
}

// The keys of the main group, read the way desktop files are: comments and other groups skipped, the first
// occurrence of a key winning.
QHash<QString, QString> desktopEntryKeys(const QByteArray& contents)
{
    QHash<QString, QString> keys;
    bool inMainGroup = false;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inMainGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!keys.contains(key))
            keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return keys;
}

} // namespace

XdgLoginItem::XdgLoginItem(QIcon icon)
    : XdgLoginItem(currentExecutable(), defaultAutostartFolder(), defaultIconThemeFolder(), std::move(icon))
{
}

XdgLoginItem::XdgLoginItem(QString executablePath, QString autostartFolder, QString iconThemeFolder, QIcon icon)
    : m_executablePath(std::move(executablePath))
    , m_autostartFolder(std::move(autostartFolder))
    , m_iconThemeFolder(std::move(iconThemeFolder))
    , m_icon(std::move(icon))
{
}

QString XdgLoginItem::defaultAutostartFolder()
{
    // Relative values are to be ignored, as the base directory rules say.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString base = QDir::isAbsolutePath(configHome) ? configHome : QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/autostart"));
}

QString XdgLoginItem::defaultIconThemeFolder()
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base = QDir::isAbsolutePath(dataHome) ? dataHome : QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/icons/hicolor"));
}

QStringList XdgLoginItem::iconPaths() const
{
    QStringList paths;
    if (m_icon.isNull() || m_iconThemeFolder.isEmpty())
        return paths;
    for (const int size : iconSizes)
        paths << QStringLiteral("%1/%2x%2/apps/%3.png").arg(m_iconThemeFolder).arg(size).arg(QLatin1String(iconName));
    return paths;
}

bool XdgLoginItem::installIcon() const
{
    const QStringList paths = iconPaths();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const int size = iconSizes[i];
        const QString& path = paths.at(i);
        QSaveFile file(path);
        const bool written = QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
            && m_icon.pixmap(QSize(size, size), 1.0).save(&file, "PNG") && file.commit();
        if (!written) {
            qCWarning(lcPlatformLinux, "Could not write the icon %s: %s", qUtf8Printable(path),
                qUtf8Printable(file.errorString()));
            return false;
        }
    }
    return !paths.isEmpty();
}

QString XdgLoginItem::currentExecutable()
{
    // Inside an application image the executable lives in a mount that is gone after the image ends, so the
    // image file itself is what must be started.
    QString image = qEnvironmentVariable("APPIMAGE");
    if (QDir::isAbsolutePath(image))
        return image;
    return QCoreApplication::applicationFilePath();
}

QString XdgLoginItem::execLine(const QString& program, const QStringList& arguments)
{
    // The program's path may not hold "=" at all, and no value may hold other control characters.
    if (!QDir::isAbsolutePath(program) || program.contains(u'=') || !isWritableArgument(program))
        return {};
    QStringList parts { quotedArgument(program, true) };
    for (const QString& argument : arguments) {
        if (!isWritableArgument(argument))
            return {};
        parts << quotedArgument(argument, false);
    }
    return escapedStringValue(parts.join(u' '));
}

QString XdgLoginItem::filePath() const
{
    return m_autostartFolder + u'/' + QLatin1String(fileName);
}

LoginItem::Status XdgLoginItem::status() const
{
    if (execLine(m_executablePath, {}).isEmpty())
        return Status::unavailable;
    QFile file(filePath());
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return Status::notRegistered;
    const QHash<QString, QString> keys = desktopEntryKeys(file.readAll());
    // A hidden entry counts as deleted; desktops switch an entry off in their startup settings with the other key.
    if (keys.value(QStringLiteral("Hidden")) == QStringLiteral("true")
        || keys.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QStringLiteral("false"))
        return Status::notRegistered;
    return Status::enabled;
}

bool XdgLoginItem::registerItem()
{
    const QString exec = execLine(m_executablePath, { QLatin1String(loginItemArgument) });
    if (exec.isEmpty()) {
        qCWarning(lcPlatformLinux, "Login item unavailable: the program path %s cannot be written into a desktop entry",
            qUtf8Printable(m_executablePath));
        return false;
    }
    if (!QDir().mkpath(m_autostartFolder)) {
        qCWarning(lcPlatformLinux, "Could not make the autostart folder %s", qUtf8Printable(m_autostartFolder));
        return false;
    }
    // Without its icon the entry still starts the application; the desktop then shows a generic one.
    const QString icon = installIcon() ? QStringLiteral("\nIcon=") + QLatin1String(iconName) : QString();
    const QString contents = QStringLiteral("[Desktop Entry]\nType=Application\nName=Forvale\nExec=") + exec + icon
        + QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
    // Written beside and renamed over the old entry, so the desktop never reads half a file.
    QSaveFile file(filePath());
    const auto fail = [&] {
        qCWarning(lcPlatformLinux, "Could not write the autostart file %s: %s", qUtf8Printable(filePath()),
            qUtf8Printable(file.errorString()));
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    const QByteArray bytes = contents.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        fail();
        file.cancelWriting();
        return false;
    }
    return file.commit() || fail();
}

bool XdgLoginItem::unregisterItem()
{
    // The icon is only the entry's; a file left behind is no failure of the switch.
    for (const QString& path : iconPaths()) {
        QFile icon(path);
        if (icon.exists() && !icon.remove())
            qCWarning(lcPlatformLinux, "Could not remove the icon %s: %s", qUtf8Printable(path),
                qUtf8Printable(icon.errorString()));
    }
    const QFileInfo info(filePath());
    if (!info.exists() && !info.isSymLink())
        return true;
    QFile file(filePath());
    if (!file.remove()) {
        qCWarning(lcPlatformLinux, "Could not remove the autostart file %s: %s", qUtf8Printable(filePath()),
            qUtf8Printable(file.errorString()));
        return false;
    }
    return true;
}

} // namespace forvale
