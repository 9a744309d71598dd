#pragma once

#include <QEvent>
#include <QObject>

namespace forvale::test {

// Counts the paint events of the widgets it is installed on.
struct PaintCount final : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

} // namespace forvale::test
