#include "kit/LineLimitedLabel.h"

#include "kit/ElidedLabel.h"
#include "kit/TabularText.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace forvale {

namespace {

int ceilToInt(qreal value)
{
    return static_cast<int>(std::ceil(value - 1e-6));
}

// The same cut for text drawn with equal digits. A text layout measures the font's own digits, narrower than the
// cells `TabularText` draws them in, so a line it filled ran past the width; here each line is measured as drawn and
// broken where the text allows a break, or inside a word too long for a line of its own.
QStringList tabularLinesCutTo(const QString& text, const QFont& font, qreal width, int maxLines)
{
    const auto fits = [&](qsizetype from, qsizetype to) {
        return TabularText::advance(font, QStringView(text).sliced(from, to - from).trimmed()) <= width;
    };
    // Lines start at a character to show: the spaces a line breaks at are not carried over.
    const auto nextShown = [&text](qsizetype from) {
        while (from < text.size() && text.at(from).isSpace())
            ++from;
        return from;
    };
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    QStringList lines;
    qsizetype start = nextShown(0);
    while (start < text.size()) {
        if (lines.size() == maxLines - 1) {
            lines.append(fittedText(font, text.mid(start).trimmed(), width, 0, 0, true));
            break;
        }
        qsizetype end = start;
        breaks.setPosition(start);
        for (qsizetype at = breaks.toNextBoundary(); at > start && fits(start, at); at = breaks.toNextBoundary()) {
            end = at;
            if (breaks.boundaryReasons() & QTextBoundaryFinder::MandatoryBreak)
                break;
        }
        if (end == start) {
            characters.setPosition(start);
            end = characters.toNextBoundary(); // one character at least, however narrow the line
            for (qsizetype at = characters.toNextBoundary(); at > end && fits(start, at);
                 at = characters.toNextBoundary())
                end = at;
        }
        lines.append(text.mid(start, end - start).trimmed());
        start = nextShown(end);
    }
    return lines;
}

} // namespace

LineLimitedLabel::LineLimitedLabel(
    const QString& text, const QFont& font, const QColor& color, int maxLines, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_font(font)
    , m_color(color)
    , m_maxLines(std::max(1, maxLines))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

QStringList linesCutTo(const QString& text, const QFont& font, qreal width, int maxLines, bool tabularDigits)
{
    width = std::max<qreal>(width, 1);
    maxLines = std::max(1, maxLines);
    if (tabularDigits)
        return tabularLinesCutTo(text, font, width, maxLines);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last line allowed takes the rest of the text, cut with an ellipsis when it does not fit.
            const QString rest = text.mid(line.textStart()).trimmed();
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QStringList LineLimitedLabel::linesAt(qreal width) const
{
    return linesCutTo(m_text, m_font, width, m_maxLines);
}

qreal LineLimitedLabel::lineHeight() const
{
    return QFontMetricsF(m_font).lineSpacing();
}

qreal LineLimitedLabel::firstBaseline() const
{
    return QFontMetricsF(m_font).ascent();
}

int LineLimitedLabel::heightForWidth(int width) const
{
    const qsizetype lines = std::max<qsizetype>(1, linesAt(width).size());
    return ceilToInt(static_cast<qreal>(lines) * lineHeight());
}

QSize LineLimitedLabel::sizeHint() const
{
    const qreal natural = QFontMetricsF(m_font).horizontalAdvance(m_text);
    return { ceilToInt(natural), ceilToInt(lineHeight()) };
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    return { 0, ceilToInt(lineHeight()) };
}

void LineLimitedLabel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    m_surface.draw(painter, size(), event->region(), devicePixelRatioF(), [this](QPainter& surface, const QRectF&) {
        surface.setRenderHint(QPainter::TextAntialiasing);
        surface.setFont(m_font);
        surface.setPen(m_color);
        qreal baseline = firstBaseline();
        for (const QString& line : linesAt(width())) {
            surface.drawText(QPointF(0, baseline), line);
            baseline += lineHeight();
        }
    });
}

} // namespace forvale
