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
#include <QElapsedTimer>
#include <QEvent>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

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

// A motion clock over another that times each step of the timers the recap window owns itself (the pages built and
// drawn ahead), with the calls it queued, run straight after (the labels' pixmaps filled once they were drawn): all of
// that holds the main thread in one go.
class PageAheadTimingClock final : public MotionClock {
public:
    explicit PageAheadTimingClock(MotionClock& clock)
        : m_clock(clock)
    {
    }
    double now() const override { return m_clock.now(); }
    bool reduceMotion() const override { return m_clock.reduceMotion(); }
    MotionTimer* createTimer(QObject* owner, std::function<void()> fire) override
    {
        if (!qobject_cast<WrappedView*>(owner))
            return m_clock.createTimer(owner, std::move(fire));
        return m_clock.createTimer(owner, [this, fire = std::move(fire)] {
            QElapsedTimer timer;
            timer.start();
            fire();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            steps.push_back(double(timer.nsecsElapsed()) / 1e6);
        });
    }

    // Each step's wall time, in milliseconds.
    std::vector<double> steps;

private:
    MotionClock& m_clock;
};

// The all-time recap read page by page, forth and back across its deck: one iteration is a turn and the next page
// read 3 s in frames, by when the pages beside it are built and drawn ahead. The time is the longest single step of
// that work in the read (one wakeup of the main thread, which an animation or a key waits behind); "longest step ms"
// is the longest of the whole run (the first reads draw the texts' glyphs for the first time), "steps a read" how
// many steps it took. Run it at QT_SCALE_FACTOR=1 and 2.
void BM_RecapPageAheadStep(benchmark::State& state)
{
    if (!bench::widgetApplication()) {
        state.SkipWithError("needs a widget application");
        return;
    }
    const QDateTime now(QDate(2026, 3, 11), QTime(18, 0), QTimeZone::utc());
    bench::RecapRig rig(twoYearsOfSessions(now), now);
    PageAheadTimingClock clock(rig.motion);
    WrappedView view(rig.services(clock), WrappedPeriod(WrappedPeriod::allTime));
    view.show();
    paintRecapPending();
    const int pages = int(view.deck().cards().size());
    if (pages < 3) {
        state.SkipWithError("the recap has too few pages");
        return;
    }
    int direction = 1;
    double longest = 0;
    std::size_t stepCount = 0;
    for (auto _ : state) {
        if (view.deck().index() + direction < 0 || view.deck().index() + direction >= pages)
            direction = -direction;
        clock.steps.clear();
        view.turn(direction);
        for (int frame = 0; frame < 180; ++frame) {
            rig.motion.advance(MotionClock::frameInterval);
            paintRecapPending();
        }
        const double read = clock.steps.empty() ? 0 : *std::max_element(clock.steps.begin(), clock.steps.end());
        longest = std::max(longest, read);
        stepCount += clock.steps.size();
        state.SetIterationTime(read / 1e3);
    }
    state.counters["longest step ms"] = longest;
    state.counters["steps a read"]
        = double(stepCount) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// The all-time recap turned onto its rhythm page, whose year map enters by its own animation: one iteration is the
// turn from the page before it and the rhythm page's first 1.5 s in frames, each frame one step of the main thread
// (the motion's timers that fell due, with what they queued, then the paint). The time is the longest step of the
// iteration, the one a display's frame waits behind; "longest step ms" the longest of the run. /1: the page before
// was read 3 s first, so the rhythm page was built and drawn ahead; /0: turned to 0.5 s after the page before
// came, before any of that. Run it at QT_SCALE_FACTOR=1 and 2.
void BM_RecapRhythmPageEnters(benchmark::State& state)
{
    if (!bench::widgetApplication()) {
        state.SkipWithError("needs a widget application");
        return;
    }
    const QDateTime now(QDate(2026, 3, 11), QTime(18, 0), QTimeZone::utc());
    bench::RecapRig rig(twoYearsOfSessions(now), now);
    WrappedView view(rig.services(), WrappedPeriod(WrappedPeriod::allTime));
    view.show();
    paintRecapPending();
    const auto rhythm = view.deck().cards().indexOf(WrappedCard::rhythm);
    if (rhythm < 1) {
        state.SkipWithError("the recap has no rhythm page after another");
        return;
    }
    const double read = state.range(0) == 1 ? 3 : 0.5;
    const auto frames = [&](double seconds, std::vector<double>* steps) {
        for (double passed = 0; passed < seconds; passed += MotionClock::frameInterval) {
            QElapsedTimer timer;
            timer.start();
            rig.motion.advance(MotionClock::frameInterval);
            paintRecapPending();
            if (steps)
                steps->push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    };
    while (view.deck().index() + 1 < rhythm) {
        view.turn(1);
        frames(0.5, nullptr);
    }
    double longest = 0;
    std::vector<double> steps;
    for (auto _ : state) {
        frames(read, nullptr);
        steps.clear();
        QElapsedTimer turn;
        turn.start();
        view.turn(1);
        paintRecapPending();
        steps.push_back(double(turn.nsecsElapsed()) / 1e6);
        frames(1.5, &steps);
        const double worst = *std::max_element(steps.begin(), steps.end());
        longest = std::max(longest, worst);
        state.SetIterationTime(worst / 1e3);
        // Back to the page before, settled, for the next turn.
        view.turn(-1);
        frames(0.5, nullptr);
    }
    state.counters["longest step ms"] = longest;
}

} // namespace

BENCHMARK(BM_RecapPageAheadStep)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(24);
BENCHMARK(BM_RecapRhythmPageEnters)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);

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
