/*
 * Runs the separate ceremony host program and speaks a line protocol with it over its standard
 * input and output. Before any host starts, a one-off probe run with `--gl-renderer` reports the
 * GL renderer, and `decide()` settles once whether the page or only the native ceremony draws. The
 * probe can be held back by an initial delay, is frozen while overlays show, and resumes after a
 * quiet interval. `play()` starts the host on demand and sends a play line, and `close()` sends a
 * close line and kills the host if no matching closed line comes within the grace. A host that
 * ends during a play is reported through `onFailure`, and messages for the current play go through
 * `onMessage`.
 */
#include "ceremony/CeremonyHostProcess.h"

#include "ceremony/CeremonyHostProtocol.h"
#include "ceremony/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <csignal>
#include <utility>

#include <unistd.h>

namespace forvale {
namespace {

// Run in the child between fork and exec, so that the host, its probe and every web process it starts (they inherit
// it) give way to the application whenever both want the processor.
void lowerPriority(QProcess& process)
{
    process.setChildProcessModifier([] {
        if (::nice(CeremonyHostProcess::nicenessAboveApplication) == -1) {
            // Already as low as it goes, or not allowed: the host runs as it is.
        }
    });
}

QByteArray chromiumFlags()
{
    return qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}

} // namespace

CeremonyHostProcess::CeremonyHostProcess(QString program, RendererCheck rendererCheck,
    std::chrono::milliseconds closeGrace, std::chrono::milliseconds probeDelay,
    std::chrono::milliseconds quietAfterOverlays, QObject* parent)
    : QObject(parent)
    , m_program(std::move(program))
{
    m_quietAfterOverlays.setSingleShot(true);
    m_quietAfterOverlays.setInterval(quietAfterOverlays);
    connect(&m_quietAfterOverlays, &QTimer::timeout, this, &CeremonyHostProcess::resumeProbe);
    // Counted from now: asked for later than that, the probe runs at once.
    m_probeWait.setSingleShot(true);
    connect(&m_probeWait, &QTimer::timeout, this, &CeremonyHostProcess::startProbe);
    // The probe waits only for `RendererCheck::probe` with a positive delay. `m_probeWaitArmed`
    // then records that the timer firing on its own does not start a probe.
    if (rendererCheck == RendererCheck::probe && probeDelay.count() > 0) {
        m_probeWait.start(probeDelay);
        m_probeWaitArmed = true;
    }
    // A skipped check settles on the page without any probe, and flags that turn the GPU off
    // settle on native. In both cases `startProbe()` returns at once; otherwise `m_drawer` stays
    // empty until a probe ends.
    if (rendererCheck == RendererCheck::skip)
        m_drawer = CeremonyRenderer::Drawer::page;
    else if (CeremonyRenderer::flagsTurnGpuOff(chromiumFlags()))
        decide(CeremonyRenderer::Drawer::native, QStringLiteral("the web engine's flags turn its GPU use off"));
    m_probeDeadline.setSingleShot(true);
    m_probeDeadline.setInterval(defaultProbeTimeout);
    // `kill()` does not wait, so `probeEnded()` usually finds the probe still running, reads none
    // of its output and decides on an empty renderer.
    connect(&m_probeDeadline, &QTimer::timeout, this, [this] {
        if (m_probe)
            m_probe->kill();
        probeEnded();
    });
    m_closeDeadline.setSingleShot(true);
    m_closeDeadline.setInterval(closeGrace);
    // Killing forgets the host, so the next play starts a fresh one.
    connect(&m_closeDeadline, &QTimer::timeout, this, [this] {
        qCWarning(lcCeremony, "The ceremony's host did not close its pages in time and is stopped");
        kill();
    });
}

CeremonyHostProcess::~CeremonyHostProcess()
{
    // Disconnected first so that the kill's signals reach neither `probeEnded()` nor
    // `processEnded()` while the object is being torn down. Each wait is capped at one second.
    if (m_probe) {
        m_probe->disconnect(this);
        m_probe->kill();
        m_probe->waitForFinished(1000);
        delete m_probe;
    }
    if (m_process) {
        m_process->disconnect(this);
        // Killed, so the wait is for the kernel to take it down, not for the host.
        m_process->kill();
        m_process->waitForFinished(1000);
        delete m_process;
    }
}

QString CeremonyHostProcess::programBesideApplication()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("forvale-ceremony"));
}

