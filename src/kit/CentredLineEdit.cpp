#include "kit/CentredLineEdit.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace forvale {

namespace {

// The room QLineEdit leaves between its contents rectangle and its text.
constexpr int textInsetX = 2;
constexpr int textInsetY = 1;

} // namespace

CentredLineEdit::CentredLineEdit(const QString& text, QWidget* parent)
    : QLineEdit(text, parent)
{
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

bool CentredLineEdit::showsPlaceholder() const
{
    return text().isEmpty() && !placeholderText().isEmpty();
}

void CentredLineEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    // Qt draws the example text itself only while the field has no focus.
    if (!hasFocus() || !showsPlaceholder())
        return;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    const QRect area = contents.adjusted(margins.left() + textInsetX, margins.top() + textInsetY,
        -margins.right() - textInsetX, -margins.bottom() - textInsetY);
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const QString shown = QFontMetricsF(font()).elidedText(placeholderText(), Qt::ElideRight, area.width());
    painter.drawText(area, int(Qt::AlignHCenter | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

} // namespace forvale
