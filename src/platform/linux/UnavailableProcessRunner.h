#pragma once

#include "platform/ProcessRunner.h"

#include <QObject>

#include <atomic>

namespace forvale {

// Linux has no Shortcuts tool, so the Focus link lists nothing and runs nothing: a run completes as not started, a
// launch does nothing.
class UnavailableProcessRunner final : public ProcessRunner {
public:
    bool isAvailable(SystemTool) const override { return false; }
    // Completes from the event loop, as a run that failed to start would, and not at all once `context` is gone.
    void run(SystemTool tool, const QStringList& arguments, std::chrono::milliseconds timeout, const QObject* context,
        std::function<void(const ProcessResult&)> completion) override;
    void launch(SystemTool tool, const QStringList& arguments) override;

private:
    // Says so once, at the first run or launch.
    void warn() const;

    QObject m_mainThread; // completions are queued to it, so they run on the thread that made the runner
    mutable std::atomic<bool> m_hasWarned = false;
};

} // namespace forvale
