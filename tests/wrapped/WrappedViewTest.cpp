#include "wrapped/WrappedView.h"

#include "tracking/AppSettings.h"
#include "recap/WrappedStats.h"
#include "tracking/DailyGoal.h"
#include "wrapped/AmbientDotField.h"
#include "wrapped/WrappedCardChrome.h"
#include "wrapped/PulseRing.h"
#include "wrapped/RhythmMap.h"
#include "wrapped/WrappedPageStack.h"
#include "wrapped/WrappedPager.h"
#include "wrapped/WrappedPeriodPicker.h"

#include "recap/RecapFixtures.h"
#include "support/FakeLanguageModel.h"
#include "support/FakeClock.h"
#include "tracking/TrackerCore.h"
#include "support/FakeMotionClock.h"
#include "support/FakeSavePanel.h"
#include "support/LogCapture.h"
#include "support/RingPixels.h"
#include "support/TestEnvironment.h"
#include "kit/DarkUI.h"
#include "kit/FocusRing.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <iterator>
#include <vector>

using namespace forvale;
using test::at;
using test::sessionFrom;

namespace {

// Wednesday, 11 March 2026, noon: this week began on Monday the 9th, last week on the 2nd.
const QDateTime now = at(2026, 3, 11, 12);

// From the first step of the work ahead, long enough for both pages beside the one shown to be built and drawn at
// any scale.
constexpr double bothPagesAhead = 2;

class WrappedViewRig {
public:
    WrappedViewRig() { model.available = false; }

    std::unique_ptr<WrappedView> make(std::optional<WrappedPeriod> initial = std::nullopt)
    {
        WrappedServices services {
            [this] { return SessionHistory::of(history); },
            [this] {
                return WrappedStats::Context { now, test::mondayFirst(), settings.dailyGoalHours(),
                    DurationStyle::natural };
            },
            [this] { ++seenMarks; },
            tracker,
            settings,
            model,
            motion,
            [this](std::function<void()> work) { computations.push_back(std::move(work)); },
            [this](std::function<void()> work) { questions.push_back(std::move(work)); },
            savePanel,
            [this](const QByteArray& png) {
                if (!clipboardWorks)
                    return false;
                clipboard = png;
                return true;
            },
            withStart ? std::function<void()>([this] { ++starts; }) : std::function<void()>(),
        };
        return std::make_unique<WrappedView>(std::move(services), initial);
    }

    // Runs the work handed off the main thread, then what it sent back, until nothing is left.
    void settle()
    {
        for (int round = 0; round < 20; ++round) {
            QCoreApplication::processEvents();
            if (computations.empty() && questions.empty())
                break;
            while (!computations.empty()) {
                auto work = std::move(computations.front());
                computations.pop_front();
                ++computationsRun;
                work();
            }
            while (!questions.empty()) {
                auto work = std::move(questions.front());
                questions.pop_front();
                work();
            }
        }
        QCoreApplication::processEvents();
    }

    std::unique_ptr<WrappedView> open(std::optional<WrappedPeriod> initial = std::nullopt)
    {
        auto view = make(initial);
        view->show();
        settle();
        return view;
    }

    void addSession(const QDateTime& start, qint64 seconds, const QString& note = {})
    {
        history.push_back(sessionFrom(start, seconds, QStringLiteral("deep"), -1, note));
        std::stable_sort(history.begin(), history.end(),
            [](const Session& a, const Session& b) { return a.endedAt() < b.endedAt(); });
    }

    std::vector<Session> history;
    AppSettings settings;
    // Only its announcement of changed sessions is used: the history is the rig's own.
    test::FakeClock clock;
    TrackerCore tracker { clock, clock, settings };
    test::FakeLanguageModel model;
    test::FakeMotionClock motion;
    test::FakeSavePanel savePanel;
    QByteArray clipboard;
    bool clipboardWorks = true;
    std::deque<std::function<void()>> computations;
    std::deque<std::function<void()>> questions;
    int computationsRun = 0;
    int seenMarks = 0;
    int starts = 0;
    bool withStart = true;
};

QString labelText(QWidget* page, const QString& name)
{
    auto* label = page ? page->findChild<QLabel*>(name) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}

QStringList labelTexts(QWidget* page)
{
    QStringList texts;
    if (page) {
        for (const QLabel* label : page->findChildren<QLabel*>())
            texts << label->text();
    }
    return texts;
}

QStringList segmentTitles(const WrappedView& view)
{
    QStringList titles;
    for (PeriodSegment* segment : view.picker()->segments())
        titles << segment->text() + (segment->isSelected() ? QStringLiteral("*") : QString());
    return titles;
}

} // namespace

TEST(WrappedView, WithoutAnySessionInvitesTheFirstOne)
{
    WrappedViewRig rig;
    auto view = rig.open();
    EXPECT_EQ(view->size(), QSize(440, 660));
    EXPECT_EQ(view->period(), WrappedPeriod::week);
    EXPECT_EQ(labelText(view->currentPage(), QStringLiteral("emptyTitle")), QStringLiteral("Ready when you are"));
    EXPECT_EQ(labelText(view->currentPage(), QStringLiteral("emptySubtitle")),
        QStringLiteral("Track your first session and this fills in."));
    EXPECT_TRUE(view->pager()->isHidden());

    auto* enter = view->currentPage()->findChild<QAbstractButton*>(QStringLiteral("enterForvale"));
    ASSERT_NE(enter, nullptr);
    EXPECT_EQ(enter->text(), QStringLiteral("Enter Forvale"));
    enter->click();
    EXPECT_EQ(rig.starts, 1);

    rig.withStart = false;
    auto plain = rig.open();
    EXPECT_EQ(plain->currentPage()->findChild<QAbstractButton*>(QStringLiteral("enterForvale")), nullptr);
}

TEST(WrappedView, OpensOnLastWeekWhenOnlyLastWeekHasSessions)
{
    WrappedViewRig rig;
    rig.addSession(at(2026, 3, 3, 9), 3600);
    rig.addSession(at(2026, 3, 4, 9), 1800);
    auto view = rig.open();
    EXPECT_EQ(view->period(), WrappedPeriod::lastWeek);
    EXPECT_EQ(view->deck().index(), 0);
    EXPECT_EQ(view->deck().currentCard(), WrappedCard::hero);
    EXPECT_EQ(segmentTitles(*view),
        (QStringList { QStringLiteral("Last week*"), QStringLiteral("Today"), QStringLiteral("Week"),
            QStringLiteral("Month"), QStringLiteral("All time") }));

    // Leaving last week takes its segment away; this week is empty.
    view->picker()->segments().at(2)->click();
    rig.settle();
    EXPECT_EQ(view->period(), WrappedPeriod::week);
    EXPECT_EQ(segmentTitles(*view),
        (QStringList {
            QStringLiteral("Today"), QStringLiteral("Week*"), QStringLiteral("Month"), QStringLiteral("All time") }));
    EXPECT_EQ(labelText(view->currentPage(), QStringLiteral("emptyTitle")), QStringLiteral("Nothing this week yet"));
    EXPECT_EQ(labelText(view->currentPage(), QStringLiteral("emptySubtitle")),
        QStringLiteral("Start a session and this page fills in."));
}

