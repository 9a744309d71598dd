/*
 * Paints the recap poster with one static painter, shared by the on-screen widget and the exported
 * image, plus helpers that fix its colours, texts and measures. `paint` lays out a single centred
 * column: it first adds up the height of every piece, puts half of the height left over above the
 * column, then draws from top to bottom while advancing `y`, with the footer pinned to the bottom
 * edge. `render` draws the poster at twice its size into an image, `renderPNG` encodes that image,
 * and `savePNG` writes the bytes through `QSaveFile`. The widget paints through `m_surface`, so
 * repaints of small regions can reuse what was drawn.
 */
#include "wrapped/WrappedShareCard.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/ElidedLabel.h"
#include "kit/LineLimitedLabel.h"
#include "kit/Shapes.h"
#include "kit/Surfaces.h"
#include "kit/TabularText.h"
#include "kit/WrappedFonts.h"
#include "tracking/DashFormat.h"
#include "wrapped/Logging.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace forvale {

namespace {

QFont spaced(qreal size, QFont::Weight weight, qreal spacing)
{
    QFont font = DarkUI::font(size, weight);
    // Absolute spacing is added after each character; it is used for the spaced capital headings
    // and labels.
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

qreal lineHeight(const QFont& font)
{
    // The full line height is the unit of every vertical step in `paint`, so the layout sums and
    // the drawing advance by the same amounts.
    return QFontMetricsF(font).height();
}

// One line of text in `font`, shrunk down to `minimumScale` of its size to fit `width`, then cut with "…". A text
// drawn with equal digits (`tabular`) is measured so, as its digits take more room than the font's own.
qreal measured(const QFont& font, const QString& text, bool tabular)
{
    return tabular ? TabularText::advance(font, text) : QFontMetricsF(font).horizontalAdvance(text);
}

QFont fitted(QFont font, const QString& text, qreal width, qreal minimumScale, bool tabular = false)
{
    // Works with fonts sized in points or in pixels; pixel sizes are truncated and never go below
    // 1.
    const qreal full = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    const bool pixels = font.pointSizeF() <= 0;
    // Counted in whole steps, so the smallest size is tried exactly and not lost to a sum of rounded steps.
    const int steps = int(std::floor((1 - minimumScale) / 0.02 + 1e-9));
    for (int step = 0; step <= steps; ++step) {
        const qreal scale = step == steps ? minimumScale : 1 - step * 0.02;
        QFont trial = font;
        if (pixels)
            trial.setPixelSize(std::max(1, int(full * scale)));
        else
            trial.setPointSizeF(full * scale);
        // Keeps the last trial, so when nothing fits the smallest size comes back, and `cut` then
        // shortens the text.
        font = trial;
        if (measured(trial, text, tabular) <= width)
            return trial;
    }
    return font;
}

QString cut(const QFont& font, const QString& text, qreal width, bool tabular = false)
{
    return fittedText(font, text, width, 0, 0, tabular);
}

QFont closingLineFont()
{
    // Shared by `closingLines` and `paint`, so the lines are cut in the font they are drawn in.
    return DarkUI::font(12, QFont::Medium);
}

} // namespace

std::pair<QColor, QColor> WrappedShareCard::posterColors(const WrappedStats& stats)
{
    if (stats.persona)
        return { colorFromHexRGB(stats.persona->startHex()), colorFromHexRGB(stats.persona->endHex()) };
    if (!stats.skillHours.isEmpty())
        return { colorFromHexRGB(stats.skillHours.first().skill.hexRGB()), DarkUI::accent() };
    return { DarkUI::accent(), DarkUI::accent() };
}

QColor WrappedShareCard::rhythmAccent(const WrappedStats& stats)
{
    return stats.skillHours.isEmpty() ? DarkUI::accent() : colorFromHexRGB(stats.skillHours.first().skill.hexRGB());
}

QList<QColor> WrappedShareCard::dotColors(const WrappedStats& stats)
{
    QList<QColor> colors;
    // Takes fewer than five when there are fewer rows.
    for (const auto& row : stats.skillHours.mid(0, 5))
        colors << colorFromHexRGB(row.skill.hexRGB());
    if (colors.isEmpty())
        colors << DarkUI::accent();
    return colors;
}

QString WrappedShareCard::heading(WrappedPeriod period)
{
    switch (period) {
    case WrappedPeriod::today:
        return QStringLiteral("YOUR DAY, IN FULL");
    case WrappedPeriod::week:
    case WrappedPeriod::lastWeek:
        return QStringLiteral("YOUR WEEK, IN FULL");
    case WrappedPeriod::month:
        return QStringLiteral("YOUR MONTH, IN FULL");
    case WrappedPeriod::allTime:
        return QStringLiteral("YOUR WORK, IN FULL");
    }
    // Reached only for a value outside the listed cases, which gets an empty heading.
    return {};
}

QStringList WrappedShareCard::closingLines(const QString& closing)
{
    // Drawn as it is cut here, line by line: wrapped into a box two lines tall, a longer sentence lost its third line
    // without a sign that it went on. Its figures are drawn with equal digits, so the lines are measured with them.
    return linesCutTo(closing, closingLineFont(), columnWidth - 16, 2, true);
}

QList<std::pair<QString, QString>> WrappedShareCard::statColumns(const WrappedStats& stats, DurationStyle style)
{
    // Only exactly one takes the singular label; zero sessions reads "0 SESSIONS".
    return {
        { DashFormat::inlineHours(stats.totalHours, style), QStringLiteral("TOTAL") },
        { QString::number(stats.sessionCount),
            stats.sessionCount == 1 ? QStringLiteral("SESSION") : QStringLiteral("SESSIONS") },
        { QString::number(stats.activeDays),
            stats.activeDays == 1 ? QStringLiteral("ACTIVE DAY") : QStringLiteral("ACTIVE DAYS") },
    };
}

qreal WrappedShareCard::barWidth(double hours, double firstHours)
{
    // Example: 3 h against a first row of 6 h gives 151; 0.1 h gives about 5, which is raised to
    // 16. The 0.001 floor keeps a first row of zero hours from dividing by zero.
    return std::max(hours / std::max(firstHours, 0.001) * columnWidth, 16.0);
}

WrappedShareCard::FittedValue WrappedShareCard::statValue(const QString& value)
{
    // Drawn with equal digits, so measured with them: a clock's nine digits need more room than the font's own.
    const QFont font = fitted(DarkUI::font(17, QFont::DemiBold), value, statValueWidth, 0.7, true);
    // The text is cut only when even the smallest size is still too wide.
    return { font, cut(font, value, statValueWidth, true) };
}

void WrappedShareCard::paint(QPainter& painter, const Content& content)
{
    const WrappedStats& stats = content.stats;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Everything is laid out in poster points, 350 × 480; the device's pixel ratio decides how
    // many pixels those cover.
    const QRectF card(0, 0, posterWidth, posterHeight);
    const QPainterPath shape = continuousRoundedRect(card, 18);
    const auto [first, second] = posterColors(stats);

    // Background: base, two washes, the glow from the top, the dots; the border over everything.
    painter.fillPath(shape, colorFromHexRGB(0x0A0A0F));
    // The first colour washes in from the top-left at 0.30, fading out by the centre; the second
    // fades in from the centre to 0.22 at the bottom-right.
    QLinearGradient lead(card.topLeft(), card.center());
    lead.setColorAt(0, withOpacity(first, 0.30));
    lead.setColorAt(1, DarkUI::clear());
    painter.fillPath(shape, lead);
    QLinearGradient trail(card.center(), card.bottomRight());
    trail.setColorAt(0, DarkUI::clear());
    trail.setColorAt(1, withOpacity(second, 0.22));
    painter.fillPath(shape, trail);
    // The glow is centred on the top edge, with a radius of 320.
    QRadialGradient glow(QPointF(card.center().x(), 0), 320);
    glow.setColorAt(0, DarkUI::white(0.07));
    glow.setColorAt(1, DarkUI::clear());
    painter.fillPath(shape, glow);
    // The dots are clipped to the rounded card so none spill past its corners; save and restore
    // keep that clip to the dots alone.
    painter.save();
    painter.setClipPath(shape);
    PosterDots::paint(painter, card, dotColors(stats));
    painter.restore();

    // The column's pieces and their heights, so the free height can go to the two spacers.
    const qreal left = 24;
    const QColor headingColor = withOpacity(glassLightened(first, 0.4), 0.90);
    const QColor kickerColor = withOpacity(glassLightened(first, 0.4), 0.85);
    const QFont headingFont = spaced(10.5, QFont::DemiBold, 1.5);
    const QFont kickerFont = spaced(8.5, QFont::DemiBold, 1.2);
    const QFont closingFont = closingLineFont();
    const QStringList closing = closingLines(stats.closingLine(content.style));
    const qreal closingHeight = qreal(closing.size()) * lineHeight(closingFont);
    const QFont personaFont = WrappedFonts::hero(42);
    const QFont numberFont = WrappedFonts::hero(56);
    const QFont unitFont = DarkUI::font(18, QFont::DemiBold);
    // Each branch's height must match the steps its drawing takes below: 4 plus the persona's
    // line, or 2 plus the number's line.
    const qreal heroHeight = stats.persona ? 4 + lineHeight(personaFont) : 2 + lineHeight(numberFont);
    PosterRhythm::Values rhythm { stats.period, stats.dayHours, stats.dayColors, stats.activeYears, rhythmAccent(stats),
        content.calendar, content.today };
    const QSizeF rhythmSize = PosterRhythm::size(rhythm);
    const QList<WrappedStats::SkillHours> rows = stats.skillHours.mid(0, 3);
    const QFont nameFont = DarkUI::font(10, QFont::Medium);
    const QFont hoursFont = DarkUI::font(9.5, QFont::Medium);
    // A row is its text line, a gap of 3, and a bar 12 high.
    const qreal rowHeight = std::max(lineHeight(nameFont), lineHeight(hoursFont)) + 3 + 12;
    // Example for three rows: 12 + kicker + 6 + 3 rows + 2 gaps of 6. With no rows it is 0, and
    // the section is skipped when drawing too.
    const qreal breakdownHeight = rows.isEmpty()
        ? 0
        : 12 + lineHeight(kickerFont) + 6 + qreal(rows.size()) * rowHeight + qreal(rows.size() - 1) * 6;
    const QFont valueFont = DarkUI::font(17, QFont::DemiBold);
    const QFont labelFont = spaced(8, QFont::DemiBold, 1);
    const qreal statHeight = 8 + lineHeight(valueFont) + 3 + lineHeight(labelFont) + 8;
    const QFont tagFont = DarkUI::font(9, QFont::Medium);
    const qreal footerHeight = 1 + 8 + lineHeight(tagFont) + 12;
    // Adds up every step the drawing takes: icon 26 and a gap of 5, heading, hero, 4, closing
    // lines, 12 + kicker + 6 + rhythm, breakdown, 12 + stat boxes, footer. Any spacing changed
    // below must change here too, or the column is no longer centred.
    const qreal fixed = 26 + 5 + lineHeight(headingFont) + heroHeight + 4 + closingHeight + 12 + lineHeight(kickerFont)
        + 6 + rhythmSize.height() + breakdownHeight + 12 + statHeight + footerHeight;
    // 10 and 6 are kept free at the top and bottom. Half the spare height goes above the column
    // and the rest falls before the footer; when the content is taller than the poster, the column
    // simply starts at 10.
    const qreal spare = std::max<qreal>(0, posterHeight - fixed - 10 - 6);
    qreal y = 10 + spare / 2;

    if (!content.icon.isNull()) {
        // At the resolution of what is drawn on (twice for the exported image), whatever the screen's scale. The
        // source is the pixmap's every pixel, however many a point holds.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QPixmap icon = content.icon.pixmap(QSize(26, 26), ratio);
        painter.drawPixmap(QRectF(card.center().x() - 13, y, 26, 26), icon, QRectF(icon.rect()));
    }
    // The icon's space is kept even without an icon, so the layout does not shift.
    y += 26 + 5;
    painter.setFont(headingFont);
    painter.setPen(headingColor);
    painter.drawText(QRectF(left, y, columnWidth, lineHeight(headingFont)), Qt::AlignCenter, heading(stats.period));
    y += lineHeight(headingFont);

    if (stats.persona) {
        y += 4;
        const QString name = stats.persona->name();
        // The name shrinks to 60 % of its size before it is cut; the gradient spans the width
        // actually drawn, so both of the persona's colours show.
        const QFont font = fitted(personaFont, name, columnWidth, 0.6);
        const QString shown = cut(font, name, columnWidth);
        const QFontMetricsF metrics(font);
        const qreal width = metrics.horizontalAdvance(shown);
        QPainterPath text;
        // Built as a path so the gradient can fill the glyphs; the path is centred on the measured
        // width of the shown text.
        text.addText(QPointF(card.center().x() - width / 2, y + metrics.ascent()), font, shown);
        QLinearGradient fill(QPointF(card.center().x() - width / 2, 0), QPointF(card.center().x() + width / 2, 0));
        fill.setColorAt(0, colorFromHexRGB(stats.persona->startHex()));
        fill.setColorAt(1, colorFromHexRGB(stats.persona->endHex()));
        painter.fillPath(text, fill);
        // Advances by the unshrunk font's line height, matching `heroHeight`, even when the name
        // was drawn smaller.
        y += lineHeight(personaFont);
    } else {
        y += 2;
        const StatValue figure = DashFormat::statValue(stats.totalHours, content.style);
        const QFontMetricsF numberMetrics(numberFont);
        const QFontMetricsF unitMetrics(unitFont);
        const qreal valueWidth = numberMetrics.horizontalAdvance(figure.value);
        // The gap of 6 comes only with a unit; the value and unit are centred together as one
        // piece.
        const qreal unitWidth = figure.unit.isEmpty() ? 0 : 6 + unitMetrics.horizontalAdvance(figure.unit);
        const qreal x = card.center().x() - (valueWidth + unitWidth) / 2;
        const qreal baseline = y + numberMetrics.ascent();
        painter.setFont(numberFont);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(x, baseline), figure.value);
        if (!figure.unit.isEmpty()) {
            painter.setFont(unitFont);
            painter.setPen(DarkUI::white(0.60));
            painter.drawText(QPointF(x + valueWidth + 6, baseline), figure.unit);
        }
        y += lineHeight(numberFont);
    }

