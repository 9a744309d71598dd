#pragma once

#include "tracking/SessionReason.h"

#include <QUuid>

#include <optional>

namespace forvale {

// Which session is the welcome's practice session: armed while the practice step is on screen, decided for each
// session as it starts (the next one to start from idle while armed), handed on across a skill switch to the session
// that continues it, and given up when that session ends. Only the session named here is practice: the tracker keeps
// it off the disk. Plain state, fed with the tracker's start and end events; the onboarding owns it.
class PracticeSession {
public:
    // The practice step is on screen: the next session to start from idle is practice, also when another session
    // still runs now and is stopped first.
    void arm() { m_isArmed = true; }
    // The practice step is over: a later start is a real session. One already running stays practice.
    void disarm() { m_isArmed = false; }
    bool isArmed() const { return m_isArmed; }

    // What a session about to start for `reason` is, decided before the tracker starts it.
    SessionKind kindOfStart(StartReason reason) const;
    // The tracker started the session `sessionId` of that kind.
    void sessionStarted(const QUuid& sessionId, StartReason reason, SessionKind kind);
    // The tracker ended the session `sessionId`; true when it was the practice session. After a skill switch the
    // session that continues it is practice in turn; any other end gives practice up.
    bool sessionEnded(const QUuid& sessionId, StopReason reason);
    // Nothing is practice any more (the data was erased, a switch could not start the next session).
    void forget();

    // The practice session's id while it runs.
    const std::optional<QUuid>& sessionId() const { return m_sessionId; }
    bool isPractice(const QUuid& sessionId) const { return m_sessionId == sessionId; }

private:
    bool m_isArmed = false;
    std::optional<QUuid> m_sessionId;
    bool m_continuesAfterSwitch = false;
};

} // namespace forvale
