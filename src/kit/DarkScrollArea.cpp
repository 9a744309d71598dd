#include "kit/DarkScrollArea.h"

#include <QScrollBar>

namespace forvale {

void styleDarkScrollBar(QScrollBar* bar, int width)
{
    // Only the bar is styled, so the content keeps the kit's own drawing.
    bar->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: %1px; margin: 2px 2px 2px 0px; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 56); border-radius: 3px; min-height: 32px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(255, 255, 255, 90); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
                           .arg(width));
}

DarkScrollArea::DarkScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    styleDarkScrollBar(verticalScrollBar(), scrollBarWidth);
}

void DarkScrollArea::setContent(QWidget* content)
{
    content->setAutoFillBackground(false);
    setWidget(content);
}

} // namespace forvale
