/*
 * Drives TagPromptController through a fixture that gives it a fake clock, a fake workspace, a
 * top-right card slot and a screen the test can remove. Every answer and correction answer is
 * logged as an "app: outcome" string. The tests then check that each card answers exactly once,
 * frees the corner and leaves no window behind. The table tests build a fresh controller for each
 * row, on the same slot and clock.
 */
#include "automode/TagPromptController.h"

#include "automode/TagPromptParts.h"
#include "automode/TagPromptView.h"
#include "support/FakeMotionClock.h"
#include "support/FakeWorkspace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

using Outcome = AbstractTagPromptController::Outcome;

// Corrections always use the first skill, "build", and the correction handler checks that id.
QList<Skill> skills()
{
    return { Skill(u"build"_s, u"Build"_s, 0x7A78FF), Skill(u"write"_s, u"Write"_s, 0x34C759) };
}

// Turns an outcome into the word that is logged. It returns an empty string if the kind matches
// none of the three cases.
QString describe(const Outcome& outcome)
{
    switch (outcome.kind()) {
    case Outcome::Kind::tagged:
        return u"tagged "_s + outcome.skillId();
    case Outcome::Kind::ignore:
        return u"ignore"_s;
    case Outcome::Kind::dismiss:
        return u"dismiss"_s;
    }
    return {};
}

// The controller on a private corner and screen, its time-out on a clock the test steps.
class TagPromptControllerTest : public ::testing::Test {
public:
    // The slot gets its tray icon area before the first controller is built.
    TagPromptControllerTest()
    {
        slot.setTrayIconArea([] { return QRect(1417, 1, 22, 22); });
        renewController();
    }
    // The destructor body runs before the members are destroyed. So the controller is dropped
    // first, and the cards posted for deferred deletion are destroyed while the slot, clock and
    // workspace still exist.
    ~TagPromptControllerTest() override
    {
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A new controller on the same corner, screen and clock; its answers are written down.
    void renewController()
    {
        // The screen is read through a lambda at each call, so setting `screen` after construction
        // still reaches the controller.
        controller = std::make_unique<TagPromptController>(
            TagPromptController::Services { clock, &workspace, &slot, [this] { return screen; } });
        // Each question is asked with the application's name as its id too, so an answer names its card.
        QObject::connect(controller.get(), &AbstractTagPromptController::answered,
            [this](const QString& app, const Outcome& outcome) { answers.append(app + u": "_s + describe(outcome)); });
        // A correction answer logs "always" only when it is accepted; any other ending logs "no".
        QObject::connect(controller.get(), &AbstractTagPromptController::correctionAnswered,
            [this](const QString& app, const QString& skillId, bool accepted) {
                EXPECT_EQ(skillId, skills().constFirst().id());
                answers.append(app + (accepted ? u": always"_s : u": no"_s));
            });
    }
    // The app's name is also passed as the id. The result tells whether the corner was granted.
    bool showTag(const QString& app = u"Zed"_s) { return controller->show(app, app, skills(), false, false); }
    bool showCorrection(const QString& app = u"Zed"_s)
    {
        return controller->showCorrection(app, app, skills().constFirst());
    }
    void click(const QString& objectName)
    {
        // Controls are found by object name, such as "chip:write", "ignore", "close", "always" or
        // "no".
        auto* button = controller->panel()->findChild<QAbstractButton*>(objectName);
        ASSERT_NE(button, nullptr) << objectName.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Counts visible cards among all top-level windows, so a card left over from an earlier row is
    // counted too.
    int visibleCards() const
    {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<TopRightCard*>(widget) && widget->isVisible())
                ++count;
        }
        return count;
    }

    test::FakeMotionClock clock;
    test::FakeWorkspace workspace;
    TopRightCardSlot slot;
    // Optional so that a test can reset it to stand for no available screen.
    std::optional<QRect> screen = QRect(0, 24, 1440, 876);
    QStringList answers;
    // Declared last, so it is destroyed first among the members.
    std::unique_ptr<TagPromptController> controller;
};

} // namespace

