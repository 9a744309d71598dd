#include "ceremony/CeremonyHostProcess.h"

#include "ceremony/CeremonyHostProtocol.h"
#include "ceremony/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace forvale {

CeremonyHostProcess::CeremonyHostProcess(QString program, std::chrono::milliseconds closeGrace, QObject* parent)
    : QObject(parent)
    , m_program(std::move(program))
{
    m_closeDeadline.setSingleShot(true);
    m_closeDeadline.setInterval(closeGrace);
    connect(&m_closeDeadline, &QTimer::timeout, this, [this] {
        qCWarning(lcCeremony, "The ceremony's host did not close its pages in time and is stopped");
        kill();
    });
}

CeremonyHostProcess::~CeremonyHostProcess()
{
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
    if (frames.isEmpty() || frames.size() > CeremonyHostProtocol::maxFrames || !ensureStarted())
        return false;
    m_closeDeadline.stop();
    m_generation = generation;
    m_playing = true;
    send(CeremonyHostProtocol::playLine(generation, frames, configuration, beginBy));
    return true;
}

void CeremonyHostProcess::prepare()
{
    (void)ensureStarted();
}

void CeremonyHostProcess::close()
{
    if (!m_playing)
        return;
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
    const QFileInfo info(m_program);
    if (!info.isFile() || !info.isExecutable()) {
        qCWarning(lcCeremony, "The ceremony's host is missing (%s)", qUtf8Printable(m_program));
        return false;
    }
    start();
    return true;
}

void CeremonyHostProcess::start()
{
    auto* process = new QProcess(this);
    m_process = process;
    process->setProgram(m_program);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setReadChannel(QProcess::StandardOutput);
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
    m_lines.append(m_process->readAllStandardOutput());
    while (const std::optional<QByteArray> text = m_lines.next()) {
        const std::optional<CeremonyHostProtocol::Line> line = CeremonyHostProtocol::parse(*text);
        if (!line)
            continue;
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
    if (process != m_process)
        return;
    m_process = nullptr;
    process->disconnect(this);
    process->deleteLater();
    m_lines.clear();
    m_closeDeadline.stop();
    if (std::exchange(m_playing, false) && onFailure)
        onFailure(m_generation);
}

} // namespace forvale
