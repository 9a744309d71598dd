#include "dashboard/ForvaleStateChipButton.h"

#include "kit/ButtonKeys.h"
#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "tracking/ForvaleCopy.h"
#include "kit/Shapes.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace forvale {

namespace {

constexpr qreal markSize = 7;
constexpr qreal markSpacing = 7;
constexpr qreal horizontalPadding = 10;
constexpr qreal verticalPadding = 5;

QFont titleFont()
{
    return DarkUI::font(11.5, QFont::Medium);
}

} // namespace

QString forvaleStateChipTitle(const QString& skillName, const QString& elapsed, bool paused, bool hovering)
{
    if (hovering)
        return QStringLiteral("Stop · ") + elapsed;
    if (paused)
        return QStringLiteral("Paused · ") + elapsed;
    return ForvaleCopy::activeStatus(skillName) + QStringLiteral(" · ") + elapsed;
}

QSizeF forvaleStateChipSize(const QString& title)
{
    const QFontMetricsF metrics(titleFont());
    const qreal width = markSize + markSpacing + metrics.horizontalAdvance(title) + 2 * horizontalPadding;
    const qreal height = std::max(markSize, metrics.height()) + 2 * verticalPadding;
    return QSizeF(std::ceil(width), std::ceil(height));
}

void paintForvaleStateChip(
    QPainter& painter, const QRectF& rect, const QColor& skillColor, const QString& title, bool hovering)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillPath(capsule(rect), withOpacity(skillColor, hovering ? 0.26 : 0.16));

    const QRectF content = rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QRectF mark(content.left(), content.center().y() - markSize / 2, markSize, markSize);
    if (hovering)
        painter.fillPath(continuousRoundedRect(mark, 1.5), DarkUI::white(0.92));
    else {
        painter.setBrush(skillColor);
        painter.drawEllipse(mark);
    }

    painter.setFont(titleFont());
    painter.setPen(DarkUI::white(0.92));
    const QRectF text(mark.right() + markSpacing, rect.top(),
        std::max(qreal(0), content.right() - mark.right() - markSpacing), rect.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter.restore();
}

ForvaleStateChipButton::ForvaleStateChipButton(
    Skill skill, QString elapsed, bool paused, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_skill(std::move(skill))
    , m_elapsed(std::move(elapsed))
    , m_paused(paused)
    , m_action(std::move(action))
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Stop the session"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    refresh();
}

void ForvaleStateChipButton::setValues(Skill skill, QString elapsed, bool paused)
{
    m_skill = std::move(skill);
    m_elapsed = std::move(elapsed);
    m_paused = paused;
    refresh();
}

void ForvaleStateChipButton::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    refresh();
}

QString ForvaleStateChipButton::title() const
{
    return forvaleStateChipTitle(m_skill.name(), m_elapsed, m_paused, m_hovering);
}

QString ForvaleStateChipButton::accessibleLabel() const
{
    return title() + QStringLiteral(". Stops the session.");
}

QSize ForvaleStateChipButton::sizeHint() const
{
    // As wide as the wider of the two titles, so the chip keeps its place when the pointer turns it into a stop
    // control: a chip that shrank under the pointer could leave it and flicker between the two.
    const QString resting = forvaleStateChipTitle(m_skill.name(), m_elapsed, m_paused, false);
    const QString stop = forvaleStateChipTitle(m_skill.name(), m_elapsed, m_paused, true);
    return forvaleStateChipSize(resting).expandedTo(forvaleStateChipSize(stop)).toSize();
}

void ForvaleStateChipButton::refresh()
{
    setText(title());
    setAccessibleName(accessibleLabel());
    updateGeometry();
    update();
}

void ForvaleStateChipButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintForvaleStateChip(painter, QRectF(rect()), colorFromHexRGB(m_skill.hexRGB()), title(), m_hovering);
}

bool ForvaleStateChipButton::hitButton(const QPoint& pos) const
{
    return capsule(QRectF(rect())).contains(QPointF(pos));
}

void ForvaleStateChipButton::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void ForvaleStateChipButton::leaveEvent(QEvent* event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void ForvaleStateChipButton::hideEvent(QHideEvent* event)
{
    // No leave event follows once the chip is hidden under the pointer.
    setHovering(false);
    QAbstractButton::hideEvent(event);
}

void ForvaleStateChipButton::keyPressEvent(QKeyEvent* event)
{
    if (!clickOnReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

} // namespace forvale
