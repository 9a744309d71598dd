/*
 * Behaviour tests for the notch capsule view, each built through the fixture's make(), which
 * derives NotchMetrics from a screen and the chip area's extra height and hands the view Services
 * wired to the fixture: a FakeMotionClock drives every timer and animation, the pointer position
 * is a fixture field the view reads on demand, and compositing, the pointer zone watch and the
 * input-region hook can be switched per test. Tests drive the view through expansion, collapse,
 * hover, flashes, retags and edit popovers, then check geometry, label text, masks, repaint areas,
 * timer counts and signals. Tracker state changes and edit requests reach observers only on a
 * later event-loop turn, so those tests call test::processEvents before asserting.
 */
#include "notch/NotchCapsuleView.h"

#include "notch/AddSkillRowView.h"
#include "notch/NotchCapsuleMotion.h"
#include "notch/NotchCapsulePainter.h"
#include "notch/SkillPickChipView.h"
#include "notch/SkillPopover.h"
#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "support/FakeMotionClock.h"
#include "support/FakePointerZoneWatch.h"
#include "support/PooledThreads.h"
#include "support/TestEnvironment.h"
#include "tracking/DashFormat.h"
#include "tracking/TrackerCore.h"
#include "kit/Color.h"
#include "kit/Shapes.h"
#include "kit/TabularText.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

using namespace forvale;

namespace {

// Chip indices in twoRowLayout follow this order: 0 is design, 1 writing, 2 reading; designSkill
// is also make()'s default shown skill.
const Skill designSkill(QStringLiteral("design"), QStringLiteral("Design"), 0x5E5CE6);
const Skill writingSkill(QStringLiteral("writing"), QStringLiteral("Writing"), 0xFF375F);
const Skill reading(QStringLiteral("reading"), QStringLiteral("Reading"), 0x30D158);

// A screen with a 200-point camera housing 32 points high in the middle of its top edge.
NotchScreen capsuleNotchedScreen()
{
    return NotchScreen { QRectF(0, 0, 1512, 982), 32, QRectF(0, 0, 656, 32), QRectF(856, 0, 656, 32) };
}

NotchScreen capsulePlainScreen()
{
    // No top inset and no side areas, so metrics built from this screen report no notch.
    return NotchScreen { QRectF(0, 0, 1920, 1080), 0, std::nullopt, std::nullopt };
}

// Two rows of chips exactly 420 wide: 200 + 6 + 214 on the first, 100 on the second.
SkillChipLayout twoRowLayout()
{
    return SkillChipLayout::flow({ designSkill, writingSkill, reading }, { 200, 214, 100 }, 420);
}

// Mirrors the extra height the capsule needs for its chip area: the layout's height plus 14, plus
// 45 more when the new-skill row shows, and nothing for a missing or empty layout. For a layout 54
// high that is 68, or 113 with the row.
qreal extraHeight(const std::optional<SkillChipLayout>& layout, bool addRow)
{
    if (!layout || layout->items.isEmpty())
        return 0;
    return layout->size.height() + 14 + (addRow ? 45 : 0);
}

class NotchCapsuleViewTest : public ::testing::Test {
protected:
    std::unique_ptr<NotchCapsuleView> make(const TrackerCore* tracker, bool idlePrompt,
        std::optional<SkillChipLayout> layout = std::nullopt, bool addRow = false,
        const NotchScreen& screen = capsulePlainScreen(), const Skill& skill = designSkill)
    {
        // The row's height only counts for an idle prompt, since a running session never shows the
        // new-skill row.
        const NotchMetrics metrics(screen, extraHeight(layout, addRow && idlePrompt));
        // The pointer callback captures this, so assigning the fixture's pointer later changes
        // what the view sees without any event; compositing, zoneWatch and inputRegion are handed
        // over here, so tests set them before calling make().
        NotchCapsuleView::Services services { motion, [] { return DurationStyle(DurationStyle::clock); },
            [this](const QWidget&) { return pointer; }, compositing, zoneWatch, inputRegion };
        return std::make_unique<NotchCapsuleView>(
            services, metrics, tracker, skill, idlePrompt, std::move(layout), addRow);
    }

    void enter(NotchCapsuleView& view)
    {
        // The pointer is moved first so any query the view makes while handling the enter event
        // agrees with the event's own position.
        pointer = view.metrics().hoverZone().center();
        QEnterEvent event(pointer.value(), pointer.value(), pointer.value());
        QCoreApplication::sendEvent(&view, &event);
    }
    void leave(NotchCapsuleView& view)
    {
        // (-50, 400) lies outside every window and hover region used here, so a later pointer
        // query also reads as outside.
        pointer = QPointF(-50, 400);
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(&view, &event);
    }

    test::FakeMotionClock motion;
    // Unset means the pointer's position is unknown to the view.
    std::optional<QPointF> pointer;
    bool compositing = true;
    PointerZoneWatch* zoneWatch = nullptr;
    // Left empty, the view cuts its own widget mask; a hook that returns true takes the region
    // itself and the mask stays empty, as the input-region tests below show.
    std::function<bool(QWidget&, const QRegion&)> inputRegion;
};

QRectF rowRect(const QWidget* widget)
{
    // Geometry in the parent's coordinates, as a QRectF so it compares directly with layout
    // frames.
    return QRectF(widget->geometry());
}

} // namespace

