#include "platform/Preferences.h"

#include "platform/Logging.h"
#include "platform/MainThread.h"
#include "platform/PrivateFile.h"
#include "platform/SerialQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringTokenizer>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QTimer>

#include <cerrno>
#include <ctime>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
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

// Between the preferences' name and the six letters of a scratch file: a name no one gives a file of their own by
// chance, so that a launch clearing leftovers never takes the user's ".Forvale.conf.backup" for one.
const QString scratchInfix = QStringLiteral(".scratch.");

// The settings format is Qt's own, which only QSettings reads and writes, and only as a file: it works on a private
// scratch file beside the preferences, never on the preferences file itself. That file is thus never opened by a
// call that can block, and QSettings' lock file is never waited for.
std::unique_ptr<QTemporaryFile> scratchFile(const QString& filePath, const QByteArray& bytes)
{
    auto scratch = std::make_unique<QTemporaryFile>(QFileInfo(filePath).absolutePath() + QStringLiteral("/.")
        + QFileInfo(filePath).fileName() + scratchInfix + QStringLiteral("XXXXXX"));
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
    // Gone before it was read (a launch clearing leftovers took it for one): it said nothing of the bytes.
    if (!QFileInfo::exists(scratch->fileName()))
        return { std::nullopt, false };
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

Preferences::Preferences(const QString& filePath, DelayScheduler schedule)
    : m_filePath(QFileInfo(filePath).absoluteFilePath())
    , m_schedule(std::move(schedule))
{
    makePrivateFolder(QFileInfo(m_filePath).absolutePath());
    load();
    if (!m_schedule) {
        m_writeTimer = new QTimer(this);
        m_writeTimer->setSingleShot(true);
        m_writeTimer->setInterval(writeDelay);
        connect(m_writeTimer, &QTimer::timeout, this, [this] { write(false); });
    }
}

Preferences::~Preferences()
{
    write(false);
    // Finishes what is queued, then joins.
    m_queue.reset();
}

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

void Preferences::apply(const Edit& edit, QVariantMap& values)
{
    switch (edit.kind) {
    case Edit::Kind::set:
        values.insert(edit.key, edit.value);
        return;
    case Edit::Kind::remove: {
        // As QSettings did: a group's keys go with it.
        values.remove(edit.key);
        const QString group = edit.key + QLatin1Char('/');
        for (auto it = values.begin(); it != values.end();)
            it = it.key().startsWith(group) ? values.erase(it) : std::next(it);
        return;
    }
    case Edit::Kind::clear:
        values.clear();
        return;
    }
}

void Preferences::change(Edit edit)
{
    apply(edit, m_values);
    if (m_isUnread)
        m_unreadEdits.append(std::move(edit));
    writeSoon();
}

void Preferences::writeSoon()
{
    m_isDirty = true;
    const quint64 change = ++m_changeCount;
    if (m_writeTimer) {
        m_writeTimer->start();
        return;
    }
    m_schedule(writeDelay, [self = QPointer<Preferences>(this), change] {
        // Only the last change of a burst writes.
        if (self && self->m_changeCount == change)
            self->write(false);
    });
}

void Preferences::write(bool wait)
{
    if (m_writeTimer)
        m_writeTimer->stop();
    if (!m_isDirty) {
        if (wait && m_queue) {
            m_queue->drain();
            collectOutcomes();
        }
        return;
    }
    m_isDirty = false;
    const quint64 write = ++m_writesIssued;
    const quint64 generation = m_generation.load();
    std::function<void()> work;
    if (!m_isUnread) {
        work = [this, values = m_values, generation, write] {
            if (generation == m_generation.load())
                report(Outcome { write, store(values), std::nullopt, 0 });
        };
    } else {
        // Preferences that could not be read are never written over: the changes wait until the file reads again.
        work = [this, edits = m_unreadEdits, generation, write] {
            if (generation != m_generation.load())
                return;
            Outcome outcome = readAgainAndStore(edits);
            outcome.write = write;
            report(std::move(outcome));
        };
    }
    if (wait) {
        queue().sync(work);
        collectOutcomes();
        return;
    }
    // The work holds copies of the values, which share their data with m_values until this thread changes them.
    // Whether a change may happen in place is decided by a count read without ordering, so the copies are let go
    // here, after the post that orders the queue's reads of them before anything this thread does next.
    queue().async([this, work = std::move(work)]() mutable {
        work();
        postToThreadOf(this, [this, work = std::move(work)] { collectOutcomes(); });
        m_writesEnded.fetch_add(1, std::memory_order_relaxed);
    });
}

std::optional<FileError> Preferences::store(const QVariantMap& values) const
{
    const std::optional<QByteArray> bytes = encode(m_filePath, values);
    if (!bytes) {
        const FileError error { EIO,
            QFileInfo(m_filePath).fileName() + QStringLiteral(": The values could not be written") };
        warnFailure("encode", m_filePath, error);
        return error;
    }
    std::optional<FileError> error = PrivateFile::writeProtected(*bytes, m_filePath);
    if (error)
        warnFailure("write", m_filePath, *error);
    return error;
}

Preferences::Outcome Preferences::readAgainAndStore(const Edits& edits) const
{
    // Only a file the write would replace is read; anything else is the write's to refuse, and stays.
    Outcome outcome;
    outcome.made = edits.size();
    const PrivateFile::WriteTarget target = PrivateFile::resolveWriteTarget(m_filePath);
    if (target.error) {
        outcome.error = target.error;
    } else {
        const PrivateFile::Read read = PrivateFile::read(m_filePath);
        const QString name = QFileInfo(m_filePath).fileName();
        if (read.status == PrivateFile::Read::Status::missing) {
            outcome.stored.emplace();
        } else if (read.status == PrivateFile::Read::Status::read) {
            Decoded decoded = decode(m_filePath, read.bytes);
            outcome.stored = std::move(decoded.values);
            if (!outcome.stored)
                outcome.error = decoded.isJudged
                    ? FileError { EINVAL, name + QStringLiteral(": Not in the settings format") }
                    : FileError { EIO, name + QStringLiteral(": No room to read the settings") };
        } else {
            outcome.error = read.error.value_or(FileError::fromErrno(EIO, m_filePath));
        }
    }
    if (!outcome.stored) {
        qCWarning(lcPlatform, "Kept a change of the preferences %s in memory: the file could not be read",
            qUtf8Printable(m_filePath));
        return outcome;
    }
    QVariantMap values = *outcome.stored;
    for (const Edit& edit : edits)
        apply(edit, values);
    outcome.error = store(values);
    return outcome;
}

void Preferences::report(Outcome outcome)
{
    const std::lock_guard lock(m_outcomesMutex);
    m_outcomes.push_back(std::move(outcome));
}

void Preferences::collectOutcomes()
{
    std::vector<Outcome> outcomes;
    {
        const std::lock_guard lock(m_outcomesMutex);
        outcomes.swap(m_outcomes);
    }
    for (Outcome& outcome : outcomes) {
        // A write that was waited for is taken in before the notice of an earlier one arrives.
        if (outcome.write <= m_writesCollected)
            continue;
        m_writesCollected = outcome.write;
        if (outcome.stored)
            adopt(*outcome.stored, outcome.made);
        // What the failed write held waits again, for the next write or the sync at quit; a later write already
        // issued holds it too.
        if (outcome.error && outcome.write == m_writesIssued)
            m_isDirty = true;
        setWriteError(std::move(outcome.error));
    }
}

void Preferences::setWriteError(std::optional<FileError> error)
{
    if (error == m_writeError)
        return;
    m_writeError = std::move(error);
    emit writeErrorChanged();
}

void Preferences::adopt(const QVariantMap& stored, qsizetype made)
{
    if (!m_isUnread)
        return;
    const QVariantMap before = m_values;
    m_values = stored;
    for (const Edit& edit : std::as_const(m_unreadEdits))
        apply(edit, m_values);
    const bool isAllWritten = m_unreadEdits.size() == made;
    m_isUnread = false;
    m_unreadEdits.clear();
    if (!isAllWritten)
        writeSoon();
    // What the file held shows now.
    QStringList keys = before.keys() + m_values.keys();
    keys.removeDuplicates();
    for (const QString& key : std::as_const(keys))
        if (before.value(key) != m_values.value(key) || before.contains(key) != m_values.contains(key))
            emit changed(key);
}

namespace {

// The names the writes of the preferences file give their temporary files, and how each is taken apart: the
// scratch file's own name (before any ".lock" or save suffix) and whether the name is a lock's. The scratch files and
// the save into one end in six letters; the replacement's UUID is written in capitals.
struct LeftoverName {
    QString scratch;
    bool isLock = false;
};

std::optional<LeftoverName> leftoverName(const QString& fileName, const QString& name)
{
    static const QString letters = QStringLiteral("[A-Za-z]{6}");
    static const QString uuid = QStringLiteral("[0-9A-F]{8}(?:-[0-9A-F]{4}){3}-[0-9A-F]{12}");
    const QRegularExpression pattern(
        QStringLiteral("^(\\.%1%2%3)(\\.lock(?:\\.rmlock)?|\\.%3)?$|^\\.%1\\.%4\\.tmp$")
            .arg(QRegularExpression::escape(fileName), QRegularExpression::escape(scratchInfix), letters, uuid));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    return LeftoverName { match.captured(1), match.captured(2).startsWith(QLatin1String(".lock")) };
}

// A lock is written with its owner's process id as soon as it is made: one still empty after this long was left by
// a process stopped between the two, or by a writer frozen there far longer than any write takes.
constexpr qint64 emptyLockSeconds = 60;

// Whether a process on this machine still holds the lock file: its first line names a process that is alive (or
// that this user may not even ask about), and its third a host that is this one or none. A lock that cannot be
// read or names another host counts as held: it stays for a later launch rather than be taken from someone. An
// empty lock names no one: it is held while it is young or while its maker keeps the file locked, as the settings
// format's lock does from the moment it makes it.
bool isLockHeld(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return true;
    }
    if (info.st_size == 0) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const bool isYoung = now.tv_sec - info.st_mtim.tv_sec < emptyLockSeconds;
        const bool isLocked = isYoung || ::flock(fd, LOCK_SH | LOCK_NB) != 0;
        ::close(fd);
        return isLocked;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    const QList<QByteArray> lines = file.read(4096).split('\n');
    bool isNumber = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&isNumber);
    if (!isNumber || pid <= 0)
        return true;
    const QByteArray host = lines.value(2).trimmed();
    if (!host.isEmpty() && host != QSysInfo::machineHostName().toLocal8Bit())
        return true;
    return !(::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
}

} // namespace

