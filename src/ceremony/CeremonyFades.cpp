#include "ceremony/CeremonyFades.h"

#include "kit/Color.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace forvale {

namespace {

// The image a painter draws on, when it draws at the image's own pixels (its device pixel ratio of them a point,
// shifted by whole pixels) in the plain way, with no clip but the area Qt repaints: those pixels may be written
// straight.
struct Surface {
    QImage* image;
    QPoint origin; // where the drawing's (0, 0) lies, in the image's pixels
    double ratio;
    QRegion within; // the image's pixels the painting may change
};

std::optional<Surface> writableSurface(QPainter& painter)
{
    QPaintEngine* engine = painter.paintEngine();
    auto* image = engine ? dynamic_cast<QImage*>(engine->paintDevice()) : nullptr;
    if (!image || image->format() != QImage::Format_ARGB32_Premultiplied || painter.hasClipping()
        || painter.opacity() != 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    const QTransform toDevice = painter.deviceTransform();
    const double ratio = image->devicePixelRatio();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() != ratio || toDevice.m22() != ratio
        || toDevice.dx() != std::floor(toDevice.dx()) || toDevice.dy() != std::floor(toDevice.dy()))
        return std::nullopt;
    // Qt's repaint area, in the device's pixels; none: the whole image.
    const QRect bounds = image->rect();
    const QRegion system = engine->systemClip();
    return Surface { image, QPoint(static_cast<int>(toDevice.dx()), static_cast<int>(toDevice.dy())), ratio,
        system.isEmpty() ? QRegion(bounds) : system.intersected(bounds) };
}

// p × a / 256 per channel of a premultiplied pixel, a from 0 to 256.
quint32 scaled(quint32 p, quint32 a)
{
    return ((((p & 0xFF00FFu) * a) >> 8) & 0xFF00FFu) | ((((p >> 8) & 0xFF00FFu) * a) & 0xFF00FF00u);
}

// Runs `draw` once for each band of at most 64 of the device's rows across `size` (points), clipped to it, in whole
// device pixels, which changes no pixel of the drawing: the raster engine hands a fill of more rows to the global
// pool's threads and waits for them, which woke each of them many times a frame.
template <typename Draw> void inBands(QPainter& painter, QSizeF size, Draw draw)
{
    constexpr int bandRows = 64;
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || painter.hasClipping() || !(toDevice.m22() > 0)) {
        draw();
        return;
    }
    const double scale = toDevice.m22();
    const double shift = toDevice.dy();
    const auto top = static_cast<int>(std::floor(shift));
    const auto bottom = static_cast<int>(std::ceil(size.height() * scale + shift));
    for (int row = top; row < bottom; row += bandRows) {
        const int rows = std::min(bandRows, bottom - row);
        painter.setClipRect(QRectF(0, (row - shift) / scale, size.width(), rows / scale));
        draw();
    }
    painter.setClipping(false);
}

} // namespace

namespace CollapseRipple {

namespace {

// The ring stroked straight into the surface's pixels on this thread: stroked by the raster engine, a ring the size
// of the screen comes as thousands of runs of pixels, which it hands out in batches to the global pool's threads and
// waits for, dozens of times a frame (some ten thousand wakeups a second over the ripple at 2880 × 1800). Each pixel
// is covered as far as its centre lies within the stroke's width and half a pixel more, which smooths the edges as
// the raster engine's drawing does.
void drawRing(const Surface& surface, const Ring& ring, const QColor& color)
{
    const double ratio = surface.ratio;
    const double cx = surface.origin.x() + ring.centre.x() * ratio;
    const double cy = surface.origin.y() + ring.centre.y() * ratio;
    const double radius = ring.radius * ratio;
    const double half = penWidth * ratio / 2;
    // Beyond these distances from the centre a pixel's centre is covered by nothing.
    const double outer = radius + half + 0.5;
    const double inner = radius - half - 0.5;
    const quint32 premultiplied = qPremultiply(color.rgba());
    for (const QRect& rect : surface.within) {
        const int top = std::max(rect.top(), static_cast<int>(std::floor(cy - outer)));
        const int bottom = std::min(rect.bottom(), static_cast<int>(std::ceil(cy + outer)));
        for (int y = top; y <= bottom; ++y) {
            const double dy = y + 0.5 - cy;
            if (std::abs(dy) >= outer)
                continue;
            auto* row = reinterpret_cast<quint32*>(surface.image->scanLine(y));
            const auto stroke = [&](double from, double to, int after) {
                const int left = std::max({ rect.left(), after + 1, static_cast<int>(std::floor(from - 0.5)) });
                const int right = std::min(rect.right(), static_cast<int>(std::ceil(to - 0.5)));
                for (int x = left; x <= right; ++x) {
                    const double dx = x + 0.5 - cx;
                    const double cover = half + 0.5 - std::abs(std::sqrt(dx * dx + dy * dy) - radius);
                    if (cover <= 0)
                        continue;
                    const quint32 pixel = cover >= 1
                        ? premultiplied
                        : scaled(premultiplied, static_cast<quint32>(std::lround(cover * 256)));
                    row[x] = pixel + scaled(row[x], 256u - static_cast<quint32>(qAlpha(pixel)));
                }
                return right;
            };
            const double reach = std::sqrt(outer * outer - dy * dy);
            if (inner > 0 && std::abs(dy) < inner) {
                // The clear middle of this row is skipped.
                const double gap = std::sqrt(inner * inner - dy * dy);
                const int leftEnd = stroke(cx - reach, cx - gap, rect.left() - 1);
                stroke(cx + gap, cx + reach, leftEnd);
            } else {
                stroke(cx - reach, cx + reach, rect.left() - 1);
            }
        }
    }
}

} // namespace

std::optional<Ring> ringAt(double t, QSizeF size)
{
    const double p = t / duration;
    if (!(p >= 0) || p >= 1)
        return std::nullopt;
    const double w = size.width();
    const double h = size.height();
    // Eases in: the ring starts slowly and closes fastest at the end.
    const double radius = (1 - p * p) * 1.05 * std::hypot(w / 2, h / 2);
    if (!(radius > 1))
        return std::nullopt;
    return Ring { QPointF(w / 2, h / 2), radius, 0.5 * (0.3 + 0.7 * p) };
}

void paint(QPainter& painter, QSizeF size, double t, const QColor& accent)
{
    const std::optional<Ring> ring = ringAt(t, size);
    if (!ring)
        return;
    const QColor color = withOpacity(accent, ring->opacity);
    if (const std::optional<Surface> surface = writableSurface(painter)) {
        drawRing(*surface, *ring, color);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, penWidth));
    painter.drawEllipse(ring->centre, ring->radius, ring->radius);
    painter.restore();
}