TEST_F(NotchCapsuleViewTest, RowHeightAndChipAreaFollowTheChipsAndTheNewSkillRow)
{
    struct Case {
        const char* name;
        bool idlePrompt;
        bool withChips;
        bool addRow;
        qreal rowHeight;
        // Trace for the row case: a row 171 high with chips 54 high at top 171 - 53 - 54 = 64
        // leaves 53 below them for the 45-point row and its 8-point margin; without the row the
        // gap is just the 8.
        qreal chipsTopFromRowBottom; // the chip area's bottom edge, measured from the row's bottom
    };
    const Case cases[] = {
        { "no skills", false, false, false, 58, -1 },
        { "session chips", false, true, false, 58 + 54 + 8, 8 },
        { "session never has the row", false, true, true, 58 + 54 + 8, 8 },
        { "idle chips with the row", true, true, true, 58 + 54 + 59, 53 },
        { "idle chips without the row", true, true, false, 58 + 54 + 8, 8 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // expand() lays the row out; before it the chip widgets have no settled geometry to check.
        auto view = make(nullptr, c.idlePrompt, c.withChips ? std::optional(twoRowLayout()) : std::nullopt, c.addRow);
        view->expand();
        EXPECT_EQ(view->rowHeight(), c.rowHeight);
        // The row must fit in the capsule below the notch's height.
        EXPECT_LE(view->rowHeight(), view->metrics().capsuleHeight() - view->metrics().notchHeight());
        // QRect::bottom() is top + height - 1, hence the + 1 to reach the capsule's bottom edge.
        EXPECT_EQ(view->rowWidget()->geometry().bottom() + 1, view->capsuleFrame().height())
            << "the row sits on the capsule's bottom edge";
        // The add row needs all three: an idle prompt, a request for it, and chips to add beside.
        EXPECT_EQ(view->showsAddRow(), c.idlePrompt && c.addRow && c.withChips);
        if (!c.withChips) {
            EXPECT_EQ(view->chipsWidget(), nullptr);
            continue;
        }
        const QRectF chips = rowRect(view->chipsWidget());
        // Chips start 18 in from the capsule's left and keep the layout's 420 by 54 size.
        EXPECT_EQ(chips, QRectF(18, c.rowHeight - c.chipsTopFromRowBottom - 54, 420, 54));
        // 456 is the 420-wide chip area plus 18 on each side.
        EXPECT_GE(view->requiredCapsuleWidth(), 456);
        if (view->showsAddRow()) {
            // The one-point divider sits 42 above the row's bottom, over the add row's 26 plus its
            // margins.
            EXPECT_EQ(rowRect(view->dividerWidget()).top(), c.rowHeight - 42 - 1);
            EXPECT_EQ(
                rowRect(view->addRowView()), QRectF(18, c.rowHeight - 8 - 26, view->capsuleFrame().width() - 36, 26));
        } else {
            EXPECT_EQ(view->addRowView(), nullptr);
        }
        // Chips keep the layout's frames, highlighted for the shown skill only.
        ASSERT_EQ(view->chipViews().size(), 3);
        EXPECT_EQ(QRectF(view->chipViews()[1]->geometry()), twoRowLayout().items[1].frame);
        // Only the shown skill's chip is highlighted; here that is design, at index 0.
        EXPECT_TRUE(view->chipViews()[0]->isHighlighted());
        EXPECT_FALSE(view->chipViews()[1]->isHighlighted());
        // Chips offer play on hover only in the idle prompt, where a pick starts a session.
        EXPECT_EQ(view->chipViews()[0]->showsPlayOnHover(), c.idlePrompt);
    }
}

TEST_F(NotchCapsuleViewTest, ExpandedWidthIsAtLeastTheMinimumAndAtMostTheHeadroom)
{
    // A name far wider than any headroom, to force the upper clamp.
    const Skill longSkill(QStringLiteral("long"),
        QStringLiteral("An Extremely Long Skill Name That No Catalogue Would Ever Allow, Shown Anyway For Width"),
        0x30D158);
    struct Case {
        const char* name;
        Skill skill;
        NotchScreen screen;
    };
    const Case cases[] = {
        { "short name, notch", designSkill, capsuleNotchedScreen() },
        { "short name, no notch", designSkill, capsulePlainScreen() },
        { "long name, notch", longSkill, capsuleNotchedScreen() },
        { "long name, no notch", longSkill, capsulePlainScreen() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = make(nullptr, true, std::nullopt, false, c.screen, c.skill);
        view->expand();
        const QRectF frame = view->capsuleFrame();
        const qreal notch = view->metrics().notchWidth();
        // 340 is the floor for the expanded capsule whatever the name's width.
        EXPECT_GE(view->requiredCapsuleWidth(), 340);
        EXPECT_GE(frame.width(), 340);
        // The ceiling is the notch's width plus 260, so the capsule never reaches far past the
        // housing on either side.
        EXPECT_LE(frame.width(), notch + 260);
        // The width is kept even, so its two halves are whole points and the frame centres exactly
        // on the window's middle.
        EXPECT_EQ(int(frame.width()) % 2, 0);
        EXPECT_EQ(frame.top(), 0) << "the capsule hangs from the screen's top edge";
        EXPECT_DOUBLE_EQ(frame.center().x(), view->width() / 2.0);
        if (c.skill.id() == longSkill.id()) {
            // A long name pins the width at the ceiling instead of growing the capsule further.
            EXPECT_EQ(frame.width(), notch + 260);
            // The label keeps its measured width and runs under the stop chip.
            EXPECT_GT(view->skillLabel()->geometry().right(), view->stopChip()->geometry().left());
        } else {
            EXPECT_EQ(frame.width(), 340);
        }
    }
}

TEST_F(NotchCapsuleViewTest, IdlePromptShowsTheSkillAndTheStartText)
{
    auto view = make(nullptr, true);
    // The skill line shows the name in capitals.
    EXPECT_EQ(view->skillLabel()->text(), QStringLiteral("DESIGN"));
    EXPECT_EQ(view->timeLabel()->text(), QStringLiteral("Start forvale"));
    EXPECT_FALSE(view->isExpanded());
    EXPECT_FALSE(view->isRowVisible());
    // The default screen is plain, so collapsed there is no notch to draw and the capsule is
    // hidden.
    EXPECT_FALSE(view->isCapsuleVisible()) << "collapsed off-notch the capsule is hidden";
    // The paused flag appends the separator and PAUSED to the capitalised name.
    EXPECT_EQ(NotchCapsuleView::skillLineText(writingSkill, true), QStringLiteral("WRITING  ·  PAUSED"));
}

TEST_F(NotchCapsuleViewTest, SessionTimeTicksEverySecondAndPauseDimsTheDot)
{
    test::FakeClock clock;
    AppSettings settings;
    // The same test clock serves both of the tracker's clock parameters, so one advance moves them
    // together.
    TrackerCore tracker(clock, clock, settings);
    ASSERT_TRUE(tracker.start(designSkill, 0));

    auto view = make(&tracker, false);
    // Text is built with the clock style that make() sets for every view.
    EXPECT_EQ(view->timeLabel()->text(), DashFormat::sessionDuration(0, DurationStyle::clock));
    view->expand();
    EXPECT_TRUE(view->isDotPulsing());

    // Nothing changed: the tick touches nothing.
    const int layouts = view->rowLayoutCount();
    const QRectF frame = view->capsuleFrame();
    motion.advance(1.0);
    EXPECT_EQ(view->rowLayoutCount(), layouts);

    // Sixty-five seconds on, the text changes, which costs exactly one relayout while the
    // capsule's frame stays the same.
    clock.advance(65);
    motion.advance(1.0);
    EXPECT_EQ(view->timeLabel()->text(), DashFormat::sessionDuration(65, DurationStyle::clock));
    EXPECT_EQ(view->rowLayoutCount(), layouts + 1);
    EXPECT_EQ(view->capsuleFrame(), frame);

    tracker.pause(clock.now());
    // The tracker's pause reaches the view only through the event loop, so nothing has changed
    // before processEvents runs.
    EXPECT_FALSE(view->showsPaused()) << "the state reaches the capsule on a later turn";
    test::processEvents();
    EXPECT_TRUE(view->showsPaused());
    EXPECT_EQ(view->skillLabel()->text(), QStringLiteral("DESIGN  ·  PAUSED"));
    // Paused, the dot is dimmed to 0.4 and stops pulsing.
    EXPECT_EQ(view->dotOpacity(), 0.4);
    EXPECT_FALSE(view->isDotPulsing());
    const QString stood = view->timeLabel()->text();
    // The session clock runs on, yet the shown time must not follow it while paused.
    clock.advance(30);
    motion.advance(1.0);
    EXPECT_EQ(view->timeLabel()->text(), stood) << "the time stands still while paused";

    tracker.resume();
    test::processEvents();
    EXPECT_FALSE(view->showsPaused());
    EXPECT_EQ(view->skillLabel()->text(), QStringLiteral("DESIGN"));
    EXPECT_TRUE(view->isDotPulsing());
    // Stopping and draining lets the tracker finish its pending writes before the test's objects
    // are destroyed.
    ASSERT_TRUE(tracker.stop());
    tracker.drainPendingIO();
}

TEST_F(NotchCapsuleViewTest, TheClockRestsWhileCollapsedAndAnExpansionShowsTheTimeAtOnce)
{
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker(clock, clock, settings);
    ASSERT_TRUE(tracker.start(designSkill, 0));
    auto view = make(&tracker, false);
    view->show();
    // Collapsed nothing of the time is on screen, and nothing wakes for it.
    EXPECT_EQ(motion.activeTimers(), 0);
    clock.advance(65);
    motion.advance(5);

    enter(*view);
    // Entering refreshes the time at once, before any tick, to the 65 seconds that passed unseen.
    EXPECT_EQ(view->timeLabel()->text(), DashFormat::sessionDuration(65, DurationStyle::clock));
    EXPECT_EQ(view->displayedCapsuleFrame(), view->metrics().collapsedFrame())
        << "the new time widens the capsule's target, not where it grows from";
    // The capsule is morphing from the collapsed frame towards the wider target.
    EXPECT_TRUE(view->motion().isMorphing());
    clock.advance(1);
    motion.advanceInFrames(1.0);
    // Once expanded the clock ticks again and picks up the next second.
    EXPECT_EQ(view->timeLabel()->text(), DashFormat::sessionDuration(66, DurationStyle::clock));

    leave(*view);
    motion.advanceInFrames(1.5); // the delayed collapse and its morph
    ASSERT_FALSE(view->isExpanded());
    // After the collapse no timer is left armed; the time stops being refreshed.
    EXPECT_EQ(motion.activeTimers(), 0) << "the clock stops with the collapse";
    ASSERT_TRUE(tracker.stop());
    tracker.drainPendingIO();
}

namespace {

// Notes the area of every paint event a widget receives.
class PaintRecorder final : public QObject {
public:
    // Installs itself on construction; each recorder is a local of its test, and a destroyed
    // filter object is dropped from the widget's filters by Qt.
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++count;
        }
        // Returning false lets the widget still handle and paint every event it records.
        return false;
    }
};

} // namespace

