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

} // namespace forvale::test