TEST(WrappedView, ARequestedPeriodIsKeptEvenWhenEmpty)
{
    struct Case {
        std::optional<WrappedPeriod> requested;
        bool lastWeekHasSessions;
        WrappedPeriod expected;
        QString title;
    };
    const QList<Case> cases {
        { WrappedPeriod(WrappedPeriod::week), true, WrappedPeriod::week, QStringLiteral("Nothing this week yet") },
        { std::nullopt, false, WrappedPeriod::week, QStringLiteral("Nothing this week yet") },
        { WrappedPeriod(WrappedPeriod::lastWeek), false, WrappedPeriod::lastWeek,
            QStringLiteral("Nothing tracked last week") },
    };
    for (const Case& c : cases) {
        WrappedViewRig rig;
        rig.addSession(at(2026, 1, 5, 9), 3600); // long ago, so the history is not empty
        if (c.lastWeekHasSessions)
            rig.addSession(at(2026, 3, 3, 9), 3600);
        auto view = rig.open(c.requested);
        EXPECT_EQ(view->period(), c.expected);
        EXPECT_EQ(labelText(view->currentPage(), QStringLiteral("emptyTitle")), c.title);
    }
}

TEST(WrappedView, EveryAppearanceMarksLastWeekSeen)
{
    WrappedViewRig rig;
    auto view = rig.open();
    EXPECT_EQ(rig.seenMarks, 1);
    view->hide();
    view->show();
    rig.settle();
    EXPECT_EQ(rig.seenMarks, 2);
    // The opening period is picked once per view.
    EXPECT_TRUE(view->hasPickedOpeningPeriod());
}

TEST(WrappedView, FiguresAreComputedOffTheMainThreadOncePerPeriodAndHistory)
{
    WrappedViewRig rig;
    rig.addSession(at(2026, 3, 10, 9), 3600);
    auto view = rig.make();
    view->show();
    // Nothing is computed on the main thread: until the work ran, no page.
    EXPECT_EQ(view->currentPage(), nullptr);
    EXPECT_EQ(rig.computations.size(), 2u); // this week and last week, for the opening
    rig.settle();
    ASSERT_NE(view->currentPage(), nullptr);
    EXPECT_EQ(view->period(), WrappedPeriod::week);
    EXPECT_EQ(rig.computationsRun, 2);

    view->choosePeriod(WrappedPeriod::month);
    rig.settle();
    view->choosePeriod(WrappedPeriod::week);
    rig.settle();
    EXPECT_EQ(rig.computationsRun, 3); // month only; this week's figures were kept

    rig.tracker.announceSessionsChanged();
    rig.settle();
    EXPECT_EQ(rig.computationsRun, 4); // a new history: this week again
}

// Another program announcing its lines faster than a long history's figures are computed: one computation at a
// time, each change read once the figures before it are back, and the figures of the last history shown in the end.
TEST(WrappedView, ChangesWhileFiguresAreComputedAreReadOnceTheyAreBack)
{
    WrappedViewRig rig;
    rig.addSession(at(2026, 3, 10, 9), 3600);
    auto view = rig.open(WrappedPeriod(WrappedPeriod::week));
    ASSERT_EQ(view->stats()->sessionCount, 1);
    const int before = rig.computationsRun;

    for (int line = 0; line < 3; ++line) {
        rig.addSession(at(2026, 3, 11, 8 + line), 600);
        rig.tracker.announceSessionsChanged();
        QCoreApplication::processEvents();
        EXPECT_EQ(rig.computations.size(), 1U) << line;
    }
    EXPECT_EQ(view->stats()->sessionCount, 1);
    rig.settle();
    EXPECT_EQ(view->stats()->sessionCount, 4);
    EXPECT_EQ(rig.computationsRun, before + 2);
}

TEST(WrappedView, AGoalChangedWhileOpenRedrawsThePageShown)
{
    WrappedViewRig rig;
    rig.addSession(at(2026, 3, 9, 8), 2 * 3600);
    rig.addSession(at(2026, 3, 10, 8), 3600);
    rig.addSession(at(2026, 3, 11, 8), 3600);
    auto view = rig.open();
    ASSERT_EQ(view->period(), WrappedPeriod::week);
    EXPECT_EQ(view->stats()->goalHitDays, 1);
    while (view->deck().currentCard() != WrappedCard::superlatives
        && view->deck().index() + 1 < view->deck().cards().size())
        view->turn(1);
    ASSERT_EQ(view->deck().currentCard(), WrappedCard::superlatives);
    EXPECT_TRUE(labelTexts(view->currentPage()).contains(QStringLiteral("You hit your daily goal once.")));

    // Settings lowers the goal while the recap is on screen: the same history, other figures, the same page.
    rig.settings.setDailyGoalHours(1);
    rig.settle();
    EXPECT_EQ(view->stats()->goalHitDays, 3);
    EXPECT_EQ(view->deck().currentCard(), WrappedCard::superlatives);
    EXPECT_TRUE(labelTexts(view->currentPage()).contains(QStringLiteral("You hit your daily goal 3 times.")));

    // Another period and back reads the goal as it is now, not figures kept from before.
    rig.settings.setDailyGoalHours(2);
    rig.settle();
    view->choosePeriod(WrappedPeriod::month);
    rig.settle();
    view->choosePeriod(WrappedPeriod::week);
    rig.settle();
    EXPECT_EQ(view->stats()->goalHitDays, 1);
}

TEST(WrappedView, AReloadKeepsThePageNumberAndUpdatesItsFigures)
{
    WrappedViewRig rig;
    for (int day = 9; day <= 11; ++day)
        rig.addSession(at(2026, 3, day, 8), 2 * 3600);
    auto view = rig.open();
    ASSERT_EQ(view->period(), WrappedPeriod::week);
    const QList<WrappedCard> before = view->deck().cards();
    ASSERT_FALSE(before.contains(WrappedCard::notes));
    while (view->deck().currentCard() != WrappedCard::summary)
        view->turn(1);
    const int summaryPage = view->deck().index();

    // Notes arrive: a notes page appears before the summary and takes its number, which the view keeps.
    rig.addSession(at(2026, 3, 11, 10), 1800, QStringLiteral("Fixed the importer and its flaky tests"));
    rig.addSession(at(2026, 3, 11, 11), 1800, QStringLiteral("Shipped the new onboarding flow to beta"));
    rig.tracker.announceSessionsChanged();
    rig.settle();
    EXPECT_TRUE(view->deck().cards().contains(WrappedCard::notes));
    EXPECT_EQ(view->deck().index(), summaryPage);
    EXPECT_EQ(view->deck().currentCard(), WrappedCard::notes);
    EXPECT_EQ(view->stats()->sessionCount, 5);
    EXPECT_EQ(view->pager()->count(), view->deck().cards().size());
    EXPECT_EQ(view->pager()->index(), view->deck().index());
}

TEST(WrappedView, PagerTurnsAndStopsAtTheEnds)
{
    WrappedViewRig rig;
    rig.addSession(at(2026, 3, 11, 9), 3600);
    auto view = rig.open(WrappedPeriod(WrappedPeriod::today));
    ASSERT_EQ(view->deck().cards().size(), 3);
    WrappedPager& pager = *view->pager();
    EXPECT_FALSE(pager.isHidden());
    EXPECT_FALSE(pager.previous()->isEnabled());
    EXPECT_TRUE(pager.next()->isEnabled());
    EXPECT_EQ(pager.dotFrames().size(), 3);

    pager.next()->click();
    pager.next()->click();
    EXPECT_EQ(view->deck().index(), 2);
    EXPECT_FALSE(pager.next()->isEnabled());
    EXPECT_TRUE(pager.previous()->isEnabled());
    pager.next()->click(); // disabled: nothing
    EXPECT_EQ(view->deck().index(), 2);
    pager.previous()->click();
    EXPECT_EQ(view->deck().index(), 1);
    EXPECT_EQ(view->deck().direction(), -1);
    EXPECT_EQ(view->currentPage()->objectName(), QStringLiteral("skillsPage"));
}

