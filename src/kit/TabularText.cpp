#include "kit/TabularText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace forvale::TabularText {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Calls `run(piece, isDigit)` for each maximal run of digits or of other characters, in order.
template <typename Fn> void forEachRun(QStringView text, Fn run)
{
    qsizetype start = 0;
    while (start < text.size()) {
        const bool digits = isDigit(text[start]);
        qsizetype end = start + 1;
        while (end < text.size() && isDigit(text[end]) == digits)
            ++end;
        run(text.sliced(start, end - start), digits);
        start = end;
    }
}

} // namespace

qreal digitCell(const QFont& font)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

qreal advance(const QFont& font, QStringView text)
{
    const QFontMetricsF metrics(font);
    const qreal cell = digitCell(font);
    qreal width = 0;
    forEachRun(text, [&](QStringView piece, bool digits) {
        width += digits ? cell * static_cast<qreal>(piece.size()) : metrics.horizontalAdvance(piece.toString());
    });
    return width;
}

void draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text)
{
    const QFont font = painter.font();
    const QFontMetricsF metrics(font);
    const qreal width = advance(font, text);
    qreal x = rect.left();
    if (alignment & Qt::AlignRight)
        x = rect.right() - width;
    else if (alignment & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - width) / 2;
    qreal baseline = rect.top() + metrics.ascent();
    if (alignment & Qt::AlignBottom)
        baseline = rect.bottom() - metrics.descent();
    else if (alignment & Qt::AlignVCenter)
        baseline = rect.top() + (rect.height() - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();

    const qreal cell = digitCell(font);
    forEachRun(text, [&](QStringView piece, bool digits) {
        if (!digits) {
            const QString part = piece.toString();
            painter.drawText(QPointF(x, baseline), part);
            x += metrics.horizontalAdvance(part);
            return;
        }
        for (const QChar digit : piece) {
            painter.drawText(QPointF(x + (cell - metrics.horizontalAdvance(digit)) / 2, baseline), QString(digit));
            x += cell;
        }
    });
}

} // namespace forvale::TabularText
