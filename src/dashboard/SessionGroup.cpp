#include "dashboard/SessionGroup.h"

namespace forvale {

QList<SessionGroup> SessionGroup::grouped(const QList<Session>& sessions)
{
    QList<SessionGroup> runs;
    QDateTime previousEnd;
    for (const Session& session : sessions) {
        const bool manual = session.source() == Session::sourceManual;
        bool merged = false;
        if (!runs.isEmpty() && runs.last().skillId == session.skillId() && previousEnd.isValid()
            && session.startedAt().isValid()) {
            // In milliseconds, so a start half a second before the previous end is a negative gap, not zero.
            const qint64 gapMs = previousEnd.msecsTo(session.startedAt());
            if (gapMs >= 0 && gapMs < maxGapSeconds * 1000) {
                SessionGroup& run = runs.last();
                run.seconds += session.activeSeconds();
                run.endedAt = session.endedAt();
                run.allManual = run.allManual && manual;
                merged = true;
            }
        }
        if (!merged)
            runs.append({ session.id(), session.skillId(), session.endedAt(), session.activeSeconds(), manual });
        previousEnd = session.endedAt();
    }
    return runs;
}

} // namespace forvale
