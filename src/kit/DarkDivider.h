#pragma once

#include <QWidget>

namespace forvale {

// A one-pixel hairline as wide as the layout offers.
class DarkDivider : public QWidget {
    Q_OBJECT
public:
    explicit DarkDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace forvale
