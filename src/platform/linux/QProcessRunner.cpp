#include "platform/linux/QProcessRunner.h"

#include "platform/linux/Logging.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

namespace forvale {

namespace {

// How often a waiting worker looks at the stop flag, the deadline and the amount of output.
constexpr int sliceMs = 50;
constexpr int startTimeoutMs = 5000;

void discardStandardStreams(QProcess& process, bool discardOutput)
{
    process.setStandardInputFile(QProcess::nullDevice());
    if (discardOutput)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
}

void warnUnavailable(SystemTool tool, const QString& path)
{
    const char* name = tool == SystemTool::shortcuts ? "shortcuts" : "extended attributes";
    qCWarning(lcPlatformLinux, "The %s tool is unavailable (no executable at \"%s\")", name, qUtf8Printable(path));
}

} // namespace

QProcessRunner::QProcessRunner()
{
    m_workers.setMaxThreadCount(4);
}

QProcessRunner::~QProcessRunner()
{
    m_stopping = true;
    m_workers.waitForDone();
}

void QProcessRunner::setToolPath(SystemTool tool, const QString& path)
{
    m_toolPaths.insert(tool, path);
}

QString QProcessRunner::toolPath(SystemTool tool) const
{
    return m_toolPaths.value(tool);
}

bool QProcessRunner::isAvailable(SystemTool tool) const
{
    const QString path = toolPath(tool);
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

void QProcessRunner::run(SystemTool tool, const QStringList& arguments, std::chrono::milliseconds timeout,
    const QObject* context, std::function<void(const ProcessResult&)> completion)
{
    const bool guarded = context != nullptr;
    QPointer<const QObject> target(context);
    const QString program = isAvailable(tool) ? toolPath(tool) : QString();
    if (program.isEmpty())
        warnUnavailable(tool, toolPath(tool));
    const qsizetype limit = m_outputLimit;
    m_workers.start([=, this, completion = std::move(completion)] {
        const ProcessResult result
            = program.isEmpty() ? ProcessResult {} : runAndWait(program, arguments, timeout, limit);
        QMetaObject::invokeMethod(
            &m_mainThread,
            [guarded, target, completion, result] {
                if (!guarded || target)
                    completion(result);
            },
            Qt::QueuedConnection);
    });
}

void QProcessRunner::launch(SystemTool tool, const QStringList& arguments)
{
    if (!isAvailable(tool)) {
        warnUnavailable(tool, toolPath(tool));
        return;
    }
    const QString program = toolPath(tool);
    m_workers.start([program, arguments] {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        discardStandardStreams(process, true);
        // Detached, the tool is adopted by the system and reaped there; its fate is not ours to report.
        if (!process.startDetached())
            qCWarning(lcPlatformLinux, "Could not start %s: %s", qUtf8Printable(program),
                qUtf8Printable(process.errorString()));
    });
}

ProcessResult QProcessRunner::runAndWait(const QString& program, const QStringList& arguments,
    std::chrono::milliseconds timeout, qsizetype outputLimit) const
{
    ProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    discardStandardStreams(process, false);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(startTimeoutMs)) {
        qCWarning(
            lcPlatformLinux, "Could not start %s: %s", qUtf8Printable(program), qUtf8Printable(process.errorString()));
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
        }
        return result;
    }
    result.started = true;

    const QDeadlineTimer deadline(timeout);
    bool stopped = false;
    while (!process.waitForFinished(sliceMs)) {
        if (process.state() == QProcess::NotRunning)
            break;
        const bool tooMuch = process.bytesAvailable() > outputLimit;
        if (m_stopping || deadline.hasExpired() || tooMuch) {
            result.outputTruncated = tooMuch;
            stopped = true;
            process.kill();
            // Waiting after the kill reaps the child, so no zombie is left behind.
            process.waitForFinished(-1);
            break;
        }
    }
    result.standardOutput = process.readAllStandardOutput();
    if (result.standardOutput.size() > outputLimit) {
        result.standardOutput.truncate(outputLimit);
        result.outputTruncated = true;
    }
    result.exited = !stopped && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = result.exited ? process.exitCode() : -1;
    return result;
}

} // namespace forvale
