#pragma once

#include <QPushButton>
#include <QString>

namespace forvale {

// A symbol in a faint 22 × 22 circle, without button chrome (the card's close button).
class CircleSymbolButton final : public QPushButton {
    Q_OBJECT
public:
    explicit CircleSymbolButton(const QString& symbol, QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 22, 22 }; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_symbol;
};

} // namespace forvale