TEST_F(NotchCapsuleViewTest, WhileHoveredOnlyTheDotIsRedrawnAndTheShadowIsNotBlurredAgain)
{
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker(clock, clock, settings);
    ASSERT_TRUE(tracker.start(designSkill, 0));
    auto view = make(&tracker, false, twoRowLayout());
    view->show();
    enter(*view);
    // The capsule grows and its row fades in; then only the pulse moves.
    motion.advanceInFrames(1.5);
    test::processEvents();
    ASSERT_TRUE(view->isDotPulsing());

    PaintRecorder window(view.get());
    PaintRecorder row(view->rowWidget());
    PaintRecorder time(view->timeLabel());
    // A snapshot of the shadow cache counters, compared after the frames below.
    const ShadowCacheStats shadows = shadowCacheStats();
    // Thirty display frames, half a second, of pulse alone.
    for (int frame = 0; frame < 30; ++frame) {
        motion.advance(1.0 / 60);
        test::processEvents();
    }
    EXPECT_GT(row.count, 0);
    const QRect dot = view->dotRepaintRect();
    EXPECT_TRUE(dot.contains(view->dotFrame().toAlignedRect()));
    // Uniting with the dot's rect must give back that rect, so every row repaint fell within it.
    EXPECT_EQ(row.painted.boundingRect().united(dot), dot) << "only the dot";
    // The time label beside the dot is never repainted by the pulse.
    EXPECT_EQ(time.count, 0);
    // The window repaints only the width under the dot, not the whole capsule.
    EXPECT_LE(window.painted.boundingRect().width(), dot.width()) << "the window under the dot only";
    EXPECT_EQ(shadowCacheStats().builds, shadows.builds);
    // Neither a build nor a lookup: the dot's small repaint does not reach the shadow at all.
    EXPECT_EQ(shadowCacheStats().hits, shadows.hits) << "the body covers the shadow under the dot";
    ASSERT_TRUE(tracker.stop());
    tracker.drainPendingIO();
}

TEST_F(NotchCapsuleViewTest, ThePulseAloneStepsThirtyTimesASecondAndAnyOtherMotionGetsEveryFrameAgain)
{
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker(clock, clock, settings);
    ASSERT_TRUE(tracker.start(designSkill, 0));
    auto view = make(&tracker, false, twoRowLayout());
    view->show();
    enter(*view);
    motion.advanceInFrames(1.5);
    test::processEvents();
    ASSERT_TRUE(view->isDotPulsing());

    // Counts window paints over one second of 60 steps, each followed by an event-loop turn.
    const auto framesInASecond = [&] {
        PaintRecorder window(view.get());
        for (int step = 0; step < 60; ++step) {
            motion.advance(1.0 / 60);
            test::processEvents();
        }
        return window.count;
    };
    // The pulse alone is throttled to about half the display's rate.
    EXPECT_NEAR(framesInASecond(), 30, 1);

    // The collapse's 0.22 s morph: some 13 frames at the display's rate, 7 at the pulse's.
    view->collapse();
    // At least 11 lies between the 7 frames of the pulse's rate and the 13 of the display's, with
    // room for rounding.
    EXPECT_GE(framesInASecond(), 11);
    // The collapse ends the pulse, so the morph alone sets the rate.
    EXPECT_FALSE(view->isDotPulsing());
    ASSERT_TRUE(tracker.stop());
    tracker.drainPendingIO();
}

