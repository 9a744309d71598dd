#include "platform/Preferences.h"

#include "platform/Logging.h"
#include "platform/PrivateFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringTokenizer>
#include <QTemporaryFile>

#include <cerrno>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace forvale {

namespace {

void warnFailure(const char* operation, const QString& path, const FileError& error)
{
    qCWarning(lcPlatform, "Could not %s the preferences %s: %s", operation, qUtf8Printable(path),
        qUtf8Printable(error.description));
}

// The folder holds nothing but the preferences: private like the data folder, also when an older version made it.
void makePrivateFolder(const QString& folder)
{
    if (auto error = PrivateFile::makeFolders(folder, 0700)) {
        warnFailure("make the folder of", folder, *error);
        return;
    }
    // Through a descriptor of the folder itself, never through a link.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info { };
    if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 07777) != 0700
        && ::fchmod(fd, 0700) != 0)
        warnFailure("make private the folder of", folder, FileError::fromErrno(errno, folder));
    if (fd >= 0)
        ::close(fd);
}

// The settings format is Qt's own, which only QSettings reads and writes, and only as a file: it works on a private
// scratch file beside the preferences, never on the preferences file itself. That file is thus never opened by a
// call that can block, and QSettings' lock file is never waited for.
std::unique_ptr<QTemporaryFile> scratchFile(const QString& filePath, const QByteArray& bytes)
{
    auto scratch = std::make_unique<QTemporaryFile>(QFileInfo(filePath).absolutePath() + QStringLiteral("/.")
        + QFileInfo(filePath).fileName() + QStringLiteral(".XXXXXX"));
    if (!scratch->open() || scratch->write(bytes) != bytes.size() || !scratch->flush())
        return nullptr;
    scratch->close();
    return scratch;
}

// What the stored bytes hold. Without room for the scratch file nothing can be said of them (`isJudged` false):
// that is no reason to take the file for damaged.
struct Decoded {
    std::optional<QVariantMap> values;
    bool isJudged = true;
};

// Whether the bytes are settings text as the settings format writes it: UTF-8 (a byte-order mark allowed) without
// control characters but tabs and line ends, each line a section ("[General]"), a key=value pair, a comment (";" or
// "#") or blank. The codec itself takes almost anything apart as best it can (4 KiB of random bytes come out as
// some hundred keys), and the next write would put its re-encoding in the place of the original.
bool isSettingsText(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return false;
    for (QStringView line : QStringTokenizer(text, u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']'))
            continue;
        if (const qsizetype equals = line.indexOf(u'='); equals > 0 && !line.first(equals).trimmed().isEmpty())
            continue;
        return false;
    }
    return true;
}

