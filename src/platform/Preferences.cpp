#include "platform/Preferences.h"

#include "platform/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace forvale {

namespace {

// QSettings replaces its file by a rename after flushing it; the rename itself lasts only once the folder is
// flushed too. Otherwise a power loss can bring back the old file and, with it, a finished onboarding or migration.
void syncFolderOf(const QString& filePath)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)) {
        qCWarning(lcPlatform, "Could not flush the folder %s: %s", qUtf8Printable(folder),
            qUtf8Printable(qt_error_string(errno)));
    }
    if (fd >= 0)
        ::close(fd);
}

// What QSettings reports, in words.
const char* statusText(QSettings::Status status)
{
    return status == QSettings::FormatError ? "the file is not in the settings format" : "access was denied";
}

} // namespace

Preferences::Preferences()
    : Preferences(defaultFilePath())
{
}

Preferences::Preferences(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDir().mkpath(folder))
        qCWarning(lcPlatform, "Could not make the preferences folder %s", qUtf8Printable(folder));
    if (m_settings->status() != QSettings::NoError) {
        qCWarning(lcPlatform, "Could not read the preferences %s: %s", qUtf8Printable(filePath),
            statusText(m_settings->status()));
    }
}

Preferences::~Preferences() = default;

QString Preferences::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Forvale/Forvale.conf");
}

QString Preferences::filePath() const
{
    return m_settings->fileName();
}

QVariant Preferences::value(const QString& key) const
{
    if (m_settings->contains(key))
        return m_settings->value(key);
    return m_defaults.value(key);
}

QVariant Preferences::value(const QString& key, const QVariant& fallback) const
{
    const QVariant v = value(key);
    return v.isValid() ? v : fallback;
}

bool Preferences::contains(const QString& key) const
{
    return m_settings->contains(key);
}

void Preferences::setValue(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
    sync();
    emit changed(key);
}

void Preferences::remove(const QString& key)
{
    m_settings->remove(key);
    sync();
    emit changed(key);
}

void Preferences::registerDefaults(const QVariantMap& defaults)
{
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_defaults.insert(it.key(), it.value());
}

void Preferences::removeAll()
{
    const QStringList keys = m_settings->allKeys();
    m_settings->clear();
    sync();
    for (const QString& key : keys)
        emit changed(key);
}

void Preferences::sync()
{
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        qCWarning(lcPlatform, "Could not write the preferences %s: %s", qUtf8Printable(m_settings->fileName()),
            statusText(m_settings->status()));
    }
    syncFolderOf(m_settings->fileName());
}

} // namespace forvale
