#pragma once

#include <QLabel>

namespace forvale {

// A single line of plain text that ends in "…" when the row is too narrow, as the panel's one-line texts do.
// `text()` keeps the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setColor(const QColor& color);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace forvale
