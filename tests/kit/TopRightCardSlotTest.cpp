#include "kit/TopRightCardSlot.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

using namespace forvale;
using Kind = TopRightCardSlot::Kind;

namespace {

// A card's controller as the slot sees it: an identity, and closures that note when they run.
struct Card {
    QString name;
    QStringList* log;

    TopRightCardSlot::Owner owner() const { return this; }
    std::function<void()> evict() const
    {
        return [this] { log->append(name + QStringLiteral(".evict")); };
    }
    std::function<void()> represent() const
    {
        return [this] { log->append(name + QStringLiteral(".represent")); };
    }
    bool request(TopRightCardSlot& slot, Kind kind) const { return slot.request(owner(), kind, evict(), represent()); }
};

const char* kindName(std::optional<Kind> kind)
{
    if (!kind)
        return "none";
    switch (*kind) {
    case Kind::prompt:
        return "prompt";
    case Kind::recovery:
        return "recovery";
    case Kind::summary:
        return "summary";
    }
    return "?";
}

} // namespace

// Every cell of the outcome table: holder A (or none) against a request by another owner B. Whose card comes
// back is seen by releasing the slot from whoever holds it afterwards.
TEST(TopRightCardSlot, OutcomeOfEveryHolderAgainstEveryRequest)
{
    enum class Back { nobody, holder, requester };
    struct Case {
        std::optional<Kind> holder;
        Kind request;
        bool granted;
        bool holderEvicted;
        Back comesBack;
    };
    const Case cases[] = {
        { std::nullopt, Kind::prompt, true, false, Back::nobody },
        { std::nullopt, Kind::recovery, true, false, Back::nobody },
        { std::nullopt, Kind::summary, true, false, Back::nobody },
        { Kind::prompt, Kind::prompt, false, false, Back::nobody },
        { Kind::prompt, Kind::recovery, true, true, Back::nobody },
        { Kind::prompt, Kind::summary, true, true, Back::nobody },
        { Kind::recovery, Kind::prompt, false, false, Back::nobody },
        { Kind::recovery, Kind::recovery, false, false, Back::requester },
        { Kind::recovery, Kind::summary, true, true, Back::holder },
        { Kind::summary, Kind::prompt, false, false, Back::nobody },
        { Kind::summary, Kind::recovery, false, false, Back::requester },
        { Kind::summary, Kind::summary, false, false, Back::nobody },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kindName(c.holder)) + " holding, " + kindName(c.request) + " requested");
        TopRightCardSlot slot;
        QStringList log;
        const Card a { QStringLiteral("A"), &log };
        const Card b { QStringLiteral("B"), &log };
        if (c.holder) {
            ASSERT_TRUE(a.request(slot, *c.holder));
        }

        EXPECT_EQ(b.request(slot, c.request), c.granted);
        EXPECT_EQ(log, c.holderEvicted ? QStringList { QStringLiteral("A.evict") } : QStringList {});
        const Card& nowHolding = c.granted ? b : a;
        EXPECT_EQ(slot.holderId(), nowHolding.owner());
        EXPECT_EQ(slot.holderKind(), c.granted ? std::optional(c.request) : c.holder);

        log.clear();
        slot.release(nowHolding.owner());
        EXPECT_FALSE(slot.isHeld());
        switch (c.comesBack) {
        case Back::nobody:
            EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char(' ')).toStdString();
            break;
        case Back::holder:
            EXPECT_EQ(log, QStringList { QStringLiteral("A.represent") });
            break;
        case Back::requester:
            EXPECT_EQ(log, QStringList { QStringLiteral("B.represent") });
            break;
        }
        EXPECT_FALSE(slot.hasQueued());
    }
}

TEST(TopRightCardSlot, EvictedRecoveryCardShowsAgainWhenTheStopCardReleases)
{
    TopRightCardSlot slot;
    QStringList log;
    const Card stopCard { QStringLiteral("stop"), &log };
    int recoveryEvicted = 0;
    int recoveryShown = 0;
    int recoveryOwner = 0;
    // The recovery card shows itself again by asking for the slot, as its controller does.
    std::function<void()> showRecovery = [&] {
        ++recoveryShown;
        slot.request(
            &recoveryOwner, Kind::recovery, [&] { ++recoveryEvicted; }, showRecovery);
    };
    showRecovery();
    ASSERT_EQ(slot.holderId(), &recoveryOwner);

    EXPECT_TRUE(stopCard.request(slot, Kind::summary));
    EXPECT_EQ(recoveryEvicted, 1);
    EXPECT_EQ(recoveryShown, 1);

    // The evicted card closing releases harmlessly: the stop card keeps the slot, the recovery card still waits.
    slot.release(&recoveryOwner);
    EXPECT_EQ(slot.holderId(), stopCard.owner());
    EXPECT_TRUE(slot.hasQueued());

    slot.release(stopCard.owner());
    EXPECT_EQ(recoveryShown, 2);
    EXPECT_EQ(slot.holderId(), &recoveryOwner);
    EXPECT_EQ(slot.holderKind(), Kind::recovery);
    EXPECT_FALSE(slot.hasQueued());

    // Consumed once: the recovery card's own release brings nothing back.
    slot.release(&recoveryOwner);
    EXPECT_EQ(recoveryShown, 2);
    EXPECT_FALSE(slot.isHeld());
}

