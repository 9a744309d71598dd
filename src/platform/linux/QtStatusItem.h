#pragma once

#include "platform/StatusItem.h"

#include <QImage>
#include <QSystemTrayIcon>

namespace forvale {

// The status item as a system-tray icon (XEmbed or StatusNotifierItem, whichever Qt finds). Left and right clicks
// both report `activated`; no menu is attached. The tray says nothing about being covered, so the item never
// counts as occluded.
class QtStatusItem final : public StatusItem {
    Q_OBJECT
public:
    explicit QtStatusItem(QObject* parent = nullptr);
    ~QtStatusItem() override;

    bool isAvailable() const override;
    void setImage(const QImage& image, bool isTemplate) override;
    void setToolTip(const QString& toolTip) override;
    void setVisible(bool visible) override;
    void setHighlighted(bool highlighted) override;
    QRect geometry() const override;
    bool isOccluded() const override { return false; }

    // A template image drawn in `tint`: every pixel takes the tint's colour and keeps its own opacity.
    static QImage tinted(const QImage& image, const QColor& tint);

private:
    QSystemTrayIcon m_icon;
};

} // namespace forvale
