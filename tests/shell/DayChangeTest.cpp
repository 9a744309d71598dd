#include "AppModelRig.h"

#include "closing/LogView.h"
#include "dashboard/DashboardController.h"
#include "kit/DarkSectionLabel.h"
#include "support/FakeLanguageModel.h"
#include "support/FakeMotionClock.h"
#include "support/FakeSavePanel.h"
#include "support/ScopedEnvironment.h"
#include "tracking/DayBoundary.h"
#include "wrapped/WrappedView.h"

#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

QDateTime utc(QDate date, QTime time)
{
    return QDateTime(date, time, QTimeZone::utc());
}

QStringList dayLabels(const LogView& view)
{
    QList<DarkSectionLabel*> labels = view.list()->shownDayLabels();
    std::sort(labels.begin(), labels.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    QStringList texts;
    for (const DarkSectionLabel* label : labels)
        texts << label->text();
    return texts;
}

} // namespace

// Windows left open from Sunday night into Monday move on with the day, as they do for any change of the sessions:
// "Your notes" files Sunday's note under yesterday, the recap's week is the new, empty one, and "Your hours" counts
// a new day. Nothing is told before midnight.
TEST(DayChange, EveryOpenWindowThatShowsDaysMovesOnAtMidnight)
{
    const test::ScopedEnvironment zone("TZ", "UTC");
    test::AppModelRig rig;
    const QDate sunday(2026, 3, 15);
    rig.clock.set(utc(sunday, QTime(22, 0)));
    rig.launch();
    rig.model->toggleForvale();
    rig.work(1800);
    rig.model->toggleForvale();
    rig.fakes.stopSummary.close(u"Sunday's work"_s);
    rig.tracker().drainPendingIO();
    test::processEvents();
    ASSERT_EQ(rig.logged().size(), 1);
    rig.clock.set(utc(sunday, QTime(23, 59)));

    LogView notes(LogView::Services { rig.tracker(), rig.settings, rig.clock, rig.model->catalogue(), {},
        QTimeZone::utc(), QLocale(QLocale::English, QLocale::UnitedStates) });
    notes.resize(LogView::idealWidth, LogView::idealHeight);
    notes.show();

    test::FakeLanguageModel languageModel;
    languageModel.available = false;
    test::FakeMotionClock motion;
    test::FakeSavePanel savePanel;
    const LocaleCalendar mondayFirst(2, 4, QTimeZone::utc());
    WrappedView recap(WrappedServices {
                          [&] { return rig.tracker().allSessions(); },
                          [&] {
                              return WrappedStats::Context { rig.clock.now(), mondayFirst, 2, DurationStyle::natural };
                          },
                          {},
                          rig.tracker(),
                          rig.settings,
                          languageModel,
                          motion,
                          [](std::function<void()> work) { work(); },
                          [](std::function<void()> work) { work(); },
                          savePanel,
                          [](const QByteArray&) { return true; },
                          {},
                      },
        WrappedPeriod::week);
    recap.show();

    DashboardController hours(DashboardController::Services {
        rig.tracker(), rig.settings, rig.clock, rig.model->catalogue(), [] { return QString(); }, mondayFirst });
    hours.load();
    test::processEvents();

    ASSERT_EQ(dayLabels(notes), QStringList { u"TODAY"_s });
    ASSERT_TRUE(recap.stats());
    EXPECT_EQ(recap.stats()->sessionCount, 1);
    EXPECT_DOUBLE_EQ(hours.figures().todayHours, 0.5);

    QSignalSpy told(&rig.tracker(), &TrackerCore::sessionsChanged);
    rig.clock.set(utc(sunday, QTime(23, 59, 59)));
    rig.model->dayBoundary().check();
    test::processEvents();
    EXPECT_EQ(told.count(), 0);

    rig.clock.set(utc(sunday.addDays(1), QTime(0, 0, 30)));
    rig.model->dayBoundary().check();
    test::processEvents();
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(dayLabels(notes), QStringList { u"YESTERDAY"_s });
    ASSERT_TRUE(recap.stats());
    EXPECT_EQ(recap.period(), WrappedPeriod::week);
    EXPECT_EQ(recap.stats()->sessionCount, 0);
    EXPECT_DOUBLE_EQ(hours.figures().todayHours, 0);
    EXPECT_DOUBLE_EQ(hours.figures().weekHours, 0);
}