TEST(WrappedView, APageTurnSlidesUnlessMotionIsReduced)
{
    for (const bool reduce : { false, true }) {
        WrappedViewRig rig;
        rig.motion.reducesMotion = reduce;
        rig.addSession(at(2026, 3, 11, 9), 3600);
        auto view = rig.open(WrappedPeriod(WrappedPeriod::today));
        EXPECT_FALSE(view->pageStack()->isTurning()); // the first page simply appears
        view->turn(1);
        EXPECT_EQ(view->pageStack()->isTurning(), !reduce);
        rig.motion.advanceInFrames(2);
        EXPECT_FALSE(view->pageStack()->isTurning());
    }
}

// The page coming in is drawn past the page area's edge, over the margin up to the window's own edge: nothing but
// the window cuts it.
TEST(WrappedView, TheIncomingPageIsCutOnlyByTheWindow)
{
    WrappedViewRig rig;
    rig.addSession(at(2026, 3, 11, 9), 3600);
    auto view = rig.open(WrappedPeriod(WrappedPeriod::today));
    WrappedPageStack* stack = view->pageStack();
    view->turn(1);
    ASSERT_TRUE(stack->isTurning());
    rig.motion.advance(1.0 / 60);
    QWidget* canvas = stack->turnCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->parentWidget(), view.get());
    const QRect area(stack->mapTo(view.get(), QPoint(0, 0)), stack->size());
    EXPECT_EQ(canvas->geometry(), QRect(0, area.top(), view->width(), area.height()));

    // Its first frame reaches right of the page area, into the margin.
    const QImage image = canvas->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    int drawnInTheMargin = 0;
    for (int x = area.right() + 2; x < view->width() - 1; ++x)
        for (int y = area.height() / 4; y < area.height() * 3 / 4; y += 4)
            drawnInTheMargin += image.pixelColor(int(x * ratio), int(y * ratio)).alpha() > 0;
    EXPECT_GT(drawnInTheMargin, 0);

    rig.motion.advanceInFrames(2);
    EXPECT_FALSE(stack->isTurning());
    EXPECT_EQ(stack->turnCanvas(), nullptr);
}

// A page read a while has the pages beside it built and drawn ahead, one at a time, out of the window: a turn to one
// of them shows that page. A page built from other figures than those shown now is not used.
TEST(WrappedView, ThePagesBesideTheOneShownAreBuiltAheadAndTurnedIn)
{
    WrappedViewRig rig;
    for (int day = 2; day <= 11; ++day)
        rig.addSession(at(2026, 3, day, 9), 3600 + 600 * day, QStringLiteral("shipped the importer"));
    auto view = rig.open(WrappedPeriod(WrappedPeriod::month));
    ASSERT_GE(view->deck().cards().size(), 4);
    view->turn(1);
    rig.motion.advanceInFrames(1);
    ASSERT_FALSE(view->pageStack()->isTurning());
    const WrappedDeck& deck = view->deck();
    ASSERT_EQ(deck.index(), 1);

    // A second after the page came, none yet; then the next one, and the one before.
    EXPECT_TRUE(view->pagesAhead().isEmpty()) << "built while the page came";
    rig.motion.advance(WrappedView::pageAheadDelay - 1);
    EXPECT_EQ(view->pagesAhead(), QStringList { deck.identityAt(2) }) << "the next page first";
    rig.motion.advance(bothPagesAhead);
    EXPECT_EQ(view->pagesAhead(), (QStringList { deck.identityAt(2), deck.identityAt(0) }));
    const QPointer<QWidget> next = view->pageAhead(deck.identityAt(2));
    const QPointer<QWidget> before = view->pageAhead(deck.identityAt(0));
    ASSERT_TRUE(next && before);
    for (QWidget* page : { next.data(), before.data() }) {
        EXPECT_FALSE(page->isVisible());
        EXPECT_FALSE(view->isAncestorOf(page));
        EXPECT_EQ(page->size(), view->pageStack()->size());
    }

    view->turn(1);
    ASSERT_TRUE(view->pageStack()->isTurning());
    EXPECT_EQ(view->deck().identity(), deck.identityAt(2));
    EXPECT_EQ(view->currentPage(), next.data());
    EXPECT_EQ(next->parentWidget(), view->pageStack());
    EXPECT_EQ(view->pagesAhead(), QStringList { deck.identityAt(0) });
    rig.motion.advanceInFrames(1);

    // Read again, with another session: the pages built from the figures before are not turned in.
    rig.motion.advance(WrappedView::pageAheadDelay + bothPagesAhead);
    ASSERT_EQ(view->pagesAhead().size(), 2);
    const QPointer<QWidget> stale = view->pageAhead(deck.identityAt(1));
    ASSERT_TRUE(stale);
    rig.addSession(at(2026, 3, 11, 15), 1800);
    rig.tracker.announceSessionsChanged();
    rig.settle();
    view->turn(-1);
    EXPECT_NE(view->currentPage(), stale.data());
    rig.motion.advanceInFrames(1);
    rig.motion.advance(WrappedView::pageAheadDelay + bothPagesAhead);
    EXPECT_EQ(view->pagesAhead(), (QStringList { deck.identityAt(2), deck.identityAt(0) }));
    EXPECT_TRUE(stale.isNull()) << "a page of the figures before is kept";
}

namespace {

// Month with a session a day from the 2nd to the 11th: every page of its recap has something on it.
void addTenDays(WrappedViewRig& rig)
{
    for (int day = 2; day <= 11; ++day)
        rig.addSession(at(2026, 3, day, 9), 3600 + 600 * day, QStringLiteral("shipped the importer"));
}

// The month's recap turned to its second page and read `seconds`: the page after it comes up next.
std::unique_ptr<WrappedView> readSecondPage(WrappedViewRig& rig, double seconds)
{
    auto view = rig.open(WrappedPeriod(WrappedPeriod::month));
    view->turn(1);
    rig.motion.advance(seconds);
    return view;
}

} // namespace

