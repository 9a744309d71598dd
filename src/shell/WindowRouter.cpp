#include "shell/WindowRouter.h"

#include <QTimer>

namespace forvale {
namespace {

std::size_t indexOf(WindowKind kind)
{
    return static_cast<std::size_t>(kind);
}

} // namespace

WindowRouter::WindowRouter(AppSettings& settings, ForegroundActivation& activation, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_activation(activation)
{
}

WindowRouter::~WindowRouter() = default;

void WindowRouter::showWelcomeLater()
{
    QMetaObject::invokeMethod(
        this, [this] { showWelcome(); }, Qt::QueuedConnection);
}

ManagedWindow::Configuration WindowRouter::configuration(WindowKind kind)
{
    switch (kind) {
    case WindowKind::dashboard:
        return { QStringLiteral("Your hours"), true, true, 380, QSize(612, 512), AppSettings::WindowFrame::dashboard,
            true };
    case WindowKind::wrapped:
        return { QStringLiteral("Wrapped"), true, false, 460, std::nullopt, std::nullopt, true };
    case WindowKind::log:
        return { QStringLiteral("Your notes"), true, true, 380, QSize(520, 620), AppSettings::WindowFrame::notes,
            true };
    case WindowKind::quickLog:
        return { QStringLiteral("Quick Log"), true, false, 460, std::nullopt, std::nullopt };
    case WindowKind::welcome:
        return { QStringLiteral("Welcome"), true, false, 460, std::nullopt, std::nullopt };
    case WindowKind::settings:
        return { QStringLiteral("Settings"), true, false, 460, QSize(480, 620), std::nullopt, true };
    }
    return {};
}

void WindowRouter::registerWindow(WindowKind kind, ManagedWindow::MakeRoot makeRoot)
{
    m_builders[indexOf(kind)] = std::move(makeRoot);
}

bool WindowRouter::isRegistered(WindowKind kind) const
{
    return bool(m_builders[indexOf(kind)]);
}

QList<WindowKind> WindowRouter::missingWindows() const
{
    QList<WindowKind> missing;
    for (WindowKind kind : allKinds) {
        if (!isRegistered(kind))
            missing.append(kind);
    }
    return missing;
}

ManagedWindow* WindowRouter::managedWindow(WindowKind kind) const
{
    return m_windows[indexOf(kind)].get();
}

ManagedWindow* WindowRouter::window(WindowKind kind)
{
    auto& slot = m_windows[indexOf(kind)];
    if (!slot) {
        // The builder is looked up at each build, so a registration made later still counts.
        const auto build = [this, kind](ManagedWindow::CloseAction close) -> QWidget* {
            const auto& builder = m_builders[indexOf(kind)];
            return builder ? builder(std::move(close)) : nullptr;
        };
        slot = std::make_unique<ManagedWindow>(configuration(kind), build, m_settings, m_activation);
    }
    return slot.get();
}

void WindowRouter::closeIfVisible(WindowKind kind)
{
    // A minimised window is left alone.
    if (ManagedWindow* managed = managedWindow(kind); managed && managed->isVisible())
        managed->close();
}

void WindowRouter::show(WindowKind kind)
{
    switch (kind) {
    case WindowKind::dashboard:
        showDashboard();
        return;
    case WindowKind::wrapped:
        showWrapped();
        return;
    case WindowKind::log:
    case WindowKind::quickLog:
    case WindowKind::welcome:
    case WindowKind::settings:
        if (isRegistered(kind))
            window(kind)->show();
        return;
    }
}

void WindowRouter::showDashboard()
{
    if (!isRegistered(WindowKind::dashboard))
        return;
    closeIfVisible(WindowKind::wrapped);
    window(WindowKind::dashboard)->show();
}

void WindowRouter::showWrapped(std::optional<WrappedPeriod> startingOn)
{
    if (!isRegistered(WindowKind::wrapped))
        return;
    closeIfVisible(WindowKind::dashboard);
    m_wrappedInitialPeriod = startingOn;
    // Rebuilt so that it opens on the period asked for.
    if (startingOn) {
        if (ManagedWindow* recap = managedWindow(WindowKind::wrapped))
            recap->close();
    }
    window(WindowKind::wrapped)->show();
}

void WindowRouter::showQuickLog()
{
    show(WindowKind::quickLog);
}
void WindowRouter::showLog()
{
    show(WindowKind::log);
}
void WindowRouter::showSettings()
{
    show(WindowKind::settings);
}
void WindowRouter::showWelcome()
{
    show(WindowKind::welcome);
}

} // namespace forvale
