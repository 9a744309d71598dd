#pragma once

#include "tracking/AppSettings.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace forvale {

class ForegroundActivation;
// One of the application's ordinary windows. The window and a fresh root view are built each time it is shown
// while closed and dropped when it closes, so every opening starts from fresh state; its frame, when it has a kept
// frame, is stored in the settings and restored at the next opening. A window that is neither resizable nor given a
// size keeps the root view's own size, also when that size changes while it is open.
class ManagedWindow : public QObject {
    Q_OBJECT
public:
    using CloseAction = std::function<void()>;
    // Builds the root view; the close action closes this window and may be kept by the view.
    using MakeRoot = std::function<QWidget*(CloseAction close)>;

    struct Configuration {
        QString title;
        bool dark = true;
        bool resizable = false;
        int minContentWidth = 460; // a resizable window's smallest content width; its smallest height is 320
        std::optional<QSize> initialContentSize; // absent: the root view's own size
        std::optional<AppSettings::WindowFrame> keptFrame; // absent: the frame is not kept
        bool closesOnKeys = false; // Ctrl+W, and Esc that nothing inside took, close it as a desktop window
    };

    static constexpr int minContentHeight = 320;

    ManagedWindow(Configuration configuration, MakeRoot makeRoot, AppSettings& settings,
        ForegroundActivation& activation, QObject* parent = nullptr);
    ~ManagedWindow() override;

    const Configuration& configuration() const { return m_configuration; }

    // Builds the window when closed, then brings it to the front and gives it the focus.
    void show();
    // Closes the window when it is open, as the user would.
    void close();

    bool isOpen() const { return m_window != nullptr; }
    // Open, shown and not minimised.
    bool isVisible() const;
    // The window and its root view while open.
    QWidget* window() const { return m_window; }
    QWidget* rootView() const { return m_root; }

private:
    void build();
    bool fitsContent() const;
    void fitContent();
    void windowWillClose();
    void saveFrame();
    bool restoreFrame(QWidget* window);

    Configuration m_configuration;
    MakeRoot m_makeRoot;
    AppSettings& m_settings;
    quint64 m_erasuresAtBuild = 0;
    ForegroundActivation& m_activation;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_root;
};

} // namespace forvale
