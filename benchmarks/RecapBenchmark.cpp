// The recap's figures over a long history: each must stay linear in the number of sessions and far below a frame's
// worth of time at 100,000 sessions, since the recap window recomputes them on every rendering.

#include "recap/BuilderPersona.h"
#include "recap/WrappedNoteDigest.h"
#include "recap/WrappedStats.h"

#include <QHash>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <random>

using namespace forvale;

namespace {

const QDateTime recapNow(QDate(2026, 3, 4), QTime(18, 0), QTimeZone::utc());

const QStringList recapSkillIds { QStringLiteral("deep"), QStringLiteral("craft"), QStringLiteral("learn"),
    QStringLiteral("write"), QStringLiteral("build"), QStringLiteral("retired_skill") };

const QStringList noteWords { QStringLiteral("drafted"), QStringLiteral("the"), QStringLiteral("launch"),
    QStringLiteral("post"), QStringLiteral("fixed"), QStringLiteral("flaky"), QStringLiteral("tests"),
    QStringLiteral("café"), QStringLiteral("API"), QStringLiteral("réunion"), QStringLiteral("🚀"),
    QStringLiteral("進捗"), QStringLiteral("onboarding"), QStringLiteral("v2") };

// A history ending now, sorted by end, as years of use leave it: several sessions a day of five minutes to two
// hours, in six skills, a third with a note of up to a dozen words, one in ten typed in by hand.
QList<Session> recapHistory(qsizetype count)
{
    std::mt19937 random(17);
    std::uniform_int_distribution<qint64> active(5 * 60, 2 * 3600);
    std::uniform_int_distribution<qint64> gap(5 * 60, 3 * 3600);
    std::uniform_int_distribution<qsizetype> skill(0, recapSkillIds.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> wordCount(1, 12);
    std::uniform_int_distribution<qsizetype> word(0, noteWords.size() - 1);
    QList<Session> sessions;
    sessions.reserve(count);
    QDateTime end = recapNow;
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 seconds = active(random);
        QString note;
        if (percent(random) < 33) {
            for (int w = wordCount(random); w > 0; --w)
                note += noteWords[word(random)] + QLatin1Char(' ');
        }
        const QString source = percent(random) < 10 ? Session::sourceManual : Session::sourceMacApp;
        sessions.append(Session(QUuid::createUuid(), recapSkillIds[skill(random)], end.addSecs(-seconds), end, seconds,
            note.trimmed(), source));
        end = end.addSecs(-seconds - gap(random));
    }
    std::reverse(sessions.begin(), sessions.end());
    return sessions;
}

const QList<Session>& cachedRecapHistory(qsizetype count)
{
    static QHash<qsizetype, QList<Session>> cache;
    auto it = cache.find(count);
    if (it == cache.end())
        it = cache.insert(count, recapHistory(count));
    return *it;
}

// The user's locale in a zone with daylight-saving changes, so offset look-ups are part of the cost.
LocaleCalendar calendar()
{
    return LocaleCalendar(QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone("America/New_York"));
}

template <typename Figure> void measureRecap(benchmark::State& state, Figure figure)
{
    const QList<Session>& sessions = cachedRecapHistory(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(figure(sessions));
    state.SetComplexityN(state.range(0));
}

void BM_TypicalStart(benchmark::State& state)
{
    const LocaleCalendar local = calendar();
    measureRecap(state, [&](const QList<Session>& s) { return WrappedStats::typicalStartOf(s, local); });
}

void BM_StartRhythm(benchmark::State& state)
{
    const LocaleCalendar local = calendar();
    measureRecap(state, [&](const QList<Session>& s) { return WrappedStats::startRhythmOf(s, local); });
}

void BM_BuilderPersona(benchmark::State& state)
{
    const LocaleCalendar local = calendar();
    measureRecap(
        state, [&](const QList<Session>& s) { return BuilderPersona::compute(s, local, DurationStyle::natural); });
}

void BM_NoteDigest(benchmark::State& state)
{
    measureRecap(state, [](const QList<Session>& s) { return WrappedNoteDigest::compute(s); });
}

// The whole recap of one period, as the recap window computes it on every rendering.
void BM_WrappedStats(benchmark::State& state, WrappedPeriod period)
{
    const WrappedStats::Context context { recapNow, calendar(), 2, DurationStyle::natural };
    measureRecap(state, [&](const QList<Session>& s) { return WrappedStats::compute(period, s, context); });
}

void recapSizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

} // namespace

BENCHMARK(BM_TypicalStart)->Apply(recapSizes);
BENCHMARK(BM_StartRhythm)->Apply(recapSizes);
BENCHMARK(BM_BuilderPersona)->Apply(recapSizes);
BENCHMARK(BM_NoteDigest)->Apply(recapSizes);
BENCHMARK_CAPTURE(BM_WrappedStats, today, WrappedPeriod::today)->Apply(recapSizes);
BENCHMARK_CAPTURE(BM_WrappedStats, week, WrappedPeriod::week)->Apply(recapSizes);
BENCHMARK_CAPTURE(BM_WrappedStats, month, WrappedPeriod::month)->Apply(recapSizes);
BENCHMARK_CAPTURE(BM_WrappedStats, lastWeek, WrappedPeriod::lastWeek)->Apply(recapSizes);
BENCHMARK_CAPTURE(BM_WrappedStats, allTime, WrappedPeriod::allTime)->Apply(recapSizes);