QRegion area(QSizeF size, double t, double ratio)
{
    const std::optional<Ring> ring = ringAt(t, size);
    if (!ring)
        return {};
    const QRect bounds(QPoint(0, 0), (size * ratio).toSize());
    // Two pixels beyond the stroke's edges on either side, for the smoothing.
    const double outer = (ring->radius + penWidth / 2) * ratio + 2;
    const double inner = (ring->radius - penWidth / 2) * ratio - 2;
    const double cx = ring->centre.x() * ratio;
    const double cy = ring->centre.y() * ratio;
    constexpr int band = 8;
    const int top = std::max(bounds.top(), static_cast<int>(std::floor(cy - outer)));
    const int bottom = std::min(bounds.bottom() + 1, static_cast<int>(std::ceil(cy + outer)));
    QRegion region;
    for (int y = top; y < bottom; y += band) {
        const double y0 = y;
        const double y1 = std::min(y + band, bottom);
        const double near = cy >= y0 && cy <= y1 ? 0 : std::min(std::abs(y0 - cy), std::abs(y1 - cy));
        const double far = std::max(std::abs(y0 - cy), std::abs(y1 - cy));
        if (near >= outer)
            continue;
        const double halfOuter = std::sqrt(outer * outer - near * near);
        const int left = static_cast<int>(std::floor(cx - halfOuter));
        const int right = static_cast<int>(std::ceil(cx + halfOuter));
        const int rows = static_cast<int>(y1 - y0);
        if (inner > 0 && far < inner) {
            // The clear disc inside the ring spans the band's every row between these columns.
            const double halfInner = std::sqrt(inner * inner - far * far);
            const int gapLeft = static_cast<int>(std::ceil(cx - halfInner));
            const int gapRight = static_cast<int>(std::floor(cx + halfInner));
            if (gapLeft < gapRight) {
                region += QRect(left, y, gapLeft - left, rows);
                region += QRect(gapRight, y, right - gapRight, rows);
                continue;
            }
        }
        region += QRect(left, y, right - left, rows);
    }
    return region.intersected(bounds);
}

} // namespace CollapseRipple

namespace ReducedMotionFade {

std::optional<Veil> veilAt(double t)
{
    if (!(t >= 0) || t >= duration)
        return std::nullopt;
    const double envelope = t < 0.3 ? t / 0.3 : std::max(0.0, 1 - (t - 0.3) / 0.6);
    const double a = 0.22 * envelope;
    return Veil { a, 0.9 * a };
}

void paint(QPainter& painter, QSizeF size, double t, const QColor& accent)
{
    const std::optional<Veil> veil = veilAt(t);
    if (!veil)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor shade = QColor::fromRgbF(0, 0, 0, float(veil->veilOpacity));
    const QPointF centre(size.width() / 2, size.height() / 2);
    QRadialGradient glow(centre, glowRadius);
    glow.setColorAt(0, withOpacity(accent, veil->glowOpacity));
    glow.setColorAt(1, withOpacity(accent, 0));
    const QRectF glowSquare(centre - QPointF(glowRadius, glowRadius), QSizeF(2 * glowRadius, 2 * glowRadius));
    inBands(painter, size, [&] {
        painter.fillRect(QRectF(QPointF(0, 0), size), shade);
        painter.fillRect(glowSquare, glow);
    });
    painter.restore();
}

} // namespace ReducedMotionFade

} // namespace forvale
