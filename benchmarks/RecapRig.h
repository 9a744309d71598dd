#pragma once

#include "recap/WrappedStats.h"
#include "tracking/AppSettings.h"
#include "tracking/LocaleCalendar.h"
#include "tracking/TrackerCore.h"
#include "wrapped/WrappedView.h"

#include "support/FakeClock.h"
#include "support/FakeLanguageModel.h"
#include "support/FakeMotionClock.h"
#include "support/FakeSavePanel.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <utility>
#include <vector>

namespace forvale::bench {

// What the recap window is given in a benchmark: `sessions` as the history, recaps computed for `now` in English and
// UTC, work done where it is asked for, no language model, and a motion clock the benchmark moves.
struct RecapRig {
    RecapRig(std::vector<Session> history, QDateTime at)
        : sessions(std::move(history))
        , now(std::move(at))
    {
        model.available = false;
    }

    WrappedServices services() { return services(motion); }
    // The same, with `motionClock` for the motion (one that wraps `motion`, say).
    WrappedServices services(MotionClock& motionClock)
    {
        return { [this] { return SessionHistory::of(sessions); },
            [this] {
                return WrappedStats::Context { now, LocaleCalendar(QLocale(QLocale::English), QTimeZone::utc()), 2,
                    DurationStyle::natural };
            },
            [] {}, tracker, settings, model, motionClock, [](std::function<void()> work) { work(); },
            [](std::function<void()> work) { work(); }, savePanel, [](const QByteArray&) { return true; }, {} };
    }

    std::vector<Session> sessions;
    QDateTime now;
    AppSettings settings;
    test::FakeClock clock;
    TrackerCore tracker { clock, clock, settings };
    test::FakeLanguageModel model;
    test::FakeMotionClock motion;
    test::FakeSavePanel savePanel;
};

} // namespace forvale::bench
