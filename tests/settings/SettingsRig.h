#pragma once

#include "automode/AutoSkillMonitor.h"
#include "tracking/AppSettings.h"
#include "settings/SettingsView.h"
#include "support/FakeClock.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/TrackerCore.h"
#include "support/FakeIdleSource.h"
#include "support/FakeLoginItem.h"
#include "support/FakeProcessRunner.h"
#include "support/FakeSavePanel.h"
#include "support/FakeWorkspace.h"
#include "support/SettingsWrites.h"
#include "support/TestEnvironment.h"
#include "tracking/FocusLink.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <chrono>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace forvale::test {

// The Settings window on a fresh preferences file and data folder, a login item in memory, a desktop and a Shortcuts
// tool that answer when the test says so, and Auto mode's monitor. `writes` records every setting written (its changed
// signal) from the moment the rig exists; `erase` and `replayWelcome` stand for the application's operations.
struct SettingsRig {
    AppSettings settings;
    FakeProcessRunner runner;
    FocusLink focusLink { settings, runner };
    FakeLoginItem loginItem;
    FakeClock clock;
    TrackerCore tracker { clock, clock, settings };
    SkillCatalogue catalogue; // the catalogue Auto mode reads
    FakeIdleSource idle;
    FakeWorkspace workspace;
    FakeSavePanel savePanel;
    // Auto mode's countdowns, due at a time of the fake clock; `wait` runs them.
    struct Countdown {
        QDateTime due;
        std::function<void()> step;
    };
    std::vector<Countdown> countdowns;
    std::unique_ptr<AutoSkillMonitor> monitor = std::make_unique<AutoSkillMonitor>(AutoSkillMonitor::Services {
        clock,
        settings,
        workspace,
        idle,
        [this](std::chrono::milliseconds delay, std::function<void()> step) {
            countdowns.push_back({ clock.now().addMSecs(delay.count()), std::move(step) });
        },
    });
    std::function<std::optional<QString>()> erase = [] { return std::optional<QString>(); };
    int welcomeReplays = 0;
    std::function<void()> openShortcutsApp;
    SettingsWrites written { settings };
    QStringList& writes = written.names;
    std::unique_ptr<SettingsView> view;

    SettingsRig()
    {
        monitor->skillCatalogue = [this] { return catalogue.skills(); };
    }
    ~SettingsRig()
    {
        view.reset();
        monitor->drainPendingIO();
    }

    // Opens the window's content as the router would, reading the preferences as they are now.
    SettingsView& open()
    {
        view = std::make_unique<SettingsView>(SettingsServices {
            settings,
            tracker,
            focusLink,
            loginItem,
            workspace,
            savePanel,
            monitor.get(),
            [this] { return erase(); },
            [this] { ++welcomeReplays; },
            openShortcutsApp,
        });
        return *view;
    }

    // The settings a test sets up before opening, without counting them as writes of the window.
    void store(const std::function<void(AppSettings&)>& write)
    {
        write(settings);
        writes.clear();
    }

    // Answers the oldest Shortcut listing with these names (one per line, as the tool prints them).
    void answerListing(const QStringList& names)
    {
        runner.answer(FakeProcessRunner::exitedWith(0, names.join(QLatin1Char('\n')).toUtf8()));
    }

    // Time passes with the user at work in front of the same application; the countdowns due meanwhile run in turn.
    void wait(int seconds)
    {
        const QDateTime until = clock.now().addSecs(seconds);
        for (;;) {
            const auto next = std::min_element(countdowns.begin(), countdowns.end(),
                [](const Countdown& left, const Countdown& right) { return left.due < right.due; });
            if (next == countdowns.end() || next->due > until)
                break;
            const Countdown due = *next;
            countdowns.erase(next);
            clock.set(due.due);
            due.step();
        }
        clock.set(until);
    }

    // Lets Auto mode's queued writes finish and report back.
    void settle()
    {
        monitor->drainPendingIO();
        processEvents();
    }
};

} // namespace forvale::test
