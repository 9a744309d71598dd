/*
 * Drives a CommandCenterView through setState, a live-seconds source and refreshLiveDuration, then
 * finds its children by object name to check their texts, visibility, geometry and painted pixels.
 * ActionLog supplies the CommandCenterActions callbacks and records each request, so a click can
 * be matched to the call it makes. After a change, layout and relayout checks call
 * test::processEvents, because the view sizes itself and asks for relayout from the event loop.
 * Pixel checks grab the view and scale each logical point by the image's device pixel ratio.
 */
#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "panel/BackfillChip.h"
#include "panel/BackfillRow.h"
#include "panel/CommandCenterView.h"
#include "kit/ElidedLabel.h"
#include "panel/NavRow.h"
#include "panel/PrimaryControl.h"
#include "panel/WrappedReadyRow.h"
#include "support/TestEnvironment.h"
#include "tracking/Skill.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace forvale;

namespace {

using Tracker = CommandCenterState::Tracker;

// Records every request the view makes.
struct ActionLog {
    // Names of the requests that take no argument, in the order they were made.
    QStringList calls;
    // One entry per openWrapped call, keeping whether a period was passed.
    std::vector<std::optional<WrappedPeriod>> wrappedPeriods;
    QList<int> backfills;
    // Counts relayout requests; tests set it back to zero before the step they measure.
    int relayouts = 0;

    // Every callback captures this, so the log must outlive any view built from these actions.
    CommandCenterActions actions()
    {
        CommandCenterActions a;
        a.toggleForvale = [this] { calls << QStringLiteral("toggle"); };
        a.backfill = [this](int minutes) { backfills << minutes; };
        a.openDashboard = [this] { calls << QStringLiteral("dashboard"); };
        a.openWrapped = [this](std::optional<WrappedPeriod> period) {
            calls << QStringLiteral("wrapped");
            wrappedPeriods.push_back(period);
        };
        a.openNotes = [this] { calls << QStringLiteral("notes"); };
        a.openSettings = [this] { calls << QStringLiteral("settings"); };
        a.quit = [this] { calls << QStringLiteral("quit"); };
        a.relayout = [this] { ++relayouts; };
        return a;
    }
};

// 0xFF3B30 is the red that the control and rendering tests look for in the fill and the dot.
CommandCenterState viewStateOf(Tracker tracker, qint64 seconds = 0)
{
    CommandCenterState state;
    state.tracker = tracker;
    state.skillName = QStringLiteral("Design");
    state.skillHexRGB = 0xFF3B30;
    state.activeSeconds = seconds;
    return state;
}

class CommandCenterViewFixture : public ::testing::Test {
protected:
    // Each test gets a fresh view wired to this log. log is declared before view, so the view is
    // destroyed first and its callbacks never reach a destroyed log.
    void SetUp() override { view = std::make_unique<CommandCenterView>(log.actions()); }