QStringList Preferences::removeLeftoverFiles()
{
    // Our own write in progress ends first: everything by these names is then some other run's.
    if (m_queue)
        m_queue->drain();
    const QFileInfo file(m_filePath);
    const QString folder = file.absolutePath();
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    struct Candidate {
        QString path;
        LeftoverName name;
    };
    QList<Candidate> candidates;
    QSet<QString> heldScratches;
    for (const QString& name : names) {
        const std::optional<LeftoverName> leftover = leftoverName(file.fileName(), name);
        if (!leftover)
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        struct stat info { };
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != ::geteuid())
            continue;
        if (leftover->isLock && isLockHeld(path)) {
            // Its scratch file, and whatever its save makes beside it, are in use too.
            heldScratches.insert(leftover->scratch);
            continue;
        }
        candidates.append({ path, *leftover });
    }
    QStringList removed;
    for (const Candidate& candidate : std::as_const(candidates)) {
        if (!candidate.name.scratch.isEmpty() && heldScratches.contains(candidate.name.scratch))
            continue;
        if (::unlink(QFile::encodeName(candidate.path).constData()) == 0) {
            removed.append(candidate.path);
        } else if (errno != ENOENT) {
            warnFailure("remove a leftover of", m_filePath, FileError::fromErrno(errno, candidate.path));
        }
    }
    if (!removed.isEmpty()) {
        (void)PrivateFile::flushFolder(folder);
        qCInfo(lcPlatform, "Removed %lld files that unfinished writes of the preferences %s left",
            static_cast<long long>(removed.size()), qUtf8Printable(m_filePath));
    }
    return removed;
}

SerialQueue& Preferences::queue()
{
    if (!m_queue)
        m_queue = std::make_unique<SerialQueue>(QStringLiteral("preferences-io"));
    return *m_queue;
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
    change(Edit { Edit::Kind::set, key, value });
    emit changed(key);
}

void Preferences::remove(const QString& key)
{
    change(Edit { Edit::Kind::remove, key, {} });
    emit changed(key);
}

void Preferences::registerDefaults(const QVariantMap& defaults)
{
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_defaults.insert(it.key(), it.value());
}

std::optional<FileError> Preferences::removeAll()
{
    const QStringList keys = m_values.keys();
    // What waits, or is queued, holds values from before: it is dropped, never written after this.
    ++m_generation;
    change(Edit { Edit::Kind::clear, {}, {} });
    write(true);
    for (const QString& key : keys)
        emit changed(key);
    return m_writeError;
}

std::optional<FileError> Preferences::sync()
{
    write(true);
    return m_writeError;
}

} // namespace forvale
