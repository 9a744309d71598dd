#pragma once

#include "platform/StatusItem.h"

#include <QDBusConnection>
#include <QImage>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

#include <xcb/xcb.h>

#include <functional>
#include <optional>

namespace forvale {

// The status item as a system-tray icon (XEmbed or StatusNotifierItem, whichever Qt finds). Left and right clicks
// both report `activated`; no menu is attached. The tray says nothing about being covered, so the item never
// counts as occluded. On X the icon's own window is followed: Qt hides it when the tray ends and shows it again
// once a new tray has taken it in, and each is a `placeChanged`.
//
// A warning goes to the desktop's notification service (org.freedesktop.Notifications) on `bus`, which draws it in the
// desktop's look and place; where there is none, or it does not answer, to `ownNotice`. Qt's own way, a light balloon
// by the icon wherever the tray is an XEmbed one, is used only without `ownNotice`. A body reads as typed in either
// kind of service only when it holds none of "<", ">" and "&" (markup would take them apart, plain text would show
// escapes): such a warning goes at once; another waits for the service to say whether it reads markup, which it is
// asked at start when it runs already, else at the first warning.
class QtStatusItem final : public StatusItem {
    Q_OBJECT
public:
    using Notice = std::function<void(const QString& title, const QString& message)>;
    static constexpr int notificationTimeoutMs = 3000;

    explicit QtStatusItem(Notice ownNotice = {},
        QDBusConnection bus = QDBusConnection(QStringLiteral("forvale-no-bus")), QObject* parent = nullptr);
    ~QtStatusItem() override;

    bool isAvailable() const override;
    void setImage(const QImage& image, bool isTemplate) override;
    void setToolTip(const QString& toolTip) override;
    void setVisible(bool visible) override;
    void setHighlighted(bool highlighted) override;
    void showWarning(const QString& title, const QString& message) override;
    bool showWarningBeforeExit(const QString& title, const QString& message) override;
    // Where the tray shows the icon; empty until a tray has taken it in. On X it is asked of the server, as Qt
    // loses track of the icon's window once the tray reparents it.
    QRect geometry() const override;
    // The rectangle on the root window of `window`, or an empty one while it is still a top-level window.
    static QRect embeddedGeometry(xcb_connection_t* connection, quint32 window);
    bool isOccluded() const override { return false; }

    // A template image drawn in `tint`: every pixel takes the tint's colour and keeps its own opacity.
    static QImage tinted(const QImage& image, const QColor& tint);
    // A template image as it shows in any tray: the shape in a light colour with a dark edge one device pixel
    // wide, so it reads on a light panel and on a dark one alike. Trays tell nothing of their colour.
    static QImage forAnyTray(const QImage& shape);

    // The plate a highlighted icon sits on: the accent at 55 %, which reads on light and dark trays alike.
    static inline const QColor highlightPlate = QColor(0x7A, 0x78, 0xFF, 140);
    // The image on the plate, a rounded square as large as the image.
    static QImage highlightedImage(const QImage& image);

    // The image the icon shows now.
    const QImage& shownImage() const { return m_shown; }
    bool isHighlighted() const { return m_highlighted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCurrentImage();
    // Asks the service running now (none is started for it) what it reads, so a warning at quit goes in one call.
    void learnCapabilities();
    // Asks the service (started on demand by the question) what it reads; `then` runs with its answer, none when it
    // gave none.
    void askCapabilities(std::function<void(std::optional<QStringList>)> then);
    // Whether the message reads the same shown as markup or as plain text.
    static bool readsAlikeEitherWay(const QString& message);
    QDBusMessage notifyRequest(const QString& title, const QString& message) const;
    void notify(const QString& title, const QString& message);
    void showOwnNotice(const QString& title, const QString& message);
    // Qt's window of the icon on X, once it has one; followed from the first time it is found.
    QWidget* iconWindow() const;

    QSystemTrayIcon m_icon;
    mutable QPointer<QWidget> m_iconWindow;
    Notice m_ownNotice;
    QDBusConnection m_bus;
    // Whether the notification service reads markup in a body, once it has said.
    std::optional<bool> m_bodyMarkup;
    QImage m_plain; // as set, made readable on any tray
    QImage m_shown;
    bool m_highlighted = false;
};

} // namespace forvale
