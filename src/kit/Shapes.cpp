#include "kit/Shapes.h"

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace forvale {

namespace {

// One quarter of a continuous corner, as (distance along the edge coming in, distance along the edge going out) in
// units of the radius: a point on the incoming edge, then Bezier curves and short lines to the outgoing edge. The
// curvature rises and falls smoothly instead of jumping as a circular arc does.
constexpr qreal cornerReach = 1.52866483;

struct CornerStep {
    bool isCurve;
    QPointF c1, c2, end;
};

const std::array<CornerStep, 5>& cornerSteps()
{
    static const std::array<CornerStep, 5> steps = { {
        { true, { 1.08849323, 0.0 }, { 0.86840689, 0.0 }, { 0.66993427, 0.06549600 } },
        { false, {}, {}, { 0.63149399, 0.07491100 } },
        { true, { 0.37282392, 0.16905899 }, { 0.16906013, 0.37282401 }, { 0.07491100, 0.63149399 } },
        { false, {}, {}, { 0.06549600, 0.66993427 } },
        { true, { 0.0, 0.86840689 }, { 0.0, 1.08849323 }, { 0.0, cornerReach } },
    } };
    return steps;
}

// Boxes whose repeated averaging approximates a gaussian of the given deviation.
std::array<int, 3> boxRadii(qreal sigma)
{
    constexpr int passes = 3;
    const qreal ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const qreal m
        = (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) / (-4.0 * lower - 4.0);
    const int lowerCount = int(std::lround(m));
    std::array<int, 3> radii {};
    for (int i = 0; i < passes; ++i)
        radii[size_t(i)] = ((i < lowerCount ? lower : upper) - 1) / 2;
    return radii;
}

void boxBlurLine(const float* in, float* out, int count, int stride, int radius)
{
    const float scale = 1.0f / float(2 * radius + 1);
    float sum = 0;
    for (int i = 0; i <= std::min(radius, count - 1); ++i)
        sum += in[i * stride];
    for (int i = 0; i < count; ++i) {
        out[i * stride] = sum * scale;
        const int add = i + radius + 1;
        const int drop = i - radius;
        if (add < count)
            sum += in[add * stride];
        if (drop >= 0)
            sum -= in[drop * stride];
    }
}

void gaussianBlur(std::vector<float>& alpha, int width, int height, qreal sigma)
{
    std::vector<float> scratch(alpha.size());
    for (const int radius : boxRadii(sigma)) {
        if (radius <= 0)
            continue;
        for (int y = 0; y < height; ++y)
            boxBlurLine(
                alpha.data() + size_t(y) * size_t(width), scratch.data() + size_t(y) * size_t(width), width, 1, radius);
        for (int x = 0; x < width; ++x)
            boxBlurLine(scratch.data() + x, alpha.data() + x, height, width, radius);
    }
}

} // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    const QRectF r = rect.normalized();
    if (r.isEmpty())
        return path;
    const qreal limit = std::min(r.width(), r.height()) / 2.0 / cornerReach;
    const qreal k = std::clamp(radius, qreal(0), limit);
    if (k <= 0) {
        path.addRect(r);
        return path;
    }
    // Corners clockwise from the top right; each maps (along incoming edge, along outgoing edge) to the plane.
    struct Corner {
        QPointF at, backAlongIncoming, alongOutgoing;
    };
    const std::array<Corner, 4> corners = { {
        { r.topRight(), { -1, 0 }, { 0, 1 } },
        { r.bottomRight(), { 0, -1 }, { -1, 0 } },
        { r.bottomLeft(), { 1, 0 }, { 0, -1 } },
        { r.topLeft(), { 0, 1 }, { 1, 0 } },
    } };
    for (size_t i = 0; i < corners.size(); ++i) {
        const Corner& c = corners[i];
        const auto map = [&](const QPointF& p) {
            return c.at + c.backAlongIncoming * (p.x() * k) + c.alongOutgoing * (p.y() * k);
        };
        const QPointF start = map({ cornerReach, 0 });
        if (i == 0)
            path.moveTo(start);
        else
            path.lineTo(start);
        for (const CornerStep& step : cornerSteps()) {
            if (step.isCurve)
                path.cubicTo(map(step.c1), map(step.c2), map(step.end));
            else
                path.lineTo(map(step.end));
        }
    }
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect)
{
    QPainterPath path;
    const QRectF r = rect.normalized();
    const qreal radius = std::min(r.width(), r.height()) / 2.0;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath innerStrokeRoundedRect(const QRectF& rect, qreal radius, qreal lineWidth)
{
    const qreal inset = lineWidth / 2.0;
    return continuousRoundedRect(rect.adjusted(inset, inset, -inset, -inset), std::max(qreal(0), radius - inset));
}

QPainterPath innerStrokeCapsule(const QRectF& rect, qreal lineWidth)
{
    const qreal inset = lineWidth / 2.0;
    return capsule(rect.adjusted(inset, inset, -inset, -inset));
}

QPainterPath innerStrokeEllipse(const QRectF& rect, qreal lineWidth)
{
    const qreal inset = lineWidth / 2.0;
    QPainterPath path;
    path.addEllipse(rect.adjusted(inset, inset, -inset, -inset));
    return path;
}

void strokePath(QPainter& painter, const QPainterPath& path, const QBrush& brush, qreal lineWidth)
{
    QPen pen(brush, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen);
    painter.drawPath(path);
    painter.restore();
}

namespace {

// The blurred image of a shape, which depends only on the shape relative to its bounds, the colour, the blur and the
// resolution: animations redraw the same shadow many times a second, so the blur is done once and kept.
QByteArray shadowKey(const QPainterPath& shape, const QRectF& bounds, const QColor& color, qreal sigma, qreal scale)
{
    QByteArray key;
    key.reserve(int(shape.elementCount()) * 9 + 24);
    const auto put = [&key](qint64 value) { key.append(reinterpret_cast<const char*>(&value), sizeof(value)); };
    // Coordinates to 1/256 of a pixel: finer differences do not change a pixel of the blur.
    const auto fixed = [](qreal value) { return qint64(std::llround(value * 256)); };
    put(qint64(color.rgba64()));
    put(fixed(sigma));
    put(fixed(scale));
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element e = shape.elementAt(i);
        key.append(char(e.type));
        put(fixed(e.x - bounds.left()));
        put(fixed(e.y - bounds.top()));
    }
    return key;
}

QImage blurredShadow(const QPainterPath& shape, const QRectF& bounds, const QColor& color, qreal sigma, qreal scale,
    int pad, int width, int height)
{
    QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(pad, pad);
        p.scale(scale, scale);
        p.translate(-bounds.topLeft());
        p.fillPath(shape, Qt::black);
    }
    std::vector<float> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[size_t(y) * size_t(width) + size_t(x)] = float(qAlpha(line[x])) / 255.0f;
    }
    if (sigma >= 0.3)
        gaussianBlur(alpha, width, height, sigma);

    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    const float r = color.redF(), g = color.greenF(), b = color.blueF(), a = color.alphaF();
    // Rounded to the nearest level; every value is at least 0, so adding a half and truncating rounds.
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): never negative, as above
    const auto level = [](float value) { return int(value * 255.0f + 0.5f); };
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float coverage = std::clamp(alpha[size_t(y) * size_t(width) + size_t(x)], 0.0f, 1.0f) * a;
            line[x] = qRgba(level(r * coverage), level(g * coverage), level(b * coverage), level(coverage));
        }
    }
    shadow.setDevicePixelRatio(scale);
    return shadow;
}

