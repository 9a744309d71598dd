#pragma once

#include "tracking/Session.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <span>

namespace forvale {

// A run of work: back-to-back sessions of one skill, less than three minutes apart, read as one row. A run keeps
// neither its start nor the ids of its later sessions.
struct SessionGroup {
    // A session starting this many seconds or more after the previous one ended opens a new run.
    static constexpr qint64 maxGapSeconds = 180;

    QUuid id; // the run's first session
    QString skillId;
    QDateTime endedAt; // the end of the run's last session
    qint64 seconds = 0; // the active seconds of all its sessions
    bool allManual = false; // every session of the run was typed in by hand

    friend bool operator==(const SessionGroup&, const SessionGroup&) = default;

    // Folds sessions, read in the order given, into runs: a session joins the last run when it has the same skill
    // and starts 0 to 179 seconds after the session before it ended; an earlier start (a negative gap), a longer
    // gap or another skill opens a new run. Callers pass the log sorted by end time, oldest first; given newest
    // first, every gap is negative and every session is a run of its own.
    static QList<SessionGroup> grouped(const QList<Session>& sessions);
    // Whether `next`, read right after `previous`, goes on with the run `previous` ends.
    static bool continues(const Session& previous, const Session& next);
    // The last `count` runs that `grouped` gives, newest first, found by walking back from the end: the cost
    // follows the sessions of those runs, not the length of the history.
    static QList<SessionGroup> newest(std::span<const Session> sessions, qsizetype count);
};

} // namespace forvale
