// The history's cost as a whole process, to set beside `cat` of the same file: a process starts, reads the log as
// the application does at launch (off the main thread, on as many threads as it reads with), computes every figure
// of the dashboard and reports what it took, with the resident set at its peak and once the read is done.
//
//   forvale_history_probe write COUNT FOLDER   writes a generated log of COUNT lines as FOLDER/Forvale/sessions.jsonl
//   forvale_history_probe read FOLDER          reads it (FOLDER stands for $XDG_DATA_HOME)

#include "dashboard/DashboardFigures.h"
#include "platform/Clock.h"
#include "tracking/AppSettings.h"
#include "support/GeneratedLog.h"
#include "tracking/AppPaths.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/TrackerCore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
#include <cstring>
#include <ctime>

using namespace forvale;

namespace {

// After every session of the log once it is read: a generated log runs centuries ahead.
class ProbeClock final : public Clock, public SteadyClock {
public:
    qint64 elapsedMs() const override { return m_now.toMSecsSinceEpoch(); }
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& now) { m_now = now; }

private:
    QDateTime m_now = QDateTime(QDate(2015, 1, 1), QTime(0, 0), QTimeZone::utc());
};

// A line of /proc/self/status in KiB ("VmHWM", "VmRSS").
long statusKiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

double processCpuMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

void useDataHome(const char* folder)
{
    // Preferences and the skills file go to a folder of their own; only the log is read from FOLDER.
    static QTemporaryDir config;
    qputenv("XDG_DATA_HOME", folder);
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
}

int write(qsizetype count, const char* folder)
{
    useDataHome(folder);
    QDir().mkpath(AppPaths::supportDir());
    const QByteArray log = bench::generatedHistoryLog(count);
    QFile file(AppPaths::sessionsFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(log) != log.size()) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(file.fileName()));
        return 1;
    }
    std::printf("%s: %lld lines, %lld bytes\n", qPrintable(file.fileName()), static_cast<long long>(count),
        static_cast<long long>(log.size()));
    return 0;
}

int read(int argc, char** argv, const char* folder)
{
    QElapsedTimer wall;
    wall.start();
    useDataHome(folder);
    QCoreApplication application(argc, argv);
    ProbeClock clock;
    AppSettings settings;
    TrackerCore tracker(clock, clock, settings);
    SkillCatalogue catalogue;

    const double started = processCpuMs();
    QElapsedTimer reading;
    reading.start();
    QEventLoop loop;
    QObject::connect(&tracker, &TrackerCore::historyLoaded, &loop, &QEventLoop::quit);
    tracker.loadHistory();
    if (!tracker.isHistoryLoaded())
        loop.exec();
    const double readMs = double(reading.nsecsElapsed()) / 1e6;
    const double readCpuMs = processCpuMs() - started;

    const SessionHistory history = tracker.allSessions();
    if (!history.isEmpty())
        clock.set(history.last().endedAt().addSecs(3600));
    // The built-in skills name the figures; the catalogue is not loaded, which would write the preferences.
    QElapsedTimer figuring;
    figuring.start();
    const double figuresStarted = processCpuMs();
    // As the dashboard computes them when it loads, without its window: the probe links no widgets.
    const DashboardFigures figures = DashboardFigures::compute(
        history.sessions(), clock.now(), LocaleCalendar(), settings.dailyGoalHours(), catalogue.skills());
    const double figuresMs = double(figuring.nsecsElapsed()) / 1e6;
    const double figuresCpuMs = processCpuMs() - figuresStarted;

    std::printf("sessions %lld, unreadable %lld, logged %lld s, hour dots %lld\n",
        static_cast<long long>(history.size()), static_cast<long long>(history.unreadableCount()),
        static_cast<long long>(figures.loggedSeconds), static_cast<long long>(figures.dotCount));
    std::printf("read %.1f ms (%.1f ms CPU), figures %.1f ms (%.1f ms CPU), process so far %.1f ms (%.1f ms CPU)\n",
        readMs, readCpuMs, figuresMs, figuresCpuMs, double(wall.nsecsElapsed()) / 1e6, processCpuMs());
    std::printf("resident: peak %.1f MiB, now %.1f MiB; log %.1f MiB\n", double(statusKiB("VmHWM")) / 1024,
        double(statusKiB("VmRSS")) / 1024, double(QFile(AppPaths::sessionsFile()).size()) / (1024 * 1024));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "write") == 0)
        return write(QByteArray(argv[2]).toLongLong(), argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "read") == 0)
        return read(argc, argv, argv[2]);
    std::fprintf(stderr, "usage: %s write COUNT FOLDER | read FOLDER\n", argv[0]);
    return 2;
}
