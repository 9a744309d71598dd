#include "tracking/PracticeSession.h"

#include <utility>

namespace forvale {

void PracticeSession::sessionStarted(const QUuid& sessionId, StartReason reason)
{
    if (reason == StartReason::skillSwitch) {
        if (std::exchange(m_continuesAfterSwitch, false))
            m_sessionId = sessionId;
        return;
    }
    if (std::exchange(m_isArmed, false))
        m_sessionId = sessionId;
}

bool PracticeSession::sessionEnded(const QUuid& sessionId, StopReason reason)
{
    const bool wasPractice = isPractice(sessionId);
    if (reason == StopReason::skillSwitch) {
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
