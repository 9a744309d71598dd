#pragma once

#include <QWidget>

class QVBoxLayout;

namespace forvale {

// The frame of every dashboard card: the content padded by 12 on every edge, kept at the top left, over the card
// background; the card itself takes all the width and height its slot offers. Cards add their content to
// `contentLayout()` (no spacing until they set one).
class DashboardCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 12;

    explicit DashboardCard(QWidget* parent = nullptr);

    QVBoxLayout* contentLayout() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_content;
};

} // namespace forvale
