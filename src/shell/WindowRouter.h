#pragma once

#include "recap/WrappedPeriod.h"
#include "shell/ManagedWindow.h"

#include <QList>
#include <QObject>

#include <array>
#include <memory>
#include <optional>

namespace forvale {

class ForegroundActivation;
class AppSettings;

// The application's six ordinary windows.
enum class WindowKind {
    dashboard, // "Your hours"
    wrapped, // the recap
    log, // "Your notes"
    quickLog, // the manual entry
    welcome, // onboarding
    settings,
};

// Owns the ordinary windows and opens them on request. Each window's content comes from the subsystem that draws
// it through `registerWindow`; a window nobody registered is missing, and opening it does nothing. The dashboard
// and the recap are never both visible when opened through the router. `showWelcomeLater` opens the welcome window on
// a later turn of the event loop.
class WindowRouter : public QObject {
    Q_OBJECT
public:
    static constexpr std::array<WindowKind, 6> allKinds { WindowKind::dashboard, WindowKind::wrapped, WindowKind::log,
        WindowKind::quickLog, WindowKind::welcome, WindowKind::settings };

    WindowRouter(AppSettings& settings, ForegroundActivation& activation, QObject* parent = nullptr);
    ~WindowRouter() override;

    // The title, size rules and kept frame of each window.
    static ManagedWindow::Configuration configuration(WindowKind kind);

    // Gives a window its content; the builder runs each time the window is built. Registering again replaces the
    // builder from the next build on.
    void registerWindow(WindowKind kind, ManagedWindow::MakeRoot makeRoot);
    bool isRegistered(WindowKind kind) const;
    // The windows nobody registered, in the order of `allKinds`.
    QList<WindowKind> missingWindows() const;

    void showDashboard();
    // Opens the recap. With a period, a recap already open is rebuilt to open on it; without one, an open recap
    // only comes forward and keeps what it shows.
    void showWrapped(std::optional<WrappedPeriod> startingOn = std::nullopt);
    void showQuickLog();
    void showLog();
    void showSettings();
    void showWelcome();
    // Opens the welcome on a later turn of the main loop, also when called there; safe from any thread.
    void showWelcomeLater();
    void show(WindowKind kind);

    // The period the recap opens on when its content is next built; its builder reads this.
    std::optional<WrappedPeriod> wrappedInitialPeriod() const { return m_wrappedInitialPeriod; }

    // The window's object once it was first shown, else null.
    ManagedWindow* managedWindow(WindowKind kind) const;

private:
    ManagedWindow* window(WindowKind kind);
    void closeIfVisible(WindowKind kind);

    AppSettings& m_settings;
    ForegroundActivation& m_activation;
    std::optional<WrappedPeriod> m_wrappedInitialPeriod;
    std::array<ManagedWindow::MakeRoot, allKinds.size()> m_builders;
    std::array<std::unique_ptr<ManagedWindow>, allKinds.size()> m_windows;
};

} // namespace forvale
