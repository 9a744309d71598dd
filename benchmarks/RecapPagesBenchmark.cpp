// What each page of the recap costs while it rests and only its dots move (the field drifting behind it, the hour
// wall's ring swelling), for every kind of page over all time (two years of history, the heaviest pictures) and over
// the week. An iteration is one wakeup of the process: the clock steps to the next timer that falls due, and whatever
// it moved is painted, so animations whose frames fall apart cost a repaint each, as they do on a display. The counter
// "core %" is the share of a core that takes offscreen, the aim being within 3 %; "repaints/s" how many times a second
// the window is repainted, each of which on a display also costs a flush to the server and a wakeup.

#include "RecapRig.h"
#include "WidgetApplication.h"
#include "recap/WrappedStats.h"
#include "tracking/AppSettings.h"
#include "tracking/LocaleCalendar.h"
#include "tracking/TrackerCore.h"
#include "kit/MotionClock.h"
#include "wrapped/AmbientDotField.h"
#include "wrapped/WrappedDeck.h"
#include "wrapped/WrappedView.h"

#include "support/FakeClock.h"
#include "support/FakeLanguageModel.h"
#include "support/FakeMotionClock.h"
#include "support/FakeSavePanel.h"

#include <QApplication>
#include <QEvent>
#include <QTimeZone>

#include <benchmark/benchmark.h>

using namespace forvale;

namespace {

void paintRecapPending()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
}

// Two years of two sessions a day with notes, in three skills: every picture of the all-time recap is full.
std::vector<Session> twoYearsOfSessions(const QDateTime& now)
{
    static const QString skills[] = { QStringLiteral("deep"), QStringLiteral("craft"), QStringLiteral("learn") };
    std::vector<Session> sessions;
    for (int day = 730; day >= 0; --day) {
        const QDateTime morning = now.addDays(-day).addSecs(-9 * 3600);
        sessions.push_back(
            Session(QUuid::createUuid(), skills[day % 3], morning, morning.addSecs(5400 + 60 * (day % 7)),
                5400 + 60 * (day % 7), QStringLiteral("shipped the importer"), Session::sourceMacApp));
        const QDateTime afternoon = morning.addSecs(5 * 3600);
        sessions.push_back(Session(QUuid::createUuid(), skills[(day + 1) % 3], afternoon, afternoon.addSecs(2700), 2700,
            QStringLiteral("review"), Session::sourceMacApp));
    }
    return sessions;
}

// The recap window open on `period`, turned to `card` and settled, its window active; one iteration is the next
// wakeup, with whatever moved painted.
void BM_RecapPageAtRest(benchmark::State& state, WrappedPeriod period, WrappedCard card)
{
    if (!bench::widgetApplication()) {
        state.SkipWithError("needs a widget application");
        return;
    }
    const QDateTime now(QDate(2026, 3, 11), QTime(18, 0), QTimeZone::utc());
    bench::RecapRig rig(twoYearsOfSessions(now), now);
    test::FakeMotionClock& motion = rig.motion;
    WrappedView view(rig.services(), period);
    view.show();
    paintRecapPending();
    auto* field = view.findChild<AmbientDotField*>();
    if (!field) {
        state.SkipWithError("no dot field");
        return;
    }
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(field, &activation);
    if (!view.deck().cards().contains(card)) {
        state.SkipWithError("the recap has no such page");
        return;
    }
    // The pages come on screen at moments of their own, as clicks do, not on one of the field's frames.
    motion.advance(MotionClock::frameInterval / 2);
    while (view.deck().currentCard() != card) {
        view.turn(1);
        motion.advance(0.5);
        paintRecapPending();
    }
    motion.advance(4); // the page's entrances settle
    paintRecapPending();
    // Every repaint of the window counts: on a display each one also costs its flush and a wakeup, which an
    // offscreen window does not show in the time.
    struct RepaintCount final : QObject {
        qint64 count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            return false;
        }
    } repaints;
    view.installEventFilter(&repaints);
    const double started = motion.now();
    for (auto _ : state) {
        motion.advanceToNextTimer(1);
        paintRecapPending();
    }
    view.removeEventFilter(&repaints);
    const double simulated = motion.now() - started;
    // The processor time over the time the iterations stand for, as a share of a core: time × 100 / simulated.
    state.counters["core %"]
        = benchmark::Counter(simulated / 100, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["repaints/s"] = double(repaints.count) / simulated;
}

} // namespace

// Every kind of page over all time, and the week's (whose rhythm page carries the hour wall and its ring).
#define FORVALE_RECAP_PAGE(period, card)                                                                               \
    BENCHMARK_CAPTURE(BM_RecapPageAtRest, period##_##card, WrappedPeriod::period, WrappedCard::card)                   \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->MinTime(1.0)
FORVALE_RECAP_PAGE(allTime, hero);
FORVALE_RECAP_PAGE(allTime, skills);
FORVALE_RECAP_PAGE(allTime, persona);
FORVALE_RECAP_PAGE(allTime, rhythm);
FORVALE_RECAP_PAGE(allTime, when);
FORVALE_RECAP_PAGE(allTime, superlatives);
FORVALE_RECAP_PAGE(allTime, milestones);
FORVALE_RECAP_PAGE(allTime, notes);
FORVALE_RECAP_PAGE(allTime, summary);
FORVALE_RECAP_PAGE(week, hero);
FORVALE_RECAP_PAGE(week, persona);
FORVALE_RECAP_PAGE(week, rhythm);
FORVALE_RECAP_PAGE(week, summary);
#undef FORVALE_RECAP_PAGE
