/*
 * Drives CeremonyHandOver through event sequences and checks the action each step returns and the
 * state left behind. The run helper starts generation 7 with a 1000 ms deadline, then turns each
 * Event into the matching call: its generation comes from playOffset, and its millisecond times
 * become microseconds after startUs. A table covers every path a page can take, including stale
 * and repeated events. The second test shows how pages that keep coming late move the hand-over
 * into a rest where the page is tried only now and then.
 */
#include "ceremony/CeremonyHandOver.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace forvale;
using namespace std::chrono_literals;

namespace {

using Action = CeremonyHandOver::Action;
using Page = CeremonyHandOver::Page;

// One event of a play; times are milliseconds after the play began.
struct Event {
    // newPlay is not a call of its own: run dismisses the play that is on and starts the next
    // generation.
    enum Kind { handed, deadline, verdict, started, done, failed, dismissed, destroyed, newPlay } kind;
    // For `started`: when its host says it began (none: unstamped) and when the message is heard.
    std::optional<qint64> stampMs = std::nullopt;
    // With a stamp of 400 and heardMs 420, pageStarted gets startUs + 400000 and startUs + 420000.
    qint64 heardMs = 0;
    // The play it is for: 0 for the current one, -1 for the one before.
    int playOffset = 0;
};

// Play start in microseconds; every event time is measured from it.
constexpr qint64 startUs = 5'000'000'000;
constexpr int generation = 7;

struct Case {
    const char* name;
    std::vector<Event> events;
    // What the last event asks for, and the state it leaves.
    CeremonyHandOver::Actions actions;
    Page page;
    bool tookOver;
    int latePagesInARow;
};

// Returns only the last event's action; earlier actions are dropped, and an empty list gives none.
CeremonyHandOver::Actions run(CeremonyHandOver& handOver, const std::vector<Event>& events)
{
    int current = generation;
    handOver.play(current, startUs, 1000ms);
    CeremonyHandOver::Actions last = Action::none;
    for (const Event& event : events) {
        const int g = current + event.playOffset;
        switch (event.kind) {
        case Event::handed:
            // Hands over two pages, so the play closes only after two done events.
            handOver.pageHanded(g, 2);
            last = Action::none;
            break;
        case Event::deadline:
            last = handOver.deadlinePassed(g);
            break;
        case Event::verdict:
            last = handOver.verdictDue(g);
            break;
        case Event::started:
            last = handOver.pageStarted(g,
                event.stampMs ? std::optional<qint64>(startUs + *event.stampMs * 1000) : std::nullopt,
                startUs + event.heardMs * 1000);
            break;
        case Event::done:
            last = handOver.pageDone(g);
            break;
        case Event::failed:
            last = handOver.hostFailed(g);
            break;
        case Event::dismissed:
            last = handOver.dismissed();
            break;
        case Event::destroyed:
            last = handOver.destroyed();
            break;
        case Event::newPlay:
            // The dismissal's own action is discarded; the new play starts 10 s after the first.
            handOver.dismissed();
            handOver.play(++current, startUs + 10'000'000, 1000ms);
            last = Action::none;
            break;
        }
    }
    return last;
}

// Every way a play's page can go, and what each step asks of the controller. The page is judged by when its host says
// it began, not by when that is heard; a late page is closed, never its host killed; what comes for a page already
// gone, or for an earlier play, changes nothing.
TEST(CeremonyHandOver, EveryStepOfAPlayAndWhatItAsks)
{
    const Event handed { Event::handed };
    const Event deadline { Event::deadline };
    const Event verdict { Event::verdict };
    // A nullopt stamp stands for a host that does not say when its page began, so only the time
    // heard counts.
    const auto started = [](std::optional<qint64> stampMs, qint64 heardMs) {
        return Event { Event::started, stampMs, heardMs };
    };
    const Event done { Event::done };
    // Judging by the stamp, a page stamped 760 but heard at 1300 still takes over; an unstamped
    // page heard at exactly 1000 is already late, and a stamp of -5000, from before the play,
    // falls back to its arrival at 1200.
    const Case cases[] = {
        { "handed, not yet begun", { handed }, Action::none, Page::handed, false, 0 },
        { "begins in time: takes over", { handed, started(400, 420) }, Action::takeOver, Page::tookOver, true, 0 },
        { "unstamped, heard in time", { handed, started(std::nullopt, 999) }, Action::takeOver, Page::tookOver, true,
            0 },
        { "unstamped, heard at the deadline", { handed, started(std::nullopt, 1000) }, Action::closePage, Page::none,
            false, 1 },
        { "the deadline, not yet heard of: its word may be on its way", { handed, deadline }, Action::awaitVerdict,
            Page::awaitingVerdict, false, 0 },
        { "began in time, heard after the deadline: takes over", { handed, deadline, started(760, 1300) },
            Action::takeOver, Page::tookOver, true, 0 },
        { "began after the deadline: closed, its host kept", { handed, deadline, started(1010, 1100) },
            Action::closePage, Page::none, false, 1 },
        { "never heard of within the wait: closed", { handed, deadline, verdict }, Action::closePage, Page::none, false,
            1 },
        { "heard after the verdict: nothing more", { handed, deadline, verdict, started(760, 1600) }, Action::none,
            Page::none, false, 1 },
        { "a stamp from before the play: its arrival counts", { handed, deadline, started(-5000, 1200) },
            Action::closePage, Page::none, false, 1 },
        { "a second started: the first counted", { handed, started(400, 420), started(1500, 1500) }, Action::none,
            Page::tookOver, true, 0 },
        { "the deadline after a take-over: nothing", { handed, started(400, 420), deadline }, Action::none,
            Page::tookOver, true, 0 },
        { "one page of two done", { handed, started(400, 420), done }, Action::none, Page::tookOver, true, 0 },
        { "both pages done: the play closes", { handed, started(400, 420), done, done }, Action::dismiss,
            Page::tookOver, true, 0 },
        { "closed by the play: the host closes its page", { handed, started(400, 420), Event { Event::dismissed } },
            Action::closePage, Page::none, true, 0 },
        { "closed twice: once", { handed, Event { Event::dismissed }, Event { Event::dismissed } }, Action::none,
            Page::none, false, 0 },
        { "the host fails before the page began: a late page, nothing left to close",
            { handed, Event { Event::failed } }, Action::none, Page::none, false, 1 },
        { "the host fails after the take-over: not late", { handed, started(400, 420), Event { Event::failed } },
            Action::none, Page::none, true, 0 },
        { "the controller goes with a page up: the host is killed", { handed, Event { Event::destroyed } },
            Action::killHost, Page::none, false, 0 },
        { "the controller goes with no page: nothing", { Event { Event::destroyed } }, Action::none, Page::none, false,
            0 },
        { "the earlier play's deadline, started, done and failure: nothing",
            { Event { Event::newPlay }, handed, Event { Event::deadline, {}, 0, -1 },
                Event { Event::started, 400, 420, -1 }, Event { Event::done, {}, 0, -1 },
                Event { Event::failed, {}, 0, -1 } },
            Action::none, Page::handed, false, 0 },
        { "no page handed: its deadline and messages change nothing", { deadline, started(400, 420), done },
            Action::none, Page::none, false, 0 },
    };
    // Each case gets a fresh CeremonyHandOver, so no late count carries over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CeremonyHandOver handOver;
        EXPECT_EQ(run(handOver, c.events), c.actions);
        EXPECT_EQ(handOver.page(), c.page);
        EXPECT_EQ(handOver.tookOver(), c.tookOver);
        EXPECT_EQ(handOver.latePagesInARow(), c.latePagesInARow);
        // A page counts as showing exactly when its state is anything but none.
        EXPECT_EQ(handOver.isPageShowing(), c.page != Page::none);
    }
}

