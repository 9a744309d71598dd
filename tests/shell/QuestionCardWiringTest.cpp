#include "AppModelRig.h"

#include "automode/TagPromptController.h"
#include "automode/TagPromptParts.h"
#include "automode/TagPromptView.h"
#include "closing/StopSummaryController.h"
#include "kit/Color.h"
#include "kit/LineLimitedLabel.h"
#include "notch/RetagToastController.h"
#include "support/FakeMotionClock.h"
#include "tracking/DashFormat.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

// The model with the real question cards, stop card and retag toast on the rig's corner and a fixed screen.
struct QuestionCardRig {
    QuestionCardRig()
    {
        rig.stopCard = &stopCard;
        rig.questionCards = &cards;
        rig.retagToast = &toast;
        rig.launch();
    }
    ~QuestionCardRig()
    {
        rig.model.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void ask(const QString& bundleId = u"org.zed"_s, const QString& name = u"Zed"_s)
    {
        emit rig.model->autoSkill().tagPromptSuggested(bundleId, name);
    }
    void click(const QString& objectName)
    {
        ASSERT_NE(cards.panel(), nullptr);
        auto* button = cards.panel()->findChild<QAbstractButton*>(objectName);
        ASSERT_NE(button, nullptr) << objectName.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    test::AppModelRig rig;
    test::FakeMotionClock motion;
    std::vector<std::function<void()>> autoCloses;
    StopSummaryController stopCard { StopSummaryController::Services {
        rig.settings,
        rig.workspace,
        &rig.slot,
        [] { return std::optional(QRect(0, 24, 1440, 876)); },
        [this](std::chrono::milliseconds, std::function<void()> step) { autoCloses.push_back(std::move(step)); },
    } };
    TagPromptController cards { TagPromptController::Services {
        motion, &rig.workspace, &rig.slot, [] { return std::optional(QRect(0, 24, 1440, 876)); } } };
    RetagToastController toast { RetagToastController::Services {
        motion, rig.settings, &rig.workspace, [] {
            return std::optional(RetagToastScreen { QRect(0, 0, 1440, 900), QRect(0, 24, 1440, 876) });
        } } };
};

} // namespace

TEST(QuestionCardWiring, AChipFilesTheApplicationMovesTheSessionAndResolvesLast)
{
    QuestionCardRig card;
    test::AppModelRig& rig = card.rig;
    rig.model->toggleForvale();
    rig.work(60);
    const QString running = rig.tracker().currentSkillId().value_or(QString());
    const QString other = rig.model->catalogue().skills().at(2).id();
    ASSERT_NE(running, other);
    rig.clearLog();

    card.ask();
    auto* view = qobject_cast<TagPromptView*>(card.cards.panel());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->titleLabel()->text(), u"Counting time in Zed"_s);
    EXPECT_EQ(view->chipFlow()->chips().size(), rig.model->catalogue().skills().size());
    card.click(u"chip:"_s + other);

    EXPECT_EQ(rig.tracker().currentSkillId(), other);
    EXPECT_EQ(card.cards.panel(), nullptr);
    const QStringList autoSkill = rig.logOf(u"autoSkill.setRule"_s) + rig.logOf(u"autoSkill.noteTagPromptResolved"_s);
    EXPECT_EQ(autoSkill,
        (QStringList {
            u"autoSkill.setRule(org.zed, "_s + other + u")"_s, u"autoSkill.noteTagPromptResolved(org.zed)"_s }));
    EXPECT_EQ(rig.log().last(), u"autoSkill.noteTagPromptResolved(org.zed)"_s);
    // A move by Auto mode is no switch of the user's: no toast.
    EXPECT_EQ(card.toast.panel(), nullptr);
    // The time-out, long past, answers nothing more.
    card.motion.advance(30);
    EXPECT_EQ(rig.logOf(u"autoSkill.noteTagPromptResolved"_s).size(), 1);
}

TEST(QuestionCardWiring, TheStopCardPushesTheQuestionOutAndItCountsAsAnswered)
{
    QuestionCardRig card;
    test::AppModelRig& rig = card.rig;
    rig.model->toggleForvale();
    rig.work(60);
    card.ask();
    ASSERT_NE(card.cards.panel(), nullptr);
    rig.clearLog();

    rig.model->toggleForvale();
    ASSERT_NE(card.stopCard.panel(), nullptr);
    EXPECT_EQ(card.cards.panel(), nullptr);
    EXPECT_EQ(rig.slot.holderKind(), TopRightCardSlot::Kind::summary);
    EXPECT_EQ(
        rig.logOf(u"autoSkill.noteTagPromptResolved"_s), QStringList { u"autoSkill.noteTagPromptResolved(org.zed)"_s });
    EXPECT_TRUE(rig.logOf(u"autoSkill.setRule"_s).isEmpty());

    // While the stop card is up a new question is refused and may be asked again later.
    rig.clearLog();
    card.ask(u"org.kate"_s, u"Kate"_s);
    EXPECT_EQ(card.cards.panel(), nullptr);
    EXPECT_EQ(rig.logOf(u"autoSkill.forgetPromptOffer"_s), QStringList { u"autoSkill.forgetPromptOffer(org.kate)"_s });
    card.motion.advance(30);
    EXPECT_TRUE(rig.logOf(u"autoSkill.noteTagPromptResolved"_s).isEmpty());
}

TEST(QuestionCardWiring, AUserSwitchShowsTheToastWithTheTimeSavedToTheSkillLeft)
{
    QuestionCardRig card;
    test::AppModelRig& rig = card.rig;
    rig.model->toggleForvale();
    rig.work(90);
    const Skill left = rig.model->catalogue().by(rig.tracker().currentSkillId().value_or(QString()));
    const QString other = rig.model->catalogue().skills().at(1).id() == left.id()
        ? rig.model->catalogue().skills().at(2).id()
        : rig.model->catalogue().skills().at(1).id();

    rig.model->selectSkill(other, AppModel::SkillSelectionOrigin::human);
    RetagToastView* toast = card.toast.panel();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->content().name, left.name());
    EXPECT_EQ(toast->content().color, colorFromHexRGB(left.hexRGB()));
    EXPECT_EQ(toast->content().timeText,
        DashFormat::sessionDuration(rig.logged().last().activeSeconds(), rig.settings.durationStyle()));
    card.motion.advance(2.0 + 0.35 + 0.1);
    EXPECT_EQ(card.toast.panel(), nullptr);
}
