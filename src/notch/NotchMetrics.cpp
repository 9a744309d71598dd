#include "notch/NotchMetrics.h"

#include <QScreen>

#include <algorithm>
#include <cmath>

namespace forvale {

NotchScreen NotchScreen::of(const QScreen& screen)
{
    // No Linux display server describes a camera housing; a screen is its frame.
    return NotchScreen { QRectF(screen.geometry()), 0, std::nullopt, std::nullopt };
}

bool NotchMetrics::screenHasNotch(const NotchScreen& screen)
{
    return screen.topInset > 0 && screen.auxiliaryTopLeft && screen.auxiliaryTopRight
        && screen.auxiliaryTopLeft->right() < screen.auxiliaryTopRight->left();
}

NotchMetrics::NotchMetrics(const NotchScreen& screen, qreal extraContentHeight)
    : m_hasNotch(screenHasNotch(screen))
{
    if (m_hasNotch) {
        m_notchHeight = screen.topInset;
        m_notchWidth = screen.auxiliaryTopRight->left() - screen.auxiliaryTopLeft->right();
        m_anchorCenterX = screen.auxiliaryTopLeft->right() + m_notchWidth / 2;
        m_collapsedSize = QSizeF(m_notchWidth, m_notchHeight);
        m_bottomRadius = 12;
    } else {
        m_notchHeight = 0;
        m_notchWidth = 230;
        m_anchorCenterX = screen.frame.center().x();
        // Half a point: invisible, yet the collapsed capsule still exists for the motion to grow from.
        m_collapsedSize = QSizeF(198, 0.5);
        m_bottomRadius = 18;
    }
    m_capsuleHeight = extraContentHeight + m_notchHeight + contentRowHeight;
}

QSizeF NotchMetrics::windowSize() const
{
    return QSizeF(m_notchWidth + growthHeadroom + 2 * shadowPad, m_capsuleHeight + shadowPad);
}

QRectF NotchMetrics::fromBottomLeft(const QRectF& rect, qreal containerHeight)
{
    return QRectF(rect.x(), containerHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

QRectF NotchMetrics::capsuleFrame(qreal wantedWidth) const
{
    const QSizeF window = windowSize();
    const qreal clamped = std::min(std::max(wantedWidth, m_notchWidth), m_notchWidth + growthHeadroom);
    const qreal width = 2 * std::ceil(clamped / 2);
    return fromBottomLeft(QRectF((window.width() - width) / 2, shadowPad, width, m_capsuleHeight), window.height());
}

QRectF NotchMetrics::collapsedFrame() const
{
    const QSizeF window = windowSize();
    const QSizeF size = m_collapsedSize;
    return fromBottomLeft(
        QRectF((window.width() - size.width()) / 2, window.height() - size.height(), size.width(), size.height()),
        window.height());
}

QRectF NotchMetrics::hoverZone() const
{
    const QSizeF window = windowSize();
    const qreal strip = m_hasNotch ? 6 : 10;
    const qreal height = m_notchHeight + strip;
    return fromBottomLeft(
        QRectF((window.width() - m_notchWidth) / 2, window.height() - height, m_notchWidth, height), window.height());
}

QRectF NotchMetrics::windowFrame(const NotchScreen& screen) const
{
    // The design puts the window's bottom at the screen's top minus its height; in Qt's downward coordinates that
    // is simply the window's top on the screen's top.
    const QSizeF window = windowSize();
    return QRectF(m_anchorCenterX - window.width() / 2, screen.frame.top(), window.width(), window.height());
}

} // namespace forvale