// A page ahead is built in one step and drawn a band at a time in the steps after it, the chrome's surface (the
// page's size at the display's resolution) painted with each band, so that no one step draws the whole page.
// Turned to at any point of that work, it is shown as it is and comes out whole, as a page built at the turn does;
// a page half drawn goes when the figures change, and its work waits while the window is hidden.
TEST(WrappedView, APageAheadIsDrawnABandAtATimeAndTurnsInWholeAtEveryScale)
{
    // The page built at the turn, its entrances over. Built and drawn twice, the second kept: after some other cases
    // in the same process, the first one's title (a path of text at 44 points) lay a fraction of a pixel apart from
    // the same page drawn again.
    QImage fresh;
    for (int drawing = 0; drawing < 2; ++drawing) {
        WrappedViewRig rig;
        addTenDays(rig);
        auto view = readSecondPage(rig, 0.5);
        view->turn(1);
        ASSERT_TRUE(view->pagesAhead().isEmpty());
        rig.motion.advance(3);
        fresh = view->currentPage()->grab().toImage();
    }

    // The steps, one at a time.
    WrappedViewRig rig;
    addTenDays(rig);
    auto view = readSecondPage(rig, WrappedView::pageAheadDelay);
    const QString next = view->deck().identityAt(2);
    ASSERT_EQ(view->pagesAhead(), QStringList { next });
    const QPointer<QWidget> page = view->pageAhead(next);
    auto* chrome = qobject_cast<WrappedCardChrome*>(page.data());
    ASSERT_NE(chrome, nullptr);
    EXPECT_EQ(view->pageAheadDrawnTo(next), 0) << "drawn as it was built";
    EXPECT_TRUE(chrome->surface().painted().isEmpty());
    const QSize size = page->size();
    ASSERT_EQ(size, view->pageStack()->size());
    const qreal ratio = view->pageStack()->devicePixelRatioF();
    std::vector<int> drawnTo { 0 };
    while (drawnTo.back() < size.height() && drawnTo.size() < 100) {
        rig.motion.advance(WrappedView::pageAheadPartGap);
        drawnTo.push_back(view->pageAheadDrawnTo(next));
        SCOPED_TRACE(drawnTo.size());
        const int band = drawnTo.back() - drawnTo.at(drawnTo.size() - 2);
        EXPECT_GT(band, 0);
        EXPECT_LE(band * size.width() * ratio * ratio, WrappedView::pageAheadBandPixels + size.width() * ratio * ratio);
        EXPECT_EQ(chrome->surface().painted(), QRegion(0, 0, size.width(), drawnTo.back()));
        EXPECT_EQ(view->pagesAhead(), QStringList { next }) << "the page before started before this one was whole";
    }
    ASSERT_EQ(drawnTo.back(), size.height());
    const double pixels = size.width() * size.height() * ratio * ratio;
    EXPECT_GE(double(drawnTo.size() - 1), std::floor(pixels / WrappedView::pageAheadBandPixels));
    rig.motion.advance(WrappedView::pageAheadGap);
    EXPECT_EQ(view->pagesAhead().size(), 2) << "the page before, once this one was whole";

    // Turned to when only built, after its first band, and whole.
    for (const std::size_t steps : { std::size_t(1), std::size_t(2), drawnTo.size() }) {
        SCOPED_TRACE(steps);
        WrappedViewRig turning;
        addTenDays(turning);
        auto shown = readSecondPage(turning, WrappedView::pageAheadDelay);
        for (std::size_t step = 1; step < steps; ++step)
            turning.motion.advance(WrappedView::pageAheadPartGap);
        ASSERT_EQ(shown->pageAheadDrawnTo(next), drawnTo.at(steps - 1));
        const QPointer<QWidget> ahead = shown->pageAhead(next);
        shown->turn(1);
        EXPECT_EQ(shown->currentPage(), ahead.data()) << "a page ahead is used however far it was drawn";
        EXPECT_EQ(shown->pageAheadDrawnTo(next), -1);
        turning.motion.advance(3);
        EXPECT_EQ(shown->currentPage()->grab().toImage(), fresh);
    }

    // Half drawn when the figures change: it goes, and the page is built again from the new ones.
    {
        WrappedViewRig changing;
        addTenDays(changing);
        auto shown = readSecondPage(changing, WrappedView::pageAheadDelay + WrappedView::pageAheadPartGap);
        const QPointer<QWidget> half = shown->pageAhead(next);
        ASSERT_TRUE(half);
        changing.addSession(at(2026, 3, 11, 15), 1800);
        changing.tracker.announceSessionsChanged();
        changing.settle();
        changing.motion.advance(WrappedView::pageAheadDelay);
        EXPECT_TRUE(half.isNull());
        EXPECT_EQ(shown->pageAheadDrawnTo(next), 0);
    }

    // Hidden half way: nothing more is drawn until it shows again, and then the page is finished.
    {
        WrappedViewRig hiding;
        addTenDays(hiding);
        auto shown = readSecondPage(hiding, WrappedView::pageAheadDelay + WrappedView::pageAheadPartGap);
        const int drawn = shown->pageAheadDrawnTo(next);
        ASSERT_GT(drawn, 0);
        shown->hide();
        hiding.motion.advance(5);
        EXPECT_EQ(shown->pageAheadDrawnTo(next), drawn);
        shown->show();
        hiding.settle();
        hiding.motion.advance(WrappedView::pageAheadDelay + bothPagesAhead);
        EXPECT_EQ(shown->pageAheadDrawnTo(next), size.height());
    }
}

namespace {

// All time over fifteen months with a session most days: the rhythm page's year map is full, lit and glowing.
void addFifteenMonths(WrappedViewRig& rig)
{
    for (QDate day(2025, 1, 2); day <= QDate(2026, 3, 11); day = day.addDays(1)) {
        if (day.dayOfYear() % 6 != 0)
            rig.addSession(at(day.year(), day.month(), day.day(), 9), 1800 + 900 * (day.dayOfYear() % 7));
    }
}

// The all-time recap turned to the page before its rhythm page and read there `seconds`.
std::unique_ptr<WrappedView> readBeforeRhythm(WrappedViewRig& rig, double seconds)
{
    auto view = rig.open(WrappedPeriod(WrappedPeriod::allTime));
    const auto rhythm = view->deck().cards().indexOf(WrappedCard::rhythm);
    EXPECT_GE(rhythm, 1);
    while (view->deck().index() + 1 < rhythm) {
        view->turn(1);
        // Each page but the last read too briefly for the pages beside it to be built ahead.
        rig.motion.advance(view->deck().index() + 1 < rhythm ? 0.5 : seconds);
    }
    return view;
}

RhythmYearMap* yearMapOf(QWidget* page)
{
    return page ? page->findChild<RhythmYearMap*>() : nullptr;
}

// The rhythm page at moments after the turn to it: before its map shows, on the map's way in, past its full size,
// and settled.
std::vector<QImage> rhythmEntrance(WrappedViewRig& rig, WrappedView& view)
{
    std::vector<QImage> shots;
    double passed = 0;
    for (const double moment : { 0.1, 0.22, 0.3, 0.4, 0.55, 0.8, 2.0 }) {
        rig.motion.advance(moment - passed);
        passed = moment;
        shots.push_back(view.currentPage()->grab().toImage());
    }
    return shots;
}

} // namespace

