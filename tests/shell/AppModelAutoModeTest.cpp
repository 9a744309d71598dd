#include "AppModelRig.h"

#include "automode/AutoSkillMonitor.h"
#include "shell/RecoveryNoticeController.h"
#include "tracking/Session.h"

#include <QLabel>
#include <QUuid>

#include <gtest/gtest.h>

using namespace forvale;
using namespace forvale::test;
using namespace Qt::StringLiterals;

namespace {

const RunningApplication designer { u"org.example.Designer"_s, u"Designer"_s };
const RunningApplication editor { u"org.example.Editor"_s, u"Editor"_s };

} // namespace

// The model with Auto mode itself: what the monitor suggests reaches the tracker, and what the user does reaches
// the monitor.
TEST(AppModelAutoMode, AutoModeStartsMovesAndLearnsThroughTheModel)
{
    AppModelRig rig;
    AutoSkillMonitor& monitor = rig.useRealAutoMode();
    rig.settings.setAutoStartEnabled(true);
    monitor.setRule(designer.id, u"product_design"_s);
    monitor.setRule(editor.id, u"building"_s);
    rig.workspace.frontmost = designer;
    AppModel& model = rig.launch();
    ASSERT_TRUE(monitor.isRunning());

    // Two minutes in the designer with the tracker idle: a session starts there, in the quick ceremony.
    rig.workWithAutoMode(119);
    EXPECT_EQ(rig.tracker().state(), TrackerState::idle);
    rig.workWithAutoMode(1);
    ASSERT_EQ(rig.tracker().state(), TrackerState::running);
    EXPECT_EQ(rig.tracker().currentSkillId(), u"product_design"_s);
    EXPECT_EQ(rig.logOf(u"ripple.play("_s).value(0).section(u',', 0, 0), u"ripple.play(quick"_s);
    EXPECT_EQ(monitor.sessionBundleId(), designer.id);

    // 45 seconds in the editor move the session to its skill.
    rig.workspace.activate(editor);
    rig.workWithAutoMode(45);
    EXPECT_EQ(rig.tracker().currentSkillId(), u"building"_s);

    // The user picks another skill by hand with the editor in front: no retag for the editor in this session, and
    // the offer to always count it that way, which the user accepts.
    rig.clearLog();
    model.selectSkill(u"marketing"_s, AppModel::SkillSelectionOrigin::human);
    EXPECT_EQ(rig.logOf(u"tagPrompt."_s), QStringList { u"tagPrompt.showCorrection(Editor, marketing)"_s });
    rig.fakes.tagPrompt.resolveCorrection(true);
    EXPECT_EQ(monitor.ruling(editor.id), u"marketing"_s);
    EXPECT_FALSE(monitor.mayOfferCorrectionPrompt(editor.id));
    rig.workspace.activate(designer);
    rig.workspace.activate(editor);
    rig.workWithAutoMode(60);
    EXPECT_EQ(rig.tracker().currentSkillId(), u"marketing"_s);
}

// The model's catalogue is the one its parts read: a skill renamed and one added show on the stop card and the
// recovery card, and Auto mode can file applications under them.
TEST(AppModelAutoMode, TheModelsCatalogueReachesTheCardsAndAutoMode)
{
    AppModelRig rig;
    AutoSkillMonitor& monitor = rig.useRealAutoMode();
    AppModel& model = rig.launch();
    model.updateSkill(u"building"_s, u"Making"_s, 0x7A78FF);
    model.addSkill(u"Reading"_s, 0x30D158);
    ASSERT_EQ(model.catalogue().skills().constLast().id(), u"reading"_s);

    model.selectSkill(u"building"_s, AppModel::SkillSelectionOrigin::human);
    model.toggleForvale();
    rig.work(90);
    model.toggleForvale();
    EXPECT_EQ(rig.fakes.stopSummary.lastSkill.name(), u"Making"_s);

    monitor.setRule(editor.id, u"reading"_s);
    EXPECT_EQ(monitor.ruling(editor.id), u"reading"_s);
    EXPECT_EQ(monitor.skills(), model.catalogue().skills());

    const QDateTime start = rig.clock.now().addSecs(-4000);
    model.recovery().show(
        Session(QUuid::createUuid(), u"reading"_s, start, start.addSecs(600), 600, QString(), Session::sourceMacApp));
    ASSERT_NE(model.recovery().panel(), nullptr);
    const auto* message = model.recovery().panel()->findChild<QLabel*>(u"message"_s);
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().contains(u" of Reading?"_s)) << message->text().toStdString();
    model.recovery().dismiss();
}
