#include "closing/StopSummaryController.h"

#include "kit/TopRightCardSlot.h"
#include "tracking/AppSettings.h"
#include "support/FakeWorkspace.h"
#include "support/NativeWindowsMade.h"
#include "support/TestEnvironment.h"
#include "tracking/Session.h"
#include "tracking/Skill.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace forvale;
using namespace Qt::StringLiterals;
using UnsavedNote = AbstractStopSummaryController::UnsavedNote;

namespace {

Session finished(qint64 activeSeconds = 1500)
{
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    return Session(QUuid::createUuid(), Skill::defaults().constFirst().id(), start, start.addSecs(activeSeconds + 30),
        activeSeconds, QString(), Session::sourceMacApp);
}

// The controller on a private corner and screen, with its automatic close captured.
class StopSummaryControllerTest : public ::testing::Test {
public:
    struct Delayed {
        std::chrono::milliseconds delay;
        std::function<void()> step;
    };

    StopSummaryControllerTest()
    {
        // The tray icon in the corner above where the card goes.
        slot.setTrayIconArea([] { return QRect(1417, 1, 22, 22); });
        QObject::connect(controller.get(), &StopSummaryController::resolved, [this] { ++resolvedPosts; });
    }
    ~StopSummaryControllerTest() override
    {
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Shows a card and returns its session's id.
    QUuid showCard(bool spotlight = false)
    {
        const Session session = finished();
        controller->show(session, Skill::defaults().constFirst(), 0, 1500, false, false, spotlight);
        return session.id();
    }
    // The notes `closed` handed back for the card of `session`, in order.
    std::vector<std::optional<QString>> closesOf(const QUuid& session) const
    {
        std::vector<std::optional<QString>> notes;
        for (const QList<QVariant>& emitted : closes) {
            if (emitted.at(0).value<Session>().id() == session)
                notes.push_back(emitted.at(1).value<std::optional<QString>>());
        }
        return notes;
    }
    void runDelayed()
    {
        std::vector<Delayed> due = std::exchange(delayed, {});
        for (Delayed& step : due)
            step.step();
    }
    void runAhead()
    {
        std::vector<Delayed> due = std::exchange(ahead, {});
        for (Delayed& step : due)
            step.step();
    }
    int visibleCards() const
    {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<StopSummaryView*>(widget) && widget->isVisible())
                ++count;
        }
        return count;
    }

    AppSettings settings;
    test::FakeWorkspace workspace;
    TopRightCardSlot slot;
    std::optional<QRect> screen = QRect(0, 24, 1440, 876);
    std::vector<Delayed> delayed;
    std::vector<Delayed> ahead; // the next card's window made ahead
    int resolvedPosts = 0;
    std::unique_ptr<StopSummaryController> controller
        = std::make_unique<StopSummaryController>(StopSummaryController::Services {
            settings,
            workspace,
            &slot,
            [this] { return screen; },
            [this](std::chrono::milliseconds delay, std::function<void()> step) {
                delayed.push_back({ delay, std::move(step) });
            },
            [this](std::chrono::milliseconds delay, std::function<void()> step) {
                ahead.push_back({ delay, std::move(step) });
            },
        });
    QSignalSpy closes { controller.get(), &AbstractStopSummaryController::closed };
    QSignalSpy submissions { controller.get(), &AbstractStopSummaryController::noteSubmitted };
};

} // namespace

TEST(StopSummaryController, DeliversTheTrimmedNoteOrNone)
{
    struct Row {
        QString typed;
        std::optional<QString> delivered;
    };
    const Row rows[] = {
        { QString(), std::nullopt },
        { u"   \n\t "_s, std::nullopt },
        { u"\u2028 \u00A0"_s, std::nullopt },
        { u"  Shipped the importer\n"_s, u"Shipped the importer"_s },
        { u"two  words"_s, u"two  words"_s },
    };
    for (const Row& row : rows)
        EXPECT_EQ(StopSummaryController::deliveredNote(row.typed), row.delivered) << row.typed.toStdString();
}

