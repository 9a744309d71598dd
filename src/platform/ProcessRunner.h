#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>

namespace forvale {

// The command-line tools the application runs. Where a tool does not exist on this system the runner reports it
// unavailable: a run then ends at once as not started and a launch does nothing.
enum class SystemTool {
    shortcuts, // lists Shortcuts ("list") and runs one ("run" followed by its name)
};

struct ProcessResult {
    bool started = false; // the tool was found and launched
    bool exited = false; // it ended by itself, neither killed at the time-out nor crashed
    int exitCode = -1;
    bool outputTruncated = false; // standard output passed the size limit and the tool was stopped
    QByteArray standardOutput; // standard error is always discarded

    bool succeeded() const { return started && exited && exitCode == 0 && !outputTruncated; }
};

// Runs the platform's command-line tools. Arguments are passed as a list, each one argument, never through a shell,
// so no stored name can change the command.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;

    virtual bool isAvailable(SystemTool tool) const = 0;

    // Runs the tool off the main thread and reads its standard output; a tool still running after `timeout` is
    // stopped. `completion` runs on the main thread, and not at all once `context` is gone.
    virtual void run(SystemTool tool, const QStringList& arguments, std::chrono::milliseconds timeout,
        const QObject* context, std::function<void(const ProcessResult&)> completion)
        = 0;

    // Starts the tool and lets it go: its output is discarded, it is never waited for and a failure to start is
    // ignored. Returns at once.
    virtual void launch(SystemTool tool, const QStringList& arguments) = 0;
};

} // namespace forvale