    y += 4;
    painter.setFont(closingFont);
    painter.setPen(DarkUI::white(0.76));
    for (const QString& line : closing) {
        TabularText::draw(painter, QRectF(left + 8, y, columnWidth - 16, lineHeight(closingFont)),
            Qt::AlignHCenter | Qt::AlignTop, line);
        y += lineHeight(closingFont);
    }

    // Captures `y` by reference and advances it by the kicker's line.
    const auto kicker = [&](const QString& text) {
        painter.setFont(kickerFont);
        painter.setPen(kickerColor);
        painter.drawText(QRectF(left, y, columnWidth, lineHeight(kickerFont)), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += lineHeight(kickerFont);
    };
    y += 12;
    kicker(QStringLiteral("YOUR RHYTHM"));
    y += 6;
    PosterRhythm::paint(painter, QPointF(card.center().x() - rhythmSize.width() / 2, y), rhythm);
    y += rhythmSize.height();

    if (!rows.isEmpty()) {
        y += 12;
        kicker(QStringLiteral("THE BREAKDOWN"));
        y += 6;
        // The first row has the most hours, so its bar spans the column and the others are scaled
        // against it.
        const double scale = std::max(rows.first().hours, 0.001);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const WrappedStats::SkillHours& row = rows.at(i);
            const QString hours = DashFormat::inlineHours(row.hours, content.style);
            const qreal hoursWidth = TabularText::advance(hoursFont, hours);
            const qreal textHeight = std::max(lineHeight(nameFont), lineHeight(hoursFont));
            painter.setFont(nameFont);
            painter.setPen(DarkUI::white(0.80));
            // The name's width leaves room for the hours plus 6, so a long name is cut before it
            // reaches the right-aligned hours.
            painter.drawText(QRectF(left, y, columnWidth - hoursWidth - 6, textHeight),
                Qt::AlignLeft | Qt::AlignVCenter, cut(nameFont, row.skill.name(), columnWidth - hoursWidth - 6));
            painter.setFont(hoursFont);
            painter.setPen(DarkUI::white(0.60));
            TabularText::draw(
                painter, QRectF(left, y, columnWidth, textHeight), Qt::AlignRight | Qt::AlignVCenter, hours);
            y += textHeight + 3;
            paintGlassBarTrack(painter, QRectF(left, y, columnWidth, 12), 6);
            paintGlassBarFill(
                painter, QRectF(left, y, barWidth(row.hours, scale), 12), colorFromHexRGB(row.skill.hexRGB()), 6);
            // The gap of 6 comes only between rows, matching the (rows − 1) × 6 in
            // `breakdownHeight`.
            y += 12 + (i + 1 < rows.size() ? 6 : 0);
        }
    }