TEST_F(NotchCapsuleViewTest, TheRunningTimeTakesTheSameRoomWhateverItsDigits)
{
    // In the clock style the seconds change every second: with equal digits nothing beside them moves.
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker(clock, clock, settings);
    ASSERT_TRUE(tracker.start(designSkill, 0));
    auto view = make(&tracker, false);
    view->expand();
    QList<qreal> widths;
    // 11:11, 20:00 and 48:08 put narrow and wide digits in the same positions.
    for (const qint64 seconds : { 11 * 60 + 11, 20 * 60, 48 * 60 + 8 }) {
        // Advancing by the gap to the tracker's own active seconds lands exactly on each target
        // total.
        clock.advance(seconds - tracker.displayActiveSeconds());
        motion.advance(1.0);
        const QString text = view->timeLabel()->text();
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(NotchCapsuleView::textWidth(*view->timeLabel()),
            std::ceil(TabularText::advance(view->timeLabel()->font(), text) + 4));
        widths << NotchCapsuleView::textWidth(*view->timeLabel());
    }
    EXPECT_EQ(widths[0], widths[1]);
    EXPECT_EQ(widths[1], widths[2]);

    // Drawn as measured: the ones are drawn in the cell of the widest digit, not in their own narrow advance.
    view->timeLabel()->setText(QStringLiteral("11:11"));
    // Widening the label gives the drawn text room to show its full tabular extent.
    view->timeLabel()->resize(200, view->timeLabel()->height());
    QImage ones(view->timeLabel()->size(), QImage::Format_ARGB32_Premultiplied);
    ones.fill(Qt::black);
    view->timeLabel()->render(&ones);
    int rightmost = 0;
    // Finds the rightmost column with a lighter pixel than gray 96 on the black background, which
    // is the ink's right edge.
    for (int x = 0; x < ones.width(); ++x)
        for (int y = 0; y < ones.height(); ++y)
            if (qGray(ones.pixel(x, y)) > 96)
                rightmost = std::max(rightmost, x);
    const qreal proportional = QFontMetricsF(view->timeLabel()->font()).horizontalAdvance(QStringLiteral("11:11"));
    const qreal tabular = TabularText::advance(view->timeLabel()->font(), QStringLiteral("11:11"));
    // Guards the premise: unless this font's ones are narrower than its widest digit by more than
    // 2, the check below would prove nothing.
    ASSERT_GT(tabular, proportional + 2) << "this font's ones are narrower than its widest digit";
    // Ink past the proportional advance shows the digits were drawn in tabular cells.
    EXPECT_GT(rightmost, proportional);
    ASSERT_TRUE(tracker.stop());
    tracker.drainPendingIO();
}

TEST_F(NotchCapsuleViewTest, LeavingCollapsesHalfASecondAfterTheLastExit)
{
    auto view = make(nullptr, true);
    enter(*view);
    ASSERT_TRUE(view->isExpanded());
    EXPECT_TRUE(view->isRowVisible());
    // Open, the shadow shows at 0.45.
    EXPECT_EQ(view->shadowOpacity(), 0.45);

    // In and out every 0.3 seconds: it stays open.
    for (int i = 0; i < 4; ++i) {
        leave(*view);
        // Each re-entry within 0.3 seconds cancels the pending collapse before its half second is
        // up.
        motion.advance(0.3);
        ASSERT_TRUE(view->isExpanded());
        enter(*view);
        motion.advance(0.3);
        ASSERT_TRUE(view->isExpanded());
    }
    leave(*view);
    // 0.49 seconds after the last exit it is still open; 0.02 more crosses 0.5.
    motion.advance(0.49);
    EXPECT_TRUE(view->isExpanded());
    motion.advance(0.02);
    EXPECT_FALSE(view->isExpanded());
    EXPECT_TRUE(view->isRowVisible()) << "the row fades out under the morph";
    // The row's fade-out and the collapse morph are over within a further quarter second.
    motion.advance(0.25);
    EXPECT_FALSE(view->isRowVisible());
    EXPECT_FALSE(view->isCapsuleVisible());
    // Closed, the shadow is gone and the displayed frame rests on the collapsed one.
    EXPECT_EQ(view->shadowOpacity(), 0);
    EXPECT_EQ(view->displayedCapsuleFrame(), view->metrics().collapsedFrame());
}

TEST_F(NotchCapsuleViewTest, EnteringDuringTheCollapseMorphGrowsFromWhereItIs)
{
    auto view = make(nullptr, true);
    enter(*view);
    // Two seconds settle the expansion completely.
    motion.advance(2);
    const QRectF open = view->displayedCapsuleFrame();
    leave(*view);
    // The half-second delay and then 0.11 seconds into the collapse morph, about its middle.
    motion.advance(0.5 + 0.11);
    const QRectF halfway = view->displayedCapsuleFrame();
    EXPECT_LT(halfway.width(), open.width());
    EXPECT_GT(halfway.width(), view->metrics().collapsedFrame().width());

    enter(*view);
    EXPECT_TRUE(view->isExpanded());
    // Re-entering keeps the current frame as the new starting point instead of jumping back.
    EXPECT_EQ(view->displayedCapsuleFrame(), halfway);
    EXPECT_EQ(view->rowOpacity(), 0) << "the fade-in starts over";
    motion.advanceInFrames(2);
    // Two seconds later the morph has reached the full open frame again and the row is fully faded
    // in.
    EXPECT_EQ(view->displayedCapsuleFrame(), open);
    EXPECT_EQ(view->rowOpacity(), 1);
    EXPECT_TRUE(view->isRowVisible());
}

TEST_F(NotchCapsuleViewTest, HoldsKeepItOpenAndTheLastReleaseCollapsesSoon)
{
    auto view = make(nullptr, true);
    enter(*view);
    // Holds are counted, so each push needs its own pop.
    view->pushCollapseSuspend(); // a chip's menu opens
    leave(*view);
    motion.advance(2);
    // The pending collapse from the leave was cancelled by the hold, so even two seconds do not
    // close it.
    EXPECT_TRUE(view->isExpanded()) << "a pending collapse is cancelled by a hold";

    view->pushCollapseSuspend();
    view->popCollapseSuspend();
    motion.advance(1);
    EXPECT_TRUE(view->isExpanded()) << "one hold is still held";

    view->popCollapseSuspend();
    view->popCollapseSuspend(); // an extra release never goes below zero
    // The count is clamped at zero rather than going negative.
    EXPECT_EQ(view->collapseSuspendCount(), 0);
    // With the pointer outside, the last release schedules a collapse 0.3 seconds later: open at
    // 0.29, closed at 0.31.
    motion.advance(0.29);
    EXPECT_TRUE(view->isExpanded());
    motion.advance(0.02);
    EXPECT_FALSE(view->isExpanded());
}

