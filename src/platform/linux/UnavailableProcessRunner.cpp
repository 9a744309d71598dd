/*
 * Stands in where no tool exists: each call warns once through an atomic flag, and run queues an
 * empty ProcessResult to the runner's own object, so the completion comes later from the event
 * loop.
 */
#include "platform/linux/UnavailableProcessRunner.h"

#include "platform/linux/Logging.h"

#include <QPointer>

namespace forvale {

void UnavailableProcessRunner::run(SystemTool, const QStringList&, std::chrono::milliseconds, const QObject* context,
    std::function<void(const ProcessResult&)> completion)
{
    warn();
    const bool guarded = context != nullptr;
    QMetaObject::invokeMethod(
        &m_mainThread,
        [guarded, target = QPointer<const QObject>(context), completion = std::move(completion)] {
            // A QPointer alone cannot tell a null context from a destroyed one, hence the separate
            // flag: with no context the completion always runs.
            if (!guarded || target)
                completion(ProcessResult {});
        },
        Qt::QueuedConnection);
}

void UnavailableProcessRunner::launch(SystemTool, const QStringList&)
{
    warn();
}

void UnavailableProcessRunner::warn() const
{
    if (!m_hasWarned.exchange(true))
        qCWarning(lcPlatformLinux, "No Shortcuts tool: the Focus link lists and runs nothing");
}

} // namespace forvale
