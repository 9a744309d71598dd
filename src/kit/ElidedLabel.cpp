#include "kit/ElidedLabel.h"

#include "kit/TabularText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace forvale {

namespace {

constexpr qreal scaleStep = 0.02;

} // namespace

QString fittedText(const QFont& font, const QString& text, qreal width, qsizetype spanStart, qsizetype spanLength,
    bool tabularDigits, Qt::TextElideMode spanMode)
{
    const QFontMetricsF metrics(font);
    const auto advance = [&](const QString& piece) {
        return tabularDigits ? TabularText::advance(font, piece) : metrics.horizontalAdvance(piece);
    };
    if (advance(text) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    if (spanLength > 0 && spanStart >= 0 && spanStart + spanLength <= text.size()) {
        const QString before = text.left(spanStart);
        const QString after = text.sliced(spanStart + spanLength);
        const qreal room = width - advance(before) - advance(after);
        if (room >= advance(ellipsis)) {
            const QString span = metrics.elidedText(text.sliced(spanStart, spanLength), spanMode, room);
            if (!span.isEmpty())
                return before + span + after;
        }
    }
    // The longest beginning that fits with the ellipsis, found by halving: a label not laid out yet, as narrow as
    // nothing, would otherwise measure every shorter beginning of its text in turn.
    qsizetype fits = 0; // a beginning this long fits (none at all always does)
    qsizetype tooLong = text.size(); // the whole text does not
    while (tooLong - fits > 1) {
        const qsizetype length = fits + (tooLong - fits) / 2;
        if (advance(text.left(length) + ellipsis) <= width)
            fits = length;
        else
            tooLong = length;
    }
    return fits == 0 ? QString() : text.left(fits) + ellipsis;
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(text);
}

void ElidedLabel::setText(const QString& text, qsizetype spanStart, qsizetype spanLength)
{
    m_spanStart = spanStart;
    m_spanLength = spanLength;
    QLabel::setText(text);
    refreshToolTip();
}

void ElidedLabel::setToolTip(const QString& toolTip)
{
    m_ownToolTip = toolTip;
    refreshToolTip();
}

void ElidedLabel::setColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

void ElidedLabel::setTabularDigits(bool tabular)
{
    m_tabularDigits = tabular;
    updateGeometry();
    update();
    refreshToolTip();
}

void ElidedLabel::setElidesInTheMiddle(bool middle)
{
    m_elidesInTheMiddle = middle;
    update();
    refreshToolTip();
}

void ElidedLabel::setMinimumScale(qreal scale)
{
    m_minimumScale = std::clamp<qreal>(scale, 0.1, 1);
    update();
    refreshToolTip();
}

QFont ElidedLabel::shownFont() const
{
    const QFont full = font();
    const qreal width = contentsRect().width();
    const auto advance = [&](const QFont& candidate) {
        return m_tabularDigits ? TabularText::advance(candidate, text())
                               : QFontMetricsF(candidate).horizontalAdvance(text());
    };
    if (m_minimumScale >= 1 || advance(full) <= width)
        return full;
    const bool inPixels = full.pointSizeF() <= 0;
    const qreal size = inPixels ? qreal(full.pixelSize()) : full.pointSizeF();
    QFont candidate = full;
    // Down in small steps to the largest size that fits; the smallest allowed when none does.
    for (qreal scale = 1 - scaleStep; scale > m_minimumScale - scaleStep / 2; scale -= scaleStep) {
        const qreal shrunk = size * std::max(scale, m_minimumScale);
        if (inPixels)
            candidate.setPixelSize(std::max(1, int(std::floor(shrunk))));
        else
            candidate.setPointSizeF(shrunk);
        if (advance(candidate) <= width)
            break;
    }
    return candidate;
}

QString ElidedLabel::shownText() const
{
    const QFont shown = shownFont();
    if (m_elidesInTheMiddle && m_spanLength == 0)
        return QFontMetricsF(shown).elidedText(text(), Qt::ElideMiddle, contentsRect().width());
    return fittedText(shown, text(), contentsRect().width(), m_spanStart, m_spanLength, m_tabularDigits,
        m_elidesInTheMiddle ? Qt::ElideMiddle : Qt::ElideRight);
}

QSize ElidedLabel::sizeHint() const
{
    const QSize hint = QLabel::sizeHint();
    if (!m_tabularDigits)
        return hint;
    const QMargins margins = contentsMargins();
    const int width = int(std::ceil(TabularText::advance(font(), text()))) + margins.left() + margins.right();
    return { width, hint.height() };
}

QSize ElidedLabel::minimumSizeHint() const
{
    return { 0, QLabel::minimumSizeHint().height() };
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(shownFont());
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    const QString shown = shownText();
    if (m_tabularDigits)
        TabularText::draw(painter, QRectF(area), alignment(), shown);
    else
        painter.drawText(area, int(alignment()) | Qt::TextSingleLine, shown);
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refreshToolTip();
}

void ElidedLabel::refreshToolTip()
{
    QString tip = m_ownToolTip;
    if (isElided())
        tip = m_ownToolTip.isEmpty() ? text() : text() + QLatin1Char('\n') + m_ownToolTip;
    if (toolTip() != tip)
        QLabel::setToolTip(tip);
}

} // namespace forvale
