#include "dashboard/DashboardView.h"

#include "dashboard/DashboardCard.h"
#include "dashboard/ForvaleStateChipButton.h"
#include "dashboard/HourWallCard.h"
#include "dashboard/RecentSessionsCard.h"
#include "dashboard/SkillTotalsCard.h"
#include "dashboard/StatBlock.h"
#include "kit/DarkButton.h"
#include "kit/DarkScrollArea.h"
#include "kit/ElidedLabel.h"
#include "kit/FocusRing.h"
#include "tracking/AppSettings.h"
#include "support/PaintCount.h"
#include "support/RingPixels.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/AppPaths.h"
#include "tracking/DashFormat.h"
#include "tracking/TrackerCore.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QRegularExpression>
#include <QPainterPath>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

const QDateTime viewEvening(QDate(2026, 3, 4), QTime(18, 0));

void writeSessions(const QList<Session>& sessions)
{
    QByteArray bytes;
    for (const Session& s : sessions)
        bytes += *TrackerJson::encode(s) + '\n';
    QDir().mkpath(AppPaths::supportDir());
    ASSERT_FALSE(AppPaths::writeProtected(bytes, AppPaths::sessionsFile()));
}

Session viewSession(
    const QString& skillId, const QDateTime& end, qint64 seconds, const QString& source = Session::sourceMacApp)
{
    return Session(QUuid::createUuid(), skillId, end.addSecs(-seconds), end, seconds, QString(), source);
}

struct Window {
    Window() { catalogue.load(tracker); }
    // The view, shown offscreen at a width.
    DashboardView& open(int width = DashboardView::idealWidth)
    {
        DashboardActions actions;
        actions.toggleForvale = [this] {
            ++toggles;
            if (tracker.state() == TrackerCore::State::idle)
                (void)tracker.start(catalogue.by(selected), 0);
            else
                (void)tracker.stop();
        };
        actions.openQuickLog = [this] { ++quickLogs; };
        actions.openWrapped = [this] { ++recaps; };
        view = std::make_unique<DashboardView>(
            DashboardController::Services { tracker, settings, clock, catalogue, [this] { return selected; } },
            actions);
        view->resize(width, DashboardView::fixedHeight);
        view->show();
        test::processEvents();
        return *view;
    }

    test::FakeClock clock { viewEvening };
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
    SkillCatalogue catalogue;
    QString selected = Skill::defaults().first().id();
    int toggles = 0;
    int quickLogs = 0;
    int recaps = 0;
    std::unique_ptr<DashboardView> view;
};

} // namespace

TEST(DashboardView, ANewUsersPageInvitesEverywhere)
{
    Window w;
    DashboardView& view = w.open();
    ASSERT_EQ(view.statBlocks().size(), 3);
    for (StatBlock* tile : view.statBlocks())
        EXPECT_FALSE(tile->state().showsFigures()) << tile->state().title.toStdString();
    EXPECT_EQ(view.hourWall()->countText(), u"Your first hour lights the first dot"_s);
    EXPECT_TRUE(view.skillTotals()->showsEmptyLine());
    EXPECT_TRUE(view.recentSessions()->showsEmptyState());
    EXPECT_TRUE(view.warningText().isEmpty());
    EXPECT_FALSE(view.header()->startButton()->isHidden());
    EXPECT_TRUE(view.header()->chip()->isHidden());
    EXPECT_EQ(view.header()->title()->text(), u"Your hours"_s);
}

TEST(DashboardView, ReadsTheHistoryWhenItComesOnScreen)
{
    Window w;
    const QString skill = w.catalogue.skills().first().id();
    writeSessions({ viewSession(skill, viewEvening.addSecs(-7200), 5400),
        viewSession(skill, viewEvening.addSecs(-60), 1800, Session::sourceManual) });
    DashboardView& view = w.open();
    EXPECT_EQ(view.hourWall()->countText(), u"2 hours"_s);
    EXPECT_EQ(view.statBlocks().first()->state().hours, 2);
    ASSERT_EQ(view.recentSessions()->rows().size(), 2);
    EXPECT_TRUE(view.recentSessions()->rows().first()->manualBadge());
    EXPECT_EQ(view.recentSessions()->summaryText(), u"2 sessions \u00B7 2 h"_s);
    ASSERT_EQ(view.skillTotals()->rows().size(), 1);
}

