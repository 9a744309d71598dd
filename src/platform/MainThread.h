#pragma once

#include <QCoreApplication>
#include <QThread>

namespace forvale {

// Whether the caller runs on the application's main thread, where all state lives; true before the application
// object exists, when there is only one thread of ours. For Q_ASSERT at the top of the methods that change state.
inline bool isMainThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

} // namespace forvale
