#pragma once

#include <QWidget>

namespace forvale {

// The window backdrop, placed behind a window's whole content (as its root widget, content laid out on top).
class DarkWindowGlass : public QWidget {
    Q_OBJECT
public:
    explicit DarkWindowGlass(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace forvale
