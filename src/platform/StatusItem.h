#pragma once

#include <QObject>
#include <QRect>
#include <QString>

class QImage;

namespace forvale {

// The application's one permanent presence on screen: a small square icon in the desktop's system tray. Where the
// desktop has no tray the item still exists and takes every call, it is just not seen (and shows up if a tray
// appears later). Signals arrive on the main thread.
class StatusItem : public QObject {
    Q_OBJECT
public:
    ~StatusItem() override = default;

    // Whether the desktop has a tray to show the item in.
    virtual bool isAvailable() const = 0;

    // A template image is a shape only: the tray draws its opaque parts in the panel's own text colour. Other
    // images are shown as drawn.
    virtual void setImage(const QImage& image, bool isTemplate) = 0;
    virtual void setToolTip(const QString& toolTip) = 0;
    virtual void setVisible(bool visible) = 0;
    // Marks the item as the anchor of an open panel, where the tray can show that.
    virtual void setHighlighted(bool highlighted) = 0;
    // A passing notice from the item (the desktop's notification), for a failure the user must learn at once.
    virtual void showWarning(const QString& title, const QString& message) = 0;
    // The same where the application ends right after: handed to the desktop's notification service and waited for,
    // a few seconds at most, since nothing of the process outlives it. False when the service did not take it (none
    // there, no answer), so that the caller tells it another way.
    virtual bool showWarningBeforeExit(const QString& title, const QString& message) = 0;

    // The icon's rectangle on screen in global coordinates; empty when the tray does not say.
    virtual QRect geometry() const = 0;
    // True while the tray is known to be hidden (a full-screen window covering the panel, for instance).
    virtual bool isOccluded() const = 0;

signals:
    // A click on the item, with either mouse button.
    void activated();
    // `isOccluded()` may have changed.
    void occlusionChanged();
    // The tray let the icon go (it ended or restarted), or a tray took it in: the icon is not where it was.
    void placeChanged();

protected:
    explicit StatusItem(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
};

} // namespace forvale
