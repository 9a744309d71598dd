#pragma once

#include <QIcon>
#include <QObject>

class QWidget;

namespace forvale {

// Qt gives every top-level window the application's icon, converting each of its sizes and sending them to the X
// server twice as the window is made (some 360 KB for the eight sizes): once as the native window is made, from the
// application's icon, and again from the widget's own. A window no window manager manages (a menu, a tooltip, the
// capsule, the tray's own window) never shows that icon, so the widget's own is one clear pixel, set before it is first
// shown, and the second of the two is next to free. Installed on the application before its first window.
class UnmanagedWindowIcon final : public QObject {
    Q_OBJECT

public:
    explicit UnmanagedWindowIcon(QObject* parent = nullptr);

    // Override-redirect on X11: no window manager frames, lists or decorates such a window.
    static bool isUnmanaged(const QWidget& widget);
    // The clear pixel, shared.
    static QIcon bareIcon();
    // Gives the widget the clear pixel when it is an unmanaged top-level window without an icon of its own.
    static void apply(QWidget& widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace forvale
