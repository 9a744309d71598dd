#include "tracking/LogCarryOver.h"

#include "tracking/AppPaths.h"
#include "tracking/LogRewrite.h"
#include "tracking/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace forvale {

namespace {

// The hidden name of a replaced copy, with the offset it is carried over to brought up to `from`.
QByteArray keptNameAt(const QByteArray& name, qint64 from)
{
    const QByteArray mark = ".replaced-";
    const qsizetype start = name.lastIndexOf(mark);
    const qsizetype dash = start < 0 ? -1 : name.indexOf('-', start + mark.size());
    return dash < 0 ? name : name.left(start + mark.size()) + QByteArray::number(from) + name.mid(dash);
}

// Keeps a copy that is still written to under its hidden name, named for how far it has been carried over, for a
// later launch to carry over the rest.
void keepFor(const QByteArray& name, qint64 from)
{
    const QByteArray kept = keptNameAt(name, from);
    if (kept != name && ::rename(name.constData(), kept.constData()) == 0)
        (void)PrivateFile::flushFolder(QFileInfo(QFile::decodeName(kept)).absolutePath());
}

} // namespace

LogCarryOver::~LogCarryOver()
{
    for (const Held& held : m_held)
        ::close(held.fd);
}

void LogCarryOver::hold(int fd, qint64 from, const QByteArray& name)
{
    if (fd >= 0)
        m_held.push_back({ fd, from, name });
}

LogCarryOver::Outcome LogCarryOver::carry(const QString& file, bool atQuit)
{
    Outcome outcome;
    for (auto held = m_held.begin(); held != m_held.end();) {
        // Asked before the bytes are read: a writer gone by then has written its last byte already.
        const bool isWritten = !atQuit && LogRewrite::isOpenForWriting(held->fd);
        const LogRewrite::Carried carried = LogRewrite::carryLines(held->fd, held->from, file, !isWritten);
        outcome.bytes += carried.bytes;
        if (carried.error && !outcome.error)
            outcome.error = carried.error;
        struct stat info { };
        const bool isDone = !carried.error && !isWritten && ::fstat(held->fd, &info) == 0 && info.st_size <= held->from;
        if (isDone || (atQuit && !carried.error)) {
            ::close(held->fd);
            if (!held->name.isEmpty() && ::unlink(held->name.constData()) == 0)
                (void)PrivateFile::flushFolder(QFileInfo(QFile::decodeName(held->name)).absolutePath());
            held = m_held.erase(held);
        } else if (atQuit) {
            // Left under its name for the next launch.
            ::close(held->fd);
            held = m_held.erase(held);
        } else {
            ++held;
        }
    }
    return outcome;
}

void LogCarryOver::forget()
{
    for (const Held& held : m_held) {
        ::close(held.fd);
        if (!held.name.isEmpty() && ::unlink(held.name.constData()) == 0)
            (void)PrivateFile::flushFolder(QFileInfo(QFile::decodeName(held.name)).absolutePath());
    }
    m_held.clear();
}

qint64 LogCarryOver::recover(const QString& file)
{
    const PrivateFile::WriteTarget target = PrivateFile::resolveWriteTarget(file);
    if (target.error)
        return 0;
    const QFileInfo log(target.path);
    const QString prefix = QStringLiteral(".") + log.fileName() + QStringLiteral(".replaced-");
    QDir folder(log.absolutePath());
    qint64 recovered = 0;
    bool removed = false;
    for (const QString& name : folder.entryList({ prefix + QLatin1Char('*') }, QDir::Files | QDir::Hidden)) {
        const QString path = folder.filePath(name);
        bool isNumber = false;
        const qint64 from = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&isNumber);
        struct stat kept { };
        struct stat now { };
        const bool isTheLog = ::stat(QFile::encodeName(path).constData(), &kept) == 0
            && ::stat(QFile::encodeName(target.path).constData(), &now) == 0 && kept.st_dev == now.st_dev
            && kept.st_ino == now.st_ino;
        QByteArray lines;
        bool isEnded = true;
        if (isNumber && !isTheLog) {
            QFile copy(path);
            if (copy.open(QIODevice::ReadOnly) && copy.seek(from)) {
                lines = copy.readAll();
                // A program that held it before the crash may still be writing its last line: that one waits.
                isEnded = LogRewrite::isEndedAt(copy.handle(), from + lines.size());
            }
        }
        if (!isEnded)
            lines.truncate(lines.lastIndexOf('\n') + 1);
        if (!lines.isEmpty() && !lines.endsWith('\n'))
            lines += '\n';
        QByteArray missing;
        if (!lines.isEmpty()) {
            // The end of the log, where what was carried over before the crash went.
            QFile current(target.path);
            QByteArray end;
            if (current.open(QIODevice::ReadOnly)) {
                const qint64 reach = std::min<qint64>(current.size(), 2 * lines.size() + (qint64(1) << 20));
                if (current.seek(current.size() - reach))
                    end = current.read(reach);
            }
            for (const QByteArray& line : lines.split('\n')) {
                if (!line.isEmpty() && !end.contains(line))
                    missing += line + '\n';
            }
            // A line cut off by the crash gets its own line feed first, as every append's does.
            if (!missing.isEmpty() && !end.isEmpty() && !end.endsWith('\n'))
                missing.prepend('\n');
        }
        if (!missing.isEmpty()) {
            if (AppPaths::appendDurably(missing, file, true).error)
                continue; // warned about; tried again at the next launch
            recovered += missing.size();
            qCInfo(lcTracking, "Carried over %lld bytes another program wrote to a replaced copy of %s",
                static_cast<long long>(missing.size()), qUtf8Printable(log.fileName()));
        }
        if (!isEnded) {
            keepFor(QFile::encodeName(path), from + lines.size());
            continue;
        }
        removed = ::unlink(QFile::encodeName(path).constData()) == 0 || removed;
    }
    if (removed)
        (void)PrivateFile::flushFolder(folder.absolutePath());
    return recovered;
}

} // namespace forvale
