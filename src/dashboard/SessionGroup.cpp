/*
 * Folds a log of sessions into runs in two directions. grouped walks forward over the whole list,
 * while newest walks back from the end and stops after `count` runs. The joining test is the same
 * in both: same skill, both dates known, and a gap from 0 ms up to but not including 180,000 ms.
 * grouped writes the test inline, and newest calls continues.
 */
#include "dashboard/SessionGroup.h"

namespace forvale {

bool SessionGroup::continues(const Session& previous, const Session& next)
{
    // A missing end on the earlier session or a missing start on the later one always opens a new
    // run.
    if (previous.skillId() != next.skillId() || previous.endedAtMSecs() == Session::noDate
        || next.startedAtMSecs() == Session::noDate)
        return false;
    const qint64 gapMs = next.startedAtMSecs() - previous.endedAtMSecs();
    // The upper bound is exclusive: a gap of exactly 180 s opens a new run, while a gap of 179.999
    // s joins.
    return gapMs >= 0 && gapMs < SessionGroup::maxGapSeconds * 1000;
}

QList<SessionGroup> SessionGroup::grouped(const QList<Session>& sessions)
{
    QList<SessionGroup> runs;
    // Holds the end of the session just read, not of the run. After a merge, the two are the same.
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
        // A new run takes its id, end and seconds from the session that opens it.
        if (!merged)
            runs.append({ session.id(), session.skillId(), session.endedAt(), session.activeSeconds(), manual });
        previousEnd = session.endedAt();
    }
    return runs;
}

QList<SessionGroup> SessionGroup::newest(std::span<const Session> sessions, qsizetype count)
{
    QList<SessionGroup> runs;
    if (count <= 0)
        return runs;
    // Whether two neighbours share a run depends on those two alone, so runs can be closed from the end backwards.
    std::size_t i = sessions.size();
    while (i > 0 && runs.size() < count) {
        const Session& last = sessions[--i];
        // allManual starts true and is ANDed with each session, so any one timed session clears
        // it. The run's end is that of its last session.
        SessionGroup run { {}, last.skillId(), last.endedAt(), 0, true };
        for (;;) {
            const Session& session = sessions[i];
            run.seconds += session.activeSeconds();
            run.allManual = run.allManual && session.source() == Session::sourceManual;
            // Stops at the log's first session, or when the session before does not continue this
            // one.
            if (i == 0 || !continues(sessions[i - 1], session))
                break;
            --i;
        }
        // `i` now points at the run's first session, whose id names the run.
        run.id = sessions[i].id();
        runs.append(run);
    }
    return runs;
}

} // namespace forvale
