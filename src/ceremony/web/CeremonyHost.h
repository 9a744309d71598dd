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
#include <optional>
#include <vector>

namespace forvale {

class CeremonyOverlayWindow;

// The ceremony's host process: shows the page of each play it is told of (CeremonyHostProtocol), one overlay window
// per screen, and tells of every message the pages post. Pages never pile up: a play's pages are cut to the screens
// (CeremonyHostProtocol::placePages), the pages of the play before are taken apart before the next opens, and of
// the plays that arrive together only the last opens. Once a play is closed and no other comes within `linger`, or
// when the application goes away (its input ends), it asks to leave. Main thread only.
class CeremonyHost final : public QObject {
    Q_OBJECT
public:
    struct Services {
        // Sends one line to the application.
        std::function<void(const QByteArray&)> write;
        // Ends the process.
        std::function<void()> leave;
        // The screens' frames, in logical pixels. Empty: every screen of the application.
        std::function<QList<QRect>()> screens = {};
        // One page's view over `frame`, its configuration script and its message port (which the view takes over);
        // null when there is none. Empty: the ceremony page in the web engine.
        std::function<QWidget*(const QRect& frame, const QString& script, QObject* port)> createPage = {};
    };

    explicit CeremonyHost(Services services, QObject* parent = nullptr);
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
    struct Play {
        int generation = 0;
        QList<QRect> frames;
        QJsonObject configuration;
    };

    void handle(const QByteArray& line);
    void open(const Play& play);
    void closeWindows();

    Services m_services;
    CeremonyHostProtocol::LineSplitter m_lines;
    int m_generation = 0;
    // The last play of what arrived at once, opened once all of it is read.
    std::optional<Play> m_pending;
    std::vector<QPointer<CeremonyOverlayWindow>> m_windows;
    QTimer m_leaveTimer;
};

} // namespace forvale
