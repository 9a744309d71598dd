/*
 * Decides which session is practice by keeping an arming flag and a carry-over flag, updated as
 * the tracker reports each start and end.
 */
#include "tracking/PracticeSession.h"

#include <utility>

namespace forvale {

SessionKind PracticeSession::kindOfStart(StartReason reason) const
{
    // A start from a skill switch is practice only when sessionEnded marked the switched-away
    // session as practice; any other start follows the arming.
    const bool practice = reason == StartReason::skillSwitch ? m_continuesAfterSwitch : m_isArmed;
    return practice ? SessionKind::practice : SessionKind::real;
}

void PracticeSession::sessionStarted(const QUuid& sessionId, StartReason reason, SessionKind kind)
{
    // The start that a switch carry was kept for uses it up; an ordinary practice start uses up
    // the arming, so one arming yields one practice session.
    if (reason == StartReason::skillSwitch)
        m_continuesAfterSwitch = false;
    else if (kind == SessionKind::practice)
        m_isArmed = false;
    if (kind == SessionKind::practice)
        m_sessionId = sessionId;
}

bool PracticeSession::sessionEnded(const QUuid& sessionId, StopReason reason)
{
    const bool wasPractice = isPractice(sessionId);
    if (reason == StopReason::skillSwitch) {
        // The id stays set across a switch, and the next start replaces it when that start is
        // practice.
        m_continuesAfterSwitch = wasPractice;
        return wasPractice;
    }
    if (wasPractice)
        m_sessionId.reset();
    return wasPractice;
}

void PracticeSession::forget()
{
    m_sessionId.reset();
    m_continuesAfterSwitch = false;
}

} // namespace forvale
