// The figures of the dashboard, the stop card and the recap over a long history: each must stay linear in the
// number of sessions and far below a frame's worth of time at 100,000 sessions.

#include "tracking/Totals.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace forvale;

namespace {

const QDateTime benchmarkNow(QDate(2026, 3, 4), QTime(18, 0), Qt::UTC);

const QStringList skillIds { QStringLiteral("deep"), QStringLiteral("craft"), QStringLiteral("learn"),
    QStringLiteral("write"), QStringLiteral("build"), QStringLiteral("read"), QStringLiteral("ship"),
    QStringLiteral("plan") };

// A history ending now, sorted by end: sessions of one minute to four hours with gaps between them, in eight
// skills, a few of them under ids the catalogue no longer holds.
QList<Session> history(qsizetype count)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<qint64> active(60, 4 * 3600);
    std::uniform_int_distribution<qint64> gap(600, 6 * 3600);
    std::uniform_int_distribution<qsizetype> skill(0, skillIds.size());
    QList<Session> sessions;
    sessions.reserve(count);
    QDateTime end = benchmarkNow;
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 seconds = active(random);
        const qsizetype pick = skill(random);
        const QString id = pick < skillIds.size() ? skillIds[pick] : QStringLiteral("retired");
        sessions.append(
            Session(QUuid::createUuid(), id, end.addSecs(-seconds), end, seconds, QString(), Session::sourceMacApp));
        end = end.addSecs(-seconds - gap(random));
    }
    std::reverse(sessions.begin(), sessions.end());
    return sessions;
}

const QList<Session>& cachedHistory(qsizetype count)
{
    static QHash<qsizetype, QList<Session>> cache;
    auto it = cache.find(count);
    if (it == cache.end())
        it = cache.insert(count, history(count));
    return *it;
}

int colourOf(const QString& skillId)
{
    return skillId == QLatin1String("retired") ? 0x8E8E93 : 0x7A78FF;
}

template <typename Figure> void measure(benchmark::State& state, Figure figure)
{
    const QList<Session>& sessions = cachedHistory(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(figure(sessions));
    state.SetComplexityN(state.range(0));
}

void BM_HourDots(benchmark::State& state)
{
    measure(state, [](const QList<Session>& s) { return Totals::hourDots(s, colourOf, benchmarkNow); });
}

void BM_HoursToday(benchmark::State& state)
{
    measure(state, [](const QList<Session>& s) { return Totals::hoursToday(s, benchmarkNow); });
}

void BM_HoursThisWeek(benchmark::State& state)
{
    const LocaleCalendar calendar(QLocale(QLocale::English, QLocale::UnitedStates));
    measure(state, [&](const QList<Session>& s) { return Totals::hoursThisWeek(s, benchmarkNow, calendar); });
}

void BM_HoursAllTime(benchmark::State& state)
{
    measure(state, [](const QList<Session>& s) { return Totals::hoursAllTime(s, benchmarkNow); });
}

void BM_PerSkillTotals(benchmark::State& state)
{
    measure(state, [](const QList<Session>& s) { return Totals::perSkillTotals(s, skillIds, benchmarkNow); });
}

void BM_Badges(benchmark::State& state)
{
    measure(state, [](const QList<Session>& s) { return Totals::badges(s, benchmarkNow); });
}

// Everything the dashboard asks for when it reloads.
void BM_DashboardFigures(benchmark::State& state)
{
    const LocaleCalendar calendar(QLocale(QLocale::English, QLocale::UnitedStates));
    measure(state, [&](const QList<Session>& s) {
        double sum = Totals::hoursToday(s, benchmarkNow) + Totals::hoursThisWeek(s, benchmarkNow, calendar)
            + Totals::hoursAllTime(s, benchmarkNow);
        sum += static_cast<double>(Totals::perSkillTotals(s, skillIds, benchmarkNow).size());
        sum += static_cast<double>(Totals::badges(s, benchmarkNow).size());
        sum += static_cast<double>(Totals::hourDots(s, colourOf, benchmarkNow).size());
        return sum;
    });
}

// The stop card's figures, as a stop asks them of the history once its session is logged.
void BM_StopCardFigures(benchmark::State& state)
{
    const QList<Session>& sessions = cachedHistory(state.range(0));
    const QUuid ended = sessions.constLast().id();
    for (auto _ : state)
        benchmark::DoNotOptimize(Totals::stopCardFigures(sessions, ended, benchmarkNow));
    state.SetComplexityN(state.range(0));
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

} // namespace

BENCHMARK(BM_HourDots)->Apply(sizes);
BENCHMARK(BM_HoursToday)->Apply(sizes);
BENCHMARK(BM_HoursThisWeek)->Apply(sizes);
BENCHMARK(BM_HoursAllTime)->Apply(sizes);
BENCHMARK(BM_PerSkillTotals)->Apply(sizes);
BENCHMARK(BM_Badges)->Apply(sizes);
BENCHMARK(BM_DashboardFigures)->Apply(sizes);
BENCHMARK(BM_StopCardFigures)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
