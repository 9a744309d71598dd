/*
 * Draws and sizes the custom buttons of the question cards. PromptButton paints its label over a
 * capsule chosen by its look. TagChip paints a skill's coloured dot and name on the kit's glass
 * capsule, and TagChipFlow wraps the chips into rows through FlowLayout. Every size hint here
 * comes from font metrics plus fixed padding, rounded up by ceilToInt. TagChipFlow gives chips
 * their geometry only in resizeEvent, so a chip has no frame until the flow has been resized once.
 * Hover state is set by the enter and leave events and read by the colour methods at paint time.
 */
#include "automode/TagPromptParts.h"

#include "automode/FlowLayout.h"
#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "kit/Surfaces.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace forvale {

namespace {

constexpr qreal chipDot = 7;
constexpr qreal chipGap = 6;
constexpr qreal chipPaddingX = 10;
constexpr qreal chipPaddingY = 5;

QFont chipFont()
{
    return DarkUI::font(11, QFont::Medium);
}

int ceilToInt(qreal value)
{
    // The small subtraction keeps floating error just above a whole number from adding a pixel:
    // 24.0000001 gives 24, while 24.3 gives 25.
    return static_cast<int>(std::ceil(value - 1e-6));
}

} // namespace

// ---- PromptButton

PromptButton::PromptButton(Look look, const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , m_look(look)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont PromptButton::labelFont() const
{
    return DarkUI::font(12, m_look == Look::accent ? QFont::DemiBold : QFont::Normal);
}

QSizeF PromptButton::padding() const
{
    // The text look has no padding, so its size hint is the bare text.
    switch (m_look) {
    case Look::text:
        return { 0, 0 };
    case Look::quiet:
        return { 12, 6 };
    case Look::accent:
        return { 14, 6 };
    }
    // Reached only for a value outside the enum; it yields an empty size.
    return {};
}

QColor PromptButton::labelColor() const
{
    switch (m_look) {
    case Look::text:
        return DarkUI::white(0.72);
    case Look::quiet:
        return DarkUI::white(m_hovering ? 0.9 : 0.65);
    case Look::accent:
        return DarkUI::white(1);
    }
    return {};
}

QColor PromptButton::capsuleFill() const
{
    switch (m_look) {
    case Look::text:
        return DarkUI::clear();
    case Look::quiet:
        return DarkUI::white(m_hovering ? 0.1 : 0);
    case Look::accent:
        return withOpacity(DarkUI::accent(), 0.92);
    }
    return {};
}

QSize PromptButton::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    const QSizeF pad = padding();
    // With the quiet look, a text advance of 20 and a font height of 15 give a hint of 44 × 27.
    return { ceilToInt(metrics.horizontalAdvance(text()) + 2 * pad.width()),
        ceilToInt(metrics.height() + 2 * pad.height()) };
}

void PromptButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(rect());
    // The text look paints no background. The accent look paints its own gradient instead of
    // capsuleFill's flat colour.
    if (m_look == Look::quiet) {
        painter.fillPath(capsule(bounds), capsuleFill());
    } else if (m_look == Look::accent) {
        QLinearGradient fill(bounds.topLeft(), bounds.bottomLeft());
        fill.setColorAt(0, withOpacity(DarkUI::accent(), 0.92));
        fill.setColorAt(1, withOpacity(DarkUI::accent(), 0.68));
        painter.fillPath(capsule(bounds), fill);
    }
    painter.setFont(labelFont());
    painter.setPen(labelColor());
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, text());
    if (m_look == Look::accent && m_hovering) {
        // Brightness raised by 0.05 over the whole label, capsule and text alike.
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        // The clip keeps the added brightness inside the capsule, so the corners outside it stay
        // untouched.
        painter.setClipPath(capsule(bounds));
        painter.fillRect(bounds, QColor::fromRgbF(0.05f, 0.05f, 0.05f, 1));
    }
}

bool PromptButton::hitButton(const QPoint& pos) const
{
    // The text look draws no capsule, so its whole rectangle also takes the click.
    return capsule(QRectF(rect())).contains(QPointF(pos)) || (m_look == Look::text && rect().contains(pos));
}

void PromptButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    // The flag is set before update so the repaint picks up the hovered colours.
    m_hovering = true;
    update();
}

void PromptButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    m_hovering = false;
    update();
}

// ---- TagChip

TagChip::TagChip(const Skill& skill, QWidget* parent)
    : QPushButton(parent)
    , m_skill(skill)
{
    // The skill id in the object name lets a chip be found by its skill.
    setObjectName(QStringLiteral("chip:") + skill.id());
    setAccessibleName(skill.name());
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TagChip::sizeHint() const
{
    const QFontMetricsF metrics(chipFont());
    // With a name 50 wide, the width is 10 + 7 + 6 + 50 + 10 = 83.
    const qreal width = chipPaddingX + chipDot + chipGap + metrics.horizontalAdvance(m_skill.name()) + chipPaddingX;
    // The taller of the dot and the text line sets the height, so a tiny font still fits the dot.
    const qreal height = chipPaddingY + std::max(chipDot, metrics.height()) + chipPaddingY;
    return { ceilToInt(width), ceilToInt(height) };
}

void TagChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(rect());
    paintGlassChipBackground(painter, bounds);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorFromHexRGB(m_skill.hexRGB()));
    // The dot is centred vertically, with its left edge at the horizontal padding.
    painter.drawEllipse(QRectF(chipPaddingX, (bounds.height() - chipDot) / 2, chipDot, chipDot));
    painter.setFont(chipFont());
    painter.setPen(DarkUI::white(0.9));
    // The name starts after the dot and the gap, at 23.
    const qreal nameLeft = chipPaddingX + chipDot + chipGap;
    painter.drawText(QRectF(nameLeft, 0, bounds.width() - nameLeft, bounds.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_skill.name());
}

bool TagChip::hitButton(const QPoint& pos) const
{
    // Only points inside the capsule count, not the rectangle's corners.
    return capsule(QRectF(rect())).contains(QPointF(pos));
}

// ---- TagChipFlow

TagChipFlow::TagChipFlow(const QList<Skill>& skills, std::function<void(const QString&)> onPick, QWidget* parent)
    : QWidget(parent)
    , m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("chips"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // This flag makes parent layouts ask heightForWidth, so the wrapped height follows the width
    // they give.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const Skill& skill : skills) {
        auto* chip = new TagChip(skill, this);
        // By value: the pick may tear the card down.
        connect(chip, &QPushButton::clicked, this, [this, id = skill.id()] {
            // The pick callback may be empty; the check avoids calling it then.
            if (m_onPick)
                m_onPick(id);
        });
        m_chips.append(chip);
    }
}

QList<QSizeF> TagChipFlow::chipSizes() const
{
    QList<QSizeF> sizes;
    sizes.reserve(m_chips.size());
    // Sizes are listed in chip order, which is the order of the frames that resizeEvent applies by
    // index.
    for (const TagChip* chip : m_chips)
        sizes.append(QSizeF(chip->sizeHint()));
    return sizes;
}

int TagChipFlow::heightForWidth(int width) const
{
    // Given a width, the chips wrap and only the resulting height is used.
    return ceilToInt(FlowLayout(spacing).sizeThatFits(qreal(width), chipSizes()).height());
}

QSize TagChipFlow::sizeHint() const
{
    // No width limit is passed here.
    const QSizeF size = FlowLayout(spacing).sizeThatFits(std::nullopt, chipSizes());
    return { ceilToInt(size.width()), ceilToInt(size.height()) };
}

QSize TagChipFlow::minimumSizeHint() const
{
    // A zero minimum lets layouts shrink the flow; the height then comes from heightForWidth.
    return { 0, 0 };
}

void TagChipFlow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The frames are indexed by chip position, so they must come back one for each size, in the
    // same order.
    const QList<QRectF> frames = FlowLayout(spacing).placeSubviews(QRectF(rect()), chipSizes());
    for (qsizetype index = 0; index < m_chips.size(); ++index)
        m_chips[index]->setGeometry(frames[index].toAlignedRect());
}

} // namespace forvale