// The all-time rhythm page's year map enters by its own animation, hidden until then, so the page's bands leave it
// out; its surface is drawn ahead after them, a part at a time within its own budget, and its entrance only composes
// it: nothing of the map is drawn once the page is on screen, and every moment of the entrance looks as the page built
// at the turn does. Turned to before the map is whole, the rest is drawn in its first frame, with the same pixels.
TEST(WrappedView, TheRhythmMapIsDrawnAheadAndItsEntranceOnlyComposesItAtEveryScale)
{
    std::vector<QImage> fresh;
    {
        WrappedViewRig rig;
        addFifteenMonths(rig);
        auto view = readBeforeRhythm(rig, 0.5);
        view->turn(1);
        ASSERT_EQ(view->deck().currentCard(), WrappedCard::rhythm);
        ASSERT_TRUE(view->pagesAhead().isEmpty());
        fresh = rhythmEntrance(rig, *view);
    }

    // The steps, one at a time.
    WrappedViewRig rig;
    addFifteenMonths(rig);
    auto view = readBeforeRhythm(rig, WrappedView::pageAheadDelay);
    const QString rhythm = view->deck().identityAt(view->deck().index() + 1);
    ASSERT_EQ(view->pagesAhead(), QStringList { rhythm });
    const QPointer<RhythmYearMap> map = yearMapOf(view->pageAhead(rhythm));
    ASSERT_TRUE(map);
    const qreal ratio = view->pageStack()->devicePixelRatioF();
    const int height = view->pageAhead(rhythm)->height();
    int bands = 0;
    while (view->pageAheadDrawnTo(rhythm) < height && bands < 100) {
        EXPECT_EQ(map->paintCount(), 0) << "drawn with the bands, behind its hidden entrance";
        rig.motion.advance(WrappedView::pageAheadPartGap);
        ++bands;
    }
    const qreal columnPixels = map->layout().pitch * map->layout().bandHeight * ratio * ratio;
    std::vector<int> columns { 0 };
    while (!map->isDrawnAhead(ratio) && columns.size() < 100) {
        rig.motion.advance(WrappedView::pageAheadPartGap);
        SCOPED_TRACE(columns.size());
        columns.push_back(map->columnsPainted());
        const int part = columns.back() - columns.at(columns.size() - 2);
        EXPECT_GT(part, 0);
        EXPECT_LE(part * columnPixels, WrappedView::pageAheadMapPartPixels);
        EXPECT_EQ(view->pagesAhead(), QStringList { rhythm }) << "the page before started before the map was whole";
    }
    ASSERT_TRUE(map->isDrawnAhead(ratio));
    const int paintsAhead = map->paintCount();
    EXPECT_EQ(paintsAhead, int(columns.size() - 1));
    EXPECT_GE(paintsAhead, int(map->columnCount() * columnPixels / WrappedView::pageAheadMapPartPixels));

    view->turn(1);
    ASSERT_EQ(yearMapOf(view->currentPage()), map.data());
    const std::vector<QImage> shown = rhythmEntrance(rig, *view);
    EXPECT_EQ(map->paintCount(), paintsAhead) << "drawn on screen";
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown.at(i), fresh.at(i));
    }

    // Turned to when its page's bands were drawn and none of the map, and after the map's first part.
    for (const std::size_t parts : { std::size_t(0), std::size_t(1) }) {
        SCOPED_TRACE(parts);
        WrappedViewRig turning;
        addFifteenMonths(turning);
        auto early = readBeforeRhythm(turning, WrappedView::pageAheadDelay);
        for (std::size_t step = 0; step < std::size_t(bands) + parts; ++step)
            turning.motion.advance(WrappedView::pageAheadPartGap);
        const QPointer<RhythmYearMap> half = yearMapOf(early->pageAhead(rhythm));
        ASSERT_TRUE(half);
        ASSERT_EQ(half->columnsPainted(), columns.at(parts));
        // At scale 1 the map may be one part.
        const int paints = int(parts) + (half->isDrawnAhead(ratio) ? 0 : 1);
        early->turn(1);
        ASSERT_EQ(yearMapOf(early->currentPage()), half.data());
        const std::vector<QImage> drawn = rhythmEntrance(turning, *early);
        EXPECT_EQ(half->paintCount(), paints) << "the rest drawn once, in its first frame";
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(drawn.at(i), fresh.at(i));
        }
    }
}

// A map drawn ahead from figures no longer shown (a session logged meanwhile, another period chosen) goes with its
// page; the page built again from the new ones has its map drawn ahead in turn, and its entrance draws nothing.
TEST(WrappedView, ARhythmMapAheadGoesWithItsFiguresAndIsDrawnAgainFromTheNewOnes)
{
    const std::function<void(WrappedViewRig&, WrappedView&)> changes[] = {
        [](WrappedViewRig& rig, WrappedView&) {
            rig.addSession(at(2026, 3, 11, 15), 7200);
            rig.tracker.announceSessionsChanged();
            rig.settle();
        },
        [](WrappedViewRig& rig, WrappedView& view) {
            view.choosePeriod(WrappedPeriod::month);
            rig.settle();
            view.choosePeriod(WrappedPeriod::allTime);
            rig.settle();
        },
    };
    for (std::size_t c = 0; c < std::size(changes); ++c) {
        SCOPED_TRACE(c);
        WrappedViewRig rig;
        addFifteenMonths(rig);
        auto view = readBeforeRhythm(rig, WrappedView::pageAheadDelay + bothPagesAhead);
        const QString rhythm = view->deck().identityAt(view->deck().index() + 1);
        const qreal ratio = view->pageStack()->devicePixelRatioF();
        const QPointer<RhythmYearMap> stale = yearMapOf(view->pageAhead(rhythm));
        ASSERT_TRUE(stale && stale->isDrawnAhead(ratio));
        changes[c](rig, *view);
        ASSERT_EQ(view->deck().identityAt(view->deck().index() + 1), rhythm);
        rig.motion.advance(WrappedView::pageAheadDelay + bothPagesAhead);
        EXPECT_TRUE(stale.isNull());
        RhythmYearMap* map = yearMapOf(view->pageAhead(rhythm));
        ASSERT_NE(map, nullptr);
        EXPECT_TRUE(map->isDrawnAhead(ratio));
        const int paints = map->paintCount();
        view->turn(1);
        ASSERT_EQ(yearMapOf(view->currentPage()), map);
        rhythmEntrance(rig, *view);
        EXPECT_EQ(map->paintCount(), paints);
    }
}

// At its start a turn draws the page it turns from as the page draws itself, however many turns came before.
TEST(WrappedView, ATurnStartsFromThePageAsItWasShown)
{
    WrappedViewRig rig;
    for (int day = 2; day <= 11; ++day)
        rig.addSession(at(2026, 3, day, 9), 3600 + 600 * day, QStringLiteral("shipped the importer"));
    auto view = rig.open(WrappedPeriod(WrappedPeriod::month));
    ASSERT_GE(view->deck().cards().size(), 4);
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(turn);
        rig.motion.advance(3); // the page's entrances are over
        const QImage shown = view->currentPage()->grab().toImage();
        view->turn(1);
        ASSERT_TRUE(view->pageStack()->isTurning());
        QWidget* canvas = view->pageStack()->turnCanvas();
        ASSERT_NE(canvas, nullptr);
        // Nothing of the turn has passed yet: the page turned from, whole, and nothing of the next one.
        const QImage first = canvas->grab().toImage();
        const qreal ratio = first.devicePixelRatio();
        const QPoint at = view->pageStack()->mapTo(canvas->parentWidget(), QPoint(0, 0)) - canvas->pos();
        const QImage area = first.copy(QRect(at * ratio, shown.size()));
        ASSERT_EQ(area.size(), shown.size());
        // As drawn through the turn's transform, which rounds a little.
        const QImage want = shown.convertToFormat(area.format());
        int furthest = 0;
        for (int y = 0; y < want.height(); ++y) {
            for (int x = 0; x < want.width(); ++x) {
                const QColor a = area.pixelColor(x, y);
                const QColor b = want.pixelColor(x, y);
                furthest = std::max({ furthest, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                    std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha()) });
            }
        }
        EXPECT_LE(furthest, 12);
        rig.motion.advanceInFrames(1);
        EXPECT_FALSE(view->pageStack()->isTurning());
    }
}

TEST(WrappedView, TurningEveryPageDrawsWithoutAPainterWarning)
{
    // Each page's pieces enter through their own drawing; a page turn that drew the page through another one
    // nested them, which the painter refuses, and the pieces then never showed.
    WrappedViewRig rig;
    for (int day = 2; day <= 11; ++day) {
        rig.addSession(at(2026, 3, day, 9), 3600 + 600 * day, QStringLiteral("shipped the importer"));
        rig.addSession(at(2026, 3, day, 15), 1800, QStringLiteral("review"));
    }
    auto view = rig.open(WrappedPeriod(WrappedPeriod::month));
    const int pages = int(view->deck().cards().size());
    ASSERT_GE(pages, 6);
    test::LogCapture capture(QString {});
    for (const int direction : { 1, -1 }) {
        for (int turn = 1; turn < pages; ++turn) {
            view->turn(direction);
            for (int frame = 0; frame < 40; ++frame) {
                rig.motion.advance(1.0 / 60);
                view->repaint();
            }
            EXPECT_FALSE(view->pageStack()->isTurning());
        }
    }
    QStringList painterWarnings;
    for (const test::LogCapture::Message& message : capture.messages()) {
        if (message.text.contains(QStringLiteral("Paint")))
            painterWarnings << message.text;
    }
    EXPECT_TRUE(painterWarnings.isEmpty())
        << painterWarnings.size() << " warnings, the first: " << painterWarnings.value(0).toStdString();
}

