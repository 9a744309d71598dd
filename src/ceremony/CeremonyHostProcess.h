#pragma once

#include "ceremony/CeremonyHostProtocol.h"
#include "ceremony/CeremonyPageHost.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class QProcess;

namespace forvale {

// The ceremony page in a process of its own (`forvale-ceremony`, beside the application), so that the application
// itself never loads the web engine, never makes a drawing context for it and never waits for it. The host is
// started ahead of a play (prepare) or for it, and leaves by itself once it has been unused for a while; a play that
// comes while it is still there reuses it. It hears of plays on its standard input and tells of its pages on its
// standard output (CeremonyHostProtocol); its warnings go to the application's standard error. A host that cannot start
// or dies with a play under way is a failure; one that does not confirm a close in time is killed, so its windows never
// stay on screen. Nothing here waits for the host. Main thread only.
class CeremonyHostProcess final : public QObject, public CeremonyPageHost {
    Q_OBJECT
public:
    // How long a host has to confirm that it took its pages off the screen.
    static constexpr std::chrono::milliseconds defaultCloseGrace { 1000 };

    explicit CeremonyHostProcess(
        QString program, std::chrono::milliseconds closeGrace = defaultCloseGrace, QObject* parent = nullptr);
    ~CeremonyHostProcess() override;

    // Where the host lives: beside the running executable.
    static QString programBesideApplication();

    bool play(int generation, const QList<QRect>& frames, const QJsonObject& configuration,
        std::optional<qint64> beginBy = std::nullopt) override;
    void close() override;
    void kill() override;
    // Starts the host, unless it runs, so that it brings the web engine up before the play.
    void prepare() override;
    bool isPrepared() const override { return isRunning(); }

    // The host process runs (for tests and measurements).
    bool isRunning() const;
    qint64 processId() const;

private:
    // Starts the host unless it runs; false when there is none to start.
    bool ensureStarted();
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
};

} // namespace forvale
