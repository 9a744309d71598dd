#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define FORVALE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FORVALE_THREAD_SANITIZER 1
#endif
#endif
#if defined(FORVALE_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

namespace forvale {

// Whether the caller runs on the application's main thread, where all state lives; true before the application
// object exists, when there is only one thread of ours. For Q_ASSERT at the top of the methods that change state.
inline bool isMainThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

#if defined(FORVALE_THREAD_SANITIZER)
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

// Hands the work to `enqueue`, which passes it into the uninstrumented Qt to run on another thread: everything
// written before the hand-off is seen by the work. ThreadSanitizer cannot see that hand-off, which happens under a
// lock inside Qt, so it is told here: a release before it, an acquire when the work runs. The wrapper Qt keeps of the
// work is made in our code after the release, so its making is left out of the sanitizer's view; what it carries is
// only the work. Elsewhere the calls compile to nothing.
template <typename Work, typename Enqueue> void handOffThroughQt(Work&& work, Enqueue&& enqueue)
{
    auto job = std::make_shared<std::decay_t<Work>>(std::forward<Work>(work));
#if defined(FORVALE_THREAD_SANITIZER)
    __tsan_release(job.get());
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
    enqueue([job = std::move(job)] {
#if defined(FORVALE_THREAD_SANITIZER)
        __tsan_acquire(job.get());
#endif
        (*job)();
    });
#if defined(FORVALE_THREAD_SANITIZER)
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
#endif
}

// Runs the work later on the thread the context lives on (the main thread, for every caller), through Qt's event
// queue; dropped unrun when the context is destroyed first. The way back from a worker thread: everything the worker
// wrote before the post is seen by the work.
template <typename Work> void postToThreadOf(QObject* context, Work&& work)
{
    handOffThroughQt(std::forward<Work>(work),
        [context](auto job) { QMetaObject::invokeMethod(context, std::move(job), Qt::QueuedConnection); });
}

// Runs the work on a thread of Qt's global pool, which hands it to a thread it already has: everything the caller
// wrote before the start is seen by the work.
template <typename Work> void startOnThreadPool(Work&& work)
{
    handOffThroughQt(std::forward<Work>(work), [](auto job) { QThreadPool::globalInstance()->start(std::move(job)); });
}

// The same on the given pool.
template <typename Work> void startOnThreadPool(QThreadPool& pool, Work&& work)
{
    handOffThroughQt(std::forward<Work>(work), [&pool](auto job) { pool.start(std::move(job)); });
}

// Runs the work on the thread the context lives on and waits until it has run: for a worker that needs the main
// thread's answer. The hand-off is told to ThreadSanitizer both ways, as postToThreadOf tells it one way.
template <typename Work> void runOnThreadOfAndWait(QObject* context, Work&& work)
{
    auto* job = &work; // stays on the caller's stack until the work has run
#if defined(FORVALE_THREAD_SANITIZER)
    __tsan_release(job);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
    QMetaObject::invokeMethod(
        context,
        [job] {
#if defined(FORVALE_THREAD_SANITIZER)
            __tsan_acquire(job);
#endif
            (*job)();
#if defined(FORVALE_THREAD_SANITIZER)
            __tsan_release(job);
#endif
        },
        Qt::BlockingQueuedConnection);
#if defined(FORVALE_THREAD_SANITIZER)
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    __tsan_acquire(job);
#endif
}

} // namespace forvale