TEST_F(StopSummaryControllerTest, ShowsAtTheTopRightHoldingTheCornerWithoutTakingTheKeyboard)
{
    showCard();
    StopSummaryView* card = controller->panel();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(slot.holderKind(), TopRightCardSlot::Kind::summary);
    EXPECT_EQ(slot.holderId(), controller.get());

    const QRect frame = card->geometry();
    EXPECT_EQ(frame.right() + 1, 1440 - 12);
    EXPECT_EQ(frame.y(), 24 + 10);
    EXPECT_EQ(frame.width(), 380 + 2 * 6);
    // Exactly as high as its content at that width.
    EXPECT_EQ(frame.height(), card->heightForWidth(frame.width()));

    EXPECT_TRUE(card->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(card->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(card->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(card->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(card->isNoteFocused());
    ASSERT_EQ(delayed.size(), 1u);
    EXPECT_EQ(delayed[0].delay, std::chrono::milliseconds(20'000));
    // Nor later: the keyboard stays with the application the user works in until they click into the note.
    test::processEvents();
    EXPECT_FALSE(card->isNoteFocused());
    EXPECT_TRUE(controller->isCountingDown());
}

TEST_F(StopSummaryControllerTest, AsksToBeOnEveryDesktop)
{
    showCard();
    ASSERT_EQ(workspace.onEveryDesktop.size(), 1u);
    EXPECT_EQ(workspace.onEveryDesktop[0], controller->panel()->winId());
}

TEST_F(StopSummaryControllerTest, StepsAsideFromTheOpenCommandCenter)
{
    showCard();
    const QRect panel(1440 - 12 - 360, 24, 360, 500);
    slot.setObstacle(panel);
    EXPECT_EQ(controller->panel()->geometry().right() + 1, panel.x() - 12);
    slot.setObstacle(std::nullopt);
    EXPECT_EQ(controller->panel()->geometry().right() + 1, 1440 - 12);
}

TEST_F(StopSummaryControllerTest, CardSurfaceFollowsTheCompositor)
{
    workspace.composites = true;
    showCard();
    EXPECT_EQ(controller->panel()->surface(), CardSurface::translucent);
    EXPECT_TRUE(controller->panel()->testAttribute(Qt::WA_TranslucentBackground));
    workspace.composites = false;
    showCard();
    EXPECT_EQ(controller->panel()->surface(), CardSurface::opaque);
    EXPECT_FALSE(controller->panel()->testAttribute(Qt::WA_TranslucentBackground));
    // Only the rounded card shows; its clear margin is cut away.
    EXPECT_FALSE(controller->panel()->mask().contains(QPoint(2, 2)));
    EXPECT_TRUE(controller->panel()->mask().contains(controller->panel()->rect().center()));
}

// Every way a card closes emits `closed` exactly once and posts once for a card that was shown.
TEST_F(StopSummaryControllerTest, ResolvesExactlyOnceInEveryPath)
{
    struct Path {
        const char* name;
        QString typed;
        std::function<void(StopSummaryControllerTest&)> close;
        std::optional<QString> delivered;
    };
    const Path paths[] = {
        // The note goes to its owner, who writes it; the card closes once it is written, with nothing left to write.
        { "Return, the note written", u" Done it "_s,
            [](StopSummaryControllerTest& t) {
                QTest::keyClick(t.controller->panel()->noteField(), Qt::Key_Return);
                ASSERT_EQ(t.submissions.size(), 1);
                EXPECT_EQ(t.submissions.at(0).at(1).toString(), u"Done it"_s);
                EXPECT_TRUE(t.closes.isEmpty()) << "the card waits for the write";
                t.controller->noteSaved(t.submissions.at(0).at(0).value<Session>().id());
            },
            std::nullopt },
        { "footer button", QString(),
            [](StopSummaryControllerTest& t) { t.controller->panel()->doneButton()->click(); }, std::nullopt },
        { "automatic close", QString(), [](StopSummaryControllerTest& t) { t.runDelayed(); }, std::nullopt },
        { "quit", u"half a thought"_s, [](StopSummaryControllerTest& t) { t.controller->closeSavingNote(); },
            u"half a thought"_s },
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        resolvedPosts = 0;
        closes.clear();
        submissions.clear();
        const QUuid card = showCard();
        if (!path.typed.isEmpty())
            controller->panel()->noteField()->setText(path.typed);
        path.close(*this);
        ASSERT_EQ(closes.size(), 1);
        EXPECT_EQ(closesOf(card), std::vector { path.delivered });
        EXPECT_EQ(resolvedPosts, 1);
        EXPECT_EQ(controller->panel(), nullptr);
        EXPECT_FALSE(slot.isHeld());

        // Nothing afterwards resolves it again.
        runDelayed();
        controller->closeSavingNote();
        EXPECT_EQ(closes.size(), 1);
        EXPECT_EQ(resolvedPosts, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(visibleCards(), 0);
    }
}

// A note its owner could not write stays on the card with why, taking input again: saved again it closes the card
// once written; cleared, the card closes with nothing to write. While a write is out the card takes no more.
TEST_F(StopSummaryControllerTest, ANoteNotSavedStaysOnTheCardUntilWrittenOrLetGo)
{
    for (const bool letGo : { false, true }) {
        SCOPED_TRACE(letGo ? "let go" : "saved again");
        closes.clear();
        submissions.clear();
        resolvedPosts = 0;
        const QUuid card = showCard();
        StopSummaryView* view = controller->panel();
        const int plainHeight = view->height();
        QTest::keyClicks(view->noteField(), u" Shipped it "_s);
        QTest::keyClick(view->noteField(), Qt::Key_Return);
        ASSERT_EQ(submissions.size(), 1);
        EXPECT_TRUE(view->isSaving());
        EXPECT_TRUE(view->noteField()->isReadOnly());
        EXPECT_FALSE(view->doneButton()->isEnabled());
        QTest::keyClick(view->noteField(), Qt::Key_Return);
        EXPECT_EQ(submissions.size(), 1) << "no second write while the first is out";

        EXPECT_EQ(view->privacyLine(), u"Saved privately with this session."_s);
        controller->noteNotSaved(QUuid::createUuid(), u"another card's"_s, UnsavedNote::kept);
        EXPECT_TRUE(view->isSaving());
        controller->noteNotSaved(card, u"The disk is full."_s, UnsavedNote::kept);
        EXPECT_EQ(controller->panel(), view);
        EXPECT_FALSE(view->isSaving());
        EXPECT_EQ(view->note(), u" Shipped it "_s);
        EXPECT_EQ(view->problem(), u"The disk is full."_s);
        EXPECT_EQ(view->privacyLine(), u"Not saved yet. Closing keeps it to add later."_s);
        EXPECT_TRUE(view->problemLabel()->isVisibleTo(view));
        EXPECT_GT(view->height(), plainHeight) << "the card grows to show why";
        runDelayed();
        EXPECT_TRUE(closes.isEmpty());
        EXPECT_EQ(resolvedPosts, 0);
        EXPECT_TRUE(slot.isHeld());

        if (letGo) {
            view->noteField()->clear();
            view->doneButton()->click();
            EXPECT_EQ(submissions.size(), 1);
        } else {
            QTest::keyClick(view->noteField(), Qt::Key_Return);
            ASSERT_EQ(submissions.size(), 2);
            EXPECT_EQ(submissions.at(1).at(1).toString(), u"Shipped it"_s);
            controller->noteSaved(card);
        }
        EXPECT_EQ(closesOf(card), std::vector<std::optional<QString>> { std::nullopt });
        EXPECT_EQ(controller->panel(), nullptr);
        EXPECT_EQ(resolvedPosts, 1);
        EXPECT_FALSE(slot.isHeld());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The close button closes the card at once, handing back the note as typed: on a fresh card, and on one whose note
// was not saved, whatever the line under its field said would become of it. It does nothing while a write is out.
TEST_F(StopSummaryControllerTest, TheCloseButtonClosesAtOnceWithTheNoteNotYetSaved)
{
    const struct {
        const char* what;
        std::optional<UnsavedNote> failed; // none: a fresh card
        QString line;
    } cases[] = {
        { "fresh", std::nullopt, u"Saved privately with this session."_s },
        { "kept for later", UnsavedNote::kept, u"Not saved yet. Closing keeps it to add later."_s },
        { "written over another", UnsavedNote::writtenOver, u"Not saved yet. Closing writes it over that note."_s },
        { "its session gone", UnsavedNote::shownInPanel, u"Not saved."_s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        closes.clear();
        submissions.clear();
        resolvedPosts = 0;
        const QUuid card = showCard();
        StopSummaryView* view = controller->panel();
        auto* close = view->findChild<QPushButton*>(u"close"_s);
        QTest::keyClicks(view->noteField(), u" Shipped it "_s);
        if (c.failed) {
            QTest::keyClick(view->noteField(), Qt::Key_Return);
            close->click();
            EXPECT_EQ(controller->panel(), view) << "closed while its write was out";
            controller->noteNotSaved(card, u"Why not"_s, *c.failed);
        }
        EXPECT_EQ(view->privacyLine(), c.line);

        close->click();
        EXPECT_EQ(closesOf(card), std::vector<std::optional<QString>> { u"Shipped it"_s });
        EXPECT_EQ(controller->panel(), nullptr);
        EXPECT_EQ(resolvedPosts, 1);
        EXPECT_FALSE(slot.isHeld());
        EXPECT_EQ(submissions.size(), c.failed ? 1 : 0) << "closing is no second save";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A newer card replaces one whose note is being written without handing that note back again (the write carries
// it); one that shows why its note was not saved hands the note back, to be written by its owner.
TEST_F(StopSummaryControllerTest, ANewerCardHandsBackANoteNotYetWrittenOnce)
{
    const QUuid saving = showCard();
    QTest::keyClicks(controller->panel()->noteField(), u"Being written"_s);
    QTest::keyClick(controller->panel()->noteField(), Qt::Key_Return);
    const QUuid refused = showCard();
    EXPECT_EQ(closesOf(saving), std::vector<std::optional<QString>> { std::nullopt });
    controller->noteSaved(saving);
    controller->noteNotSaved(saving, u"late"_s, UnsavedNote::kept);
    ASSERT_NE(controller->panel(), nullptr);
    EXPECT_TRUE(controller->panel()->problem().isEmpty());

    QTest::keyClicks(controller->panel()->noteField(), u"Not written"_s);
    QTest::keyClick(controller->panel()->noteField(), Qt::Key_Return);
    controller->noteNotSaved(refused, u"The disk is full."_s, UnsavedNote::kept);
    showCard();
    EXPECT_EQ(closesOf(refused), std::vector<std::optional<QString>> { u"Not written"_s });
}

TEST_F(StopSummaryControllerTest, WithoutAScreenResolvesAtOnceAndShowsNothing)
{
    screen.reset();
    const QUuid card = showCard();
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(closesOf(card), std::vector<std::optional<QString>> { std::nullopt });
    EXPECT_EQ(controller->panel(), nullptr);
    EXPECT_EQ(resolvedPosts, 0);
    EXPECT_FALSE(slot.isHeld());
    EXPECT_TRUE(delayed.empty());
}

TEST_F(StopSummaryControllerTest, ANewerCardResolvesTheOlderWithWhatWasTypedIntoIt)
{
    const QUuid first = showCard();
    controller->panel()->noteField()->setText(u"  Draft of the first \n"_s);
    const QUuid second = showCard();

    EXPECT_EQ(closesOf(first), std::vector<std::optional<QString>> { u"Draft of the first"_s });
    EXPECT_TRUE(closesOf(second).empty());
    EXPECT_EQ(resolvedPosts, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(visibleCards(), 1);

    // The first card's automatic close (disarmed by the typing anyway) and the second's: only the second closes.
    runDelayed();
    EXPECT_EQ(closesOf(first).size(), 1u);
    EXPECT_EQ(closesOf(second), std::vector<std::optional<QString>> { std::nullopt });
    EXPECT_EQ(resolvedPosts, 2);
}

TEST_F(StopSummaryControllerTest, AnUntouchedOlderCardIsResolvedWithNoneAndItsTimerNeverFires)
{
    const QUuid first = showCard();
    std::function<void()> firstTimer = delayed.front().step;
    const QUuid second = showCard();
    EXPECT_EQ(closesOf(first), std::vector<std::optional<QString>> { std::nullopt });

    firstTimer();
    EXPECT_TRUE(closesOf(second).empty());
    EXPECT_NE(controller->panel(), nullptr);
}

TEST_F(StopSummaryControllerTest, TypingCancelsTheAutomaticCloseForGood)
{
    const QUuid card = showCard();
    EXPECT_TRUE(controller->isCountingDown());
    // At second 19, one character.
    QTest::keyClicks(controller->panel()->noteField(), u"a"_s);
    EXPECT_FALSE(controller->isCountingDown());
    runDelayed();
    EXPECT_TRUE(closes.empty());
    EXPECT_NE(controller->panel(), nullptr);

    // Clearing it again does not bring the countdown back.
    controller->panel()->noteField()->clear();
    EXPECT_FALSE(controller->isCountingDown());
    QTest::keyClick(controller->panel()->noteField(), Qt::Key_Return);
    EXPECT_EQ(closesOf(card), std::vector<std::optional<QString>> { std::nullopt });
}

TEST_F(StopSummaryControllerTest, SpotlightedCardWaitsLongerAndStopsCountingOnceFocused)
{
    showCard(true);
    ASSERT_EQ(delayed.size(), 1u);
    EXPECT_EQ(delayed[0].delay, std::chrono::milliseconds(45'000));
    EXPECT_TRUE(controller->isCountingDown());
    test::processEvents();
    EXPECT_TRUE(controller->panel()->isNoteFocused());
    EXPECT_FALSE(controller->isCountingDown());
    runDelayed();
    EXPECT_TRUE(closes.empty());
}

TEST_F(StopSummaryControllerTest, PushesTheRecoveryCardOutAndLetsItBackAfterwards)
{
    const int recovery = 0;
    int evictions = 0;
    int returns = 0;
    ASSERT_TRUE(slot.request(
        &recovery, TopRightCardSlot::Kind::recovery, [&] { ++evictions; }, [&] { ++returns; }));

    showCard();
    EXPECT_EQ(evictions, 1);
    EXPECT_EQ(returns, 0);
    EXPECT_EQ(slot.holderId(), controller.get());

    controller->panel()->doneButton()->click();
    EXPECT_EQ(returns, 1);
    EXPECT_FALSE(slot.isHeld());
}

TEST_F(StopSummaryControllerTest, ACardOutlivingItsControllerDoesNothing)
{
    showCard();
    QPointer<StopSummaryView> card = controller->panel();
    std::function<void()> timer = delayed.front().step;
    controller.reset();
    EXPECT_FALSE(slot.isHeld());
    timer();
    if (card)
        card->doneButton()->click();
    EXPECT_TRUE(closes.empty());
    EXPECT_EQ(resolvedPosts, 0);
}

// The next card's window is made ahead, unshown, so that a stop only maps it: no native window is made as a card
// comes, the first card of a run or one that comes while another is up alike. Filled and presented, it is the card a
// fresh one is: the same place, size, flags and pixels.
TEST_F(StopSummaryControllerTest, ACardMadeAheadIsOnlyMappedAndIsTheCardAFreshOneIs)
{
    for (bool spotlight : { false, true }) {
        SCOPED_TRACE(spotlight ? "spotlighted" : "plain");
        runAhead();
        QPointer<StopSummaryView> spare = controller->spare();
        ASSERT_NE(spare, nullptr) << "made ahead once the controller is made, and after each card";
        EXPECT_TRUE(spare->testAttribute(Qt::WA_WState_Created));
        EXPECT_FALSE(spare->isVisible());
        EXPECT_EQ(visibleCards(), spotlight ? 1 : 0) << "the plain card is still up when the spotlighted one comes";

        const test::NativeWindowsMade made;
        showCard(spotlight);
        StopSummaryView* card = controller->panel();
        ASSERT_EQ(card, spare.data());
        EXPECT_EQ(made.count, 0) << "a native window was made as the card came";
        EXPECT_EQ(controller->spare(), nullptr);
        EXPECT_EQ(visibleCards(), 1);
        ASSERT_EQ(ahead.size(), 1u) << "the next one is made later";
        EXPECT_EQ(ahead[0].delay, StopSummaryController::aheadDelay);
        // Asked again once mapped: a window manager forgets a withdrawn window's desktop.
        ASSERT_FALSE(workspace.onEveryDesktop.empty());
        EXPECT_EQ(workspace.onEveryDesktop.back(), card->winId());

        TopRightCard::Options options;
        options.workspace = &workspace;
        options.slot = &slot;
        options.availableArea = [this] { return screen; };
        StopSummaryView fresh(card->content(), {}, std::move(options));
        ASSERT_TRUE(fresh.present());
        EXPECT_EQ(card->geometry(), fresh.geometry());
        EXPECT_EQ(card->windowFlags(), fresh.windowFlags());
        // The window's own flags too: the plain card's window takes no focus, the spotlighted one's does.
        EXPECT_EQ(card->windowHandle()->flags(), fresh.windowHandle()->flags());
        EXPECT_EQ(card->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus), !spotlight);
        EXPECT_EQ(card->surface(), fresh.surface());
        EXPECT_EQ(card->grab().toImage(), fresh.grab().toImage());
        fresh.hide();
    }
    controller->closeSavingNote();
}

// A window made for another compositing state, or for the screens as they were, is not used: the card is made at its
// stop as before, and the next is made ahead again.
TEST_F(StopSummaryControllerTest, ACardMadeAheadForOtherScreensOrAnotherSurfaceIsNotUsed)
{
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        { "the compositing manager came", [this] { workspace.composites = !workspace.composites; } },
        { "the main screen changed", [] { emit qApp->primaryScreenChanged(QGuiApplication::primaryScreen()); } },
        { "a screen's resolution changed",
            [] { emit QGuiApplication::primaryScreen()->logicalDotsPerInchChanged(96); } },
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        runAhead();
        QPointer<StopSummaryView> spare = controller->spare();
        ASSERT_NE(spare, nullptr);
        c.change();
        const test::NativeWindowsMade made;
        showCard();
        EXPECT_TRUE(spare.isNull()) << "the window made ahead is kept";
        ASSERT_NE(controller->panel(), nullptr);
        EXPECT_EQ(made.count, 1);
        const bool composites = workspace.hasCompositingManager();
        EXPECT_EQ(controller->panel()->surface(), composites ? CardSurface::translucent : CardSurface::opaque);
        EXPECT_FALSE(ahead.empty()) << "none made ahead again";
        controller->closeSavingNote();
    }
}

// Quitting with a window made ahead takes it away with the controller; its step, still scheduled, then does nothing.
TEST_F(StopSummaryControllerTest, AWindowMadeAheadGoesWithTheController)
{
    runAhead();
    const QPointer<StopSummaryView> spare = controller->spare();
    ASSERT_NE(spare, nullptr);
    showCard();
    ASSERT_EQ(ahead.size(), 1u);
    std::function<void()> next = ahead.front().step;
    controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qsizetype before = QApplication::topLevelWidgets().size();
    next();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before) << "a window made ahead for no controller";
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<StopSummaryView*>(widget), nullptr) << "a card outlived its controller";
}