bool CeremonyHostProcess::play(
    int generation, const QList<QRect>& frames, const QJsonObject& configuration, std::optional<qint64> beginBy)
{
    // Fails without sending anything on no frames or too many, or when no host runs.
    // `ensureStarted()` may ask for a probe as a side effect.
    if (frames.isEmpty() || frames.size() > CeremonyHostProtocol::maxFrames || !ensureStarted())
        return false;
    // A close still pending from the previous play must not kill the host now serving this one.
    m_closeDeadline.stop();
    m_generation = generation;
    m_playing = true;
    send(CeremonyHostProtocol::playLine(generation, frames, configuration, beginBy));
    return true;
}

void CeremonyHostProcess::prepare()
{
    // Drawer not known yet: once a probe decides for the page, the host is started ahead of the
    // next play.
    if (!m_drawer)
        m_startAfterProbe = true;
    (void)ensureStarted();
}

void CeremonyHostProcess::close()
{
    if (!m_playing)
        return;
    // Cleared even without a process, so a later `close()` does nothing until the next `play()`.
    m_playing = false;
    if (!m_process)
        return;
    send(CeremonyHostProtocol::closeLine(m_generation));
    m_closeDeadline.start();
}

void CeremonyHostProcess::kill()
{
    m_playing = false;
    m_closeDeadline.stop();
    QProcess* process = std::exchange(m_process, nullptr);
    if (!process)
        return;
    // Forgotten at once, so that the next play starts a host of its own; taken apart once it has ended.
    process->disconnect(this);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
    // Drops any partial line from the old host so it cannot join the next host's output.
    m_lines.clear();
}

bool CeremonyHostProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 CeremonyHostProcess::processId() const
{
    return m_process ? m_process->processId() : 0;
}

bool CeremonyHostProcess::ensureStarted()
{
    if (m_process)
        return true;
    if (!programIsThere())
        return false;
    if (!m_drawer) {
        // Nothing waits for the answer: this play is the native ceremony's alone.
        requestProbe();
        return false;
    }
    // The native decision is final, so no host is ever started on this object.
    if (*m_drawer != CeremonyRenderer::Drawer::page)
        return false;
    start();
    return true;
}

bool CeremonyHostProcess::programIsThere()
{
    const QFileInfo info(m_program);
    if (info.isFile() && info.isExecutable())
        return true;
    qCWarning(lcCeremony, "The ceremony's host is missing (%s)", qUtf8Printable(m_program));
    return false;
}

void CeremonyHostProcess::requestProbe()
{
    // Not yet its time: the waiting timer starts it.
    if (m_probeWait.isActive())
        m_probeRequested = true;
    else
        startProbe();
}

void CeremonyHostProcess::startProbe()
{
    if (m_probe || m_drawer)
        return;
    // The time came with nobody asking: nothing to learn yet.
    if (m_probeWaitArmed && !std::exchange(m_probeRequested, false)) {
        m_probeWaitArmed = false;
        return;
    }
    m_probeWaitArmed = false;
    // Put off while overlays show or during the quiet after them; `resumeProbe()` starts it later
    // through `m_probeAfterOverlays`.
    if (m_overlaysShowing || m_quietAfterOverlays.isActive()) {
        m_probeAfterOverlays = true;
        return;
    }
    auto* probe = new QProcess(this);
    m_probe = probe;
    probe->setProgram(m_program);
    probe->setProcessEnvironment(m_environment);
    probe->setArguments({ QStringLiteral("--gl-renderer") });
    // Standard output is kept for the renderer line, errors go to this process's own stream, and
    // input is empty.
    probe->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe->setStandardInputFile(QProcess::nullDevice());
    lowerPriority(*probe);
    // The identity checks drop signals from a probe that was already given up and replaced.
    connect(probe, &QProcess::finished, this, [this, probe] {
        if (probe == m_probe)
            probeEnded();
    });
    connect(probe, &QProcess::errorOccurred, this, [this, probe](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && probe == m_probe)
            probeEnded();
    });
    m_probeDeadline.start();
    probe->start(QIODevice::ReadOnly);
}

void CeremonyHostProcess::setOverlaysShowing(bool showing)
{
    if (showing == m_overlaysShowing)
        return;
    m_overlaysShowing = showing;
    if (!showing) {
        m_quietAfterOverlays.start();
        return;
    }
    m_quietAfterOverlays.stop();
    // A probe that had begun when the play came is held still until the play is over, its time to answer with it.
    if (m_probe && m_probe->processId() > 0 && !m_probeHeld) {
        m_probeHeld = true;
        // `remainingTime()` is negative for an inactive timer, hence the clamp. With 3 s left, the
        // deadline restarts with 3 s once the probe continues.
        m_probeTimeLeft = std::chrono::milliseconds(std::max(m_probeDeadline.remainingTime(), 0));
        m_probeDeadline.stop();
        ::kill(static_cast<pid_t>(m_probe->processId()), SIGSTOP);
    }
}

