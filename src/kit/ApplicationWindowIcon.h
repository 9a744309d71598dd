#pragma once

#include <QIcon>
#include <QObject>

class QWidget;

namespace forvale {

// Qt converts a top-level window's icon, each of its sizes, and sends it to the X server as the native window is
// made (some 360 KB for the application's eight sizes), from the application's icon when the window has none of its
// own yet, and again once the widget hands its own to the native window. Set as the application's icon, it would go
// that way to every window, twice, even to those no window manager shows an icon for (menus, tooltips, the capsule,
// the tray's own window). So the application has no window icon: this filter gives the icon, as the window's own, to
// each window a window manager manages before its native window is made, which then gets it once, and none to the
// others. Installed on the application before its first window; readers of the application's icon ask
// `MenuBarIcon::applicationIcon()`.
class ApplicationWindowIcon final : public QObject {
    Q_OBJECT

public:
    explicit ApplicationWindowIcon(QIcon icon, QObject* parent = nullptr);

    // Override-redirect on X11: no window manager frames, lists or decorates such a window.
    static bool isUnmanaged(const QWidget& widget);
    // A managed top-level window without an icon of its own gets the icon; one made unmanaged since loses it again.
    // An icon a window was given otherwise stays.
    void apply(QWidget& widget) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QIcon m_icon;
};

} // namespace forvale