TEST(DashboardView, HeaderAndCardsFollowTheWidth)
{
    struct Case {
        int width;
        bool running;
        bool oneRow;
        bool sideBySide;
    };
    const Case cases[] = {
        { DashboardView::idealWidth, false, true, true },
        { DashboardView::idealWidth, true, true, true },
        { DashboardView::minimumWidth, false, false, false },
        { DashboardView::minimumWidth, true, false, false },
        { DashboardView::maximumWidth, false, true, true },
    };
    for (const Case& c : cases) {
        Window w;
        if (c.running) {
            ASSERT_TRUE(w.tracker.start(w.catalogue.skills().first(), 0));
        }
        DashboardView& view = w.open(c.width);
        DashboardHeader* header = view.header();
        EXPECT_EQ(header->isWide(), c.oneRow) << c.width;
        EXPECT_EQ(view.insightsSideBySide(), c.sideBySide) << c.width;
        EXPECT_EQ(header->startButton()->isHidden(), c.running) << c.width;
        EXPECT_EQ(header->chip()->isHidden(), !c.running) << c.width;
        const QWidget* control = c.running ? static_cast<QWidget*>(header->chip()) : header->startButton();
        // One row: everything on the title's line. Two: the chip beside the title, the start button below it.
        const bool besideTitle = control->geometry().center().y() < header->title()->geometry().bottom();
        EXPECT_EQ(besideTitle, c.oneRow || c.running) << c.width;
        EXPECT_EQ(header->logTimeButton()->geometry().top() > header->title()->geometry().bottom(), !c.oneRow);
        // Nothing sticks out of the header.
        for (const QWidget* child : { static_cast<const QWidget*>(header->title()), control,
                 static_cast<const QWidget*>(header->logTimeButton()),
                 static_cast<const QWidget*>(header->wrappedButton()) })
            EXPECT_TRUE(header->rect().contains(child->geometry())) << c.width;
    }
}

// At the narrowest window the tiles' lines keep their figures ("next mileston…" lost the milestone).
TEST(DashboardView, TheNarrowestTilesKeepTheirFigures)
{
    Window w;
    const QString skill = w.catalogue.skills().first().id();
    writeSessions({ viewSession(skill, viewEvening.addSecs(-7200), 5400) });
    DashboardView& view = w.open(DashboardView::minimumWidth);
    ASSERT_EQ(view.statBlocks().size(), 3);
    const StatBlock* allTime = view.statBlocks().last();
    const QString context = allTime->state().context;
    ASSERT_TRUE(context.startsWith(u"next milestone "_s)) << context.toStdString();
    const QString figure = context.sliced(context.indexOf(QRegularExpression(u"\\d"_s)));
    const QString shown = statContextShown(context, allTime->width() - 2 * DashboardCard::padding);
    EXPECT_TRUE(shown.endsWith(u" "_s + figure)) << shown.toStdString();
}

TEST(DashboardView, ButtonsCallTheirActions)
{
    Window w;
    DashboardView& view = w.open();
    view.header()->logTimeButton()->click();
    view.header()->wrappedButton()->click();
    EXPECT_EQ(w.quickLogs, 1);
    EXPECT_EQ(w.recaps, 1);
    EXPECT_EQ(view.header()->wrappedButton()->toolTip(), u"A recap of your work, computed on this computer"_s);

    // Start building turns into the chip, whose click stops the session, which then shows among the runs.
    view.header()->startButton()->click();
    EXPECT_EQ(w.toggles, 1);
    EXPECT_FALSE(view.header()->chip()->isHidden());
    w.clock.advance(600);
    view.controller().tick();
    EXPECT_EQ(view.header()->chip()->elapsed(), u"10 min"_s);
    view.header()->chip()->click();
    EXPECT_EQ(w.toggles, 2);
    EXPECT_FALSE(view.header()->startButton()->isHidden());
    ASSERT_EQ(view.recentSessions()->rows().size(), 1);
    EXPECT_EQ(view.recentSessions()->rows().first()->durationText(), u"10 min"_s);

    // The empty state's button of a new page starts a session too.
    Window fresh;
    fresh.open().recentSessions()->startButton()->click();
    EXPECT_EQ(fresh.toggles, 1);
    EXPECT_EQ(fresh.tracker.state(), TrackerCore::State::running);
}

