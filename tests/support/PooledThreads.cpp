#include "support/PooledThreads.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <algorithm>
#include <utility>

namespace forvale::test {

QMap<QString, qint64> pooledThreadSwitches()
{
    QMap<QString, qint64> switches;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("Thread (pooled)"))
            continue;
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        qint64 total = 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.contains("ctxt_switches:"))
                total += line.split(':').value(1).trimmed().toLongLong();
        }
        switches.insert(task, total);
    }
    return switches;
}

QMap<QString, qint64> pooledThreadsWokenSince(const QMap<QString, qint64>& before)
{
    QMap<QString, qint64> woken = pooledThreadSwitches();
    woken.removeIf([&before](const auto& thread) { return before.value(thread.key(), -1) == thread.value(); });
    // A pool's thread idle for its expiry time wakes once, to end: one that ends within a moment was not helping.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    const auto gone = [&tasks](const QString& id) { return !tasks.exists(id); };
    if (!woken.isEmpty())
        waitUntil([&] { return std::all_of(woken.keyBegin(), woken.keyEnd(), gone); }, 1000);
    woken.removeIf([&gone](const auto& thread) { return gone(thread.key()); });
    return woken;
}

QMap<QString, qint64> pooledThreadSwitchesAtRest()
{
    QThreadPool::globalInstance()->waitForDone();
    // A thread done with its work counts once more as it goes back to sleep: the counts hold still twice in a row.
    QMap<QString, qint64> switches = pooledThreadSwitches();
    int still = 0;
    waitUntil([&] {
        const QMap<QString, qint64> now = pooledThreadSwitches();
        still = now == switches ? still + 1 : 0;
        switches = now;
        return still >= 2;
    });
    return switches;
}

} // namespace forvale::test