// The card sits 12 points in from the screen's right edge at 1440 and 10 points below its top at
// 24. It is 312 wide, never takes focus, and starts its time-out as soon as it is shown.
TEST_F(TagPromptControllerTest, ShowsAtTheTopRightHoldingTheCornerAsAQuestion)
{
    ASSERT_TRUE(showTag());
    TopRightCard* card = controller->panel();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(qobject_cast<TagPromptView*>(card));
    EXPECT_EQ(slot.holderKind(), TopRightCardSlot::Kind::prompt);
    EXPECT_EQ(slot.holderId(), controller.get());
    EXPECT_EQ(card->geometry().right() + 1, 1440 - 12);
    EXPECT_EQ(card->geometry().y(), 24 + 10);
    EXPECT_EQ(card->width(), 312);
    EXPECT_TRUE(card->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(card->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(controller->isTimingOut());
}

// Each row ends the first card, for Zed, in a different way. Only the "a newer" rows leave the
// controller holding the corner, for Kate's card.
TEST_F(TagPromptControllerTest, EveryWayATagCardEndsAnswersExactlyOnceAndFreesTheCorner)
{
    struct Row {
        std::string how;
        std::function<void(TagPromptControllerTest&)> end;
        QStringList expected;
    };
    const Row rows[] = {
        { "a chip", [](TagPromptControllerTest& t) { t.click(u"chip:write"_s); }, { u"Zed: tagged write"_s } },
        { "the ignore button", [](TagPromptControllerTest& t) { t.click(u"ignore"_s); }, { u"Zed: ignore"_s } },
        { "the close button", [](TagPromptControllerTest& t) { t.click(u"close"_s); }, { u"Zed: dismiss"_s } },
        { "the time-out", [](TagPromptControllerTest& t) { t.clock.advance(15.0); }, { u"Zed: dismiss"_s } },
        { "the stop card taking the corner",
            [](TagPromptControllerTest& t) {
                // The local's address serves as a second holder id. Asking for a summary card
                // pushes out the prompt, and the release then frees the corner.
                int other = 0;
                EXPECT_TRUE(t.slot.request(&other, TopRightCardSlot::Kind::summary, {}));
                t.slot.release(&other);
            },
            { u"Zed: dismiss"_s } },
        { "a newer question", [](TagPromptControllerTest& t) { EXPECT_TRUE(t.showTag(u"Kate"_s)); },
            { u"Zed: dismiss"_s } },
        { "a newer correction", [](TagPromptControllerTest& t) { EXPECT_TRUE(t.showCorrection(u"Kate"_s)); },
            { u"Zed: dismiss"_s } },
        { "the window closed from outside", [](TagPromptControllerTest& t) { t.controller->panel()->close(); },
            { u"Zed: dismiss"_s } },
        { "the window destroyed", [](TagPromptControllerTest& t) { delete t.controller->panel(); },
            { u"Zed: dismiss"_s } },
    };
    for (const Row& row : rows) {
        answers.clear();
        renewController();
        ASSERT_TRUE(showTag()) << row.how;
        row.end(*this);
        // For a newer card, the 30 seconds below let it time out too. That adds a second answer
        // and frees the corner, which is why two answers are expected.
        const bool newerCard = row.how.starts_with("a newer");
        EXPECT_EQ(answers, row.expected) << row.how;
        EXPECT_EQ(slot.holderId() == controller.get(), newerCard) << row.how;
        // Flushes the deferred deletion so that a closed card's window is gone before the count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(visibleCards(), newerCard ? 1 : 0) << row.how;
        // Nothing afterwards answers the first card again: not the time-out, not the card going away.
        clock.advance(30);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The first card's answer appears exactly once, even after the time-out and the deletions.
        EXPECT_EQ(answers.count(row.expected.constFirst()), 1) << row.how;
        EXPECT_EQ(answers.size(), newerCard ? 2 : 1) << row.how;
        EXPECT_FALSE(slot.isHeld()) << row.how;
    }
}

// Only the always button accepts. No, the time-out, a recovery card and a newer question all
// report "no".
TEST_F(TagPromptControllerTest, ACorrectionAcceptsOnlyThroughAlways)
{
    struct Row {
        std::string how;
        std::function<void(TagPromptControllerTest&)> end;
        QString expected;
    };
    const Row rows[] = {
        { "always", [](TagPromptControllerTest& t) { t.click(u"always"_s); }, u"Zed: always"_s },
        { "no", [](TagPromptControllerTest& t) { t.click(u"no"_s); }, u"Zed: no"_s },
        { "the time-out", [](TagPromptControllerTest& t) { t.clock.advance(15.0); }, u"Zed: no"_s },
        { "the recovery card taking the corner",
            [](TagPromptControllerTest& t) {
                int other = 0;
                // A recovery request takes a fourth argument, here an empty callback.
                EXPECT_TRUE(t.slot.request(&other, TopRightCardSlot::Kind::recovery, {}, [] {}));
            },
            u"Zed: no"_s },
        { "a newer question", [](TagPromptControllerTest& t) { t.showTag(u"Kate"_s); }, u"Zed: no"_s },
    };
    // The controller made by the fixture serves the first row; each row renews it at its end for
    // the next.
    for (const Row& row : rows) {
        answers.clear();
        ASSERT_TRUE(showCorrection()) << row.how;
        ASSERT_TRUE(qobject_cast<CorrectionPromptView*>(controller->panel()));
        row.end(*this);
        EXPECT_EQ(answers, QStringList { row.expected }) << row.how;
        // Whatever is left up closes; the corner is freed for the next row.
        renewController();
        // Requesting and releasing a summary card clears the corner if anything still holds it,
        // and the clock step runs out any pending time-out.
        int any = 0;
        slot.request(&any, TopRightCardSlot::Kind::summary, {});
        slot.release(&any);
        clock.advance(30);
    }
}

// While a summary card or a recovery card holds the corner, both kinds of show are refused. No
// panel appears, no time-out runs, and no answer comes later.
TEST_F(TagPromptControllerTest, ARefusedCardShowsNothingAndNeverAnswers)
{
    int stopCard = 0;
    ASSERT_TRUE(slot.request(&stopCard, TopRightCardSlot::Kind::summary, {}));
    EXPECT_FALSE(showTag());
    EXPECT_FALSE(showCorrection());
    EXPECT_EQ(controller->panel(), nullptr);
    EXPECT_EQ(visibleCards(), 0);
    EXPECT_FALSE(controller->isTimingOut());
    slot.release(&stopCard);
    clock.advance(60);
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_FALSE(slot.isHeld());

    int recoveryCard = 0;
    ASSERT_TRUE(slot.request(&recoveryCard, TopRightCardSlot::Kind::recovery, {}, [] {}));
    EXPECT_FALSE(showTag());
    clock.advance(60);
    EXPECT_TRUE(answers.isEmpty());
}

// With no screen, show still returns true, but the dismiss answer arrives inside the call and the
// corner is already free when it returns.
TEST_F(TagPromptControllerTest, WithoutAScreenTheCardIsGrantedAndDismissedBeforeShowReturns)
{
    screen.reset();
    bool returned = false;
    // Fails if the answer comes only after show has returned.
    QObject::connect(controller.get(), &AbstractTagPromptController::answered, [&] { EXPECT_FALSE(returned); });
    const bool shown = showTag();
    returned = true;
    EXPECT_TRUE(shown);
    EXPECT_EQ(answers, QStringList { u"Zed: dismiss"_s });
    EXPECT_FALSE(slot.isHeld());
    EXPECT_EQ(controller->panel(), nullptr);
    clock.advance(30);
    EXPECT_EQ(answers.size(), 1);
}

// After 14.9 seconds nothing has answered; the next 0.1 seconds reaches 15 and dismisses the card.
TEST_F(TagPromptControllerTest, TheTimeOutRunsFifteenSecondsAndActingOnTheCardStopsIt)
{
    ASSERT_TRUE(showTag());
    clock.advance(14.9);
    EXPECT_TRUE(answers.isEmpty());
    clock.advance(0.1);
    EXPECT_EQ(answers, QStringList { u"Zed: dismiss"_s });

    // The view's interaction callback alone (ahead of its answer) stops the time-out for good.
    answers.clear();
    ASSERT_TRUE(showTag(u"Kate"_s));
    auto* view = qobject_cast<TagPromptView*>(controller->panel());
    ASSERT_NE(view, nullptr);
    clock.advance(5);
    QTest::mouseClick(view->ignoreButton(), Qt::LeftButton, {}, view->ignoreButton()->rect().center());
    // The click stopped the time-out, and the card answered with ignore rather than dismiss.
    EXPECT_FALSE(controller->isTimingOut());
    EXPECT_EQ(answers, QStringList { u"Kate: ignore"_s });
}

// A handler that shows a correction from inside the answer keeps the corner with the controller.
// The new card then ends like any other, so a summary request logs "Kate: no".
TEST_F(TagPromptControllerTest, AnAnswerThatAsksAgainKeepsTheCornerForTheNewCard)
{
    QObject::connect(
        controller.get(), &AbstractTagPromptController::answered, [this] { EXPECT_TRUE(showCorrection(u"Kate"_s)); });
    ASSERT_TRUE(showTag());
    click(u"close"_s);
    EXPECT_EQ(answers, QStringList { u"Zed: dismiss"_s });
    ASSERT_NE(controller->panel(), nullptr);
    EXPECT_TRUE(qobject_cast<CorrectionPromptView*>(controller->panel()));
    EXPECT_EQ(slot.holderId(), controller.get());
    // The new card is a question like any other: the stop card still pushes it out.
    int stopCard = 0;
    EXPECT_TRUE(slot.request(&stopCard, TopRightCardSlot::Kind::summary, {}));
    EXPECT_EQ(answers, (QStringList { u"Zed: dismiss"_s, u"Kate: no"_s }));
}

// Destroying the controller while a card is up deletes the card once deferred deletes run. It
// frees the corner and sends no answer, even after the time-out would have passed.
TEST_F(TagPromptControllerTest, AControllerThatGoesTakesItsCardWithoutAnswering)
{
    ASSERT_TRUE(showTag());
    QPointer<TopRightCard> card = controller->panel();
    controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(card.isNull());
    EXPECT_FALSE(slot.isHeld());
    clock.advance(30);
    EXPECT_TRUE(answers.isEmpty());
}
