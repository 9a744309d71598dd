#include "AppModelRig.h"

#include "closing/StopSummaryController.h"
#include "shell/RecoveryNoticeController.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <future>

#include <gtest/gtest.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

// The model with the real stop card on the rig's corner and a fixed screen; the card's automatic close is captured.
struct StopCardRig {
    StopCardRig()
    {
        rig.stopCard = &card;
        rig.launch();
    }
    ~StopCardRig()
    {
        rig.model.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void stopAfter(qint64 seconds)
    {
        rig.model->toggleForvale();
        rig.work(seconds);
        rig.model->toggleForvale();
    }
    QLineEdit* field() const { return card.panel() ? card.panel()->noteField() : nullptr; }
    // The note's write is done and its outcome is in.
    void settle()
    {
        rig.model->tracker().drainPendingIO();
        QCoreApplication::processEvents();
    }
    QString noteOf(const QUuid& id) const
    {
        for (const Session& session : rig.logged()) {
            if (session.id() == id)
                return session.note();
        }
        return u"<missing>"_s;
    }

    test::AppModelRig rig;
    std::vector<std::function<void()>> autoCloses;
    StopSummaryController card { StopSummaryController::Services {
        rig.settings,
        rig.workspace,
        &rig.slot,
        [] { return std::optional(QRect(0, 24, 1440, 876)); },
        [this](std::chrono::milliseconds, std::function<void()> step) { autoCloses.push_back(std::move(step)); },
    } };
};

} // namespace

TEST(StopCardWiring, EachCardsNoteLandsInItsOwnSession)
{
    StopCardRig stopCard;
    stopCard.stopAfter(300);
    ASSERT_NE(stopCard.field(), nullptr);
    const QUuid first = stopCard.rig.logged().last().id();
    QTest::keyClicks(stopCard.field(), u"Sketched the importer"_s);

    // A second session stopped before the first card was closed: its card replaces the first, which keeps its note.
    stopCard.stopAfter(600);
    const QUuid second = stopCard.rig.logged().last().id();
    ASSERT_NE(first, second);
    EXPECT_EQ(stopCard.noteOf(first), u"Sketched the importer"_s);

    QTest::keyClicks(stopCard.field(), u"  Wired the parser "_s);
    QTest::keyClick(stopCard.field(), Qt::Key_Return);
    EXPECT_EQ(stopCard.card.panel(), nullptr);
    EXPECT_EQ(stopCard.noteOf(second), u"Wired the parser"_s);
    EXPECT_EQ(stopCard.noteOf(first), u"Sketched the importer"_s);
}

// The practice session is not in the log: its card's note goes nowhere, also when the card of a real session replaces
// it, and the real card's note still lands in its own session.
TEST(StopCardWiring, APracticeCardsNoteIsDroppedWhenARealCardReplacesIt)
{
    StopCardRig stopCard;
    stopCard.rig.model->beginPracticeSession();
    stopCard.stopAfter(90);
    ASSERT_NE(stopCard.field(), nullptr);
    EXPECT_TRUE(stopCard.rig.logged().isEmpty());
    QTest::keyClicks(stopCard.field(), u"Tried the capsule"_s);

    stopCard.rig.model->endPracticeStep();
    stopCard.stopAfter(300);
    ASSERT_EQ(stopCard.rig.logged().size(), 1);
    EXPECT_FALSE(stopCard.rig.model->lastActionNote()) << "nothing failed: the practice note was never written";
    QTest::keyClicks(stopCard.field(), u"Real work"_s);
    QTest::keyClick(stopCard.field(), Qt::Key_Return);
    EXPECT_EQ(stopCard.rig.logged().last().note(), u"Real work"_s);
}

TEST(StopCardWiring, UntouchedCardClosesByItselfAndWritesNothing)
{
    StopCardRig stopCard;
    stopCard.stopAfter(300);
    ASSERT_EQ(stopCard.autoCloses.size(), 1u);
    stopCard.autoCloses.front()();
    EXPECT_EQ(stopCard.card.panel(), nullptr);
    EXPECT_EQ(stopCard.rig.logged().last().note(), QString());
}

