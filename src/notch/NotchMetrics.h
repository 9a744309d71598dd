#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

class QScreen;

namespace forvale {

// What the capsule's geometry needs to know of a screen, in Qt's global coordinates (origin top left, y down).
// A notch is described by the top safe-area inset and the menu-bar areas left and right of the camera housing;
// screens on Linux report none of these, so `of(QScreen)` gives a screen without a notch.
struct NotchScreen {
    QRectF frame;
    qreal topInset = 0;
    std::optional<QRectF> auxiliaryTopLeft;
    std::optional<QRectF> auxiliaryTopRight;

    static NotchScreen of(const QScreen& screen);
    friend bool operator==(const NotchScreen&, const NotchScreen&) = default;
};

// The geometry of the notch, of the capsule that grows out of it and of the window that carries the capsule, for
// one screen and one extra content height. The design's frames are measured from the window's bottom edge; every
// frame given out here is already in Qt's window coordinates (origin top left, y down).
class NotchMetrics {
public:
    static constexpr qreal contentRowHeight = 58; // dot, skill line, time and stop chip
    static constexpr qreal expandedMinWidth = 340;
    static constexpr qreal shadowPad = 24; // shadow room below the capsule and on each side
    static constexpr qreal growthHeadroom = 260; // how much wider than the notch the capsule may grow

    NotchMetrics(const NotchScreen& screen, qreal extraContentHeight = 0);

    bool hasNotch() const { return m_hasNotch; }
    qreal notchHeight() const { return m_notchHeight; }
    qreal notchWidth() const { return m_notchWidth; }
    qreal anchorCenterX() const { return m_anchorCenterX; }
    qreal capsuleHeight() const { return m_capsuleHeight; }
    QSizeF collapsedSize() const { return m_collapsedSize; }
    qreal bottomRadius() const { return m_bottomRadius; }

    // The notch test: a positive top inset and both auxiliary areas, the left one ending before the right begins.
    static bool screenHasNotch(const NotchScreen& screen);

    QSizeF windowSize() const;
    // The wanted width clamped to the notch's width and the notch plus the headroom, rounded up to even points,
    // centred, its top at the window's top.
    QRectF capsuleFrame(qreal wantedWidth) const;
    // Centred against the window's top edge: on a notched screen it covers the notch exactly.
    QRectF collapsedFrame() const;
    // The notch and a 6-point strip under it, or a 10-point strip at the top centre of a screen without one.
    QRectF hoverZone() const;
    // In global coordinates: the window's top edge on the screen's top edge, centred on the notch.
    QRectF windowFrame(const NotchScreen& screen) const;

    // The one conversion from the design's coordinates (origin bottom left, y up) inside a container of the given
    // height to Qt's.
    static QRectF fromBottomLeft(const QRectF& rect, qreal containerHeight);

private:
    bool m_hasNotch = false;
    qreal m_notchHeight = 0;
    qreal m_notchWidth = 230;
    qreal m_anchorCenterX = 0;
    qreal m_capsuleHeight = 0;
    QSizeF m_collapsedSize;
    qreal m_bottomRadius = 18;
};

} // namespace forvale