    // Searches the whole tree under the view and, when no child has the name, records a failure
    // that names it.
    template <typename T> T* child(const QString& name) const
    {
        T* found = view->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QString title() const { return child<QLabel>(QStringLiteral("headerTitle"))->text(); }
    QString subtitle() const { return child<QLabel>(QStringLiteral("headerSubtitle"))->text(); }
    PrimaryControl* primary() const { return child<PrimaryControl>(QStringLiteral("primaryControl")); }
    BackfillRow* backfillRow() const { return child<BackfillRow>(QStringLiteral("backfillRow")); }

    // Sizing to the hint before showing gives the height the panel would take. Processing events
    // lets show, layout and any deferred relayout finish before a test measures.
    void showView()
    {
        view->resize(view->sizeHint());
        view->show();
        test::processEvents();
    }

    ActionLog log;
    std::unique_ptr<CommandCenterView> view;
};

using CommandCenterViewTest = CommandCenterViewFixture;

// toPoint rounds the position to the nearest whole pixel.
QColor pixel(const QImage& image, const QPointF& at)
{
    return image.pixelColor(at.toPoint());
}

} // namespace

TEST_F(CommandCenterViewTest, HeaderFollowsTheState)
{
    // Before any setState, the view shows the idle texts.
    EXPECT_EQ(title(), QStringLiteral("Ready to focus"));
    EXPECT_EQ(subtitle(), QStringLiteral("Choose where your effort should go."));

    CommandCenterState running = viewStateOf(Tracker::running, 1500);
    running.welcomeBack = QStringLiteral("Welcome back");
    // With a welcome-back text, the running title is that text alone. Resetting it brings back the
    // duration title.
    view->setState(running);
    EXPECT_EQ(title(), QStringLiteral("Welcome back"));
    EXPECT_EQ(subtitle(), QStringLiteral("Only active time counts."));
    running.welcomeBack.reset();
    view->setState(running);
    EXPECT_EQ(title(), QStringLiteral("In Design mode · 25 min"));

    CommandCenterState paused = viewStateOf(Tracker::paused, 1500);
    view->setState(paused);
    EXPECT_EQ(title(), QStringLiteral("Paused (away) · Design · 25 min"));
    EXPECT_EQ(subtitle(), QStringLiteral("Time is paused while you\u2019re away."));

    // A failure note takes the place of the paused resting line.
    paused.lastActionNote = QStringLiteral("Couldn\u2019t save this session");
    paused.lastActionNoteKind = CommandCenterState::NoteKind::failure;
    view->setState(paused);
    EXPECT_EQ(subtitle(), QStringLiteral("Couldn\u2019t save this session"));

    EXPECT_EQ(child<QLabel>(QStringLiteral("hotKeyHint"))->text(), QStringLiteral("Alt+Super+B"));
}

// Markup in the skill name and the note must appear as literal characters. The loop checks every
// QLabel under the view, not just the header.
TEST_F(CommandCenterViewTest, NamesAreShownAsPlainText)
{
    CommandCenterState state = viewStateOf(Tracker::paused, 60);
    state.skillName = QStringLiteral("<b>Bold</b>");
    state.lastActionNote = QStringLiteral("<i>x</i> already exists");
    view->setState(state);
    EXPECT_EQ(title(), QStringLiteral("Paused (away) · <b>Bold</b> · 1 min"));
    for (const QLabel* label : view->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

TEST_F(CommandCenterViewTest, PrimaryControlNamesTheModeOrStops)
{
    EXPECT_EQ(primary()->title(), QStringLiteral("Enter Forvale")); // no skill yet
    CommandCenterState idle = viewStateOf(Tracker::idle);
    view->setState(idle);
    EXPECT_EQ(primary()->title(), QStringLiteral("Enter Design Mode"));
    EXPECT_FALSE(primary()->isActiveLook());
    idle.skillName = QStringLiteral("Build");
    view->setState(idle);
    EXPECT_EQ(primary()->title(), QStringLiteral("Enter Forvale"));

    qint64 live = 3660;
    // The live source wins over the state's count. The state says 3600 s, which would be 1 h 0
    // min, but the control shows the live 3660 as 1 h 1 min.
    view->setLiveSecondsSource([&live] { return live; });
    view->setState(viewStateOf(Tracker::running, 3600));
    EXPECT_EQ(primary()->title(), QStringLiteral("Stop · 1 h 1 min"));
    EXPECT_TRUE(primary()->isActiveLook());
    // In the active look, the control's colour comes from skillHexRGB.
    EXPECT_EQ(primary()->skillColor(), QColor(0xFF, 0x3B, 0x30));
    view->setState(viewStateOf(Tracker::paused, 3660));
    EXPECT_EQ(primary()->title(), QStringLiteral("Stop · 1 h 1 min · paused"));

    // A click on the paused control still logs exactly one toggle.
    QTest::mouseClick(primary(), Qt::LeftButton);
    EXPECT_EQ(log.calls, QStringList { QStringLiteral("toggle") });
}

TEST_F(CommandCenterViewTest, LiveDurationTicksOnlyWhileShownAndRunning)
{
    qint64 live = 60;
    view->setLiveSecondsSource([&live] { return live; });
    view->setState(viewStateOf(Tracker::running, 60));
    // A running view does not tick while it is hidden.
    EXPECT_FALSE(view->isLiveTicking()) << "hidden";

    showView();
    EXPECT_TRUE(view->isLiveTicking());
    live = 125;
    // refreshLiveDuration reads the source again: 125 s is 2 min in both the control and the
    // header.
    view->refreshLiveDuration();
    // Both read the same live count, so they never disagree.
    EXPECT_EQ(primary()->title(), QStringLiteral("Stop · 2 min"));
    EXPECT_EQ(title(), QStringLiteral("In Design mode · 2 min"));

    // Ticking needs the view shown and the tracker running; each step below flips one of these.
    view->setState(viewStateOf(Tracker::paused, 125));
    EXPECT_FALSE(view->isLiveTicking());
    view->setState(viewStateOf(Tracker::running, 125));
    EXPECT_TRUE(view->isLiveTicking());
    view->hide();
    EXPECT_FALSE(view->isLiveTicking());
    view->show();
    EXPECT_TRUE(view->isLiveTicking());
    view->setState(viewStateOf(Tracker::idle));
    EXPECT_FALSE(view->isLiveTicking());
}

// Long texts are read whole: the skill's name gives way in a title, never the duration, and a cut text carries its
// whole self in the tool tip; a long note wraps and the panel grows for it.
TEST_F(CommandCenterViewTest, LongTextsAreCutOnlyWhereTheyCanBeReadAgain)
{
    showView();
    // 754 s is 12 min. The 20 W's are too wide for the header, so only the name is cut.
    CommandCenterState state = viewStateOf(Tracker::running, 754);
    state.skillName = QStringLiteral("WWWWWWWWWWWWWWWWWWWW"); // 20 wide characters
    view->setLiveSecondsSource([] { return qint64(754); });
    view->setState(state);
    test::processEvents();
    auto* header = child<ElidedLabel>(QStringLiteral("headerTitle"));
    // text keeps the whole title; shownText is the part that fits.
    EXPECT_EQ(title(), QStringLiteral("In WWWWWWWWWWWWWWWWWWWW mode · 12 min"));
    ASSERT_TRUE(header->isElided()) << header->width();
    EXPECT_TRUE(header->shownText().startsWith(QStringLiteral("In W"))) << header->shownText().toStdString();
    EXPECT_TRUE(header->shownText().endsWith(QStringLiteral("… mode · 12 min"))) << header->shownText().toStdString();
    EXPECT_EQ(header->toolTip(), title());

    state.tracker = Tracker::paused;
    view->setState(state);
    // In the paused form the name sits between two separators, so the cut keeps the fixed prefix
    // and the duration.
    EXPECT_TRUE(header->shownText().endsWith(QStringLiteral("… · 12 min"))) << header->shownText().toStdString();
    EXPECT_TRUE(header->shownText().startsWith(QStringLiteral("Paused (away) · ")))
        << header->shownText().toStdString();

    // A short title is whole and has no tool tip of its own.
    state.tracker = Tracker::running;
    state.skillName = QStringLiteral("Design");
    view->setState(state);
    EXPECT_FALSE(header->isElided());
    EXPECT_EQ(header->toolTip(), QString());

    // The idle control gives way in the name too, and says it whole in its tool tip.
    CommandCenterState idle = viewStateOf(Tracker::idle);
    idle.skillName = QStringLiteral("WWWWWWWWWWWWWWWWWWWW");
    view->setState(idle);
    // Processing events lets the control lay out at its width before its shown title is read.
    test::processEvents();
    EXPECT_TRUE(primary()->shownTitle().startsWith(QStringLiteral("Enter W"))) << primary()->shownTitle().toStdString();
    EXPECT_TRUE(primary()->shownTitle().endsWith(QStringLiteral("… Mode"))) << primary()->shownTitle().toStdString();
    EXPECT_EQ(primary()->toolTip(), QStringLiteral("Enter WWWWWWWWWWWWWWWWWWWW Mode"));

    // A failure note wraps: the subtitle takes the lines it needs and the panel is asked to grow. The view sits in a
    // window that only the controller sizes, as in the panel.
    QWidget panel;
    // As a child of panel, the view is shown with it; both start at the idle size hint.
    auto* hosted = new CommandCenterView(log.actions(), &panel);
    hosted->setState(viewStateOf(Tracker::idle));
    hosted->resize(hosted->sizeHint());
    panel.resize(hosted->size());
    panel.show();
    test::processEvents();
    // This is the height before the note, which the note must raise.
    const int before = hosted->sizeHint().height();
    // Earlier setState calls here may already have asked for relayouts, so only the one caused by
    // the note is counted.
    log.relayouts = 0;
    CommandCenterState failed = viewStateOf(Tracker::idle);
    failed.lastActionNote = QStringLiteral("Couldn’t save your hours. Check available disk space and folder "
                                           "permissions, then try again. (sessions.jsonl: No space left on device)");
    failed.lastActionNoteKind = CommandCenterState::NoteKind::failure;
    hosted->setState(failed);
    test::processEvents();
    auto* note = hosted->findChild<QLabel*>(QStringLiteral("headerSubtitle"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->wordWrap());
    EXPECT_GT(hosted->sizeHint().height(), before);
    EXPECT_EQ(log.relayouts, 1);
    // Resizing here does the controller's part after the relayout request, so the label's final
    // height can be measured.
    hosted->resize(hosted->sizeHint());
    test::processEvents();
    EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "every line shows";
    // The note needs at least three lines at the panel's width, less 2 points of slack.
    EXPECT_GE(note->height(), 3 * note->fontMetrics().lineSpacing() - 2);
}

// Between the texts and the hot-key hint there are at least 8 points; a title too long to stand beside the hint
// takes the whole row instead.
TEST_F(CommandCenterViewTest, HeaderKeepsItsSpacerBeforeTheHotKeyHint)
{
    const QWidget* hint = child<QWidget>(QStringLiteral("hotKeyHint"));
    // The short case runs at 40 s. The long one is paused at 5000 s with a long name, so its title
    // needs the whole row and the hint is hidden.
    for (const bool longName : { false, true }) {
        CommandCenterState state = viewStateOf(longName ? Tracker::paused : Tracker::running, longName ? 5000 : 40);
        if (longName)
            state.skillName = QStringLiteral("A name that is far too long for the header");
        view->setState(state);
        showView();
        EXPECT_EQ(hint->isVisible(), !longName);
        const QWidget* header = child<QWidget>(QStringLiteral("header"));
        for (const char* name : { "headerTitle", "headerSubtitle" }) {
            const QWidget* text = child<QWidget>(QLatin1String(name));
            // geometry().right() is the last pixel inside, hence the +1. Texts must end 8 before
            // the hint, or at the header's edge once the hint is hidden.
            const int end = longName ? header->width() : hint->geometry().left() - 8;
            EXPECT_LE(text->geometry().right() + 1, end) << name;
        }
    }
}

// The header's title and subtitle are single lines: each is read whole beside the hot-key hint, or the hint gives
// way to it. Only a note too long for the whole row wraps, so that a failure is read whole.
TEST_F(CommandCenterViewTest, HeaderTextsAreSingleLinesBesideTheHintOrInItsPlace)
{
    showView();
    // Builds an idle state whose note is an explicit failure, so the subtitle shows it.
    const auto withNote = [](QString note) {
        CommandCenterState state = viewStateOf(Tracker::idle);
        state.lastActionNote = std::move(note);
        state.lastActionNoteKind = CommandCenterState::NoteKind::failure;
        return state;
    };
    struct Case {
        const char* what;
        CommandCenterState state;
        bool hint;
        bool wraps;
    };
    // In this table, only the paused title needs the full row. A short refusal stays beside the
    // hint, and only the long failure wraps.
    const Case cases[] = {
        { "idle", viewStateOf(Tracker::idle), true, false },
        { "running", viewStateOf(Tracker::running, 40), true, false },
        { "paused, whose title needs the row", viewStateOf(Tracker::paused, 40), false, false },
        { "a refusal", withNote(QStringLiteral("Design already exists")), true, false },
        { "a failure too long for the row",
            withNote(QStringLiteral("Couldn\u2019t save your hours. Check available disk space and folder permissions, "
                                    "then try again. (sessions.jsonl: No space left on device)")),
            false, true },
    };
    const QWidget* hint = child<QWidget>(QStringLiteral("hotKeyHint"));
    auto* title = child<QLabel>(QStringLiteral("headerTitle"));
    auto* subtitle = child<QLabel>(QStringLiteral("headerSubtitle"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a source that returns its own count, so the title matches the state's
        // seconds.
        view->setLiveSecondsSource([seconds = c.state.activeSeconds] { return seconds; });
        view->setState(c.state);
        // Resizing to the new hint does what the controller's relayout does before anything is
        // measured.
        view->resize(view->sizeHint());
        test::processEvents();
        EXPECT_EQ(hint->isVisible(), c.hint);
        const int line = subtitle->fontMetrics().lineSpacing();
        if (c.wraps) {
            EXPECT_GE(subtitle->height(), 2 * line);
            continue;
        }
        // Under two line spacings means one line, and an advance within the label's width means
        // the text is not cut.
        EXPECT_LT(subtitle->height(), 2 * line) << subtitle->text().toStdString();
        EXPECT_LE(QFontMetricsF(subtitle->font()).horizontalAdvance(subtitle->text()), subtitle->width())
            << "read whole: " << subtitle->text().toStdString();
        if (c.hint) {
            // The wider of the two texts sets the end that must stay 8 before the hint.
            const int textsEnd = std::max(title->geometry().right(), subtitle->geometry().right()) + 1;
            EXPECT_GE(hint->geometry().left() - textsEnd, 8);
        }
    }
}

// A count that changes each second must not make the title jump.
TEST_F(CommandCenterViewTest, CountsKeepTheirWidthAsTheyChange)
{
    qint64 live = 0;
    view->setLiveSecondsSource([&live] { return live; });
    view->setState(viewStateOf(Tracker::running));
    // Returns the preferred widths of the control and the header title at one live count, so both
    // are compared together.
    auto widthAt = [&](qint64 seconds) {
        live = seconds;
        view->refreshLiveDuration();
        return std::pair(
            primary()->sizeHint().width(), child<ElidedLabel>(QStringLiteral("headerTitle"))->sizeHint().width());
    };
    // In the clock style the whole count is digits: 11:11 and 48:08 must be as wide.
    CommandCenterState clock = viewStateOf(Tracker::running);
    clock.durationStyle = DurationStyle::clock;
    view->setState(clock);
    EXPECT_EQ(widthAt(11 * 60 + 11), widthAt(48 * 60 + 8));
    // 1:11 and 8:00 have the same number of digits, so they must be as wide too.
    EXPECT_EQ(widthAt(1 * 60 + 11), widthAt(8 * 60 + 0));
}

TEST_F(CommandCenterViewTest, WrappedReadyRowOpensLastWeek)
{
    auto* row = child<WrappedReadyRow>(QStringLiteral("wrappedReadyRow"));
    showView();
    // The row stays hidden until wrappedReady is set.
    EXPECT_FALSE(row->isVisible());
    CommandCenterState state = viewStateOf(Tracker::idle);
    state.wrappedReady = true;
    view->setState(state);
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(row->toolTip(), QStringLiteral("Opens last week's Wrapped"));
    EXPECT_EQ(row->accessibleName(), QStringLiteral("Your Wrapped is ready. Opens last week's recap."));

    // This row passes lastWeek, unlike the Wrapped navigation row, which passes no period.
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_EQ(log.wrappedPeriods.size(), 1u);
    EXPECT_EQ(log.wrappedPeriods[0], std::optional<WrappedPeriod>(WrappedPeriod::lastWeek));
}

TEST_F(CommandCenterViewTest, NavigationRowsSitTwoByTwoWithTheirKeys)
{
    struct Row {
        QString title;
        QString hint;
        int row;
        int column;
        QString call;
    };
    // Each row gives a grid cell, the shortcut shown, and the call a click must log. An empty hint
    // goes with no bound key.
    const Row rows[] = {
        { QStringLiteral("Dashboard"), QStringLiteral("Ctrl+D"), 0, 0, QStringLiteral("dashboard") },
        { QStringLiteral("Wrapped"), QString(), 0, 1, QStringLiteral("wrapped") },
        { QStringLiteral("Notes"), QString(), 1, 0, QStringLiteral("notes") },
        { QStringLiteral("Settings"), QStringLiteral("Ctrl+,"), 1, 1, QStringLiteral("settings") },
    };
    auto* grid = child<QWidget>(QStringLiteral("navRows"));
    auto* layout = qobject_cast<QGridLayout*>(grid->layout());
    ASSERT_NE(layout, nullptr);
    for (const Row& r : rows) {
        auto* navRow = child<NavRow>(QStringLiteral("navRow.") + r.title);
        ASSERT_NE(navRow, nullptr);
        EXPECT_EQ(layout->itemAtPosition(r.row, r.column)->widget(), navRow) << r.title.toStdString();
        EXPECT_EQ(navRow->shortcutHint(), r.hint);
        // The shown hint, parsed as a QKeySequence, must equal the bound key; an empty hint
        // compares against an empty sequence.
        EXPECT_EQ(navRow->key(), QKeySequence(r.hint)) << "the key bound is the key shown";
        // Cleared for each row, so each click is checked alone.
        log.calls.clear();
        QTest::mouseClick(navRow, Qt::LeftButton);
        EXPECT_EQ(log.calls, QStringList { r.call });
    }
    // Only the Wrapped row calls openWrapped, so exactly one period is logged.
    ASSERT_EQ(log.wrappedPeriods.size(), 1u);
    EXPECT_FALSE(log.wrappedPeriods[0].has_value()) << "the row opens the recap without a period";
}

TEST(CommandCenterView, UnboundRequestsDoNothing)
{
    // Default-built actions leave every callback unset. Coverage and wrappedReady put the chips
    // and the recap row on screen, so their buttons are clicked too. The test fails only if
    // something crashes.
    CommandCenterView view { CommandCenterActions {} };
    CommandCenterState state = viewStateOf(Tracker::idle);
    state.backfillCoverageMinutes = 30;
    state.wrappedReady = true;
    view.setState(state);
    for (auto* button : view.findChildren<QAbstractButton*>())
        QTest::mouseClick(button, Qt::LeftButton);
    view.triggerPrimaryAction();
    test::processEvents();
    SUCCEED();
}

TEST_F(CommandCenterViewTest, BackfillRowOffersWhatTheCoverageReaches)
{
    showView();
    // The rows run out of order (30, then 12, then 3), so chips must also go away when coverage
    // falls.
    const std::pair<int, QStringList> cases[] = {
        { 0, {} },
        { 4, {} },
        { 5, { QStringLiteral("5m") } },
        { 10, { QStringLiteral("5m"), QStringLiteral("10m") } },
        { 29, { QStringLiteral("5m"), QStringLiteral("10m"), QStringLiteral("15m") } },
        { 30, { QStringLiteral("5m"), QStringLiteral("10m"), QStringLiteral("15m"), QStringLiteral("30m") } },
        { 12, { QStringLiteral("5m"), QStringLiteral("10m") } },
        { 3, {} },
    };
    // The chips depend on coverage alone, so idle and running must show the same ones.
    for (const Tracker tracker : { Tracker::idle, Tracker::running }) {
        for (const auto& [coverage, titles] : cases) {
            CommandCenterState state = viewStateOf(tracker, 600);
            state.backfillCoverageMinutes = coverage;
            view->setState(state);
            EXPECT_EQ(backfillRow()->isVisible(), !titles.isEmpty()) << coverage;
            QStringList shown;
            for (const BackfillChip* chip : backfillRow()->chips())
                shown << chip->title();
            EXPECT_EQ(shown, titles) << coverage;
        }
    }

    CommandCenterState state = viewStateOf(Tracker::running, 600);
    state.backfillCoverageMinutes = 20;
    view->setState(state);
    auto* label = backfillRow()->findChild<QLabel*>(QStringLiteral("backfillLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Started earlier?"));
    EXPECT_EQ(label->toolTip(), QStringLiteral("Credit time back, only if this computer was really active."));
    // At 20 min the chips are 5m, 10m and 15m, so index 1 is the ten-minute chip.
    QTest::mouseClick(backfillRow()->chips().at(1), Qt::LeftButton);
    EXPECT_EQ(log.backfills, QList<int> { 10 });
}

TEST_F(CommandCenterViewTest, HeightChangesAskForOneRelayoutEach)
{
    showView();
    CommandCenterState state = viewStateOf(Tracker::running);
    view->setState(state);
    view->resize(view->sizeHint());
    test::processEvents();
    log.relayouts = 0;

    struct Step {
        const char* name;
        std::function<void(CommandCenterState&)> change;
        int relayouts;
    };
    // A change to recap readiness or coverage asks for one relayout, even when the chips stay the
    // same. Count, note and name changes ask for none.
    const Step steps[] = {
        { "recap becomes ready", [](CommandCenterState& s) { s.wrappedReady = true; }, 1 },
        { "recap no longer ready", [](CommandCenterState& s) { s.wrappedReady = false; }, 1 },
        { "coverage changes without changing the chips", [](CommandCenterState& s) { s.backfillCoverageMinutes = 2; },
            1 },
        { "coverage brings the row", [](CommandCenterState& s) { s.backfillCoverageMinutes = 12; }, 1 },
        { "the count moves", [](CommandCenterState& s) { s.activeSeconds = 3725; }, 0 },
        { "a note arrives", [](CommandCenterState& s) { s.lastActionNote = QStringLiteral("Keep at least one skill"); },
            0 },
        { "the skill is renamed", [](CommandCenterState& s) { s.skillName = QStringLiteral("Drawing"); }, 0 },
    };
    for (const Step& step : steps) {
        step.change(state);
        view->setState(state);
        EXPECT_EQ(log.relayouts, 0) << step.name << ": the relayout waits for the event loop";
        test::processEvents();
        EXPECT_EQ(log.relayouts, step.relayouts) << step.name;
        // What the controller's relayout does, so the next step starts from a fitted panel.
        view->resize(view->sizeHint());
        test::processEvents();
        // Reset so the next step's count starts at zero.
        log.relayouts = 0;
    }
}

TEST_F(CommandCenterViewTest, FooterSaysWhereTheHistoryStaysAndQuits)
{
    EXPECT_EQ(child<QLabel>(QStringLiteral("footerText"))->text(),
        QStringLiteral("Your focus history stays private on this computer"));
    auto* quit = child<QAbstractButton>(QStringLiteral("quitButton"));
    // A click on quit logs only quit.
    EXPECT_EQ(quit->text(), QStringLiteral("Quit"));
    EXPECT_EQ(quit->toolTip(), QStringLiteral("Quit Forvale (Ctrl+Q)"));
    QTest::mouseClick(quit, Qt::LeftButton);
    EXPECT_EQ(log.calls, QStringList { QStringLiteral("quit") });
    EXPECT_EQ(child<QLabel>(QStringLiteral("reviewCaption"))->text(), QStringLiteral("REVIEW"));
}

TEST_F(CommandCenterViewTest, SkillSectionSlotSitsBetweenHeaderAndPrimaryControl)
{
    // Filling the slot with a label and showing it gives it a height, so its position can be
    // compared.
    QWidget* slot = view->skillSection();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->objectName(), QStringLiteral("skillSection"));
    auto* filler = new QLabel(QStringLiteral("CHOOSE A MODE"));
    view->skillSectionLayout()->addWidget(filler);
    slot->show();
    showView();
    const int headerBottom = child<QWidget>(QStringLiteral("header"))->geometry().bottom();
    // The slot must lie strictly between the header's bottom and the control's top.
    EXPECT_GT(slot->geometry().top(), headerBottom);
    EXPECT_LT(slot->geometry().bottom(), primary()->geometry().top());
}

TEST_F(CommandCenterViewTest, RendersEachStateOnTheDarkCard)
{
    struct Case {
        const char* name;
        CommandCenterState state;
        bool active;
    };
    // Idle carries chips and the recap row, running carries chips, and paused carries a failure
    // note, so each case draws a different set of rows.
    CommandCenterState idle = viewStateOf(Tracker::idle);
    idle.backfillCoverageMinutes = 30;
    idle.wrappedReady = true;
    CommandCenterState running = viewStateOf(Tracker::running, 3660);
    running.backfillCoverageMinutes = 12;
    CommandCenterState paused = viewStateOf(Tracker::paused, 3660);
    paused.lastActionNote = QStringLiteral("Couldn\u2019t save this session");
    paused.lastActionNoteKind = CommandCenterState::NoteKind::failure;
    const Case cases[] = {
        { "idle", idle, false },
        { "running", running, true },
        { "paused", paused, true },
    };
    for (const Case& c : cases) {
        view->setState(c.state);
        showView();
        const QImage image = view->grab().toImage();
        // Grabbed images are in device pixels, so each logical point is multiplied by the ratio
        // before it is sampled.
        const qreal dpr = image.devicePixelRatio();
        const auto at = [&](const QPointF& p) { return pixel(image, p * dpr); };
        // The image is as wide as the panel's fixed width in device pixels.
        ASSERT_EQ(image.width(), int(CommandCenterView::panelWidth * dpr)) << c.name;

        // Outside the rounded card nothing is drawn; inside it is the near-black base.
        EXPECT_EQ(at(QPointF(2, 2)).alpha(), 0) << c.name;
        // x 16, halfway down, lies inside the card and away from the controls.
        const QColor body = at(QPointF(16, image.height() / dpr / 2));
        EXPECT_GT(body.alpha(), 180) << c.name;
        EXPECT_LT(body.red(), 40) << c.name;

        // The start/stop control: filled with the skill's red and a white dot while idle; glass with a red dot
        // while active.
        const QRectF control = QRectF(primary()->geometry());
        // The slab is sampled 40 in from the control's right edge and 6 below its top. The dot is
        // sampled 18.5 from the left, on the middle line.
        const QColor slab = at(QPointF(control.right() - 40, control.top() + 6));
        const QColor dot = at(QPointF(control.left() + 14 + 4.5, control.center().y()));
        // When active, the slab is dark grey with red close to blue, and the dot keeps the skill's
        // red. When idle, the slab is red and the dot is white.
        if (c.active) {
            EXPECT_LT(std::abs(slab.red() - slab.blue()), 16) << c.name << ": grey glass";
            EXPECT_LT(slab.red(), 90) << c.name;
            EXPECT_GT(dot.red(), 200) << c.name;
            EXPECT_LT(dot.green(), 100) << c.name;
        } else {
            EXPECT_GT(slab.red(), 180) << c.name;
            EXPECT_LT(slab.blue(), 120) << c.name;
            EXPECT_GT(dot.green(), 200) << c.name << ": white dot";
            EXPECT_GT(dot.blue(), 200) << c.name;
        }
    }
}

TEST_F(CommandCenterViewTest, HoverBrightensRowsAndChipsAtOnce)
{
    CommandCenterState state = viewStateOf(Tracker::idle);
    state.backfillCoverageMinutes = 5;
    view->setState(state);
    showView();
    // Drawn within the whole card, as the row is seen.
    const auto brightness = [this](QWidget* widget, const QPointF& at) {
        const QImage image = view->grab().toImage();
        // mapTo turns the widget point into view coordinates before it is scaled by the device
        // pixel ratio.
        const QPointF inView = QPointF(widget->mapTo(view.get(), at.toPoint()));
        return image.pixelColor((inView * image.devicePixelRatio()).toPoint()).lightness();
    };
    const auto hover = [](QWidget* widget, bool inside) {
        if (inside) {
            // Enter and leave events are sent straight to the widget, so no real pointer is
            // needed.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(widget, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(widget, &leave);
        }
    };
    for (QWidget* widget : { static_cast<QWidget*>(child<NavRow>(QStringLiteral("navRow.Notes"))),
             static_cast<QWidget*>(backfillRow()->chips().at(0)) }) {
        // A point of the background away from the text.
        const QPointF probe(widget->width() - 4, widget->height() / 2.0);
        const int rest = brightness(widget, probe);
        hover(widget, true);
        // The cast requires both the navigation row and the chip to be PanelButtons.
        EXPECT_TRUE(static_cast<PanelButton*>(widget)->isHovering());
        // The brighter look shows right after the event, with no wait. Leaving brings back the
        // exact resting lightness.
        EXPECT_GT(brightness(widget, probe), rest) << widget->objectName().toStdString();
        hover(widget, false);
        EXPECT_EQ(brightness(widget, probe), rest) << widget->objectName().toStdString();
    }
}

TEST_F(CommandCenterViewTest, SectionsStandTenApartWithTwoMoreAboveTheCaptions)
{
    showView();
    const auto top = [this](const char* name) { return child<QWidget>(QString::fromLatin1(name))->geometry().top(); };
    const auto bottom
        = [this](const char* name) { return child<QWidget>(QString::fromLatin1(name))->geometry().bottom() + 1; };
    // bottom() + 1 is the first pixel below a widget, so each difference is a gap: 10 between
    // sections, 12 above the caption.
    EXPECT_EQ(top("reviewCaption") - bottom("hairline"), 12);
    EXPECT_EQ(top("navRows") - bottom("reviewCaption"), 10);
    EXPECT_EQ(top("footer") - bottom("navRows"), 10);
}

// The hint never pushes the title out: it gives way whenever the title would not be whole beside it.
TEST_F(CommandCenterViewTest, TheHotKeyHintGivesWayToTheWholeTitle)
{
    showView();
    auto* header = child<ElidedLabel>(QStringLiteral("headerTitle"));
    const QWidget* hint = child<QWidget>(QStringLiteral("hotKeyHint"));
    struct Case {
        const char* name;
        qint64 seconds;
        Tracker tracker;
        const char* ending; // what a title too long for the whole row still ends with
    };
    // Only the paused row at 36000 s (10 h) is too long for the row, so only it is cut, keeping
    // its duration. The others stay whole, beside the hint or in its place.
    const Case cases[] = {
        { "Design", 40, Tracker::running, nullptr },
        { "Founder", 40, Tracker::running, nullptr },
        { "Customer calls", 5040, Tracker::running, nullptr },
        { "Interdisciplinary RX", 754, Tracker::running, nullptr },
        { "Interdisciplinary RX", 36000, Tracker::paused, "… · 10 h" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandCenterState state = viewStateOf(c.tracker, c.seconds);
        state.skillName = QString::fromUtf8(c.name);
        view->setLiveSecondsSource([seconds = c.seconds] { return seconds; });
        view->setState(state);
        view->resize(view->sizeHint());
        test::processEvents();
        if (c.ending) {
            EXPECT_TRUE(header->shownText().endsWith(QString::fromUtf8(c.ending))) << header->shownText().toStdString();
            EXPECT_FALSE(hint->isVisible());
        } else {
            EXPECT_FALSE(header->isElided()) << header->shownText().toStdString();
        }
        // The title stays one line high.
        EXPECT_EQ(header->height(), header->sizeHint().height());
        if (hint->isVisible()) {
            EXPECT_GE(hint->geometry().left() - (header->geometry().right() + 1), 8);
        }
        // It never runs past the header's width.
        EXPECT_LE(header->geometry().right(), view->findChild<QWidget*>(QStringLiteral("header"))->width());
    }
    // A short title keeps the hint beside it.
    CommandCenterState idle = viewStateOf(Tracker::idle);
    view->setState(idle);
    test::processEvents();
    EXPECT_TRUE(hint->isVisible());
}

// On every skill colour the idle control's title reads at 4.5:1: dark on the yellow, white on the darker colours.
TEST_F(CommandCenterViewTest, TheIdleControlsTitleReadsOnEverySkillColour)
{
    // Each palette colour is filled at 80% opacity over the dark base. DarkUI's text colour for
    // that fill must reach readableContrast against the composited colour.
    for (const quint32 hex : Skill::palette()) {
        SCOPED_TRACE(hex);
        const QColor fill = withOpacity(colorFromHexRGB(hex), 0.8);
        EXPECT_GE(contrastRatio(DarkUI::textOn(fill), composited(fill, DarkUI::base())), readableContrast);
    }
    CommandCenterState idle = viewStateOf(Tracker::idle);
    idle.skillName = QStringLiteral("Founder");
    idle.skillHexRGB = 0xFFD60A;
    view->setState(idle);
    showView();
    PrimaryControl* control = primary();
    // The control is rendered alone onto the base colour, so its translucent fill blends as it
    // would on the card.
    QImage image(control->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(DarkUI::base());
    control->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The title's ink is the darkest colour across the middle of the yellow control.
    qreal darkest = 1;
    const int middle = image.height() / 2;
    // The middle half of the middle row crosses the title. The darkest pixel there is taken as the
    // text's ink, so a luminance under 0.1 means dark text on the yellow.
    for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
        darkest = std::min(darkest, relativeLuminance(image.pixelColor(x, middle)));
    EXPECT_LT(darkest, 0.1);
}

// Without blur the panel's fill is all that stands between its text and the window beneath: over white and over
// black it comes out nearly the same, so a light window's text cannot compete with the panel's own.
TEST(CommandCenterCard, ItsFillHidesWhatLiesBeneath)
{
    // Paints the card over a plain fill and reads the pixel at its centre.
    const auto cardOver = [](const QColor& beneath) {
        QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(beneath);
        QPainter painter(&image);
        paintCommandCenterCard(painter, QRectF(0, 0, 200, 120));
        painter.end();
        return image.pixelColor(100, 60);
    };
    const QColor overWhite = cardOver(Qt::white);
    const QColor overBlack = cardOver(Qt::black);
    // This is the largest channel difference between the two backgrounds; at most 8 means the fill
    // covers almost all of what lies beneath.
    const int difference = std::max({ std::abs(overWhite.red() - overBlack.red()),
        std::abs(overWhite.green() - overBlack.green()), std::abs(overWhite.blue() - overBlack.blue()) });
    EXPECT_LE(difference, 8);
}
