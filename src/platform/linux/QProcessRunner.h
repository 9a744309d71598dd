#pragma once

#include "platform/ProcessRunner.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>

namespace forvale {

// Runs tools with QProcess on worker threads of its own. Which file each tool is comes from `setToolPath`; a tool
// without a path (every tool on a stock Linux system) is unavailable. Every child is reaped: a run waits for its
// tool and kills it at the time-out, a launch detaches the tool so the system adopts it.
class QProcessRunner final : public ProcessRunner {
public:
    QProcessRunner();
    // Stops the tools still running and waits for the workers; completions not yet delivered are dropped.
    ~QProcessRunner() override;
    QProcessRunner(const QProcessRunner&) = delete;
    QProcessRunner& operator=(const QProcessRunner&) = delete;

    void setToolPath(SystemTool tool, const QString& path);
    QString toolPath(SystemTool tool) const;
    // How much standard output a run keeps before it stops the tool.
    void setOutputLimit(qsizetype bytes) { m_outputLimit = bytes; }

    bool isAvailable(SystemTool tool) const override;
    void run(SystemTool tool, const QStringList& arguments, std::chrono::milliseconds timeout, const QObject* context,
        std::function<void(const ProcessResult&)> completion) override;
    void launch(SystemTool tool, const QStringList& arguments) override;

private:
    ProcessResult runAndWait(const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout,
        qsizetype outputLimit) const;

    QObject m_mainThread; // completions are queued to it, so they run on the thread that made the runner
    QHash<SystemTool, QString> m_toolPaths;
    qsizetype m_outputLimit = defaultOutputLimit;
    std::atomic<bool> m_stopping = false;
    QThreadPool m_workers;
};

} // namespace forvale
