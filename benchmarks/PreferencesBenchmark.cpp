// A burst of preference changes as the Settings window makes them (a row of clicks on the goal's chips, the idle
// slider's steps): the UI thread's share, which is each change's value in memory and its signal plus handing the
// values to the preferences' queue once, beside the one coalesced write the queue makes of them, and, for a
// yardstick, a change written to disk before its call returns.

#include "platform/Preferences.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

using namespace forvale;

namespace {

// The preferences of a user some months in, in a temporary folder: about twenty keys and two window frames.
std::unique_ptr<Preferences> seasonedPreferences(const QString& folder, Preferences::DelayScheduler schedule)
{
    auto prefs = std::make_unique<Preferences>(folder + QStringLiteral("/Forvale/Forvale.conf"), std::move(schedule));
    const QVariantMap values {
        { QStringLiteral("onboard.done"), true },
        { QStringLiteral("login.autoRegistered"), true },
        { QStringLiteral("hint.hotkey.shown"), true },
        { QStringLiteral("notch.intro.flashed"), true },
        { QStringLiteral("project.name"), QStringLiteral("Ship the first release") },
        { QStringLiteral("skill.lastUsed"), QStringLiteral("building") },
        { QStringLiteral("skills.taxonomyMigrationVersion"), 1 },
        { QStringLiteral("format.duration"), QStringLiteral("natural") },
        { QStringLiteral("idle.thresholdSeconds"), 180 },
        { QStringLiteral("goal.dailyHours"), 2.5 },
        { QStringLiteral("auto.enabled"), true },
        { QStringLiteral("auto.autostart"), false },
        { QStringLiteral("ripple.disabled"), false },
        { QStringLiteral("ceremony.blackout"), true },
        { QStringLiteral("focus.linked"), false },
        { QStringLiteral("wrapped.seen.2026-48"), true },
        { QStringLiteral("wrapped.seen.2026-49"), true },
        { QStringLiteral("wrapped.seen.2026-50"), true },
        { QStringLiteral("Ostrand.dashboard.compact-overview.v2"), QByteArray(66, '\x01') },
        { QStringLiteral("Ostrand.notes.v1"), QByteArray(66, '\x02') },
    };
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        prefs->setValue(it.key(), it.value());
    prefs->sync();
    return prefs;
}

// Ten changes in a row, then the end of the delay. The time reported is the UI thread's share of the whole burst;
// "uiPerChangeUs" divides it by the changes, "writeMs" is the queue's write that follows, "writes" counts them.
void BM_PreferenceBurst(benchmark::State& state)
{
    const auto changes = static_cast<int>(state.range(0));
    QTemporaryDir folder;
    std::function<void()> due;
    int scheduled = 0;
    const auto prefs = seasonedPreferences(folder.path(), [&](std::chrono::milliseconds, std::function<void()> step) {
        due = std::move(step);
        ++scheduled;
    });
    double uiSeconds = 0;
    double writeSeconds = 0;
    double writes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < changes; ++i)
            prefs->setValue(QStringLiteral("goal.dailyHours"), 0.5 + 0.5 * (i % 24));
        // Only the last change's delay writes: the earlier ones find a later change and do nothing.
        due();
        const qint64 ui = timer.nsecsElapsed();
        prefs->sync(); // waits for the queue's write; writes nothing itself
        const qint64 total = timer.nsecsElapsed();
        state.SetIterationTime(static_cast<double>(ui) / 1e9);
        uiSeconds += static_cast<double>(ui) / 1e9;
        writeSeconds += static_cast<double>(total - ui) / 1e9;
        writes += 1;
    }
    const double bursts = static_cast<double>(state.iterations());
    state.counters["uiPerChangeUs"] = uiSeconds / bursts / changes * 1e6;
    state.counters["writeMs"] = writeSeconds / bursts * 1e3;
    state.counters["writes"] = writes / bursts;
    benchmark::DoNotOptimize(scheduled);
}

// The yardstick: one change written to disk before the call returns, as each change was before the writes were
// coalesced (without the read and decode of the file each change also made then).
void BM_PreferenceChangeWrittenAtOnce(benchmark::State& state)
{
    QTemporaryDir folder;
    const auto prefs = seasonedPreferences(folder.path(), [](std::chrono::milliseconds, std::function<void()>) {});
    int i = 0;
    for (auto _ : state) {
        prefs->setValue(QStringLiteral("goal.dailyHours"), 0.5 + 0.5 * (++i % 24));
        prefs->sync();
    }
}

} // namespace

BENCHMARK(BM_PreferenceBurst)->Arg(10)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_PreferenceChangeWrittenAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
