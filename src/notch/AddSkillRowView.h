#pragma once

#include <QWidget>

class QLabel;
class QPainter;

namespace forvale {

// The 26-point glass square with its "+": background white 0.06, radius 6, sheen and hairline border.
void paintAddSkillSquare(QPainter& painter, const QRectF& rect);

// The idle prompt's "New skill" row under the chips: a "+" square and its label. A click anywhere on the row asks
// the capsule to add a skill (`addRequested`), with the square as the editor's anchor.
class AddSkillRowView : public QWidget {
    Q_OBJECT
public:
    static constexpr int squareSize = 26;
    static constexpr int labelLeft = 34;

    explicit AddSkillRowView(QWidget* parent = nullptr);

    QWidget* squareView() const { return m_square; }
    QLabel* label() const { return m_label; }

    // Places the square and the label for the current height; the capsule calls it whenever it sets the frame.
    void layoutContents();

signals:
    void addRequested(QWidget* anchor);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* m_square;
    QLabel* m_label;
};

} // namespace forvale