void CeremonyHostProcess::resumeProbe()
{
    if (m_overlaysShowing)
        return;
    // The probe continues before its deadline runs again, so the frozen time does not count
    // against it.
    if (m_probe && std::exchange(m_probeHeld, false)) {
        ::kill(static_cast<pid_t>(m_probe->processId()), SIGCONT);
        m_probeDeadline.start(m_probeTimeLeft);
    }
    if (std::exchange(m_probeAfterOverlays, false))
        startProbe();
}

void CeremonyHostProcess::probeEnded()
{
    QProcess* probe = std::exchange(m_probe, nullptr);
    if (!probe)
        return;
    m_probeHeld = false;
    m_probeDeadline.stop();
    probe->disconnect(this);
    QString renderer;
    // Only a clean exit with code 0 yields a renderer: the first line of standard output, trimmed.
    // Anything else leaves it empty.
    if (probe->state() == QProcess::NotRunning && probe->exitStatus() == QProcess::NormalExit && probe->exitCode() == 0)
        renderer = QString::fromUtf8(probe->readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
    // A probe killed for its silence may not have ended yet.
    if (probe->state() == QProcess::NotRunning) {
        probe->deleteLater();
    } else {
        // Killed for its silence: taken apart once it has ended.
        connect(probe, &QProcess::finished, probe, &QObject::deleteLater);
    }
    m_glRenderer = renderer;
    const CeremonyRenderer::Drawer drawer = CeremonyRenderer::whoDraws(renderer, chromiumFlags());
    decide(drawer,
        renderer.isEmpty() ? QStringLiteral("the display gave its probe no GL renderer")
                           : QStringLiteral("its GL renderer is %1").arg(renderer));
    // Serves a `prepare()` made before the answer came; for native nothing is started.
    if (drawer == CeremonyRenderer::Drawer::page && std::exchange(m_startAfterProbe, false))
        (void)ensureStarted();
}

void CeremonyHostProcess::decide(CeremonyRenderer::Drawer drawer, const QString& why)
{
    m_drawer = drawer;
    if (drawer == CeremonyRenderer::Drawer::native) {
        qCInfo(lcCeremony, "The ceremony page would draw in software here (%s): the native ceremony plays alone",
            qUtf8Printable(why));
    } else {
        qCDebug(lcCeremony, "The ceremony page draws on the graphics processor here (%s)", qUtf8Printable(why));
    }
}

void CeremonyHostProcess::start()
{
    auto* process = new QProcess(this);
    m_process = process;
    process->setProgram(m_program);
    process->setProcessEnvironment(m_environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setReadChannel(QProcess::StandardOutput);
    lowerPriority(*process);
    connect(process, &QProcess::readyReadStandardOutput, this, &CeremonyHostProcess::readOutput);
    connect(process, &QProcess::finished, this, [this, process] { processEnded(process); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            qCWarning(lcCeremony, "The ceremony's host could not start: %s", qUtf8Printable(process->errorString()));
            processEnded(process);
        }
    });
    // Asynchronous: what is written before the host runs waits in the pipe.
    process->start(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void CeremonyHostProcess::send(const QByteArray& line)
{
    if (m_process)
        m_process->write(line);
}

void CeremonyHostProcess::readOutput()
{
    if (!m_process)
        return;
    // Output may arrive in pieces; `m_lines` gathers it and hands out lines until it has none, and
    // unreadable lines are skipped.
    m_lines.append(m_process->readAllStandardOutput());
    while (const std::optional<QByteArray> text = m_lines.next()) {
        const std::optional<CeremonyHostProtocol::Line> line = CeremonyHostProtocol::parse(*text);
        if (!line)
            continue;
        // Only a closed line for the current generation, after `close()`, stops the close
        // deadline; one for an older play leaves it running.
        if (line->kind == CeremonyHostProtocol::Line::Kind::closed && line->generation == m_generation && !m_playing) {
            m_closeDeadline.stop();
        } else if (line->kind == CeremonyHostProtocol::Line::Kind::message && line->generation == m_generation
            && m_playing && onMessage) {
            onMessage(line->generation, line->page, line->message);
        }
        // What the call above did may have taken the process away.
        if (!m_process)
            return;
    }
}

void CeremonyHostProcess::processEnded(QProcess* process)
{
    // A host already forgotten by `kill()` or replaced does not touch the current one.
    if (process != m_process)
        return;
    m_process = nullptr;
    process->disconnect(this);
    process->deleteLater();
    m_lines.clear();
    m_closeDeadline.stop();
    // Failure is reported only when the host ended during a play; an exit after `close()` or while
    // idle stays quiet.
    if (std::exchange(m_playing, false) && onFailure)
        onFailure(m_generation);
}

} // namespace forvale