// Kept by bytes: a window's worth of shadows, so a morphing shape (a new size every frame) pushes out only its own
// older frames.
constexpr qsizetype shadowCacheBytes = 12 * 1024 * 1024;

struct ShadowCache {
    QMutex mutex;
    QCache<QByteArray, QImage> images { shadowCacheBytes };
    ShadowCacheStats stats;
};

ShadowCache& shadowCache()
{
    static ShadowCache cache;
    return cache;
}

} // namespace

ShadowCacheStats shadowCacheStats()
{
    ShadowCache& cache = shadowCache();
    const QMutexLocker lock(&cache.mutex);
    return cache.stats;
}

namespace {

// The painter's scale to device pixels, which the blur is done at.
qreal deviceScale(const QPainter& painter)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return std::max(qreal(0.01), std::sqrt(std::abs(painter.worldTransform().determinant())) * dpr);
}

// The blurred image of the shape at this scale, from the cache when it was made before; null when too large.
QImage cachedShadow(const QPainterPath& shape, const QColor& color, qreal radius, qreal scale, int& pad)
{
    // A blur radius reads as about two standard deviations of the gaussian.
    const qreal sigma = radius / 2.0 * scale;
    pad = int(std::ceil(3.0 * sigma)) + 1;
    const QRectF bounds = shape.boundingRect();
    const int width = int(std::ceil(bounds.width() * scale)) + 2 * pad;
    const int height = int(std::ceil(bounds.height() * scale)) + 2 * pad;
    if (width <= 0 || height <= 0 || qint64(width) * height > 16'000'000)
        return {};

    const QByteArray key = shadowKey(shape, bounds, color, sigma, scale);
    ShadowCache& cache = shadowCache();
    {
        const QMutexLocker lock(&cache.mutex);
        if (const QImage* kept = cache.images.object(key)) {
            ++cache.stats.hits;
            return *kept;
        }
    }
    QImage shadow = blurredShadow(shape, bounds, color, sigma, scale, pad, width, height);
    const QMutexLocker lock(&cache.mutex);
    ++cache.stats.builds;
    cache.images.insert(key, new QImage(shadow), std::max<qsizetype>(1, shadow.sizeInBytes()));
    return shadow;
}

} // namespace

void paintShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius, const QPointF& offset)
{
    if (shape.isEmpty() || color.alpha() == 0)
        return;
    const qreal scale = deviceScale(painter);
    int pad = 0;
    const QImage shadow = cachedShadow(shape, color, radius, scale, pad);
    if (shadow.isNull())
        return;
    painter.save();
    painter.drawImage(shape.boundingRect().topLeft() + offset - QPointF(pad / scale, pad / scale), shadow);
    painter.restore();
}

void paintRoundedRectShadow(
    QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& color, qreal radius, const QPointF& offset)
{
    const QRectF r = rect.normalized();
    if (r.isEmpty() || color.alpha() == 0)
        return;
    const qreal scale = deviceScale(painter);
    // Away from the corners by more than the blur's reach, the shadow is the same all along each edge: one small
    // rectangle is blurred, its corners drawn as they are and its middle stretched, so a rectangle that changes size
    // on every frame of a motion needs no new blur. Along a side too short to stretch (a capsule's height) the small
    // rectangle is as long as the side, and only its other side is stretched.
    const qreal corner = std::max(qreal(0), cornerRadius) * cornerReach;
    const qreal reach = corner + 1.5 * radius + 1;
    // Whole device pixels: the corner slices and two pixels between them.
    const qreal templateSide = (2 * std::ceil(reach * scale) + 2) / scale;
    const bool stretchX = r.width() > templateSide;
    const bool stretchY = r.height() > templateSide;
    if ((!stretchX && !stretchY) || scale < 1) {
        paintShadow(painter, continuousRoundedRect(r, cornerRadius), color, radius, offset);
        return;
    }
    // A side that is not stretched is blurred at its length in whole device pixels, and drawn at its own: the
    // fraction of a pixel it is drawn longer or shorter by does not show, and a capsule whose height moves by
    // fractions of a pixel as it grows needs a blur only for each whole pixel it passes.
    const auto wholePixels = [scale](qreal length) { return std::max(qreal(1), std::round(length * scale)) / scale; };
    const QSizeF templateSize(
        stretchX ? templateSide : wholePixels(r.width()), stretchY ? templateSide : wholePixels(r.height()));
    int pad = 0;
    const QImage shadow = cachedShadow(
        continuousRoundedRect(QRectF(QPointF(0, 0), templateSize), cornerRadius), color, radius, scale, pad);
    if (shadow.isNull())
        return;
    // In the image's pixels: the corner slices, and the band in the middle that is stretched (along a side that is
    // not, the whole image is the middle band, drawn at its own length). The image ends where the shape's blur ends,
    // a fraction of a pixel before its last whole pixel.
    const qreal usedWidth = templateSize.width() * scale + 2 * pad;
    const qreal usedHeight = templateSize.height() * scale + 2 * pad;
    const qreal sliceSize = pad + std::ceil(reach * scale);
    const qreal sliceX = stretchX ? sliceSize : 0;
    const qreal sliceY = stretchY ? sliceSize : 0;
    if (usedWidth - 2 * sliceX < 1 || usedHeight - 2 * sliceY < 1) {
        paintShadow(painter, continuousRoundedRect(r, cornerRadius), color, radius, offset);
        return;
    }
    const QRectF target = r.translated(offset).adjusted(-pad / scale, -pad / scale, pad / scale, pad / scale);
    const qreal xs[]
        = { target.left(), target.left() + sliceX / scale, target.right() - sliceX / scale, target.right() };
    const qreal ys[]
        = { target.top(), target.top() + sliceY / scale, target.bottom() - sliceY / scale, target.bottom() };
    const qreal sx[] = { 0, sliceX, usedWidth - sliceX, usedWidth };
    const qreal sy[] = { 0, sliceY, usedHeight - sliceY, usedHeight };
    painter.save();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (sx[column + 1] == sx[column] || sy[row + 1] == sy[row])
                continue; // an empty slice along a side that is not stretched
            const QRectF to(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1]));
            const QRectF from(QPointF(sx[column], sy[row]), QPointF(sx[column + 1], sy[row + 1]));
            painter.drawImage(to, shadow, from);
        }
    }
    painter.restore();
}

} // namespace forvale
