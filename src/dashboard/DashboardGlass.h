#pragma once

#include <QWidget>

namespace forvale {

// The dashboard window's backdrop, placed behind the whole page (as its root widget, the page laid out on top).
class DashboardGlass : public QWidget {
    Q_OBJECT
public:
    explicit DashboardGlass(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace forvale
