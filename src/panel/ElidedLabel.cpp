#include "panel/ElidedLabel.h"

#include "kit/TabularText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace forvale {

QString fittedText(
    const QFont& font, const QString& text, qreal width, qsizetype spanStart, qsizetype spanLength, bool tabularDigits)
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
            const QString span = metrics.elidedText(text.sliced(spanStart, spanLength), Qt::ElideRight, room);
            if (!span.isEmpty())
                return before + span + after;
        }
    }
    // The end goes, one character at a time, until the rest and the ellipsis fit.
    QString shown = text;
    while (!shown.isEmpty() && advance(shown + ellipsis) > width)
        shown.chop(1);
    return shown.isEmpty() ? QString() : shown + ellipsis;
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

QString ElidedLabel::shownText() const
{
    if (m_elidesInTheMiddle && m_spanLength == 0)
        return QFontMetricsF(font()).elidedText(text(), Qt::ElideMiddle, contentsRect().width());
    return fittedText(font(), text(), contentsRect().width(), m_spanStart, m_spanLength, m_tabularDigits);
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
    painter.setFont(font());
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