TEST_F(NotchCapsuleViewTest, ReleasingWithThePointerInsideLeavesTheCollapseToTheExit)
{
    auto view = make(nullptr, true);
    enter(*view);
    view->pushCollapseSuspend();
    view->popCollapseSuspend();
    // With the pointer inside, the release schedules nothing; a later exit starts the usual delay.
    EXPECT_FALSE(view->isCollapsePending());
    motion.advance(5);
    EXPECT_TRUE(view->isExpanded());
}

TEST_F(NotchCapsuleViewTest, FlashHoldsThenCollapsesUnlessThePointerIsInside)
{
    struct Case {
        const char* name;
        double hold;
        bool pointerInside;
    };
    for (const Case& c : { Case { "session start", 2.0, false }, Case { "idle card", 1.6, false },
             Case { "pointer resting on it", 2.0, true } }) {
        SCOPED_TRACE(c.name);
        auto view = make(nullptr, false);
        // A flash expands the capsule for the given number of seconds.
        view->beginSessionFlash(c.hold);
        if (c.pointerInside)
            pointer = view->metrics().hoverZone().center();
        motion.advance(c.hold - 0.01);
        EXPECT_TRUE(view->isExpanded());
        motion.advance(0.02);
        // At the end the capsule collapses unless the pointer is then inside the hover zone.
        EXPECT_EQ(view->isExpanded(), c.pointerInside);
        if (c.pointerInside) {
            leave(*view);
            // Once inside, only an exit and its half-second delay close it.
            motion.advance(0.51);
            EXPECT_FALSE(view->isExpanded());
        }
        // Resets the pointer so the next case starts with it unknown.
        pointer.reset();
    }
}

TEST_F(NotchCapsuleViewTest, ASecondFlashReArmsTheEnd)
{
    auto view = make(nullptr, false);
    view->beginSessionFlash(2.0);
    motion.advance(1.0);
    // The second flash at one second restarts the two-second hold, so the end moves to three
    // seconds.
    view->beginSessionFlash(2.0);
    motion.advance(1.5);
    EXPECT_TRUE(view->isExpanded()) << "the first flash end was cancelled";
    // 2.5 plus 0.51 passes the re-armed end.
    motion.advance(0.51);
    EXPECT_FALSE(view->isExpanded());
}

TEST_F(NotchCapsuleViewTest, InputRegionIsTheHoverStripWhileCollapsedAndTheCapsuleWhileOpen)
{
    for (const NotchScreen& screen : { capsulePlainScreen(), capsuleNotchedScreen() }) {
        auto view = make(nullptr, true, twoRowLayout(), true, screen);
        const QRect strip = view->metrics().hoverZone().toAlignedRect();
        // Collapsed, the window takes input only in the hover strip.
        EXPECT_EQ(view->mask(), QRegion(strip));
        // The window's lower corners, under the capsule's reach, let clicks through.
        EXPECT_FALSE(view->mask().contains(QPoint(2, view->height() - 2)));
        // The top right corner is also outside the strip, so clicks pass there.
        EXPECT_FALSE(view->mask().contains(QPoint(view->width() - 2, 2)));

        enter(*view);
        motion.advance(2);
        // Open, the mask covers both the capsule and the strip.
        EXPECT_TRUE(view->mask().contains(view->capsuleFrame().toAlignedRect()));
        EXPECT_TRUE(view->mask().contains(strip));
        // The lower left corner stays outside, since the capsule's rounded corner does not reach
        // it.
        EXPECT_FALSE(view->mask().contains(QPoint(2, view->height() - 2)));

        leave(*view);
        motion.advance(1);
        EXPECT_EQ(view->mask(), QRegion(strip));
    }
}

// Where the desktop can limit the pointer alone, the window is never cut: the capsule's shadow is drawn whole
// instead of ending in square corners at the edges of the hover region, which is where the pointer is taken.
TEST_F(NotchCapsuleViewTest, WhereThePointerAloneCanBeLimitedTheWindowIsNotCut)
{
    QList<QRegion> regions;
    // A hook that records each region and claims it by returning true.
    inputRegion = [&](QWidget&, const QRegion& region) {
        regions.append(region);
        return true;
    };
    auto view = make(nullptr, true, twoRowLayout(), true);
    view->show();
    const QRect strip = view->metrics().hoverZone().toAlignedRect();
    ASSERT_FALSE(regions.isEmpty());
    // On show the view hands over the hover strip as the input region.
    EXPECT_EQ(regions.last(), QRegion(strip));
    // With the hook taking the region, the widget mask is never set.
    EXPECT_TRUE(view->mask().isEmpty());

    enter(*view);
    motion.advance(2);
    // Open, the last region handed over includes the whole capsule.
    EXPECT_TRUE(regions.last().contains(view->capsuleFrame().toAlignedRect()));
    EXPECT_TRUE(view->mask().isEmpty()) << "the window was cut, and the shadow with it";
    leave(*view);
    motion.advance(1);
    // After the collapse the region goes back to the strip.
    EXPECT_EQ(regions.last(), QRegion(strip));
    EXPECT_TRUE(view->mask().isEmpty());
}

