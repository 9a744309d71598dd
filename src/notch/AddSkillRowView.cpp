/*
 * Builds the "New skill" row: a painted glass square with a "+" and a plain-text label, both
 * transparent to the mouse so that the row itself takes every click. `layoutContents` centres both
 * vertically for the height the capsule gives, and a left press emits `addRequested` with the
 * square as the anchor. `paintAddSkillSquare` stands on its own and is also what the private
 * square widget paints through.
 */
#include "notch/AddSkillRowView.h"

#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "notch/NotchGlass.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace forvale {

namespace {

constexpr qreal squareRadius = 6;

// A widget that only hands its whole rectangle to `paintAddSkillSquare`.
class AddSkillSquare : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintAddSkillSquare(painter, QRectF(rect()));
    }
};

} // namespace

void paintAddSkillSquare(QPainter& painter, const QRectF& rect)
{
    // Saving and restoring leaves the caller's painter hints, font and pen as they were after the
    // square is drawn.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillPath(continuousRoundedRect(rect, squareRadius), DarkUI::white(0.06));
    NotchGlass::paintSheen(painter, rect, squareRadius, 0.12);
    // The hairline is drawn after the fill and sheen, so the border lies on top of both.
    strokePath(painter, innerStrokeRoundedRect(rect, squareRadius, 1), DarkUI::white(0.08), 1);
    painter.setFont(DarkUI::font(15));
    painter.setPen(DarkUI::white(0.75));
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("+"));
    painter.restore();
}

AddSkillRowView::AddSkillRowView(QWidget* parent)
    : QWidget(parent)
    , m_square(new AddSkillSquare(this))
    , m_label(new QLabel(QStringLiteral("New skill"), this))
{
    m_square->setObjectName(QStringLiteral("addSkillSquare"));
    m_square->resize(squareSize, squareSize);
    m_label->setObjectName(QStringLiteral("addSkillLabel"));
    // Plain text, so the label is never read as rich text.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(DarkUI::font(12, QFont::Medium));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, DarkUI::white(0.70));
    m_label->setPalette(palette);
    // Clicks anywhere on the row belong to the row.
    m_square->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setToolTip(QStringLiteral("Add a skill"));
    setAccessibleName(QStringLiteral("New skill"));
    setCursor(Qt::PointingHandCursor);
    layoutContents();
}

void AddSkillRowView::layoutContents()
{
    const int rowHeight = height();
    // Vertical centring with rounding: a row 40 high puts the square at (40-26)/2 = 7; a row 31
    // high gives 2.5, which rounds to 3.
    m_square->move(0, static_cast<int>(std::round((rowHeight - squareSize) / 2.0)));
    // The label is sized to its text first, so its height is correct for the centring below.
    m_label->adjustSize();
    m_label->move(labelLeft, static_cast<int>(std::round((rowHeight - m_label->height()) / 2.0)));
}

void AddSkillRowView::mousePressEvent(QMouseEvent* event)
{
    // Presses of every button are accepted so they go no further up, but only the left button asks
    // for a skill.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    emit addRequested(m_square);
}

} // namespace forvale