TEST(StopCardWiring, QuittingWithACardUpSavesWhatWasTyped)
{
    StopCardRig stopCard;
    stopCard.stopAfter(300);
    QTest::keyClicks(stopCard.field(), u"Half done"_s);
    stopCard.rig.model->quit();
    EXPECT_EQ(stopCard.rig.terminateCalls, 1);
    EXPECT_EQ(stopCard.rig.logged().last().note(), u"Half done"_s);
}

TEST(StopCardWiring, AFailedNoteSaysSoInThePanel)
{
    StopCardRig stopCard;
    stopCard.stopAfter(300);
    QTest::keyClicks(stopCard.field(), u"Lost?"_s);
    QFile::remove(AppPaths::sessionsFile());
    stopCard.card.panel()->doneButton()->click();
    stopCard.settle();
    EXPECT_EQ(stopCard.rig.noteText(), u"The session was saved, but its note could not be added."_s);
}

// Return on the card hands the note to the tracker's queue and comes back at once: here the queue is held up by
// earlier work, which a card waiting for the write would never let finish in time.
TEST(StopCardWiring, TheNoteIsWrittenWithoutHoldingUpTheCard)
{
    StopCardRig stopCard;
    stopCard.stopAfter(300);
    const QUuid id = stopCard.rig.logged().last().id();
    std::promise<void> release;
    std::future<void> released = release.get_future();
    std::atomic<bool> heldTooLong = false;
    stopCard.rig.model->tracker().ioQueue().async(
        [&] { heldTooLong = released.wait_for(std::chrono::seconds(5)) == std::future_status::timeout; });
    QTest::keyClicks(stopCard.field(), u"Written later"_s);
    QTest::keyClick(stopCard.field(), Qt::Key_Return);
    EXPECT_EQ(stopCard.card.panel(), nullptr);
    release.set_value();
    stopCard.settle();
    EXPECT_FALSE(heldTooLong) << "the card waited for the write";
    EXPECT_EQ(stopCard.noteOf(id), u"Written later"_s);
    EXPECT_FALSE(stopCard.rig.noteText());
}

// Another program changed the session's line after it was logged: the card's note does not overwrite that change,
// and the panel says the note was not added.
TEST(StopCardWiring, ANoteForALineChangedElsewhereIsNotWrittenOverIt)
{
    StopCardRig stopCard;
    stopCard.stopAfter(300);
    const Session logged = stopCard.rig.logged().last();
    QFile file(AppPaths::sessionsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(*TrackerJson::encode(logged.withNote(u"From the other machine"_s)) + '\n');
    file.close();
    QTest::keyClicks(stopCard.field(), u"Mine"_s);
    QTest::keyClick(stopCard.field(), Qt::Key_Return);
    stopCard.settle();
    EXPECT_EQ(stopCard.noteOf(logged.id()), u"From the other machine"_s);
    EXPECT_EQ(stopCard.rig.noteText(), u"The session was saved, but its note could not be added."_s);
}

TEST(StopCardWiring, TheRecoveryCardStepsOutForTheStopCardAndComesBack)
{
    StopCardRig stopCard;
    RecoveryNoticeController& recovery = stopCard.rig.model->recovery();
    const QDateTime start = stopCard.rig.clock.now().addSecs(-4000);
    recovery.show(Session(QUuid::createUuid(), stopCard.rig.model->catalogue().skills().constFirst().id(), start,
        start.addSecs(900), 900, QString(), Session::sourceMacApp));
    ASSERT_TRUE(recovery.isShown());

    stopCard.stopAfter(300);
    EXPECT_FALSE(recovery.isShown());
    EXPECT_EQ(stopCard.rig.slot.holderKind(), TopRightCardSlot::Kind::summary);

    stopCard.card.panel()->doneButton()->click();
    EXPECT_TRUE(recovery.isShown());
    EXPECT_EQ(stopCard.rig.slot.holderKind(), TopRightCardSlot::Kind::recovery);
}