TEST_F(NotchCapsuleViewTest, WithoutACompositorOnlyTheDrawnCapsuleShowsAndTheStripIsWatched)
{
    // Clear pixels show black without a compositor: the window is the capsule as drawn, or hidden.
    compositing = false;
    for (const NotchScreen& screen : { capsulePlainScreen(), capsuleNotchedScreen() }) {
        SCOPED_TRACE(screen.topInset > 0 ? "notched" : "plain");
        // Starts outside, so the watch has nothing to report until the pointer moves.
        pointer = QPointF(-50, 400);
        auto view = make(nullptr, true, twoRowLayout(), true, screen);
        view->show();
        const bool notch = view->metrics().hasNotch();
        // Without a compositor a collapsed view shows only where there is a notch to draw.
        EXPECT_EQ(view->isVisible(), notch) << "collapsed, only a notch is drawn";
        if (notch) {
            // Collapsed over a notch, the mask is the collapsed capsule's bounds.
            EXPECT_EQ(view->mask().boundingRect(), view->metrics().collapsedFrame().toAlignedRect());
        }
        // With no zone watch in the fixture, the view watches the pointer on the motion clock.
        EXPECT_TRUE(view->isWatchingPointer());
        motion.advance(1);
        EXPECT_FALSE(view->isExpanded());

        // Under the notch or at the top of a plain screen: outside anything drawn, yet it opens the capsule.
        pointer = view->metrics().hoverZone().bottomLeft() + QPointF(4, -2);
        // One watch interval is enough for the poll to find the pointer and open the capsule.
        motion.advance(NotchCapsuleView::pointerWatchInterval);
        EXPECT_TRUE(view->isExpanded());
        motion.advanceInFrames(2);
        EXPECT_TRUE(view->isVisible());
        // Expanded, the window sees the pointer itself and the watch stops.
        EXPECT_FALSE(view->isWatchingPointer());
        const QRect capsule = view->capsuleFrame().toAlignedRect();
        EXPECT_EQ(view->mask().boundingRect(), capsule) << "no shadow and no strip beyond the capsule";
        // The mask follows the drawn shape, so the rounded corner's outside pixel is excluded.
        EXPECT_FALSE(view->mask().contains(capsule.bottomLeft())) << "the rounded corner is cut out";
        // The hover strip stays part of the input even without a compositor.
        EXPECT_TRUE(view->mask().contains(view->metrics().hoverZone().toAlignedRect()));

        leave(*view);
        motion.advanceInFrames(2);
        EXPECT_FALSE(view->isExpanded());
        EXPECT_EQ(view->isVisible(), notch);
        // Collapsed again, watching resumes.
        EXPECT_TRUE(view->isWatchingPointer());

        // Opened by the watch and gone again before the grown window could report the pointer.
        pointer = view->metrics().hoverZone().center();
        motion.advance(NotchCapsuleView::pointerWatchInterval);
        ASSERT_TRUE(view->isExpanded());
        pointer = QPointF(-50, 400);
        // With the pointer gone by the time the growth settles, the capsule collapses without any
        // leave event.
        motion.advanceInFrames(2);
        EXPECT_FALSE(view->isExpanded());
        EXPECT_EQ(view->isVisible(), notch);

        view->hide();
        EXPECT_FALSE(view->isVisible());
        // Hiding the window stops the watch.
        EXPECT_FALSE(view->isWatchingPointer());
    }
}

TEST_F(NotchCapsuleViewTest, WithoutACompositorTheStripIsWatchedBySystemEventsAndNothingRunsAtRest)
{
    compositing = false;
    test::FakePointerZoneWatch watch;
    zoneWatch = &watch;
    pointer = QPointF(-50, 400);
    auto view = make(nullptr, true, twoRowLayout(), true);
    // Moving the window shows that the watched zone is given in screen coordinates.
    view->move(300, 0);
    view->show();
    // A zone watch that is available is used in place of polling.
    ASSERT_TRUE(watch.isWatching());
    EXPECT_TRUE(view->isWatchingPointer());
    EXPECT_FALSE(view->isPollingPointer());
    const QRect strip = view->metrics().hoverZone().translated(300, 0).toAlignedRect();
    EXPECT_EQ(watch.zone, strip) << "the strip where it lies on the screen";
    // With the system watch at work, no timer is armed while nothing happens.
    EXPECT_EQ(motion.activeTimers(), 0) << "at rest nothing wakes the application";

    // The watch's enter opens the capsule at once, with no polling step.
    watch.enter();
    EXPECT_TRUE(view->isExpanded());
    EXPECT_FALSE(watch.isWatching()) << "the open capsule's own window sees the pointer";
    motion.advanceInFrames(2);
    // Two seconds pass with the pointer outside and no leave event, and the capsule closes on its
    // own.
    EXPECT_FALSE(view->isExpanded()) << "gone before the grown window could tell it arrived";
    EXPECT_TRUE(watch.isWatching());
    EXPECT_EQ(motion.activeTimers(), 0);

    // A capsule that goes lets the watch go with it, unless another one has taken it over.
    auto next = make(nullptr, true);
    next->show();
    EXPECT_TRUE(watch.isWatching());
    view.reset();
    EXPECT_TRUE(watch.isWatching());
    next->hide();
    // Hiding the last view that holds the watch releases it.
    EXPECT_FALSE(watch.isWatching());

    // A system that cannot tell: the pointer is looked for on the timer.
    watch.available = false;
    auto polled = make(nullptr, true);
    polled->show();
    EXPECT_TRUE(polled->isPollingPointer());
}

TEST_F(NotchCapsuleViewTest, ClicksDoNothingCollapsedAndStartOrPickExpanded)
{
    auto view = make(nullptr, true, twoRowLayout(), true);
    QSignalSpy starts(view.get(), &NotchCapsuleView::tapped);
    QSignalSpy picks(view.get(), &NotchCapsuleView::skillPicked);
    // The view is sized to its full window so the test's points map onto the capsule.
    view->resize(view->metrics().windowSize().toSize());

    const QPoint body = view->capsuleFrame().center().toPoint();
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, body);
    // Collapsed, even a click on the body's centre emits nothing.
    EXPECT_EQ(starts.size(), 0) << "collapsed, a click does nothing";

    view->expand();
    motion.advance(2);
    const QRectF frame = view->capsuleFrame();
    // Six points in from the frame's top left, inside the capsule's square top corner.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(int(frame.left()) + 6, int(frame.top()) + 6));
    EXPECT_EQ(starts.size(), 1);
    // Six points left of the frame, inside the window but outside the capsule.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(int(frame.left()) - 6, int(frame.top()) + 6));
    EXPECT_EQ(starts.size(), 1) << "outside the capsule nothing is hit";

    QTest::mouseClick(view->chipViews()[1], Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_EQ(picks.size(), 1);
    // skillPicked carries the picked skill's id, here writing, from chip 1.
    EXPECT_EQ(picks.front().at(0).toString(), writingSkill.id());
    EXPECT_EQ(starts.size(), 1) << "a chip takes its own click";
}

TEST_F(NotchCapsuleViewTest, RetagSwitchesInPlaceAndFlashesOnlyWhenAsked)
{
    auto view = make(nullptr, true, twoRowLayout(), false);
    // Relayouts before the retag, to show it adds none while collapsed.
    const int layouts = view->rowLayoutCount();
    // Without a flash, retag changes the skill and highlight without expanding.
    view->retag(writingSkill, false);
    EXPECT_EQ(view->skill().id(), writingSkill.id());
    EXPECT_EQ(view->skillLabel()->text(), QStringLiteral("WRITING"));
    EXPECT_FALSE(view->isExpanded());
    EXPECT_EQ(view->rowLayoutCount(), layouts) << "collapsed, the next expansion lays out";
    EXPECT_FALSE(view->chipViews()[0]->isHighlighted());
    EXPECT_TRUE(view->chipViews()[1]->isHighlighted());

    // Asked to flash, retag expands the capsule.
    view->retag(reading, true);
    EXPECT_TRUE(view->isExpanded());
    EXPECT_TRUE(view->chipViews()[2]->isHighlighted());
    motion.advance(1.0);
    // The flash's end counts from this last retag, so at two seconds in it is still open.
    view->retag(designSkill, true); // re-arms the end
    motion.advance(1.0);
    EXPECT_TRUE(view->isExpanded());
    motion.advance(0.61);
    // 0.61 more passes the re-armed end.
    EXPECT_FALSE(view->isExpanded());
}

