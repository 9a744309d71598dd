/*
 * Sets up a card heading label: plain text, the shared font and colour, the text shown in
 * capitals, and an accessible name that keeps the text's original case.
 */
#include "dashboard/SectionHeader.h"

#include "kit/DarkUI.h"

namespace forvale {

SectionHeader::SectionHeader(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    // With plain text, a heading is shown literally and is never read as markup.
    setTextFormat(Qt::PlainText);
    setFont(headerFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, headerColor());
    setPalette(pal);
    setText(shownText(text));
    setAccessibleName(text);
}

QFont SectionHeader::headerFont()
{
    QFont font = DarkUI::font(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.3);
    return font;
}

QColor SectionHeader::headerColor()
{
    return DarkUI::white(0.6);
}

QString SectionHeader::shownText(const QString& text)
{
    return text.toUpper();
}

} // namespace forvale
