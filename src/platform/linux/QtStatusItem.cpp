#include "platform/linux/QtStatusItem.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace forvale {

QtStatusItem::QtStatusItem(QObject* parent)
    : StatusItem(parent)
{
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A double click also reports its second click as a trigger, so it is not counted again here.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
            emit activated();
    });
}

QtStatusItem::~QtStatusItem()
{
    m_icon.hide();
}

bool QtStatusItem::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QImage QtStatusItem::tinted(const QImage& image, const QColor& tint)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), result.deviceIndependentSize()), tint);
    return result;
}

void QtStatusItem::setImage(const QImage& image, bool isTemplate)
{
    // Trays do not tint icons; the panel usually follows the desktop's colour scheme, whose text colour the
    // application palette carries.
    const QImage shown = isTemplate ? tinted(image, QGuiApplication::palette().color(QPalette::WindowText)) : image;
    m_icon.setIcon(QIcon(QPixmap::fromImage(shown)));
}

void QtStatusItem::setToolTip(const QString& toolTip)
{
    m_icon.setToolTip(toolTip);
}

void QtStatusItem::setVisible(bool visible)
{
    m_icon.setVisible(visible);
}

// Tray icons have no highlighted look to switch to.
void QtStatusItem::setHighlighted(bool) { }

QRect QtStatusItem::geometry() const
{
    return m_icon.geometry();
}

} // namespace forvale
