#pragma once

#include "ceremony/CeremonyHostProtocol.h"
#include "ceremony/CeremonyPageHost.h"
#include "ceremony/CeremonyRenderer.h"

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

class QProcess;

namespace forvale {

// The ceremony page in a process of its own (`forvale-ceremony`, beside the application), so that the application
// itself never loads the web engine, never makes a drawing context for it and never waits for it. The host is
// started ahead of a play (prepare) or for it, and leaves by itself once it has been unused for a while; a play that
// comes while it is still there reuses it. It hears of plays on its standard input and tells of its pages on its
// standard output (CeremonyHostProtocol); its warnings go to the application's standard error. A host that cannot start
// or dies with a play under way is a failure; one that does not confirm a close in time is killed, so its windows never
// stay on screen. Nothing here waits for the host, and the host and its web processes run at a lower scheduling
// priority than the application, so that a busy host never takes the processor from the native ceremony.
//
// The page only plays where the web engine draws on a graphics processor: before the first host, the same program
// is run once, briefly, to say which GL renderer its display gives (`--gl-renderer`); where that is a software
// rasterizer, or the engine's flags turn its GPU use off, no host is ever started and the native ceremony plays
// alone. Until the answer comes no play is handed over. Main thread only.
class CeremonyHostProcess final : public QObject, public CeremonyPageHost {
    Q_OBJECT
public:
    // How long a host has to confirm that it took its pages off the screen.
    static constexpr std::chrono::milliseconds defaultCloseGrace { 1000 };

    // How much lower than the application's the scheduling priority of the host and its probe is (nice).
    static constexpr int nicenessAboveApplication = 10;
    // How long the renderer's probe may take before its silence counts as no GPU.
    static constexpr std::chrono::milliseconds defaultProbeTimeout { 10000 };

    enum class RendererCheck {
        // Ask the host's display for its GL renderer before the first host starts.
        probe,
        // Take the page to draw well wherever it runs (tests and measurements of the page itself).
        skip,
    };

    // How long after the host object is made the probe may run at the earliest: it takes half a second of processor
    // or more, which a start soon after the launch needs for its native ceremony.
    static constexpr std::chrono::milliseconds defaultProbeDelay { 20000 };
    // How long after a play's last overlay has gone the probe may run, or go on: the play's end is busy too (the
    // next ceremony built ahead, its windows made), and a probe run at once took its last moments.
    static constexpr std::chrono::milliseconds defaultQuietAfterOverlays { 2000 };

    explicit CeremonyHostProcess(QString program, RendererCheck rendererCheck = RendererCheck::probe,
        std::chrono::milliseconds closeGrace = defaultCloseGrace,
        std::chrono::milliseconds probeDelay = defaultProbeDelay,
        std::chrono::milliseconds quietAfterOverlays = defaultQuietAfterOverlays, QObject* parent = nullptr);
    ~CeremonyHostProcess() override;

    // Where the host lives: beside the running executable.
    static QString programBesideApplication();
    // What the host and its probe run with from their next start: the application's own unless set.
    void setEnvironment(const QProcessEnvironment& environment) { m_environment = environment; }

    bool play(int generation, const QList<QRect>& frames, const QJsonObject& configuration,
        std::optional<qint64> beginBy = std::nullopt) override;
    void close() override;
    void kill() override;
    // Starts the host, unless it runs, so that it brings the web engine up before the play.
    void prepare() override;
    bool isPrepared() const override { return isRunning(); }
    bool playsHere() const override { return m_drawer == CeremonyRenderer::Drawer::page; }
    // The probe's half second of processor would come out of a play's frames: while overlays show, and for
    // `quietAfterOverlays` after they have gone, it waits, or is held still when it had begun.
    void setOverlaysShowing(bool showing) override;

    // The host process runs (for tests and measurements).
    bool isRunning() const;
    qint64 processId() const;

    // Who draws here: none while it is not known yet.
    std::optional<CeremonyRenderer::Drawer> drawer() const { return m_drawer; }
    // The GL renderer the probe heard of; empty when none was heard (no probe, no GL context, or no answer).
    const QString& glRenderer() const { return m_glRenderer; }
    // The probe was asked for and has not answered yet (it may still wait for its time).
    bool isProbing() const
    {
        return m_probe != nullptr || (m_probeWait.isActive() && m_probeRequested) || m_probeAfterOverlays;
    }
    // The probe runs now, not held still.
    bool isProbeRunning() const { return m_probe != nullptr && !m_probeHeld; }

private:
    // Starts the host unless it runs, once the page is known to draw well here; false when there is none to start.
    bool ensureStarted();
    // Whether the program is there to run, said once when it is not.
    bool programIsThere();
    // Runs the probe now, or once its time has come.
    void requestProbe();
    void startProbe();
    void probeEnded();
    // Once overlays have gone and the quiet after them is over: the probe goes on, or begins.
    void resumeProbe();
    // Settles who draws, and says so once.
    void decide(CeremonyRenderer::Drawer drawer, const QString& why);
    void start();
    void readOutput();
    void processEnded(QProcess* process);
    void send(const QByteArray& line);

    QString m_program;
    QProcess* m_process = nullptr;
    CeremonyHostProtocol::LineSplitter m_lines;
    int m_generation = 0;
    bool m_playing = false; // a play was handed over and not closed since
    QTimer m_closeDeadline;
    std::optional<CeremonyRenderer::Drawer> m_drawer;
    QString m_glRenderer;
    QProcess* m_probe = nullptr;
    QTimer m_probeDeadline;
    QTimer m_probeWait;
    bool m_probeWaitArmed = false;
    bool m_probeRequested = false;
    // A prepare() came while the probe ran: the host starts once it says the page may play.
    bool m_startAfterProbe = false;
    bool m_overlaysShowing = false;
    // Runs from the moment the last overlay has gone: the probe neither starts nor goes on meanwhile.
    QTimer m_quietAfterOverlays;
    // The probe's time came while overlays showed or just after: it runs once they have gone and the quiet is over.
    bool m_probeAfterOverlays = false;
    // The probe was held still (SIGSTOP) for a play.
    bool m_probeHeld = false;
    // What was left of the probe's time to answer when it was held still.
    std::chrono::milliseconds m_probeTimeLeft { defaultProbeTimeout };
    QProcessEnvironment m_environment { QProcessEnvironment::InheritFromParent };
};

} // namespace forvale
