// Reading the whole session log, as every window does when it (re)loads: it must stay linear in the number of
// lines and well under a second at 100,000 sessions.

#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"
#include "platform/Clock.h"
#include "tracking/TrackerCore.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <random>

using namespace forvale;

namespace {

// The data folder and preferences of the benchmark live in a temporary home, never the user's.
void useBenchmarkHome()
{
    static QTemporaryDir home;
    static const bool done = [] {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        return true;
    }();
    (void)done;
}

const QStringList noteWords { QStringLiteral("drafted"), QStringLiteral("the"), QStringLiteral("launch"),
    QStringLiteral("post"), QStringLiteral("fixed"), QStringLiteral("flaky"), QStringLiteral("tests"),
    QStringLiteral("café"), QStringLiteral("réunion"), QStringLiteral("„Angebot“"), QStringLiteral("🚀"),
    QStringLiteral("a/b"), QStringLiteral("\"quotes\""), QStringLiteral("line\nbreak"), QStringLiteral("進捗") };

// A log of `count` lines, earliest first, as years of use leave it: sessions of one minute to four hours in
// six skills, half of them with a note of up to forty words, both sources, and one unreadable line in a
// thousand (a cut-off line, a line of spaces, stray text).
QByteArray generatedLog(qsizetype count)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<qint64> active(60, 4 * 3600);
    std::uniform_int_distribution<qint64> gap(600, 6 * 3600);
    std::uniform_int_distribution<qsizetype> skill(0, Skill::defaults().size() - 1);
    std::uniform_int_distribution<int> words(0, 40);
    std::uniform_int_distribution<qsizetype> word(0, noteWords.size() - 1);
    std::uniform_int_distribution<int> percent(0, 999);
    const QByteArray bad[] = { R"({"activeSeconds":60,"endedAt":"2024-)", "   ", "<<<merge leftovers>>>" };

    QByteArray log;
    log.reserve(count * 260);
    QDateTime start(QDate(2015, 1, 5), QTime(8, 0), QTimeZone::utc());
    for (qsizetype i = 0; i < count; ++i) {
        const int roll = percent(random);
        if (roll == 0) {
            log += bad[i % 3];
            log += '\n';
            continue;
        }
        const qint64 seconds = active(random);
        QStringList note;
        if (roll % 2 == 0) {
            for (int w = words(random); w > 0; --w)
                note << noteWords[word(random)];
        }
        const Session session(QUuid::createUuid(), Skill::defaults()[skill(random)].id(), start, start.addSecs(seconds),
            seconds, note.join(QLatin1Char(' ')), roll % 10 == 1 ? Session::sourceManual : Session::sourceMacApp);
        log += *TrackerJson::encode(session);
        log += '\n';
        start = start.addSecs(seconds + gap(random));
    }
    return log;
}

// The benchmark runner calls a benchmark several times; the log is made once for each size.
const QByteArray& cachedLog(qsizetype count)
{
    static QHash<qsizetype, QByteArray> cache;
    auto it = cache.find(count);
    if (it == cache.end())
        it = cache.insert(count, generatedLog(count));
    return *it;
}

void BM_AllSessions(benchmark::State& state)
{
    useBenchmarkHome();
    {
        QFile file(AppPaths::sessionsFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(cachedLog(state.range(0))) < 0) {
            state.SkipWithError("could not write the log");
            return;
        }
    }
    SystemClock clock;
    Preferences preferences;
    NotificationCenter notifications;
    TrackerCore tracker(clock, preferences, notifications);
    qsizetype read = 0;
    for (auto _ : state) {
        const QList<Session> sessions = tracker.allSessions();
        read = sessions.size();
        benchmark::DoNotOptimize(sessions.constData());
    }
    state.counters["sessions"] = static_cast<double>(read);
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_AllSessions)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