    y += 12;
    const QList<std::pair<QString, QString>> columns = statColumns(stats, content.style);
    const qreal boxWidth = statBoxWidth;
    for (int i = 0; i < columns.size(); ++i) {
        // Example: boxes start at x 24, 127 and 230 (24 + i × (96 + 7)).
        const QRectF box(left + i * (boxWidth + 7), y, boxWidth, statHeight);
        const QPainterPath boxShape = continuousRoundedRect(box, 10);
        painter.fillPath(boxShape, DarkUI::white(0.05));
        strokePath(painter, innerStrokeRoundedRect(box, 10, 1), DarkUI::white(0.08), 1);
        const FittedValue value = statValue(columns.at(i).first);
        painter.setFont(value.font);
        painter.setPen(Qt::white);
        // The value's column is inset 1 from each side of the box; the band uses the unshrunk
        // font's height, so a shrunk value still sits centred in it.
        TabularText::draw(painter,
            QRectF(box.left() + (boxWidth - statValueWidth) / 2, box.top() + 8, statValueWidth, lineHeight(valueFont)),
            Qt::AlignCenter, value.text);
        painter.setFont(labelFont);
        painter.setPen(DarkUI::white(0.50));
        painter.drawText(QRectF(box.left(), box.top() + 8 + lineHeight(valueFont) + 3, boxWidth, lineHeight(labelFont)),
            Qt::AlignCenter, columns.at(i).second);
    }
    y += statHeight;

