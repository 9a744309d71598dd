#pragma once

#include "platform/StatusItem.h"

#include <QImage>
#include <QStringList>

namespace forvale::test {

// A status item that records what it was given; the test clicks it and covers it by hand.
class FakeStatusItem final : public StatusItem {
public:
    explicit FakeStatusItem(bool available = true, QObject* parent = nullptr)
        : StatusItem(parent)
        , m_available(available)
    {
    }

    bool isAvailable() const override { return m_available; }
    void setImage(const QImage& image, bool isTemplate) override
    {
        m_image = image;
        m_isTemplate = isTemplate;
        ++m_imageChanges;
    }
    void setToolTip(const QString& toolTip) override { m_toolTip = toolTip; }
    void setVisible(bool visible) override { m_visible = visible; }
    void setHighlighted(bool highlighted) override { m_highlighted = highlighted; }
    void showWarning(const QString& title, const QString& message) override
    {
        m_warnings.push_back(title + QLatin1Char('\n') + message);
    }
    bool showWarningBeforeExit(const QString& title, const QString& message) override
    {
        if (!m_warningsOutliveTheProcess)
            return false;
        m_warnings.push_back(title + QLatin1Char('\n') + message);
        return true;
    }
    QRect geometry() const override { return m_geometry; }
    bool isOccluded() const override { return m_occluded; }

    const QImage& image() const { return m_image; }
    bool isTemplate() const { return m_isTemplate; }
    int imageChanges() const { return m_imageChanges; }
    const QString& toolTip() const { return m_toolTip; }
    bool isVisible() const { return m_visible; }
    bool isHighlighted() const { return m_highlighted; }
    // Each warning shown, its title and message on two lines.
    const QStringList& warnings() const { return m_warnings; }

    // Whether the desktop's notification service takes a warning given as the application ends.
    void setWarningsOutliveTheProcess(bool outlive) { m_warningsOutliveTheProcess = outlive; }
    void setGeometry(const QRect& geometry) { m_geometry = geometry; }
    // The tray lets the icon go, or takes it in again, at `geometry`.
    void movePlace(const QRect& geometry)
    {
        m_geometry = geometry;
        emit placeChanged();
    }
    void click() { emit activated(); }
    void setOccluded(bool occluded)
    {
        m_occluded = occluded;
        emit occlusionChanged();
    }

private:
    bool m_available;
    QImage m_image;
    bool m_isTemplate = false;
    int m_imageChanges = 0;
    QString m_toolTip;
    bool m_visible = false;
    bool m_highlighted = false;
    QStringList m_warnings;
    bool m_warningsOutliveTheProcess = true;
    QRect m_geometry;
    bool m_occluded = false;
};

} // namespace forvale::test
