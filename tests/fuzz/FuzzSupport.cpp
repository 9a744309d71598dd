#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace forvale::fuzz {

void require(bool holds, const char* what, QByteArrayView input)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\ninput (%lld bytes): %s\n", what, static_cast<long long>(input.size()),
        QByteArray(input.data(), input.size()).toPercentEncoding(" {}[]\":,").constData());
    std::abort();
}

std::optional<QString> difference(const Session& a, const Session& b)
{
    if (a.id() != b.id())
        return QStringLiteral("id");
    if (a.skillId() != b.skillId())
        return QStringLiteral("skillId");
    if (a.startedAtMSecs() != b.startedAtMSecs())
        return QStringLiteral("startedAt");
    if (a.endedAtMSecs() != b.endedAtMSecs())
        return QStringLiteral("endedAt");
    if (a.activeSeconds() != b.activeSeconds())
        return QStringLiteral("activeSeconds");
    if (a.noteUtf8() != b.noteUtf8())
        return QStringLiteral("note");
    if (a.source() != b.source())
        return QStringLiteral("source");
    return std::nullopt;
}

bool withinASecond(const QDateTime& a, const QDateTime& b)
{
    return a.isValid() && b.isValid() && std::abs(a.msecsTo(b)) < 1000;
}

void setUpScratchHome()
{
    // Made once and never destroyed: the tracker's objects live until the process ends, after Qt's own globals.
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    // A run that ends on a broken property (or its time limit) leaves its folder behind: named after its process, it
    // is cleared by the next run once that process is gone.
    for (const QString& name : QDir(base).entryList({ QStringLiteral("forvale-fuzz-*") }, QDir::Dirs)) {
        bool isNumber = false;
        const qint64 pid = name.mid(13).toLongLong(&isNumber);
        if (isNumber && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            QDir(base + QLatin1Char('/') + name).removeRecursively();
    }
    const QString homePath = base + QStringLiteral("/forvale-fuzz-") + QString::number(::getpid());
    QDir(homePath).removeRecursively();
    if (!QDir().mkpath(homePath))
        std::abort();
    static const std::string nativeHome = QFile::encodeName(homePath).toStdString();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(nativeHome, ignored);
    });
    qputenv("HOME", homePath.toUtf8());
    qputenv("XDG_DATA_HOME", (homePath + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (homePath + QStringLiteral("/config")).toUtf8());
    static int argc = 1;
    static char name[] = "forvale-fuzz";
    static char* argv[] = { name, nullptr };
    new QCoreApplication(argc, argv);
    // Damaged files are what the fuzzer feeds: their warnings would fill the output at nearly every input.
    QLoggingCategory::setFilterRules(QStringLiteral("forvale.*.warning=false"));
}

void writeFile(const QString& path, QByteArrayView bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes.data(), bytes.size()) != bytes.size())
        std::abort();
}

} // namespace forvale::fuzz
