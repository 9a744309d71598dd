#include "ceremony/CeremonyFieldScaler.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace forvale;

namespace {

// A buffer of premultiplied noise, smooth enough that rounding apart stays within a unit or two.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    QRandomGenerator random(11);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int a = static_cast<int>(random.bounded(256));
            image.setPixel(x, y,
                qPremultiply(qRgba(static_cast<int>(random.bounded(256)), static_cast<int>(random.bounded(256)),
                    static_cast<int>(random.bounded(256)), a)));
        }
    }
    return image;
}

} // namespace

// The view scales the field itself, on its own thread; it must look as the raster engine's smooth scaling did: for
// the whole scales (the usual 3 points a pixel, 6 on a screen of two device pixels a point, and the others the
// phase by phase path takes), for another, and shifted by a shake.
TEST(CeremonyFieldScaler, ScalesAsTheRasterEngineDoes)
{
    struct Case {
        QSize buffer;
        double scale;
        QPointF offset;
    };
    const Case cases[] = {
        { { 48, 30 }, 3, { 0, 0 } },
        { { 40, 24 }, 3.695, { 0, 0 } },
        { { 48, 30 }, 3, { 4.4, -2.6 } },
        { { 48, 30 }, 2, { 0, 0 } },
        { { 48, 30 }, 6, { 0, 0 } },
        { { 48, 30 }, 6, { 8.8, -5.2 } },
        { { 24, 15 }, 8, { 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const QImage buffer = noise(c.buffer.width(), c.buffer.height());
        const QSize target(
            static_cast<int>(c.buffer.width() * c.scale) - 2, static_cast<int>(c.buffer.height() * c.scale) - 1);
        CeremonyFieldScaler scaler;
        const QImage mine
            = scaler.scale(buffer.constBits(), buffer.width(), buffer.height(), target, c.scale, c.offset, 1)
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);

        QImage reference(target, QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::transparent);
        QPainter painter(&reference);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(c.offset, QSizeF(buffer.size()) * c.scale), buffer);
        painter.end();

        // Inside the buffer's edges, where neither clamps.
        const QRect inside = QRectF(c.offset, QSizeF(buffer.size()) * c.scale).toAlignedRect().adjusted(2, 2, -2, -2)
            & QRect(QPoint(0, 0), target).adjusted(0, 0, -1, -1);
        int worst = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QRgb a = mine.pixel(x, y);
                const QRgb b = reference.pixel(x, y);
                for (int shift : { 0, 8, 16, 24 })
                    worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            }
        }
        EXPECT_LE(worst, 3);
        // Outside the shifted buffer nothing is drawn.
        if (c.offset.x() > 1)
            EXPECT_EQ(qAlpha(mine.pixel(0, target.height() / 2)), 0);
    }
}

// The vector registers and the whole scales' phase by phase work are only ways to the same bytes: every path gives
// exactly what the plain one (each column by its own taps, no vector registers) gives, whatever the processor has,
// at each whole scale a screen takes and another, shaken or not, faded or not. The widths are odd, so each vector
// loop leaves a tail.
TEST(CeremonyFieldScaler, EveryPathGivesThePlainPathsBytes)
{
    const QImage buffer = noise(37, 21);
    for (const double scale : { 2.0, 3.0, 4.0, 6.0, 8.0, 3.695 }) {
        for (const QPointF offset : { QPointF(0, 0), QPointF(4.4, -2.6) }) {
            for (const double opacity : { 1.0, 0.6 }) {
                SCOPED_TRACE(testing::Message()
                    << "scale " << scale << ", shaken " << !offset.isNull() << ", opacity " << opacity);
                const QSize target(
                    static_cast<int>(buffer.width() * scale) - 1, static_cast<int>(buffer.height() * scale) - 2);
                CeremonyFieldScaler plain;
                plain.setPath(CeremonyFieldScaler::Path::Plain);
                const QImage expected
                    = plain.scale(buffer.constBits(), buffer.width(), buffer.height(), target, scale, offset, opacity);
                for (const auto path : { CeremonyFieldScaler::Path::Sse2, CeremonyFieldScaler::Path::Fastest }) {
                    CeremonyFieldScaler scaler;
                    scaler.setPath(path);
                    EXPECT_EQ(scaler.scale(
                                  buffer.constBits(), buffer.width(), buffer.height(), target, scale, offset, opacity),
                        expected)
                        << "path " << static_cast<int>(path);
                }
            }
        }
    }
}