TEST(WrappedView, TheNotesSentenceArrivesForItsPeriodOnly)
{
    WrappedViewRig rig;
    rig.model.available = true;
    rig.model.replies = { QStringLiteral("You shipped onboarding and fixed the importer."),
        QStringLiteral("You fixed the importer and shipped onboarding.") };
    rig.addSession(at(2026, 3, 10, 10), 1800, QStringLiteral("Fixed the importer and its flaky tests"));
    rig.addSession(at(2026, 3, 11, 11), 1800, QStringLiteral("Shipped the new onboarding flow to beta"));
    auto view = rig.make();
    view->show();
    // The figures come back; the question to the model is still out.
    while (!rig.computations.empty()) {
        auto work = std::move(rig.computations.front());
        rig.computations.pop_front();
        work();
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(view->period(), WrappedPeriod::week);
    ASSERT_EQ(rig.questions.size(), 1u);
    EXPECT_FALSE(view->deck().cards().contains(WrappedCard::narrative));

    // The user moves on before the answer comes: this month gets its own question, and the week's answer is dropped.
    view->choosePeriod(WrappedPeriod::month);
    rig.settle();
    EXPECT_EQ(view->period(), WrappedPeriod::month);
    EXPECT_EQ(view->narrative().period, WrappedPeriod(WrappedPeriod::month));
    EXPECT_TRUE(view->narrative().sentence.value_or(QString()).endsWith(
        QStringLiteral("You fixed the importer and shipped onboarding.")));
    EXPECT_TRUE(view->deck().cards().contains(WrappedCard::narrative));

    view->choosePeriod(WrappedPeriod::allTime);
    rig.model.replies.clear(); // the model fails from now on
    rig.settle();
    EXPECT_FALSE(view->deck().cards().contains(WrappedCard::narrative));
}

TEST(WrappedView, AChangedLogAsksForAFreshSentence)
{
    WrappedViewRig rig;
    rig.model.available = true;
    rig.model.replies = { QStringLiteral("You fixed the importer and shipped onboarding."),
        QStringLiteral("You rewrote the importer and shipped onboarding.") };
    rig.addSession(at(2026, 3, 10, 10), 1800, QStringLiteral("Fixed the importer and its flaky tests"));
    rig.addSession(at(2026, 3, 11, 11), 1800, QStringLiteral("Shipped the new onboarding flow to beta"));
    auto view = rig.open();
    ASSERT_TRUE(view->narrative().sentence.value_or(QString()).endsWith(
        QStringLiteral("You fixed the importer and shipped onboarding.")));

    // A note edit keeps the count of sessions but changes what they say.
    rig.history.front() = rig.history.front().withNote(QStringLiteral("Rewrote the importer from scratch today"));
    rig.tracker.announceSessionsChanged();
    rig.settle();
    EXPECT_TRUE(view->narrative().sentence.value_or(QString()).endsWith(
        QStringLiteral("You rewrote the importer and shipped onboarding.")));
}

TEST(WrappedView, WithoutAModelNoSentenceIsAskedFor)
{
    WrappedViewRig rig;
    rig.addSession(at(2026, 3, 10, 10), 1800, QStringLiteral("Fixed the importer and its flaky tests"));
    rig.addSession(at(2026, 3, 11, 11), 1800, QStringLiteral("Shipped the new onboarding flow to beta"));
    auto view = rig.open();
    EXPECT_TRUE(rig.model.promptsSeen.isEmpty());
    EXPECT_FALSE(view->deck().cards().contains(WrappedCard::narrative));
    EXPECT_TRUE(view->deck().cards().contains(WrappedCard::notes));
}

TEST(WrappedView, CopyPutsThePosterOnTheClipboardAndSaysCopiedForAWhile)
{
    WrappedViewRig rig;
    rig.addSession(at(2026, 3, 11, 9), 3600);
    auto view = rig.open(WrappedPeriod(WrappedPeriod::today));
    while (view->deck().currentCard() != WrappedCard::summary)
        view->turn(1);
    const auto button
        = [&](const char* name) { return view->currentPage()->findChild<QAbstractButton*>(QString::fromLatin1(name)); };
    EXPECT_EQ(labelText(view->currentPage(), QStringLiteral("shareFeedback")),
        QStringLiteral("Made on this computer, ready to share"));
    button("copyImage")->click();
    EXPECT_TRUE(rig.clipboard.startsWith("\x89PNG"));
    EXPECT_EQ(button("copyImage")->text(), QStringLiteral("Copied"));
    rig.motion.advance(1.5);
    EXPECT_EQ(button("copyImage")->text(), QStringLiteral("Copied"));
    rig.motion.advance(0.2);
    EXPECT_EQ(button("copyImage")->text(), QStringLiteral("Copy image"));

    // A clipboard that takes nothing is a failure to report, as what it is: the image itself was made.
    rig.clipboardWorks = false;
    button("copyImage")->click();
    EXPECT_EQ(view->shareFeedback(), WrappedView::copyFailed);
    EXPECT_EQ(labelText(view->currentPage(), QStringLiteral("shareFeedback")),
        QStringLiteral("Couldn't copy the image. Try Save image\u2026 instead."));
    EXPECT_FALSE(view->isCopied());
}

// "Copied" goes back 1.6 s after a copy whatever happens on the page meanwhile: a save that finishes, or a second
// copy (the label returns with the first).
TEST(WrappedView, CopiedGoesBackOnTimeWhateverRedrawsThePage)
{
    struct Case {
        const char* name;
        std::function<void(WrappedViewRig&, WrappedView&)> atHalfASecond;
    };
    QTemporaryDir folder;
    const std::vector<Case> cases {
        { "a save finishing",
            [&](WrappedViewRig& rig, WrappedView& view) {
                view.saveImage();
                rig.savePanel.answer(folder.filePath(QStringLiteral("wrapped-today.png")));
            } },
        { "a second copy", [](WrappedViewRig&, WrappedView& view) { view.copyImage(); } },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        WrappedViewRig rig;
        rig.addSession(at(2026, 3, 11, 9), 3600);
        auto view = rig.open(WrappedPeriod(WrappedPeriod::today));
        while (view->deck().currentCard() != WrappedCard::summary)
            view->turn(1);
        const auto copyButton
            = [&] { return view->currentPage()->findChild<QAbstractButton*>(QStringLiteral("copyImage"))->text(); };
        view->copyImage();
        rig.motion.advance(0.5);
        entry.atHalfASecond(rig, *view);
        EXPECT_EQ(copyButton(), QStringLiteral("Copied"));
        rig.motion.advance(1.05);
        EXPECT_TRUE(view->isCopied());
        rig.motion.advance(0.1);
        EXPECT_FALSE(view->isCopied());
        EXPECT_EQ(copyButton(), QStringLiteral("Copy image"));
    }
}

TEST(WrappedView, SaveOffersThePeriodsNameAndReportsAFolderItCannotWriteTo)
{
    WrappedViewRig rig;
    rig.addSession(at(2026, 3, 11, 9), 3600);
    auto view = rig.open(WrappedPeriod(WrappedPeriod::today));
    while (view->deck().currentCard() != WrappedCard::summary)
        view->turn(1);
    view->saveImage();
    ASSERT_EQ(rig.savePanel.requests.size(), 1);
    EXPECT_EQ(rig.savePanel.requests.first().suggestedName, QStringLiteral("wrapped-today.png"));
    EXPECT_EQ(rig.savePanel.requests.first().suffix, QStringLiteral("png"));

    QTemporaryDir folder;
    rig.savePanel.answer(folder.filePath(QStringLiteral("missing/wrapped-today.png")));
    EXPECT_EQ(view->shareFeedback(), WrappedView::saveFailed);
    EXPECT_EQ(labelText(view->currentPage(), QStringLiteral("shareFeedback")), WrappedView::saveFailed);

    // A cancel keeps the failure; a save that works clears it and writes the PNG.
    view->saveImage();
    rig.savePanel.answer(std::nullopt);
    EXPECT_EQ(view->shareFeedback(), WrappedView::saveFailed);
    view->saveImage();
    const QString path = folder.filePath(QStringLiteral("wrapped-today.png"));
    rig.savePanel.answer(path);
    EXPECT_EQ(view->shareFeedback(), std::nullopt);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("\x89PNG"));

    // Another period clears the copied label and the feedback at once.
    view->copyImage();
    view->choosePeriod(WrappedPeriod::week);
    rig.settle();
    EXPECT_FALSE(view->isCopied());
    EXPECT_EQ(view->shareFeedback(), std::nullopt);
}

