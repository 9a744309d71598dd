#pragma once

#include <QList>
#include <QObject>

#include <csignal>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace forvale {

// Turns the termination signals (SIGTERM, SIGINT, SIGHUP) into a Qt signal on the main thread, so a `kill`, a
// Ctrl+C in the terminal or a closed terminal end the application through its ordinary shutdown instead of ending
// the process at once. The handler only writes the signal's number into a socket pair (the one thing a signal
// handler may safely do); a socket notifier reads it on the main thread. One instance at a time; its destructor
// gives the signals back to the handlers they had before.
class ShutdownSignals : public QObject {
    Q_OBJECT
public:
    static const QList<int>& defaultSignals();

    explicit ShutdownSignals(const QList<int>& signalNumbers = defaultSignals(), QObject* parent = nullptr);
    ~ShutdownSignals() override;
    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

    // False when the socket pair could not be made or another instance already listens: the signals then keep
    // their previous handlers.
    bool isListening() const { return m_notifier != nullptr; }

signals:
    // One of the signals arrived; emitted on the main thread, once per delivery.
    void received(int signalNumber);

private:
    static void handle(int signalNumber);
    void readPending();

    struct Previous {
        int signalNumber;
        struct sigaction action;
    };

    int m_readFd = -1;
    int m_writeFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<Previous> m_previous;
};

} // namespace forvale