Decoded decode(const QString& filePath, const QByteArray& bytes)
{
    QVariantMap values;
    if (bytes.isEmpty())
        return { values };
    if (!isSettingsText(bytes))
        return {};
    const auto scratch = scratchFile(filePath, bytes);
    if (!scratch)
        return { std::nullopt, false };
    const QSettings settings(scratch->fileName(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return {};
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return { values };
}

std::optional<QByteArray> encode(const QString& filePath, const QVariantMap& values)
{
    const auto scratch = scratchFile(filePath, {});
    if (!scratch)
        return std::nullopt;
    {
        QSettings settings(scratch->fileName(), QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return std::nullopt;
    }
    QFile written(scratch->fileName());
    if (!written.open(QIODevice::ReadOnly))
        return std::nullopt;
    return written.readAll();
}

} // namespace

Preferences::Preferences()
    : Preferences(defaultFilePath())
{
}

Preferences::Preferences(const QString& filePath)
    : m_filePath(QFileInfo(filePath).absoluteFilePath())
{
    makePrivateFolder(QFileInfo(m_filePath).absolutePath());
    load();
}

Preferences::~Preferences() = default;

QString Preferences::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Forvale/Forvale.conf");
}

QString Preferences::filePath() const
{
    return m_filePath;
}

void Preferences::load()
{
    // What the writes could not replace (a pipe, a device, a folder, a link that leads nowhere or to another user's
    // file) is no preferences file either.
    std::optional<FileError> problem = PrivateFile::resolveWriteTarget(m_filePath).error;
    if (!problem) {
        const PrivateFile::Read read = PrivateFile::read(m_filePath);
        if (read.status == PrivateFile::Read::Status::missing)
            return;
        if (read.status == PrivateFile::Read::Status::read) {
            Decoded decoded = decode(m_filePath, read.bytes);
            if (decoded.values) {
                m_values = std::move(*decoded.values);
                return;
            }
            if (!decoded.isJudged) {
                keepUnread(FileError {
                    EIO, QFileInfo(m_filePath).fileName() + QStringLiteral(": No room to read the settings") });
                return;
            }
            problem = FileError { EINVAL,
                QFileInfo(m_filePath).fileName() + QStringLiteral(": Not in the settings format") };
        } else if (!read.misplaced) {
            // A read that failed (an input error, no descriptors left, no permission for now) says nothing of
            // the file: it stays for the next try.
            keepUnread(read.error.value_or(FileError::fromErrno(EIO, m_filePath)));
            return;
        } else {
            problem = read.error;
        }
    }
    if (problem)
        warnFailure("read", m_filePath, *problem);
    const PrivateFile::SetAside aside = PrivateFile::setAside(m_filePath, QDateTime::currentDateTimeUtc());
    if (aside.error)
        warnFailure("set aside", m_filePath, *aside.error);
    else if (!aside.path.isEmpty())
        qCWarning(lcPlatform, "Set the unreadable preferences %s aside as %s; the defaults stand",
            qUtf8Printable(m_filePath), qUtf8Printable(aside.path));
}

void Preferences::keepUnread(const FileError& error)
{
    warnFailure("read", m_filePath, error);
    qCWarning(lcPlatform, "The preferences %s stay as they are until they can be read; the defaults stand",
        qUtf8Printable(m_filePath));
    m_isUnread = true;
}

void Preferences::change(const std::function<void(QVariantMap&)>& edit)
{
    // Another instance on the same file may have written since this one read it: its values stay. Only a file the
    // write would replace is read; anything else is the write's to refuse.
    bool isUnread = false;
    if (!PrivateFile::resolveWriteTarget(m_filePath).error) {
        const PrivateFile::Read read = PrivateFile::read(m_filePath);
        if (read.status == PrivateFile::Read::Status::read) {
            if (Decoded stored = decode(m_filePath, read.bytes); stored.values)
                m_values = std::move(*stored.values);
            else
                isUnread = m_isUnread || !stored.isJudged;
        } else if (read.status == PrivateFile::Read::Status::unreadable) {
            isUnread = m_isUnread || !read.misplaced;
        }
    }
    m_isUnread = isUnread;
    edit(m_values);
    // Preferences that could not be read are never written over: the change holds for this run only.
    if (m_isUnread) {
        qCWarning(lcPlatform, "Kept a change of the preferences %s in memory: the file could not be read",
            qUtf8Printable(m_filePath));
        return;
    }
    save();
}

void Preferences::save()
{
    const std::optional<QByteArray> bytes = encode(m_filePath, m_values);
    if (!bytes) {
        warnFailure("encode", m_filePath,
            FileError { EIO, QFileInfo(m_filePath).fileName() + QStringLiteral(": The values could not be written") });
        return;
    }
    if (auto error = PrivateFile::writeProtected(*bytes, m_filePath))
        warnFailure("write", m_filePath, *error);
}

QVariant Preferences::value(const QString& key) const
{
    const auto stored = m_values.constFind(key);
    if (stored != m_values.cend())
        return *stored;
    return m_defaults.value(key);
}

QVariant Preferences::value(const QString& key, const QVariant& fallback) const
{
    const QVariant v = value(key);
    return v.isValid() ? v : fallback;
}

bool Preferences::contains(const QString& key) const
{
    return m_values.contains(key);
}

void Preferences::setValue(const QString& key, const QVariant& value)
{
    change([&](QVariantMap& values) { values.insert(key, value); });
    emit changed(key);
}

void Preferences::remove(const QString& key)
{
    change([&](QVariantMap& values) {
        // As QSettings did: a group's keys go with it.
        values.remove(key);
        const QString group = key + QLatin1Char('/');
        for (auto it = values.begin(); it != values.end();)
            it = it.key().startsWith(group) ? values.erase(it) : std::next(it);
    });
    emit changed(key);
}

void Preferences::registerDefaults(const QVariantMap& defaults)
{
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_defaults.insert(it.key(), it.value());
}

void Preferences::removeAll()
{
    const QStringList keys = m_values.keys();
    change([](QVariantMap& values) { values.clear(); });
    for (const QString& key : keys)
        emit changed(key);
}

void Preferences::sync()
{
    save();
}

} // namespace forvale