TEST(WrappedView, TheWeeksRhythmPageAtRestRepaintsOnceAFrameForTheDotsAndTheRing)
{
    // The dots drift 15 times a second and the hour wall's ring swells 30 or 15 times a second: each repaint of the
    // window wakes the process and flushes to the display, so the ring's frames fall on the dots' and the page
    // repaints at most 30 times a second, about 19 over a swell, instead of 45 at frames of their own.
    WrappedViewRig rig;
    for (int day = 9; day <= 11; ++day)
        rig.addSession(at(2026, 3, day, 9), 3 * 3600 + 600);
    auto view = rig.open(WrappedPeriod(WrappedPeriod::week));
    auto* field = view->findChild<AmbientDotField*>();
    ASSERT_TRUE(field);
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(field, &activation);
    const auto paintPending = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
    };
    // The page comes on screen between two of the field's frames, as a click does.
    rig.motion.advance(0.0123);
    while (view->deck().currentCard() != WrappedCard::rhythm) {
        ASSERT_LT(view->deck().index(), view->deck().cards().size() - 1);
        view->turn(1);
        rig.motion.advance(0.5);
        paintPending();
    }
    ASSERT_TRUE(view->currentPage()->findChild<PulseRing*>());

    // Three swells in an 8-second stretch the shooting star leaves alone, the entrances long settled.
    double stretch = std::ceil(rig.motion.now() / 8) * 8;
    while (std::fmod(stretch / 8 * 0.318309, 1.0) > 0.42)
        stretch += 8;
    rig.motion.advance(stretch + 2 - rig.motion.now());
    paintPending();
    struct Repaints final : QObject {
        QList<double> at;
        test::FakeMotionClock* clock = nullptr;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                at.append(clock->now());
            return false;
        }
    } repaints;
    repaints.clock = &rig.motion;
    view->installEventFilter(&repaints);
    const double from = rig.motion.now();
    const double seconds = 3 * pulseRingPeriod;
    while (rig.motion.now() < from + seconds) {
        // One wakeup at a time, each painted before the next, as the process runs.
        rig.motion.advanceToNextTimer(1);
        paintPending();
    }
    view->removeEventFilter(&repaints);

    int mostInASecond = 0;
    for (const double start : repaints.at) {
        mostInASecond = std::max(mostInASecond,
            int(std::count_if(repaints.at.begin(), repaints.at.end(),
                [start](double t) { return t >= start && t < start + 1 - 1e-9; })));
    }
    EXPECT_LE(mostInASecond, 30);
    EXPECT_GE(double(repaints.at.size()) / seconds, 15);
    EXPECT_LE(double(repaints.at.size()) / seconds, 21);
}

namespace {

// How many of 24 points along the ring are drawn in the accent colour in a render of the window.
int accentPointsOnRing(WrappedView& view)
{
    const FocusRing& ring = *view.focusRing();
    return test::accentPointsAlong(ring, ring.ringPath(), view);
}

QWidget* tab(bool forward = true)
{
    QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
        forward ? Qt::NoModifier : Qt::ShiftModifier);
    return QApplication::focusWidget();
}

QAbstractButton* pageButton(const WrappedView& view, const char* name)
{
    return view.currentPage()->findChild<QAbstractButton*>(QString::fromLatin1(name));
}

} // namespace

// The recap by keyboard alone: Tab walks the period segments, the page's buttons and the chevrons in reading order,
// each with the ring drawn round it, and comes round at the end; Space and Return press them. The chevrons are the
// only page controls: one that goes dim at an end keeps the keyboard until it moves on, and a copy or a period change
// that rebuilds what had the keyboard leaves it on the rebuilt control.
TEST(WrappedView, TabReachesEveryControlInReadingOrderWithTheRing)
{
    WrappedViewRig rig;
    rig.addSession(at(2026, 3, 11, 9), 3600);
    auto view = rig.open(WrappedPeriod(WrappedPeriod::today));
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_EQ(view->deck().cards().size(), 3);
    EXPECT_EQ(QApplication::focusWidget(), view.get()) << "opened, no control has the keyboard unseen";

    const auto walk = [&](const QList<QWidget*>& expected) {
        QList<QWidget*> reached;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            QWidget* control = tab();
            reached << control;
            EXPECT_EQ(view->focusRing()->target(), control);
            EXPECT_GE(accentPointsOnRing(*view), 18);
        }
        EXPECT_EQ(reached, expected);
    };
    const auto segments = [&] {
        QList<QWidget*> all;
        for (PeriodSegment* segment : view->picker()->segments())
            all << segment;
        return all;
    };
    WrappedPager& pager = *view->pager();
    // The first page: the previous chevron is dim, no stop.
    walk(segments() << pager.next());
    EXPECT_EQ(tab(), segments().first());
    EXPECT_EQ(tab(false), pager.next());

    QTest::keyClick(pager.next(), Qt::Key_Space);
    EXPECT_EQ(view->deck().index(), 1);
    EXPECT_TRUE(pager.next()->hasFocus());
    QTest::keyClick(pager.next(), Qt::Key_Return);
    // The page turns in.
    rig.motion.advance(1);
    EXPECT_EQ(view->deck().currentCard(), WrappedCard::summary);
    EXPECT_TRUE(pager.next()->hasFocus()) << "the next chevron went dim on the last page and kept the keyboard";
    EXPECT_GE(accentPointsOnRing(*view), 18);

    // The summary page's buttons come between the picker and the pager; the dim chevron, once left, is no stop.
    walk(segments() << pageButton(*view, "copyImage") << pageButton(*view, "saveImage") << pager.previous());
    EXPECT_EQ(tab(), segments().first());
    EXPECT_EQ(tab(false), pager.previous());
    pageButton(*view, "copyImage")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(pageButton(*view, "copyImage"), Qt::Key_Space);
    EXPECT_TRUE(rig.clipboard.startsWith("\x89PNG"));
    EXPECT_EQ(pageButton(*view, "copyImage")->text(), QStringLiteral("Copied"));
    EXPECT_TRUE(pageButton(*view, "copyImage")->hasFocus());
    EXPECT_GE(accentPointsOnRing(*view), 18);
    EXPECT_EQ(tab(), pageButton(*view, "saveImage"));
    QTest::keyClick(pageButton(*view, "saveImage"), Qt::Key_Return);
    EXPECT_EQ(rig.savePanel.requests.size(), 1);
    rig.savePanel.answer(std::nullopt);

    // A period by its segment: the keyboard stays on the picker, on the period chosen.
    QWidget* week = view->picker()->findChild<QWidget*>(QStringLiteral("segment-week"));
    ASSERT_TRUE(week);
    week->setFocus(Qt::TabFocusReason);
    QTest::keyClick(week, Qt::Key_Space);
    rig.settle();
    EXPECT_EQ(view->period(), WrappedPeriod::week);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->objectName(), QStringLiteral("segment-week"));
    EXPECT_TRUE(view->picker()->segments().contains(focused));
    EXPECT_GE(accentPointsOnRing(*view), 18);
}

