/*
 * Builds the layout that every ceremony frame is drawn from, for one screen size. It lays a grid
 * over the screen and randomly makes each cell a field dot, a background dot or nothing. Each dot
 * gets birth and vanish times from the variant's sweep, and the nova variant also gets chargers
 * and sparks. The title card and caption are then rendered as images. The `build` overloads differ
 * only in their random source; each passes `buildWith` a `uniform(upTo)` and a `bounded(count)`
 * callable, and `buildWith` takes every draw in a fixed order.
 */
#include "ceremony/CeremonyGridModel.h"

#include "kit/CeremonyFonts.h"
#include "kit/DarkUI.h"
#include "tracking/ForvaleCopy.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace forvale {

namespace {

// Serves as the full turn for dot phases, charger angles, spark spacing and the spiral's angle
// fraction.
constexpr double fullTurn = 6.283;
// Any width or height below this many points, or a NaN one, is raised to it.
constexpr double minimumSide = 24;

// The nearest whole number, halves away from zero.
double rnd(double x)
{
    return std::round(x);
}

// A fresh transparent image of `size` points at twice the resolution.
QImage doubleResolutionImage(QSizeF size)
{
    // Fractional points are cut before doubling, so 100.7 points wide becomes 200 pixels; a size
    // that cannot be allocated gives a null image, which is returned untouched.
    QImage image(
        static_cast<int>(size.width()) * 2, static_cast<int>(size.height()) * 2, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(2);
    return image;
}

struct Cell {
    int col;
    int row;
    double x; // centre, points
    double y;
    double dx; // from the screen's centre
    double dy;
    double d; // distance from the centre as a fraction of the half diagonal
};

struct Times {
    double born;
    double vanish;
};

// When a dot of `cell` is born and vanishes; `j` is its own jitter in [0, 1).
Times timesFor(CeremonyVariant variant, const Cell& cell, double j, double width, double height,
    const std::vector<double>& colJitter, const std::vector<double>& rowJitter)
{
    // Nova spreads outwards from the centre: a centre cell (d 0, j 0) is born at 0.5 and vanishes
    // at 2.65, a corner (d 1) at 1.5 and 1.7. Rain falls top to bottom with whole columns delayed,
    // scan runs left to right, wall rises bottom to top with rows delayed, and spiral adds up to
    // 0.45 by angle around the centre.
    switch (variant) {
    case CeremonyVariant::nova:
        return { cell.d + 0.5 + 0.06 * j, 0.95 * (1 - cell.d) + 1.7 + 0.22 * j };
    case CeremonyVariant::rain:
        return { 0.85 * cell.y / height + colJitter[static_cast<std::size_t>(cell.col)] + 0.15 + 0.05 * j,
            0.55 * cell.y / height + 1.9 + 0.18 * j };
    case CeremonyVariant::scan:
        return { 1.35 * cell.x / width + 0.15 + 0.04 * j, 0.72 * cell.x / width + 1.85 + 0.1 * j };
    case CeremonyVariant::spiral: {
        const double a = (std::atan2(cell.dy, cell.dx) + std::numbers::pi) / fullTurn;
        return { 1.05 * cell.d + 0.15 + 0.45 * a + 0.03 * j, 0.6 * (1 - cell.d) + 1.85 + 0.25 * (1 - a) + 0.1 * j };
    }
    case CeremonyVariant::wall:
        return { 1.25 * (height - cell.y) / height + 0.15 + rowJitter[static_cast<std::size_t>(cell.row)] + 0.03 * j,
            0.55 * cell.y / height + 1.85 + 0.15 * j };
    }
    // Reached only for a value outside the enum; the dot is then born and vanishes at 0.
    return { 0, 0 };
}

} // namespace

CeremonyGridModel::Grid CeremonyGridModel::gridFor(double width, double height)
{
    Grid grid;
    // The side is the square root of points per allowed cell, rounded up to an even number, and
    // never below 12. When that root is under 12, a 1000 × 600 screen gets 84 × 50 cells.
    grid.cell = std::max(12.0, 2 * std::ceil(std::sqrt(width * height / maxFieldPixels) / 2));
    const auto measure = [&] {
        grid.cols = static_cast<int>(std::ceil(width / grid.cell));
        grid.rows = static_cast<int>(std::ceil(height / grid.cell));
    };
    measure();
    // Rounding both counts up can overshoot the limit, so the side grows once by 2; there is no
    // further check after that.
    if (static_cast<qint64>(grid.cols) * grid.rows > maxFieldPixels) {
        grid.cell += 2;
        measure();
    }
    return grid;
}

double CeremonyGridModel::titleFontSize(double width)
{
    const double s = width * 0.058;
    // Width 1000 gives s 58 and size 55; width 400 gives s 23.2, raised to 36, then 34. Any width
    // whose s reaches 78 gets 74.
    return s < 78 ? rnd(0.95 * rnd(std::max(s, 36.0))) : 74;
}

CeremonyGridModel CeremonyGridModel::build(
    CeremonyVariant variant, QSizeF size, const std::optional<QString>& skillName)
{
    return build(variant, size, skillName, *QRandomGenerator::global());
}

CeremonyGridModel CeremonyGridModel::build(
    CeremonyVariant variant, QSizeF size, const std::optional<QString>& skillName, QRandomGenerator& random)
{
    // `QRandomGenerator::bounded` draws from [0, upTo) for doubles and [0, count) for integers.
    return buildWith(
        variant, size, skillName, [&random](double upTo) { return random.bounded(upTo); },
        [&random](int count) { return static_cast<int>(random.bounded(count)); });
}

CeremonyGridModel CeremonyGridModel::build(
    CeremonyVariant variant, QSizeF size, const std::optional<QString>& skillName, quint32 seed)
{
    Seeded random { seed };
    // Both callables scale one `next()` value by their bound, in the same draw order as the other
    // overloads.
    return buildWith(
        variant, size, skillName, [&random](double upTo) { return random.next() * upTo; },
        [&random](int count) { return static_cast<int>(random.next() * count); });
}

template <typename Uniform, typename Bounded>
CeremonyGridModel CeremonyGridModel::buildWith(CeremonyVariant variant, QSizeF size,
    const std::optional<QString>& skillName, const Uniform& uniform, const Bounded& bounded)
{
    CeremonyGridModel model;
    model.variant = variant;
    // A NaN size reads as the smallest screen too.
    const double W = std::isnan(size.width()) ? minimumSide : std::max(size.width(), minimumSide);
    const double H = std::isnan(size.height()) ? minimumSide : std::max(size.height(), minimumSide);
    model.width = W;
    model.height = H;
    const double hw = W / 2;
    const double hh = H / 2;
    const double maxDist = std::hypot(hw, hh);

    const Grid grid = gridFor(W, H);
    model.cell = grid.cell;
    model.cols = grid.cols;
    model.rows = grid.rows;

    // Column jitter (up to 0.55 s) is used only by rain, and row jitter (up to 0.1 s) only by
    // wall. Both are drawn for every variant, so the per-cell draws that follow take the same
    // places in the sequence whatever the variant.
    std::vector<double> colJitter(static_cast<std::size_t>(grid.cols));
    for (double& jitter : colJitter)
        jitter = uniform(0.55);
    std::vector<double> rowJitter(static_cast<std::size_t>(grid.rows));
    for (double& jitter : rowJitter)
        jitter = uniform(0.1);

    // The reserves sit a little above the expected shares: 55 % field, and 0.45 × 0.3 = 13.5 %
    // background.
    const std::size_t cells = static_cast<std::size_t>(grid.cols) * static_cast<std::size_t>(grid.rows);
    // About 55 % field dots and 13.5 % background dots.
    model.fieldIndex.reserve(cells * 6 / 10);
    model.backIndex.reserve(cells * 15 / 100);

    for (int r = 0; r < grid.rows; ++r) {
        for (int c = 0; c < grid.cols; ++c) {
            // Centres sit half a cell into their cell. Because the counts round up, the last
            // column or row can lie past the screen's edge.
            Cell cell { c, r, grid.cell / 2 + grid.cell * c, grid.cell / 2 + grid.cell * r, 0, 0, 0 };
            cell.dx = cell.x - hw;
            cell.dy = cell.y - hh;
            cell.d = std::hypot(cell.dx, cell.dy) / maxDist;
            // `r1` of 0.45 or more makes a field dot. Otherwise `r2` below 0.3 makes a background
            // dot. A field dot also reuses `r2` as its jitter, while a background dot draws a
            // fresh one.
            const double r1 = uniform(1);
            const double r2 = uniform(1);
            const qint32 index = r * grid.cols + c;
            if (r1 >= 0.45) {
                const Times times = timesFor(variant, cell, r2, W, H, colJitter, rowJitter);
                // The field vectors run in parallel: entry i of each belongs to cell
                // `fieldIndex[i]`. Colour is 0 to 4, 28 % of dots are bright, and flicker is 0 or
                // 1.
                model.fieldIndex.push_back(index);
                model.fieldBorn.push_back(static_cast<float>(times.born));
                model.fieldVanish.push_back(static_cast<float>(times.vanish));
                model.fieldColor.push_back(static_cast<quint8>(bounded(5)));
                model.fieldBright.push_back(uniform(1) < 0.28 ? 1 : 0);
                model.fieldPhase.push_back(static_cast<float>(uniform(fullTurn)));
                model.fieldFlicker.push_back(static_cast<quint8>(bounded(2)));
            } else if (r2 < 0.3) {
                const Times times = timesFor(variant, cell, uniform(1), W, H, colJitter, rowJitter);
                model.backIndex.push_back(index);
                model.backBorn.push_back(static_cast<float>(times.born));
                // Background dots linger 0.15 s longer than field dots with the same timing.
                model.backVanish.push_back(static_cast<float>(times.vanish + 0.15));
                model.backColor.push_back(static_cast<quint8>(bounded(5)));
                model.backPhase.push_back(static_cast<float>(uniform(fullTurn)));
            }
        }
    }

    if (variant == CeremonyVariant::nova) {
        constexpr int chargerCount = 170;
        constexpr int sparkCount = 18;
        for (int i = 0; i < chargerCount; ++i) {
            const double angle = uniform(fullTurn);
            // Chargers lie 140 points to 140 + 0.8 of the half diagonal from the centre, so many
            // start off screen.
            const double dist = maxDist * uniform(1) * 0.8 + 140;
            model.chargerX.push_back(static_cast<float>(hw + std::cos(angle) * dist));
            model.chargerY.push_back(static_cast<float>(hh + std::sin(angle) * dist));
            const int colour = i % 5;
            // Of every five chargers, three get colour 0, one gets colour 3 and one gets colour 4.
            model.chargerColor.push_back(static_cast<quint8>(colour == 3 || colour == 4 ? colour : 0));
        }
        for (int i = 0; i < sparkCount; ++i) {
            // The 18 sparks are evenly spaced, each nudged by up to 0.33 radians, with speeds from
            // 900 to 1600 and lengths from 70 to 160.
            model.sparkAngle.push_back(static_cast<float>(i / double(sparkCount) * fullTurn + uniform(0.33)));
            model.sparkSpeed.push_back(static_cast<float>(900 + uniform(700)));
            model.sparkLength.push_back(static_cast<float>(70 + uniform(90)));
        }
    }

    // With no skill name, the title copy gets an empty string. A title or caption too small to
    // draw leaves a null image and an empty size.
    const TextImage title = renderTitle(ForvaleCopy::ceremonyTitle(skillName.value_or(QString())), titleFontSize(W));
    model.titleImage = title.image;
    model.titleSize = title.size;
    const TextImage caption = renderCaption(CeremonyVariants::caption(variant));
    model.captionImage = caption.image;
    model.captionSize = caption.size;
    return model;
}

CeremonyGridModel::TextImage CeremonyGridModel::renderTitle(const QString& text, double fontSize)
{
    const QFont font = CeremonyFonts::titleFont(fontSize);
    const QFontMetricsF metrics(font);
    const double w = metrics.horizontalAdvance(text);
    const double a = metrics.ascent();
    const double e = metrics.descent();
    // A font size of 55 gives padX 30 and padY 19. With a 300.2-point advance, ascent 50 and
    // descent 14, the card is 361 × 102.
    const double padX = rnd(fontSize * 0.55);
    const double cardW = 2 * padX + std::ceil(w);
    const double padY = rnd(fontSize * 0.34);
    const double cardH = 2 * padY + std::ceil(a + e);
    // Either side at 8 points or less, or a failed allocation, returns an empty card.
    if (cardW <= 8 || cardH <= 8)
        return {};
    const QSizeF size(cardW, cardH);
    QImage image = doubleResolutionImage(size);
    if (image.isNull())
        return {};

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath card;
    // The half-point inset keeps the 1-point stroke inside the image.
    card.addRoundedRect(QRectF(0.5, 0.5, cardW - 1, cardH - 1), 20, 20);
    painter.fillPath(card, DarkUI::black(0.7));
    painter.strokePath(card, QPen(DarkUI::white(0.16), 1));
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The baseline sits the descent plus half the spare height above the bottom edge.
    const double baseline = cardH - (e + (cardH - (a + e)) / 2);
    // For the card above, the baseline falls at 102 − (14 + 19) = 69, and x = (361 − 300.2) / 2 =
    // 30.4 centres the advance.
    painter.drawText(QPointF((cardW - w) / 2, baseline), text);
    painter.end();
    return { image, size };
}

CeremonyGridModel::TextImage CeremonyGridModel::renderCaption(const QString& text)
{
    const QFont font = DarkUI::font(11, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const double w = metrics.horizontalAdvance(text);
    const double a = metrics.ascent();
    const double e = metrics.descent();
    // A 2-point margin surrounds the text. Empty text leaves both sides at 4, which the next check
    // rejects.
    const QSizeF size(std::ceil(w) + 4, std::ceil(a + e) + 4);
    if (size.width() <= 4 || size.height() <= 4)
        return {};
    QImage image = doubleResolutionImage(size);
    if (image.isNull())
        return {};

    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The baseline sits the descent plus the 2-point margin above the bottom.
    painter.drawText(QPointF(2, size.height() - (e + 2)), text);
    painter.end();
    return { image, size };
}

} // namespace forvale
