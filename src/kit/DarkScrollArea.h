#pragma once

#include <QScrollArea>

class QScrollBar;

namespace forvale {

// The kit's thin white-glass vertical scroll bar, without arrows, over a dark surface: every dark scrolling view
// (a page, a list, a text field) draws its bar this way.
void styleDarkScrollBar(QScrollBar* bar, int width);

// A vertical scroll area for dark windows: no frame, no background of its own (the window's glass shows through),
// and a thin white-glass scroll bar that shows while the content is taller than the view. The content widget takes
// the view's width.
class DarkScrollArea : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int scrollBarWidth = 10;

    explicit DarkScrollArea(QWidget* parent = nullptr);

    // Makes `content` the scrolled widget, transparent over the window.
    void setContent(QWidget* content);
};

} // namespace forvale