TEST_F(NotchCapsuleViewTest, ReduceMotionJumpsToTheEnd)
{
    motion.reducesMotion = true;
    auto view = make(nullptr, true);
    view->expand();
    // With reduced motion, expanding sets the displayed frame to its target at once, with the row
    // fully shown and no pulse.
    EXPECT_EQ(view->displayedCapsuleFrame(), view->capsuleFrame());
    EXPECT_EQ(view->rowOpacity(), 1);
    EXPECT_FALSE(view->isDotPulsing());
    view->collapse();
    EXPECT_FALSE(view->isRowVisible());
    EXPECT_EQ(view->displayedCapsuleFrame(), view->metrics().collapsedFrame());

    bool done = false;
    view->animateOut([&] { done = true; });
    // Reduced motion runs the completion synchronously, inside animateOut.
    EXPECT_TRUE(done);
}

TEST_F(NotchCapsuleViewTest, AnimateOutFadesThenCompletes)
{
    auto view = make(nullptr, false);
    view->beginSessionFlash(2.0);
    int done = 0;
    view->animateOut([&] { ++done; });
    // animateOut collapses at once and cancels the pending flash end.
    EXPECT_FALSE(view->isExpanded()) << "the collapse runs under the fade";
    EXPECT_FALSE(view->isFlashPending());
    motion.advanceInFrames(0.27);
    // Partway through the fade the callback has not run and the view is still partly visible.
    EXPECT_EQ(done, 0);
    EXPECT_GT(view->viewOpacity(), 0);
    motion.advanceInFrames(0.03);
    // By 0.30 seconds the fade is done and the callback has run once.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(view->viewOpacity(), 0);
    motion.advance(1);
    // It never runs a second time afterwards.
    EXPECT_EQ(done, 1);
}

TEST_F(NotchCapsuleViewTest, EditsAreToldOnALaterTurnOnlyWhileAllowed)
{
    auto view = make(nullptr, true, twoRowLayout(), true);
    QSignalSpy deleted(view.get(), &NotchCapsuleView::deleteSkillRequested);
    QSignalSpy added(view.get(), &NotchCapsuleView::addSkillRequested);
    // Edits are off until setSkillEditable enables them.
    EXPECT_FALSE(view->chipMayEdit());
    EXPECT_FALSE(view->chipViews()[0]->isEditable());
    view->chipRequestsDelete(writingSkill);
    test::processEvents();
    // A request made while edits are off is dropped, not held for later.
    EXPECT_TRUE(deleted.isEmpty()) << "not allowed yet";

    view->setSkillEditable(true);
    EXPECT_TRUE(view->chipMayEdit());
    EXPECT_TRUE(view->chipViews()[0]->isEditable()) << "the chips offer their menu";

    view->chipRequestsDelete(writingSkill);
    // Allowed requests are delivered on a later turn, not inside the call.
    EXPECT_TRUE(deleted.isEmpty());
    test::processEvents();
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted.front().at(0).toString(), writingSkill.id());

    enter(*view);
    view->chipRequestsAdd(view->addRowView()->squareView());
    // Opening an editor holds the capsule open with one collapse suspend.
    EXPECT_EQ(view->collapseSuspendCount(), 1);
    ASSERT_NE(view->popoverEditor(), nullptr);
    // A second editor closes the first; the first's close releases its hold.
    view->chipRequestsRename(view->chipViews()[0], designSkill);
    // Opening a second editor closes the first, whose close releases its hold, so the count stays
    // at one.
    EXPECT_EQ(view->collapseSuspendCount(), 1);
    ASSERT_NE(view->popoverEditor(), nullptr);
    EXPECT_EQ(view->popoverEditor()->mode().kind, SkillPopoverEditor::Mode::Kind::Rename);
    view->popoverEditor()->cancel();
    // Cancelling the open editor releases the last hold.
    EXPECT_EQ(view->collapseSuspendCount(), 0);

    view->chipRequestsAdd(view->addRowView()->squareView());
    view->popoverEditor()->nameField()->setText(QStringLiteral("Chess"));
    view->popoverEditor()->commit();
    // Committing also releases the hold, while the add request waits for a later turn.
    EXPECT_EQ(view->collapseSuspendCount(), 0);
    EXPECT_TRUE(added.isEmpty());
    test::processEvents();
    ASSERT_EQ(added.size(), 1);
    // addSkillRequested carries the typed name.
    EXPECT_EQ(added.front().at(0).toString(), QStringLiteral("Chess"));
}

