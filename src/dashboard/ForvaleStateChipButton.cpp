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
#include <QPixmap>

#include <algorithm>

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

void paintForvaleStateChipCapsule(QPainter& painter, const QRectF& rect, const QColor& skillColor, bool hovering)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsule(rect), withOpacity(skillColor, hovering ? 0.26 : 0.16));
    painter.restore();
}

void paintForvaleStateChip(
    QPainter& painter, const QRectF& rect, const QColor& skillColor, const QString& title, bool hovering)
{
    paintForvaleStateChipCapsule(painter, rect, skillColor, hovering);
    paintForvaleStateChipContent(painter, rect, skillColor, title, hovering);
}

void paintForvaleStateChipContent(
    QPainter& painter, const QRectF& rect, const QColor& skillColor, const QString& title, bool hovering)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);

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
    // Given every second while a session runs, and the time shows in minutes: only a change is drawn.
    if (skill == m_skill && elapsed == m_elapsed && paused == m_paused)
        return;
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
    const QColor color = colorFromHexRGB(m_skill.hexRGB());
    painter.drawPixmap(QPointF(0, 0), capsuleImage(color, painter.device()->devicePixelRatioF()));
    paintForvaleStateChipContent(painter, QRectF(rect()), color, title(), m_hovering);
}

// The capsule is drawn once per size, colour, look and resolution and copied at each repaint after: the chip repaints
// every second while a session runs, and the raster engine spreads an antialiased fill as large as the capsule over
// Qt's pooled threads, which the time alone would wake each second. The width follows the digits of the time, so the
// last few widths are kept.
const QPixmap& ForvaleStateChipButton::capsuleImage(const QColor& color, qreal ratio)
{
    const CapsuleLook look { color.rgba(), m_hovering, ratio };
    if (look != m_capsuleLook) {
        m_capsuleLook = look;
        m_capsules.clear();
    }
    const QSize wanted = size();
    const auto kept = std::find_if(
        m_capsules.begin(), m_capsules.end(), [&](const auto& capsule) { return capsule.first == wanted; });
    if (kept != m_capsules.end())
        return kept->second;
    if (m_capsules.size() >= keptCapsuleWidths)
        m_capsules.erase(m_capsules.begin());
    QPixmap image((QSizeF(wanted) * ratio).toSize());
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintForvaleStateChipCapsule(painter, QRectF(QPointF(0, 0), QSizeF(wanted)), color, m_hovering);
    painter.end();
    m_capsules.emplace_back(wanted, std::move(image));
    return m_capsules.back().second;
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
