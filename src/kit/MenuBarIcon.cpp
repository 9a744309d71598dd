#include "kit/MenuBarIcon.h"

#include "kit/Color.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPixmap>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace forvale::MenuBarIcon {
namespace {

QImage blankImage()
{
    QImage image(pointSize * scale, pointSize * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

// The icons are designed with the origin at the bottom left and y growing upwards.
void useDesignCoordinates(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, pointSize);
    painter.scale(1, -1);
}

void fillRoundedRect(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

// The bricks in the 18-point design square, in design coordinates.
void paintBricks(QPainter& painter, const QColor& color)
{
    struct Brick {
        qreal x, y, width, height, radius;
    };
    static constexpr Brick courses[] = {
        { 1.5, 1.5, 6.4, 3.2, 1.0 }, // bottom course
        { 9.1, 1.5, 7.4, 3.2, 1.0 }, { 1.5, 5.9, 4.4, 3.2, 1.0 }, // middle course
        { 7.1, 5.9, 6.4, 3.2, 1.0 }, { 14.7, 5.9, 1.8, 3.2, 0.8 }, { 1.5, 10.3, 6.4, 3.2, 1.0 }, // top course
    };
    for (const Brick& brick : courses)
        fillRoundedRect(painter, QRectF(brick.x, brick.y, brick.width, brick.height), brick.radius, color);

    // The brick being laid, tilted, at the top right.
    painter.save();
    painter.translate(12.6, 13.6);
    painter.rotate(26);
    fillRoundedRect(painter, QRectF(-2.9, -1.6, 5.8, 3.2), 1.0, color);
    painter.restore();
}

QImage drawBrick()
{
    QImage image = blankImage();
    QPainter painter(&image);
    useDesignCoordinates(painter);
    paintBricks(painter, Qt::black);
    return image;
}

void fillDisc(QPainter& painter, qreal radius, const QColor& color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(9, 9), radius, radius);
}

QImage drawDot(quint32 hexRGB, int phase, bool paused)
{
    QImage image = blankImage();
    QPainter painter(&image);
    useDesignCoordinates(painter);

    const QColor base = colorFromHexRGB(hexRGB);
    qreal coreRadius = 3.4;
    qreal coreAlpha = 0.45;
    qreal haloRadius = 6.8;
    qreal haloAlpha = 0.12;
    if (!paused) {
        const qreal u = 0.5 * std::sin(2 * std::numbers::pi * phase / phaseCount) + 0.5;
        coreRadius = 3.4 + 1.1 * u;
        coreAlpha = 0.62 + 0.38 * u;
        haloRadius = coreRadius + 3.4;
        haloAlpha = 0.1 + 0.16 * u;
    }
    fillDisc(painter, haloRadius, withOpacity(base, haloAlpha));
    fillDisc(painter, coreRadius, withOpacity(base, coreAlpha));

    if (paused) {
        const QColor bar = QColor::fromRgbF(1, 1, 1, 0.9f);
        painter.fillRect(QRectF(7.4, 6.8, 1.2, 4.4), bar);
        painter.fillRect(QRectF(9.4, 6.8, 1.2, 4.4), bar);
    }
    return image;
}

// Main thread only, like everything that draws the status item.
QHash<QString, QImage>& dotCache()
{
    static QHash<QString, QImage> cache;
    return cache;
}

} // namespace

QImage brick()
{
    static const QImage image = drawBrick();
    return image;
}

QImage statusDot(quint32 hexRGB, int phase, bool paused)
{
    const QString key = QStringLiteral("%1-%2-%3")
                            .arg(hexRGB)
                            .arg(phase)
                            .arg(paused ? QStringLiteral("true") : QStringLiteral("false"));
    auto& cache = dotCache();
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    QImage image = drawDot(hexRGB, phase, paused);
    cache.insert(key, image);
    return image;
}

qsizetype dotCacheSize()
{
    return dotCache().size();
}

QImage applicationImage(int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A tile of the accent, lit from the top as the panel's buttons are, a little inside the image so that its
    // edge is not cut at small sizes.
    const qreal inset = pixels * 0.04;
    const QRectF tile = QRectF(0, 0, pixels, pixels).adjusted(inset, inset, -inset, -inset);
    const QColor tint = colorFromHexRGB(applicationTintRGB);
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, glassLightened(tint, 0.15));
    fill.setColorAt(1, tint);
    const qreal radius = tile.width() * 0.225;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, radius, radius);
    // The bricks fill two thirds of the tile, centred.
    const qreal side = tile.width() * 0.66;
    painter.translate(tile.center().x() - side / 2, tile.center().y() + side / 2);
    painter.scale(side / pointSize, -side / pointSize);
    paintBricks(painter, Qt::white);
    return image;
}

namespace {

// The application icon at each of its sizes, drawn on demand. Sizes in between behave as a set of fixed images
// does: the nearest larger size (else the largest) scaled down smoothly, square, and other modes from the style.
class ApplicationIconEngine final : public QIconEngine {
public:
    QIconEngine* clone() const override { return new ApplicationIconEngine; }
    QString key() const override { return QStringLiteral("forvale.application"); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int pixels : applicationIconSizes)
            sizes.append(QSize(pixels, pixels));
        return sizes;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min({ size.width(), size.height(), drawnSide(size) });
        return QSize(side, side);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize actual = actualSize(size, mode, state);
        if (actual.isEmpty())
            return {};
        QPixmap pixmap = drawn(drawnSide(size), actual);
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            if (const auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
                QStyleOption option;
                option.palette = QApplication::palette();
                const QPixmap generated = application->style()->generatedIconPixmap(mode, pixmap, &option);
                if (!generated.isNull())
                    pixmap = generated;
            }
        }
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        if (drawn.isNull())
            return;
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }

private:
    // Each size is drawn once: X takes every size of the icon again for each window a window manager shows, which
    // drew all eight afresh at every stop card.
    QPixmap drawn(int side, QSize actual)
    {
        const quint64 key = (quint64(quint32(side)) << 32) | quint32(actual.width());
        if (const auto found = m_drawn.constFind(key); found != m_drawn.constEnd())
            return *found;
        QImage image = applicationImage(side);
        if (image.width() > actual.width())
            image = image.scaled(actual, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmap pixmap = QPixmap::fromImage(std::move(image));
        m_drawn.insert(key, pixmap);
        return pixmap;
    }

    // The size drawn for a request: the smallest that covers its area, else the largest.
    static int drawnSide(const QSize& size)
    {
        const qint64 wanted = qint64(size.width()) * size.height();
        for (const int pixels : applicationIconSizes) {
            if (qint64(pixels) * pixels >= wanted)
                return pixels;
        }
        return std::end(applicationIconSizes)[-1];
    }

    QHash<quint64, QPixmap> m_drawn; // by the side drawn and the side given
};

} // namespace

QIcon applicationIcon()
{
    static const QIcon icon(new ApplicationIconEngine);
    return icon;
}

} // namespace forvale::MenuBarIcon