// Paging by Space to either end: the chevron that goes dim keeps the keyboard and its ring, drawn dim, and a press
// there does nothing, so the next Space never turns back a page. Once the keyboard has moved on, Tab passes it by.
TEST(WrappedView, AChevronThatGoesDimKeepsTheKeyboard)
{
    for (const bool forward : { true, false }) {
        SCOPED_TRACE(forward ? "to the last page" : "to the first page");
        WrappedViewRig rig;
        rig.addSession(at(2026, 3, 11, 9), 3600);
        auto view = rig.open(WrappedPeriod(WrappedPeriod::today));
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_EQ(view->deck().cards().size(), 3);
        view->turn(1);
        rig.motion.advance(1);
        WrappedPager& pager = *view->pager();
        PagerChevron* chevron = forward ? pager.next() : pager.previous();
        PagerChevron* other = forward ? pager.previous() : pager.next();
        const int end = forward ? 2 : 0;
        chevron->setFocus(Qt::TabFocusReason);

        for (const Qt::Key key : { Qt::Key_Space, Qt::Key_Space, Qt::Key_Return }) {
            QTest::keyClick(chevron, key);
            rig.motion.advance(1);
            EXPECT_EQ(view->deck().index(), end);
            EXPECT_TRUE(chevron->hasFocus());
        }
        EXPECT_FALSE(chevron->isAvailable());
        EXPECT_EQ(chevron->symbolColor(), DarkUI::white(0.25));
        EXPECT_TRUE(other->isAvailable());
        EXPECT_EQ(view->focusRing()->target(), chevron);
        EXPECT_GE(accentPointsOnRing(*view), 18);
        chevron->click();
        EXPECT_EQ(view->deck().index(), end) << "a click on it does nothing either";

        // Once the keyboard moves on, the dim chevron is no stop; the other one is.
        EXPECT_TRUE(view->tabStops().contains(chevron)) << "a stop while it holds the keyboard";
        tab(forward);
        EXPECT_FALSE(chevron->isEnabled());
        EXPECT_FALSE(view->tabStops().contains(chevron));
        EXPECT_TRUE(view->tabStops().contains(other));
    }
}

// A dim chevron keeps the keyboard by staying enabled; a screen reader asked about it hears it is unavailable all the
// same, and is offered no press on it. It heard an enabled button that did nothing.
TEST(PagerChevron, ADimChevronIsUnavailableToScreenReadersWhileItKeepsTheKeyboard)
{
    QWidget window;
    int turned = 0;
    auto* pager = new WrappedPager([&turned](int step) { turned += step; }, &window);
    pager->setGeometry(0, 0, 300, WrappedPager::rowHeight);
    window.resize(300, WrappedPager::rowHeight);
    pager->setPosition(3, 1);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    PagerChevron* next = pager->next();
    next->setFocus(Qt::TabFocusReason);
    QAccessibleInterface* chevron = QAccessible::queryAccessibleInterface(next);
    ASSERT_NE(chevron, nullptr);
    QAccessibleActionInterface* actions = chevron->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(chevron->role(), QAccessible::Button);

    struct Step {
        const char* name;
        int index;
        bool keyboardOn;
        bool unavailable;
    };
    const Step steps[] = {
        { "bright", 1, true, false },
        { "dim with the keyboard", 2, true, true },
        { "bright again", 1, true, false },
        { "dim, the keyboard gone on", 2, false, true },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (!step.keyboardOn)
            pager->previous()->setFocus(Qt::TabFocusReason);
        pager->setPosition(3, step.index);
        ASSERT_EQ(next->hasFocus(), step.keyboardOn);
        const QAccessible::State state = chevron->state();
        EXPECT_EQ(bool(state.disabled), step.unavailable);
        EXPECT_EQ(bool(state.focused), step.keyboardOn);
        EXPECT_EQ(actions->actionNames().contains(QAccessibleActionInterface::pressAction()), !step.unavailable);
    }

    // Asked to press it anyway, a dim chevron does nothing; a bright one turns the page.
    pager->setPosition(3, 1);
    next->setFocus(Qt::TabFocusReason);
    pager->setPosition(3, 2);
    ASSERT_TRUE(next->isEnabled());
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(turned, 0);
    pager->setPosition(3, 1);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(turned, 1);
}

// With nothing tracked, the page's own button is the one stop besides the segments.
TEST(WrappedView, TheEmptyPagesButtonIsATabStopAnsweringReturn)
{
    WrappedViewRig rig;
    auto view = rig.open();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    for (qsizetype i = 0; i < view->picker()->segments().size(); ++i)
        tab();
    QWidget* enter = tab();
    ASSERT_EQ(enter, pageButton(*view, "enterForvale"));
    EXPECT_GE(accentPointsOnRing(*view), 18);
    QTest::keyClick(enter, Qt::Key_Return);
    EXPECT_EQ(rig.starts, 1);
}

// All time over two years: the rhythm map's years are Tab stops between the segments and the chevrons, ringed as
// pills, on a page built at the turn and on one drawn ahead; one chosen by keyboard keeps it as the map shows that
// year.
TEST(WrappedView, TheRhythmMapsYearsAreTabStopsWithTheRing)
{
    for (const bool ahead : { false, true }) {
        SCOPED_TRACE(ahead ? "drawn ahead" : "built at the turn");
        WrappedViewRig rig;
        rig.addSession(at(2025, 6, 3, 9), 3600);
        rig.addSession(at(2026, 3, 11, 9), 3600);
        auto view = rig.open(WrappedPeriod(WrappedPeriod::allTime));
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        const int rhythm = int(view->deck().cards().indexOf(WrappedCard::rhythm));
        ASSERT_GE(rhythm, 1);
        while (view->deck().index() + 1 < rhythm)
            view->turn(1);
        if (ahead) {
            rig.motion.advance(WrappedView::pageAheadDelay + bothPagesAhead);
            const RhythmYearMap* map = yearMapOf(view->pageAhead(view->deck().identityAt(rhythm)));
            ASSERT_TRUE(map && map->isDrawnAhead(view->pageStack()->devicePixelRatioF()));
        }
        view->turn(1);
        ASSERT_EQ(view->deck().currentCard(), WrappedCard::rhythm);
        rig.motion.advance(1);
        rig.settle();
        view->picker()->segments().last()->setFocus(Qt::TabFocusReason);
        for (const char* year : { "year-2025", "year-2026" }) {
            SCOPED_TRACE(year);
            QWidget* chip = tab();
            ASSERT_TRUE(chip);
            EXPECT_EQ(chip->objectName(), QString::fromLatin1(year));
            EXPECT_EQ(view->focusRing()->target(), chip);
            EXPECT_GE(accentPointsOnRing(*view), 18);
        }
        EXPECT_EQ(tab(), view->pager()->previous());

        QWidget* earlier = view->currentPage()->findChild<QWidget*>(QStringLiteral("year-2025"));
        ASSERT_TRUE(earlier);
        earlier->setFocus(Qt::TabFocusReason);
        QTest::keyClick(earlier, Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([&] {
            const QWidget* focused = QApplication::focusWidget();
            return focused && focused->objectName() == QStringLiteral("year-2025") && focused->isVisible()
                && focused != earlier;
        }));
        EXPECT_TRUE(
            labelTexts(view->currentPage()).contains(QStringLiteral("2025, day by day. Brighter is more time.")));
        EXPECT_GE(accentPointsOnRing(*view), 18);
    }
}