TEST(CeremonyFieldScaler, FadesEverythingByItsOpacity)
{
    const QImage buffer = noise(16, 10);
    CeremonyFieldScaler scaler;
    const QImage whole = scaler.scale(buffer.constBits(), 16, 10, { 48, 30 }, 3, {}, 1).copy();
    const QImage half = scaler.scale(buffer.constBits(), 16, 10, { 48, 30 }, 3, {}, 0.5);
    int worst = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 48; ++x)
            worst = std::max(worst, std::abs(qAlpha(whole.pixel(x, y)) / 2 - qAlpha(half.pixel(x, y))));
    EXPECT_LE(worst, 1);
    const QImage none = scaler.scale(buffer.constBits(), 16, 10, { 48, 30 }, 3, {}, 0);
    EXPECT_EQ(qAlpha(none.pixel(20, 15)), 0);
}

// A frame scales again only where the field changed since the last one: what it leaves alone must already be what a
// whole scaling would give, for the usual whole scale, another, and a shaken field, with changes inside and at the
// edges and corners.
TEST(CeremonyFieldScaler, ScalingOnlyTheChangedAreaGivesTheWholeFrame)
{
    struct Case {
        double scale;
        QPointF offset;
        QList<QPoint> changes;
    };
    const Case cases[] = {
        { 3, { 0, 0 }, { { 20, 12 } } },
        { 3, { 0, 0 }, { { 0, 0 }, { 47, 29 }, { 47, 0 }, { 10, 25 }, { 11, 25 } } },
        { 3.695, { 0, 0 }, { { 5, 3 }, { 39, 23 } } },
        { 3, { 4.4, -2.6 }, { { 0, 29 }, { 30, 1 } } },
    };
    const QSize buffer(48, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const QImage before = noise(buffer.width(), buffer.height());
        QImage after = before;
        for (const QPoint& at : c.changes)
            after.setPixel(at, qPremultiply(qRgba(250, 10, 120, 200)));
        const QSize target(static_cast<int>(buffer.width() * c.scale), static_cast<int>(buffer.height() * c.scale));
        const QRegion area = CeremonyFieldScaler::changedArea(
            before.constBits(), after.constBits(), buffer.width(), buffer.height(), target, c.scale, c.offset);
        EXPECT_FALSE(area.isEmpty());
        int covered = 0;
        for (const QRect& rect : area)
            covered += rect.width() * rect.height();
        EXPECT_LT(covered, target.width() * target.height() / 2);

        CeremonyFieldScaler scaler;
        QImage frame = scaler.scale(before.constBits(), buffer.width(), buffer.height(), target, c.scale, c.offset, 1);
        ASSERT_TRUE(scaler.scaleInto(frame, QPoint(0, 0), after.constBits(), buffer.width(), buffer.height(), target,
            c.scale, c.offset, 1, area));
        CeremonyFieldScaler whole;
        EXPECT_EQ(frame, whole.scale(after.constBits(), buffer.width(), buffer.height(), target, c.scale, c.offset, 1));
    }
    const QImage same = noise(buffer.width(), buffer.height());
    EXPECT_TRUE(CeremonyFieldScaler::changedArea(
        same.constBits(), same.constBits(), buffer.width(), buffer.height(), { 144, 90 }, 3, { 0, 0 })
                    .isEmpty());
}
