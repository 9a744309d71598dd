#pragma once

#include <QWidget>

class QVBoxLayout;

namespace forvale {

// The card: content stacked vertically (leading, no spacing, no padding: callers pad their content), drawn over the
// card surface. The border lies inside the card's bounds.
class DarkCard : public QWidget {
    Q_OBJECT
public:
    explicit DarkCard(QWidget* parent = nullptr);

    // Its last item is the stretch that holds the content at the top; add through `addContent`.
    QVBoxLayout* contentLayout() const { return m_layout; }
    void addContent(QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_layout;
};

} // namespace forvale