TEST(TopRightCardSlot, ForgottenRecoveryCardDoesNotComeBack)
{
    TopRightCardSlot slot;
    QStringList log;
    const Card recovery { QStringLiteral("recovery"), &log };
    const Card stopCard { QStringLiteral("stop"), &log };
    const Card other { QStringLiteral("other"), &log };

    ASSERT_TRUE(recovery.request(slot, Kind::recovery));
    ASSERT_TRUE(stopCard.request(slot, Kind::summary));
    ASSERT_TRUE(slot.hasQueued());

    // Only the owner that queued the closure can drop it, and the holder stays.
    slot.forget(other.owner());
    slot.forget(stopCard.owner());
    EXPECT_TRUE(slot.hasQueued());
    slot.forget(recovery.owner());
    EXPECT_FALSE(slot.hasQueued());
    EXPECT_EQ(slot.holderId(), stopCard.owner());

    slot.release(stopCard.owner());
    EXPECT_EQ(log, QStringList { QStringLiteral("recovery.evict") });
    EXPECT_FALSE(slot.isHeld());
}

TEST(TopRightCardSlot, ForgetAlsoDropsARefusedRecoveryCard)
{
    TopRightCardSlot slot;
    QStringList log;
    const Card recovery { QStringLiteral("recovery"), &log };
    const Card stopCard { QStringLiteral("stop"), &log };
    ASSERT_TRUE(stopCard.request(slot, Kind::summary));
    ASSERT_FALSE(recovery.request(slot, Kind::recovery));
    slot.forget(recovery.owner());
    slot.release(stopCard.owner());
    EXPECT_TRUE(log.isEmpty());
}

TEST(TopRightCardSlot, HolderAskingAgainIsGrantedWithoutEvictionAndKeepsTheQueue)
{
    TopRightCardSlot slot;
    QStringList log;
    const Card stopCard { QStringLiteral("stop"), &log };
    const Card recovery { QStringLiteral("recovery"), &log };
    ASSERT_TRUE(stopCard.request(slot, Kind::summary));
    ASSERT_FALSE(recovery.request(slot, Kind::recovery));

    // A second stop card replaces the first in place, with its own evict closure.
    int secondEvicts = 0;
    EXPECT_TRUE(slot.request(stopCard.owner(), Kind::summary, [&] { ++secondEvicts; }));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(slot.hasQueued());

    // Asking again with a lower kind replaces the kind too, so a higher card may now push it out.
    EXPECT_TRUE(slot.request(stopCard.owner(), Kind::prompt, [&] { ++secondEvicts; }));
    EXPECT_EQ(slot.holderKind(), Kind::prompt);
    const Card other { QStringLiteral("other"), &log };
    EXPECT_TRUE(other.request(slot, Kind::summary));
    EXPECT_EQ(secondEvicts, 1);
    EXPECT_TRUE(log.isEmpty()) << "the replaced evict closure must not run";

    slot.release(other.owner());
    EXPECT_EQ(log, QStringList { QStringLiteral("recovery.represent") });
}

TEST(TopRightCardSlot, ReleaseFromInsideEvictChangesNothing)
{
    TopRightCardSlot slot;
    int recoveryOwner = 0;
    int stopOwner = 0;
    int represented = 0;
    slot.request(
        &recoveryOwner, Kind::recovery, [&] { slot.release(&recoveryOwner); }, [&] { ++represented; });

    EXPECT_TRUE(slot.request(&stopOwner, Kind::summary, [] {}));
    EXPECT_EQ(represented, 0) << "the queued closure waits for the card that took the slot";
    EXPECT_EQ(slot.holderId(), &stopOwner);
    EXPECT_TRUE(slot.hasQueued());

    slot.release(&stopOwner);
    EXPECT_EQ(represented, 1);
}