// Pages that keep coming late rest the page: it is tried only now and then until one begins in time, and no host is
// got ready ahead meanwhile.
TEST(CeremonyHandOver, PagesThatKeepComingLateAreTriedOnlyNowAndThen)
{
    CeremonyHandOver handOver;
    int g = 0;
    // Each round is one late page: handed, past its deadline and closed when the verdict is due.
    for (int i = 0; i < CeremonyHandOver::latePagesBeforeRest; ++i) {
        // Until the last round of the run, a host is still got ready ahead.
        EXPECT_TRUE(handOver.preparesPage());
        handOver.play(++g, startUs, 1000ms);
        ASSERT_TRUE(handOver.triesPage());
        handOver.pageHanded(g, 1);
        handOver.deadlinePassed(g);
        EXPECT_EQ(handOver.verdictDue(g), Action::closePage);
    }
    // Once latePagesBeforeRest pages are late in a row, hosts are no longer prepared ahead.
    EXPECT_FALSE(handOver.preparesPage());
    int tried = 0;
    // Over three spans of pageRetryEvery calls exactly three tries are allowed, one per span.
    for (int i = 0; i < 3 * CeremonyHandOver::pageRetryEvery; ++i)
        tried += handOver.triesPage() ? 1 : 0;
    EXPECT_EQ(tried, 3);

    handOver.play(++g, startUs, 1000ms);
    handOver.pageHanded(g, 1);
    // Stamped 900 ms into a 1000 ms deadline it takes over even though heard at 1200 ms, and that
    // ends the rest.
    EXPECT_EQ(handOver.pageStarted(g, startUs + 900'000, startUs + 1'200'000), Action::takeOver);
    EXPECT_TRUE(handOver.preparesPage());
    EXPECT_TRUE(handOver.triesPage());
}

} // namespace
