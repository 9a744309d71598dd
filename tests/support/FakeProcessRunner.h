#pragma once

#include "platform/ProcessRunner.h"

#include <QList>
#include <QPointer>

namespace forvale::test {

// Records what would have been run; runs stay pending until the test answers them, on the main thread.
class FakeProcessRunner final : public ProcessRunner {
public:
    struct Call {
        SystemTool tool;
        QStringList arguments;
        std::chrono::milliseconds timeout { 0 };
    };

    bool available = true;
    QList<Call> runs;
    QList<Call> launches;

    bool isAvailable(SystemTool) const override { return available; }

    void run(SystemTool tool, const QStringList& arguments, std::chrono::milliseconds timeout, const QObject* context,
        std::function<void(const ProcessResult&)> completion) override
    {
        runs.append({ tool, arguments, timeout });
        m_pending.append({ context != nullptr, QPointer<const QObject>(context), std::move(completion) });
    }

    void launch(SystemTool tool, const QStringList& arguments) override
    {
        if (available)
            launches.append({ tool, arguments, {} });
    }

    qsizetype pendingCount() const { return m_pending.size(); }

    // Completes the oldest pending run with `result` (an unavailable runner completes it as not started).
    void answer(ProcessResult result)
    {
        if (m_pending.isEmpty())
            return;
        Pending pending = m_pending.takeFirst();
        if (!available)
            result = ProcessResult {};
        if (!pending.guarded || pending.context)
            pending.completion(result);
    }

    static ProcessResult exitedWith(int exitCode, const QByteArray& output = {})
    {
        ProcessResult result;
        result.started = true;
        result.exited = true;
        result.exitCode = exitCode;
        result.standardOutput = output;
        return result;
    }

private:
    struct Pending {
        bool guarded;
        QPointer<const QObject> context;
        std::function<void(const ProcessResult&)> completion;
    };
    QList<Pending> m_pending;
};

} // namespace forvale::test