TEST(DashboardView, WarningCardShowsTheTrackersMessage)
{
    Window w;
    QDir().mkpath(AppPaths::supportDir());
    ASSERT_FALSE(AppPaths::writeProtected("garbage\n", AppPaths::sessionsFile()));
    DashboardView& view = w.open();
    ASSERT_TRUE(w.tracker.dataWarning());
    EXPECT_EQ(view.warningText(), *w.tracker.dataWarning());
}

// A focused button answers Return and Enter as it answers Space: Start building starts a session, the chip stops it.
TEST(DashboardView, ReturnPressesTheFocusedButtonAsSpaceDoes)
{
    Window w;
    DashboardView& view = w.open();
    QApplication::setActiveWindow(&view);
    struct Step {
        std::function<QWidget*()> button;
        Qt::Key key;
        TrackerCore::State after;
    };
    const Step steps[] = {
        { [&] { return view.header()->startButton(); }, Qt::Key_Return, TrackerCore::State::running },
        { [&] { return view.header()->chip(); }, Qt::Key_Enter, TrackerCore::State::idle },
        { [&] { return view.header()->startButton(); }, Qt::Key_Space, TrackerCore::State::running },
    };
    int toggles = 0;
    for (const Step& step : steps) {
        QWidget* button = step.button();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        QTest::keyClick(button, step.key);
        EXPECT_EQ(w.toggles, ++toggles);
        EXPECT_EQ(w.tracker.state(), step.after);
        test::processEvents();
    }
    // With a modifier the key is not the button's.
    QWidget* chip = view.header()->chip();
    chip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(chip, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(w.toggles, toggles);
}

// Every skill id with time has its row, named and coloured as every window names it (a skill deleted since, one of
// an older catalogue, one never known): the shares add up to the all-time tile, the catalogue's skills first.
TEST(DashboardView, HoursBySkillHaveARowForEverySkillWithTime)
{
    Window w;
    const Skill first = w.catalogue.skills().at(0);
    const Skill second = w.catalogue.skills().at(1);
    writeSessions({
        viewSession(first.id(), viewEvening.addSecs(-90000), 3600),
        viewSession(u"code"_s, viewEvening.addSecs(-80000), 7200), // an older catalogue's built-in skill
        viewSession(u"deep_work"_s, viewEvening.addSecs(-70000), 3600), // never in any catalogue
        viewSession(second.id(), viewEvening.addSecs(-60000), 3600),
    });
    DashboardView& view = w.open();
    const struct {
        QString id;
        double hours;
        const char* share;
    } expected[] = {
        { u"code"_s, 2, "40%" },
        { first.id(), 1, "20%" },
        { second.id(), 1, "20%" },
        { u"deep_work"_s, 1, "20%" },
    };
    const QList<SkillTotalRow*> rows = view.skillTotals()->rows();
    ASSERT_EQ(rows.size(), std::size(expected));
    double sum = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const SkillTotalRowState& row = rows.at(i)->state();
        SCOPED_TRACE(row.total.skill.name().toStdString());
        EXPECT_EQ(row.total.skill, Skill::display(expected[i].id, w.catalogue.skills()));
        EXPECT_DOUBLE_EQ(row.total.hours, expected[i].hours);
        EXPECT_EQ(skillShareText(row.total.hours, row.totalHours), QString::fromUtf8(expected[i].share));
        sum += row.total.hours;
    }
    EXPECT_DOUBLE_EQ(sum, view.statBlocks().at(2)->state().hours);
    EXPECT_EQ(rows.at(0)->state().total.skill.name(), u"Code"_s);
    EXPECT_EQ(rows.at(3)->state().total.skill.name(), u"Deep Work"_s);
}