TEST(TopRightCardSlot, ReleaseByAnotherOwnerLeavesHolderAndQueue)
{
    TopRightCardSlot slot;
    QStringList log;
    const Card prompt { QStringLiteral("prompt"), &log };
    const Card recovery { QStringLiteral("recovery"), &log };
    const Card stopCard { QStringLiteral("stop"), &log };
    ASSERT_TRUE(stopCard.request(slot, Kind::summary));
    ASSERT_FALSE(recovery.request(slot, Kind::recovery));
    ASSERT_FALSE(prompt.request(slot, Kind::prompt));

    slot.release(prompt.owner());
    slot.release(recovery.owner());
    EXPECT_EQ(slot.holderId(), stopCard.owner());
    EXPECT_TRUE(slot.hasQueued());
    EXPECT_TRUE(log.isEmpty());

    // Nothing of the refused prompt was kept: only the recovery card comes back.
    slot.release(stopCard.owner());
    EXPECT_EQ(log, QStringList { QStringLiteral("recovery.represent") });

    // Releasing a free slot does nothing.
    slot.release(stopCard.owner());
    EXPECT_EQ(log.size(), 1);
}

TEST(TopRightCardSlot, LatestRefusedRecoveryReplacesTheWaitingOne)
{
    TopRightCardSlot slot;
    QStringList log;
    const Card first { QStringLiteral("first"), &log };
    const Card second { QStringLiteral("second"), &log };
    const Card third { QStringLiteral("third"), &log };
    ASSERT_TRUE(first.request(slot, Kind::recovery));
    EXPECT_FALSE(second.request(slot, Kind::recovery));
    EXPECT_FALSE(third.request(slot, Kind::recovery));
    slot.release(first.owner());
    EXPECT_EQ(log, QStringList { QStringLiteral("third.represent") });

    // A refused recovery request without a closure to show it again clears what was waiting.
    log.clear();
    ASSERT_TRUE(first.request(slot, Kind::summary));
    ASSERT_FALSE(second.request(slot, Kind::recovery));
    EXPECT_FALSE(slot.request(third.owner(), Kind::recovery, third.evict()));
    EXPECT_FALSE(slot.hasQueued());
    slot.release(first.owner());
    EXPECT_TRUE(log.isEmpty());
}

TEST(TopRightCardSlot, KindsFromRawValues)
{
    EXPECT_EQ(TopRightCardSlot::kindFromRawValue(0), Kind::prompt);
    EXPECT_EQ(TopRightCardSlot::kindFromRawValue(1), Kind::recovery);
    EXPECT_EQ(TopRightCardSlot::kindFromRawValue(2), Kind::summary);
    EXPECT_EQ(TopRightCardSlot::kindFromRawValue(-1), std::nullopt);
    EXPECT_EQ(TopRightCardSlot::kindFromRawValue(3), std::nullopt);
}

TEST(TopRightCardSlot, ObstacleChangesReachEveryObserverOnce)
{
    TopRightCardSlot slot;
    QStringList log;
    const int first = 0;
    const int second = 0;
    slot.observeObstacle(&first, [&] { log.append(QStringLiteral("first")); });
    slot.observeObstacle(&second, [&] { log.append(QStringLiteral("second")); });
    EXPECT_EQ(slot.obstacle(), std::nullopt);

    const QRect panel(1052, 32, 376, 520);
    slot.setObstacle(panel);
    EXPECT_EQ(slot.obstacle(), panel);
    EXPECT_EQ(log, QStringList({ QStringLiteral("first"), QStringLiteral("second") }));

    log.clear();
    slot.setObstacle(panel);
    EXPECT_TRUE(log.isEmpty()) << "the same frame again is no change";

    // Observing again replaces the closure; an owner that stopped hears nothing more.
    slot.observeObstacle(&first, [&] { log.append(QStringLiteral("first again")); });
    slot.stopObservingObstacle(&second);
    slot.setObstacle(panel.translated(0, 10));
    EXPECT_EQ(log, QStringList({ QStringLiteral("first again") }));

    log.clear();
    slot.setObstacle(std::nullopt);
    EXPECT_EQ(slot.obstacle(), std::nullopt);
    EXPECT_EQ(log, QStringList({ QStringLiteral("first again") }));
}

TEST(TopRightCardSlot, ObserverThatStopsAnotherDuringAChangeSkipsIt)
{
    TopRightCardSlot slot;
    QStringList log;
    const int first = 0;
    const int second = 0;
    const int third = 0;
    slot.observeObstacle(&first, [&] {
        log.append(QStringLiteral("first"));
        // A card closing as the panel opens takes another observer with it and brings a new one.
        slot.stopObservingObstacle(&second);
        slot.stopObservingObstacle(&first);
        slot.observeObstacle(&third, [&] { log.append(QStringLiteral("third")); });
    });
    slot.observeObstacle(&second, [&] { log.append(QStringLiteral("second")); });

    slot.setObstacle(QRect(0, 0, 10, 10));
    EXPECT_EQ(log, QStringList({ QStringLiteral("first") }));

    log.clear();
    slot.setObstacle(std::nullopt);
    EXPECT_EQ(log, QStringList({ QStringLiteral("third") }));
}
