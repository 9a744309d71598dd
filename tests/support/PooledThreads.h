#pragma once

#include <QMap>
#include <QString>

namespace forvale::test {

// How often each of Qt's pooled threads has been switched to so far, by thread id: a thread woken to help paint
// shows here.
QMap<QString, qint64> pooledThreadSwitches();

// The same, once the pool has finished what earlier tests gave it and its threads have gone back to sleep, so that
// what a test counts from here is its own.
QMap<QString, qint64> pooledThreadSwitchesAtRest();

// The pooled threads switched to since `before` was counted, with their counts now: a thread that came or counts
// more. One gone since is left out: a pool's thread ends once it has been idle for its expiry time, and another
// pool's (an earlier test's) may end in the middle of a test. It wakes once to end, so one that ends within a second
// of the count is left out too.
QMap<QString, qint64> pooledThreadsWokenSince(const QMap<QString, qint64>& before);

} // namespace forvale::test