    // The footer is placed from the bottom, whatever `y` reached.
    y = posterHeight - footerHeight;
    painter.fillRect(QRectF(left, y, columnWidth, 1), DarkUI::white(0.08));
    y += 1 + 8;
    const QString tag = QStringLiteral("Forvale \u00B7 the work is adding up");
    // The tag shrinks to at most 80 % of its size and is never cut.
    const QFont tagFitted = fitted(tagFont, tag, columnWidth, 0.8);
    painter.setFont(tagFitted);
    painter.setPen(DarkUI::white(0.50));
    painter.drawText(QRectF(left, y, columnWidth, lineHeight(tagFont)), Qt::AlignCenter, tag);

    // Stroked last, so the border lies over the washes and dots.
    strokePath(painter, innerStrokeRoundedRect(card, 18, 1), DarkUI::white(0.10), 1);
    painter.restore();
}

QImage WrappedShareCard::render(const Content& content)
{
    // 700 × 960 pixels at a ratio of 2, so `paint`'s point coordinates map to twice as many
    // pixels; a null image is returned as it is, and `renderPNG` turns it into no bytes.
    QImage image(int(posterWidth * 2), int(posterHeight * 2), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, content);
    return image;
}

std::optional<QByteArray> WrappedShareCard::renderPNG(const Content& content)
{
    const QImage image = render(content);
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Empty bytes after a successful save also count as a failure.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || bytes.isEmpty()) {
        qCWarning(lcWrapped, "Could not encode the poster as PNG");
        return std::nullopt;
    }
    return bytes;
}

bool WrappedShareCard::savePNG(const QString& path, const QByteArray& png)
{
    QSaveFile file(path);
    const auto fail = [&] {
        qCWarning(
            lcWrapped, "Could not save the poster %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    // A short write logs while the error string still holds its reason, then cancels, leaving any
    // file at `path` as it was.
    if (file.write(png) != png.size()) {
        fail();
        file.cancelWriting();
        return false;
    }
    // Only the commit puts the file at `path`; a failed commit logs and returns false.
    return file.commit() || fail();
}

WrappedShareCard::WrappedShareCard(Content content, QWidget* parent)
    : QWidget(parent)
    , m_content(std::move(content))
{
    setObjectName(QStringLiteral("shareCard"));
    // The widget is fixed at the poster's 350 × 480.
    setFixedSize(sizeHint());
}

void WrappedShareCard::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The dirty region and the pixel ratio go to the cache; the callback always paints the whole
    // poster and ignores the rectangle it is given.
    m_surface.draw(painter, size(), event->region(), devicePixelRatioF(),
        [this](QPainter& surface, const QRectF&) { paint(surface, m_content); });
}

} // namespace forvale
