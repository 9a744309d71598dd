#pragma once

#include "ceremony/CeremonyHostProtocol.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

namespace forvale {

class CeremonyOverlayWindow;

// The ceremony's host process: shows the page of each play it is told of (CeremonyHostProtocol), one overlay window
// per frame, and tells of every message the pages post. Once a play is closed and no other comes within `linger`,
// or when the application goes away (its input ends), it asks to leave. Main thread only.
class CeremonyHost final : public QObject {
    Q_OBJECT
public:
    // `write` sends one line to the application; `leave` ends the process.
    CeremonyHost(std::function<void(const QByteArray&)> write, std::function<void()> leave, QObject* parent = nullptr);
    ~CeremonyHost() override;

    // How long the host stays after a play closed, ready for the next, and how long it waits for its first play.
    static constexpr std::chrono::milliseconds linger { 0 };
    static constexpr std::chrono::milliseconds firstPlayWait { 10000 };

    // Some bytes of the application's input; they may end or begin anywhere in a line.
    void receive(const QByteArray& bytes);
    // The application's input ended.
    void inputEnded();

    // Turns the web engine's sandbox off where it cannot run (as root, or where the kernel gives no user
    // namespaces), with a warning; it stays on everywhere else. Before the web engine starts.
    static void prepareSandbox();

    const std::vector<QPointer<CeremonyOverlayWindow>>& windows() const { return m_windows; }

private:
    void handle(const QByteArray& line);
    void play(int generation, const QList<QRect>& frames, const QJsonObject& configuration);
    void closeWindows();

    std::function<void(const QByteArray&)> m_write;
    std::function<void()> m_leave;
    CeremonyHostProtocol::LineSplitter m_lines;
    int m_generation = 0;
    std::vector<QPointer<CeremonyOverlayWindow>> m_windows;
    QTimer m_leaveTimer;
};

} // namespace forvale
