#include "tracking/PracticeSession.h"

#include <gtest/gtest.h>

#include <vector>

using namespace forvale;

namespace {

// One event in the life of the practice step, with sessions named 1, 2, 3.
struct Step {
    enum Kind {
        arm,
        disarm,
        start,
        end,
        forget,
    } kind;
    int session = 0;
    StartReason startReason = StartReason::user;
    StopReason stopReason = StopReason::user;
    bool endsPractice = false; // what `sessionEnded` answers
};

Step started(int session, StartReason reason = StartReason::user)
{
    return { Step::start, session, reason };
}

Step ended(int session, bool endsPractice, StopReason reason = StopReason::user)
{
    return { Step::end, session, StartReason::user, reason, endsPractice };
}

QUuid idOf(int session)
{
    return QUuid(static_cast<uint>(session), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

} // namespace

TEST(PracticeSession, FollowsThePracticeSessionThroughStartsSwitchesAndEnds)
{
    const Step arm { Step::arm };
    const struct {
        const char* what;
        std::vector<Step> steps;
        int practiceAfter; // 0: none
    } rows[] = {
        { "the armed start is practice until it ends", { arm, started(1), ended(1, true) }, 0 },
        { "an Auto mode start from idle takes it too", { arm, started(1, StartReason::automatic) }, 1 },
        { "without the practice step nothing is practice", { started(1), ended(1, false) }, 0 },
        // The step opened while a session ran: that one is real, the next one started from the step is practice.
        { "armed while a session runs", { arm, ended(1, false), started(2), ended(2, true) }, 0 },
        { "the arming is taken by one start only", { arm, started(1), ended(1, true), started(2), ended(2, false) },
            0 },
        { "disarmed before the start", { arm, { Step::disarm }, started(1), ended(1, false) }, 0 },
        { "disarming keeps a running practice", { arm, started(1), { Step::disarm }, ended(1, true) }, 0 },
        { "a switch hands practice on",
            { arm, started(1), ended(1, true, StopReason::skillSwitch), started(2, StartReason::skillSwitch) }, 2 },
        { "discarding after a switch ends the continued session as practice",
            { arm, started(1), ended(1, true, StopReason::skillSwitch), started(2, StartReason::skillSwitch),
                ended(2, true, StopReason::discardPractice) },
            0 },
        { "a switch of a real session hands nothing on",
            { started(1), ended(1, false, StopReason::skillSwitch), started(2, StartReason::skillSwitch),
                ended(2, false) },
            0 },
        // The switch's new session could not start: what starts next is a real session.
        { "forgotten after a failed switch",
            { arm, started(1), ended(1, true, StopReason::skillSwitch), { Step::forget }, started(2), ended(2, false) },
            0 },
        { "the end of another session leaves practice alone", { arm, started(1), ended(2, false) }, 1 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PracticeSession practice;
        for (const Step& step : row.steps) {
            switch (step.kind) {
            case Step::arm:
                practice.arm();
                break;
            case Step::disarm:
                practice.disarm();
                break;
            case Step::start:
                practice.sessionStarted(idOf(step.session), step.startReason, practice.kindOfStart(step.startReason));
                break;
            case Step::end:
                EXPECT_EQ(practice.sessionEnded(idOf(step.session), step.stopReason), step.endsPractice)
                    << "end of session " << step.session;
                break;
            case Step::forget:
                practice.forget();
                break;
            }
        }
        EXPECT_EQ(practice.sessionId(), row.practiceAfter ? std::optional(idOf(row.practiceAfter)) : std::nullopt);
    }
}

// The kind is decided before the tracker starts the session: the practice step leaving the screen as the session
// starts (the tracker's state moves the welcome on first) changes nothing.
TEST(PracticeSession, KindIsDecidedBeforeTheStart)
{
    PracticeSession practice;
    EXPECT_EQ(practice.kindOfStart(StartReason::hotKey), SessionKind::real);
    practice.arm();
    const SessionKind kind = practice.kindOfStart(StartReason::hotKey);
    EXPECT_EQ(kind, SessionKind::practice);
    EXPECT_EQ(practice.kindOfStart(StartReason::skillSwitch), SessionKind::real); // a real session's switch
    practice.disarm();
    practice.sessionStarted(idOf(1), StartReason::hotKey, kind);
    EXPECT_EQ(practice.sessionId(), idOf(1));
    EXPECT_EQ(practice.kindOfStart(StartReason::user), SessionKind::real);
}