namespace {

QRect globalRect(const QWidget* widget)
{
    // The widget's rect in screen coordinates, for comparing across windows.
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

// The editor hangs from what asked for it: opened from a chip of either row or from "New skill", the tip of its beak
// rests on the middle of that chip's or square's lower edge, and its card holds the editor at its content size.
TEST_F(NotchCapsuleViewTest, TheEditorHangsFromTheChipOrSquareThatAskedForIt)
{
    // The popover must place itself the same way with and without a compositor.
    for (const bool composites : { true, false }) {
        SCOPED_TRACE(composites ? "over a compositor" : "without one");
        compositing = composites;
        auto view = make(nullptr, true, twoRowLayout(), true);
        view->setSkillEditable(true);
        // Placed at the origin so widget, popover and screen coordinates line up for the checks.
        view->setGeometry(QRect(QPoint(0, 0), view->metrics().windowSize().toSize()));
        view->show();
        enter(*view);
        motion.advance(2);

        const struct {
            const char* name;
            QWidget* anchor;
            bool add;
        } cases[] = {
            { "a chip of the first row", view->chipViews()[0], false },
            { "a chip of the second row", view->chipViews()[2], false },
            { "the New skill square", view->addRowView()->squareView(), true },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.add)
                view->chipRequestsAdd(c.anchor);
            else
                view->chipRequestsRecolor(c.anchor, designSkill);
            auto* popover = dynamic_cast<SkillPopover*>(view->editPopover());
            ASSERT_NE(popover, nullptr);
            EXPECT_TRUE(popover->isVisible());
            EXPECT_EQ(popover->isComposited(), composites);
            const SkillPopover::Layout& placed = popover->currentLayout();
            const QRect anchor = globalRect(c.anchor);
            // The beak's tip in screen coordinates is the popover's top left plus the tip's offset
            // inside its layout.
            const QPoint tip = popover->geometry().topLeft() + placed.beakTip;
            // bottom() + 1 is the anchor's lower edge, where the tip must rest.
            EXPECT_EQ(tip.y(), anchor.bottom() + 1);
            // One point of slack for halving an odd width.
            EXPECT_LE(std::abs(tip.x() - anchor.center().x()), 1);
            const SkillPopoverEditor::Mode::Kind kind
                = c.add ? SkillPopoverEditor::Mode::Kind::Add : SkillPopoverEditor::Mode::Kind::Recolor;
            EXPECT_EQ(
                placed.card.size(), QSize(SkillPopoverEditor::contentWidth, SkillPopoverEditor::contentHeight(kind)));
            EXPECT_EQ(view->popoverEditor()->geometry(), placed.card);
            // The whole card stays on the screen.
            EXPECT_TRUE(view->screen()->geometry().contains(placed.card.translated(popover->pos())));
            // Cancelling each editor before the next case leaves none open.
            view->popoverEditor()->cancel();
        }
    }
}

// The capsule's tip is dark and sits under the capsule, clear of the round button; "Add a skill" shows the same
// way. Leaving or collapsing takes it away.
TEST_F(NotchCapsuleViewTest, TheTipIsDarkAndClearOfTheButton)
{
    auto view = make(nullptr, true, twoRowLayout(), true);
    view->setToolTip(QStringLiteral("Click a skill to start forvale"));
    view->setGeometry(QRect(QPoint(0, 0), view->metrics().windowSize().toSize()));
    view->show();
    enter(*view);
    motion.advance(2);
    const QRect capsule(
        view->mapToGlobal(view->capsuleFrame().topLeft().toPoint()), view->capsuleFrame().size().toSize());

    // Four points left of the stop chip, on the capsule beside the button.
    const QPoint nearButton = view->stopChip()->mapTo(view.get(), QPoint(-4, 13));
    QHelpEvent onCapsule(QEvent::ToolTip, nearButton, view->mapToGlobal(nearButton));
    QCoreApplication::sendEvent(view.get(), &onCapsule);
    // The view shows its own tip window instead of QToolTip.
    EXPECT_FALSE(QToolTip::isVisible()) << "not the system's light tip";
    QWidget* tip = view->tipWindow();
    ASSERT_NE(tip, nullptr);
    const QRect tipRect = tip->geometry();
    EXPECT_FALSE(tipRect.intersects(globalRect(view->stopChip())));
    EXPECT_FALSE(tipRect.intersects(capsule));
    EXPECT_GE(tipRect.left(), capsule.left()) << "it does not stick out past the capsule";
    EXPECT_LE(tipRect.right(), capsule.right());
    // The tip is centred under the capsule.
    EXPECT_EQ(tipRect.center().x(), capsule.center().x());
    // Dark, with light text.
    const QImage drawn = tip->grab().toImage();
    // Five points in at mid-height the tip is dark; some lighter pixels on that row are its text.
    EXPECT_LT(drawn.pixelColor(5, drawn.height() / 2).lightness(), 40);
    int light = 0;
    for (int x = 0; x < drawn.width(); ++x)
        if (drawn.pixelColor(x, drawn.height() / 2).lightness() > 150)
            ++light;
    EXPECT_GT(light, 0);

    const QPoint onRow = view->addRowView()->rect().center();
    QHelpEvent onAddRow(QEvent::ToolTip, onRow, view->addRowView()->mapToGlobal(onRow));
    // The add row's tooltip event goes through the same tip window.
    QCoreApplication::sendEvent(view->addRowView(), &onAddRow);
    EXPECT_FALSE(QToolTip::isVisible());
    ASSERT_NE(view->tipWindow(), nullptr);
    EXPECT_FALSE(view->tipWindow()->geometry().intersects(capsule));

    // A tip longer than the capsule is wide (a storage error under the usual text) wraps within its width.
    view->setToolTip(QStringLiteral("Click a skill to start forvale\nCouldn\u2019t save your hours. Check available "
                                    "disk space and folder permissions, then try again. (No space left on device)"));
    QCoreApplication::sendEvent(view.get(), &onCapsule);
    ASSERT_NE(view->tipWindow(), nullptr);
    const QRect wrapped = view->tipWindow()->geometry();
    EXPECT_GE(wrapped.left(), capsule.left());
    EXPECT_LE(wrapped.right(), capsule.right());
    // More than twice the single-line height shows the long text was wrapped within the capsule's
    // width.
    EXPECT_GT(wrapped.height(), 2 * tipRect.height());
    EXPECT_FALSE(wrapped.intersects(capsule));

    leave(*view);
    // Leaving removes the tip window.
    EXPECT_EQ(view->tipWindow(), nullptr);
}

// The stop chip's button is drawn once and copied at every repaint (the capsule repaints it with every frame of its
// row's fade): drawn afresh, its rings went to the raster engine's pooled threads several times a frame at scale 2,
// which held the UI thread, and a ceremony's frames, beside busy threads. What it shows is the button drawn afresh, in
// both its looks.
TEST_F(NotchCapsuleViewTest, TheStopChipsRepaintsWakeNoPooledThreadAndShowTheButtonAtEveryScale)
{
    for (const bool idlePrompt : { false, true }) {
        SCOPED_TRACE(idlePrompt);
        auto view = make(nullptr, idlePrompt);
        QWidget* chip = view->stopChip();
        // Images match the chip's device pixel ratio, so at scale 2 the cached copy is compared
        // pixel for pixel.
        const qreal ratio = chip->devicePixelRatioF();
        const auto blank = [&] {
            QImage image((QSizeF(chip->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            return image;
        };
        const auto repaint = [&] {
            QImage image = blank();
            chip->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        // The first repaint draws and caches the button, so the thirty after it are copies.
        repaint();
        // A snapshot of the pooled threads' switch counts while nothing draws.
        const QMap<QString, qint64> before = test::pooledThreadSwitchesAtRest();
        QImage shown;
        for (int i = 0; i < 30; ++i)
            shown = repaint();
        // No pooled thread woke during the thirty repaints.
        EXPECT_EQ(test::pooledThreadsWokenSince(before), (QMap<QString, qint64>()));
        QImage afresh = blank();
        {
            QPainter painter(&afresh);
            // The same button painted directly, in the look that matches the view's idle prompt
            // flag.
            NotchCapsulePainter::paintButton(
                painter, QRectF(chip->rect()), colorFromHexRGB(designSkill.hexRGB()), idlePrompt);
        }
        // The copied button is identical to one drawn afresh.
        EXPECT_EQ(shown, afresh);
    }
}