// Under "Minutes only" a long history's hours ("14,653 min") widen their column, but never into the room the
// built-in names need: the bar gives way, at every width the window takes.
TEST(DashboardView, HoursBySkillKeepTheNamesWholeBesideWideFigures)
{
    const QFontMetricsF names(skillNameFont());
    for (const int width :
        { DashboardView::minimumWidth, 560, DashboardView::idealWidth, DashboardView::maximumWidth }) {
        SCOPED_TRACE(width);
        Window w;
        w.settings.setDurationStyle(DurationStyle::minutes);
        // 14,653 minutes of the first skill, in sessions of a few days each, and a few hours of every other.
        QList<Session> history;
        QDateTime end = viewEvening.addSecs(-3600);
        for (int i = 0; i < 3; ++i) {
            history.prepend(viewSession(w.catalogue.skills().first().id(), end, 14653 * 20));
            end = end.addSecs(-14653 * 20 - 60);
        }
        for (qsizetype i = 1; i < w.catalogue.skills().size(); ++i) {
            history.prepend(viewSession(w.catalogue.skills().at(i).id(), end, 3600 * i));
            end = end.addSecs(-3600 * i - 60);
        }
        writeSessions(history);
        DashboardView& view = w.open(width);
        const QList<SkillTotalRow*> rows = view.skillTotals()->rows();
        ASSERT_EQ(rows.size(), w.catalogue.skills().size());
        EXPECT_EQ(DashFormat::inlineHours(rows.first()->state().total.hours, DurationStyle::minutes), u"14,653 min"_s);
        for (const SkillTotalRow* row : rows) {
            const SkillTotalRowLayout layout
                = skillTotalRowLayout(row->width(), row->height(), row->state().hoursWidth);
            const QString name = row->state().total.skill.name();
            EXPECT_GE(layout.name.width(), names.horizontalAdvance(name)) << name.toStdString();
            EXPECT_LE(layout.share.right(), row->width()) << name.toStdString();
            EXPECT_GE(layout.bar.width(), skillBarMinimumFill) << name.toStdString();
        }
    }
}

// Where the two lower cards sit side by side, each shows its names whole: a run typed in by hand, with its badge,
// as much as one without, and a skill name the name column's ideal width holds. Where they do not fit so, they stack.
TEST(DashboardView, LowerCardsShowTheirNamesWholeSideBySideOrStackedAtEveryScale)
{
    const QFontMetricsF names(skillNameFont());
    const struct {
        int width;
        bool sideBySide;
    } cases[] = {
        { DashboardView::minimumWidth, false },
        { DashboardView::idealWidth, false },
        { 700, true },
        { DashboardView::maximumWidth, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Window w;
        const QString marketing = w.catalogue.skills().at(2).id();
        ASSERT_EQ(w.catalogue.by(marketing).name(), u"Marketing"_s);
        writeSessions({
            viewSession(u"\u00FCbung_&_stra\u00DFe"_s, viewEvening.addSecs(-86400), 4 * 3600),
            viewSession(w.catalogue.skills().at(3).id(), viewEvening.addSecs(-50000), 5400),
            viewSession(marketing, viewEvening.addSecs(-30000), 8100, Session::sourceManual),
            viewSession(marketing, viewEvening.addSecs(-3600), 5400, Session::sourceManual),
        });
        DashboardView& view = w.open(c.width);
        EXPECT_EQ(view.insightsSideBySide(), c.sideBySide);

        const QList<SessionGroupRow*> runs = view.recentSessions()->rows();
        ASSERT_EQ(runs.size(), 4);
        EXPECT_NE(runs.first()->manualBadge(), nullptr);
        for (const SessionGroupRow* run : runs) {
            const auto* name = run->findChild<ElidedLabel*>(u"runSkillName"_s);
            ASSERT_NE(name, nullptr);
            EXPECT_FALSE(name->isElided()) << name->shownText().toStdString();
            EXPECT_LE(run->mapTo(view.recentSessions(), QPoint(run->width(), 0)).x(),
                view.recentSessions()->width() - DashboardCard::padding);
        }
        const QList<SkillTotalRow*> rows = view.skillTotals()->rows();
        ASSERT_EQ(rows.size(), 3);
        for (const SkillTotalRow* row : rows) {
            const SkillTotalRowLayout layout
                = skillTotalRowLayout(row->width(), row->height(), row->state().hoursWidth);
            const QString name = row->state().total.skill.name();
            EXPECT_GE(layout.name.width(), names.horizontalAdvance(name)) << name.toStdString();
        }
        EXPECT_EQ(rows.first()->state().total.skill.name(), u"\u00DCbung & Stra\u00DFe"_s);
    }
}

// A skill id may be 64 characters long, and a deleted skill's name is made from it: such a name is cut in its row
// (as wide as the longest name a row keeps whole), and the cards stay side by side where they would without it.
TEST(DashboardView, AVeryLongSkillNameIsCutWithoutStackingTheCards)
{
    Window w;
    const QString longId = u"long_gap_"_s + QString(55, u'q');
    writeSessions({
        viewSession(w.catalogue.skills().at(1).id(), viewEvening.addSecs(-50000), 5400),
        viewSession(longId, viewEvening.addSecs(-3600), 7200),
    });
    DashboardView& view = w.open(DashboardView::maximumWidth);
    EXPECT_TRUE(view.insightsSideBySide());
    const QList<SessionGroupRow*> runs = view.recentSessions()->rows();
    ASSERT_EQ(runs.size(), 2);
    const auto* name = runs.first()->findChild<ElidedLabel*>(u"runSkillName"_s);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), Skill::display(longId, {}).name());
    EXPECT_TRUE(name->isElided());
    EXPECT_GE(name->width(), SessionGroupRow::longestWholeName);
}

