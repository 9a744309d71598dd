/*
 * A read-only, plain-text QTextEdit styled to pass as a label with selectable text. It has no
 * frame, no scroll bars and a transparent background, and it wraps to the widget's width. Its
 * height is measured from a copy of the document laid out at a given width. Changes of text or
 * width call updateGeometry, so layouts ask for the new height.
 */
#include "settings/SelectableText.h"

#include "kit/DarkUI.h"

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QTextDocument>

#include <cmath>
#include <memory>

namespace forvale {

SelectableText::SelectableText(const QFont& font, const QColor& color, QWidget* parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    // Text can be selected by mouse and keyboard but never edited.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab moves focus onward instead of being typed into the text.
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setFont(font);
    // A zero margin makes the text start at the widget's edges.
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, color);
    pal.setColor(QPalette::Highlight, DarkUI::accent());
    pal.setColor(QPalette::HighlightedText, DarkUI::white(1));
    setPalette(pal);
}

void SelectableText::setText(const QString& text)
{
    setPlainText(text);
    // Text of a different length needs a different height, so layouts are asked to measure again.
    updateGeometry();
}

int SelectableText::heightForWidth(int width) const
{
    // Measures on a clone so the shown document's layout width is left alone. The width is held to
    // at least 1 so a zero width still lays out.
    const std::unique_ptr<QTextDocument> measure(document()->clone());
    measure->setDefaultFont(font());
    measure->setTextWidth(std::max(1, width));
    return int(std::ceil(measure->size().height()));
}

QSize SelectableText::sizeHint() const
{
    // Before the widget has a real width, 120 is assumed.
    const int width = std::max(this->width(), 120);
    return { width, heightForWidth(width) };
}

QSize SelectableText::minimumSizeHint() const
{
    return { 40, heightForWidth(std::max(width(), 40)) };
}

void SelectableText::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // Only a change of width can change the wrapped height, so height-only resizes skip
    // updateGeometry.
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
}

} // namespace forvale