// At the narrowest window the all-time figure stays whole in its tile with its unit, in every style: where it does
// not fit at its size, the figure and its unit shrink together.
TEST(DashboardView, TheNarrowestTilesShowTheWholeFigureWithItsUnitAtEveryScale)
{
    const struct {
        DurationStyle style;
        const char* value;
        const char* unit;
    } cases[] = {
        { DurationStyle::natural, "2734", "h" },
        { DurationStyle::hoursMinutes, "2734 h 5", "min" },
        { DurationStyle::minutes, "164,045", "min" },
        { DurationStyle::clock, "2734:05:00", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Window w;
        w.settings.setDurationStyle(c.style);
        // 2734 h 5 min in all: seventeen weeks of 160 h, then the rest.
        const QString skill = w.catalogue.skills().first().id();
        QList<Session> history;
        QDateTime end = viewEvening.addDays(-2);
        history.prepend(viewSession(skill, end, 14 * 3600 + 5 * 60));
        for (int i = 0; i < 17; ++i) {
            end = end.addDays(-8);
            history.prepend(viewSession(skill, end, 160 * 3600));
        }
        writeSessions(history);
        DashboardView& view = w.open(DashboardView::minimumWidth);
        const StatBlock* tile = view.statBlocks().last();
        const StatValue figure = DashFormat::statValue(tile->state().hours, c.style);
        EXPECT_EQ(figure.value, QString::fromUtf8(c.value));
        EXPECT_EQ(figure.unit, QString::fromUtf8(c.unit));

        const qreal content = tile->width() - 2 * DashboardCard::padding;
        const StatBlockLayout layout = statBlockLayout(tile->state(), content);
        const QRectF drawn = layout.unitText.isNull() ? layout.valueText : layout.valueText.united(layout.unitText);
        EXPECT_EQ(layout.unitText.isNull(), figure.unit.isEmpty());
        EXPECT_LE(drawn.right(), content);
        EXPECT_LE(layout.figureScale, 1);
        EXPECT_GE(layout.figureScale, 0.5);

        // Nothing white in the tile's right padding, along the figure's row.
        const qreal ratio = tile->devicePixelRatioF();
        QImage image((QSizeF(tile->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        const_cast<StatBlock*>(tile)->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        for (int y = int(std::ceil((DashboardCard::padding + layout.value.top()) * ratio));
             y < int((DashboardCard::padding + layout.value.bottom()) * ratio); ++y) {
            for (int x = int(std::ceil((tile->width() - DashboardCard::padding + 1) * ratio));
                 x < int((tile->width() - 2) * ratio); ++x)
                ASSERT_LT(qGray(image.pixel(x, y)), 120) << x << ", " << y;
        }
    }
}

// A full history (every skill with time, six recent runs) fits the window at its usual width without a scroll bar;
// at the narrowest width the header and the cards stack, the page scrolls, and all of it can be reached.
TEST(DashboardView, AFullPageFitsItsWindowAndScrollsOnlyWhenNarrow)
{
    const struct {
        int width;
        bool scrolls;
    } cases[] = {
        { DashboardView::idealWidth, false },
        { DashboardView::maximumWidth, false },
        { DashboardView::minimumWidth, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Window w;
        QList<Session> history;
        QDateTime end = viewEvening.addSecs(-3600);
        for (int round = 0; round < 3; ++round) {
            for (const Skill& skill : w.catalogue.skills()) {
                history.prepend(viewSession(skill.id(), end, 5400));
                end = end.addSecs(-5400 - 600);
            }
        }
        writeSessions(history);
        DashboardView& view = w.open(c.width);
        const auto* scroll = view.findChild<DarkScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        ASSERT_EQ(view.recentSessions()->rows().size(), 6);
        const QWidget* page = scroll->widget();
        const QScrollBar* bar = scroll->verticalScrollBar();
        EXPECT_EQ(bar->isVisible(), c.scrolls);
        EXPECT_EQ(page->width(), scroll->viewport()->width());
        if (c.scrolls) {
            EXPECT_GT(page->height(), scroll->viewport()->height());
            EXPECT_EQ(bar->maximum(), page->height() - scroll->viewport()->height());
        } else {
            EXPECT_EQ(page->height(), scroll->viewport()->height());
        }
        // Nothing is cut: the last card ends inside the page.
        EXPECT_LE(view.recentSessions()->mapTo(page, QPoint(0, view.recentSessions()->height())).y(), page->height());
    }
}

// The window manager draws the title bar; right under it the page begins, with no empty band between.
TEST(DashboardView, ThePageBeginsRightUnderTheTitleBar)
{
    Window w;
    DashboardView& view = w.open();
    const QWidget* title = view.header()->title();
    EXPECT_LE(title->mapTo(&view, QPoint(0, 0)).y(), 28) << "an empty band above the page";
}

// The buttons Tab reaches show it: the ring in the accent around each, drawn on the page; the chip that replaces
// "Start building" while a session runs takes it in its place.
TEST(DashboardView, TabRingsEachButtonItReaches)
{
    Window w;
    DashboardView& view = w.open();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // Opened, no button has the keyboard unseen: the first Tab reaches the first one.
    EXPECT_EQ(QApplication::focusWidget(), &view);
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view.header()->startButton());
    const auto accentPoints
        = [&] { return test::accentPointsAlong(*view.focusRing(), view.focusRing()->ringPath(), view); };
    for (const bool running : { false, true }) {
        SCOPED_TRACE(running ? "running" : "idle");
        if (running)
            view.header()->startButton()->click();
        test::processEvents();
        // Tab comes round from the page's last button to the header.
        view.recentSessions()->startButton()->setFocus(Qt::TabFocusReason);
        QWidget* first = running ? static_cast<QWidget*>(view.header()->chip()) : view.header()->startButton();
        for (QWidget* button : { first, static_cast<QWidget*>(view.header()->logTimeButton()),
                 static_cast<QWidget*>(view.header()->wrappedButton()) }) {
            SCOPED_TRACE(button->metaObject()->className());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), button);
            EXPECT_EQ(view.focusRing()->target(), button);
            EXPECT_GE(accentPoints(), 18);
        }
    }
}

// With a session running the page is told the time every second, and shows it in minutes (the chip) and in
// percents of the hour under way (the wall's wedge): a second that changes neither repaints nothing, where the chip
// and the wall were drawn again every second.
TEST(DashboardView, RepaintsOnlyWhenAShownFigureChanges)
{
    Window w;
    DashboardView& view = w.open();
    view.header()->startButton()->click();
    w.clock.advance(600);
    view.controller().tick();
    test::processEvents();
    test::PaintCount paints;
    view.installEventFilter(&paints);
    for (QWidget* child : view.findChildren<QWidget*>())
        child->installEventFilter(&paints);

    int repainted = 0;
    for (int second = 0; second < 120; ++second) {
        const QString chip = view.header()->chip()->elapsed();
        const QString wall = view.hourWall()->accessibleName();
        const int before = paints.count;
        w.clock.advance(1);
        view.controller().tick();
        test::processEvents();
        const bool changed = view.header()->chip()->elapsed() != chip || view.hourWall()->accessibleName() != wall;
        EXPECT_EQ(paints.count > before, changed) << "at " << 601 + second << " s";
        repainted += paints.count > before ? 1 : 0;
    }
    // Two minutes and some 3 % of the hour: five changes.
    EXPECT_GE(repainted, 4);
    EXPECT_LE(repainted, 6);
}
