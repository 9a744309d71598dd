#include "panel/SkillChip.h"

#include "kit/Color.h"
#include "kit/DarkMenu.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "kit/Surfaces.h"
#include "kit/Symbols.h"
#include "panel/PanelStyle.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

namespace forvale {

namespace {

constexpr qreal sidePadding = 12;
constexpr qreal skillChipItemSpacing = 7;
constexpr qreal skillChipDotSize = 8;
constexpr qreal badgeSize = 16;
constexpr qreal nameSize = 11.5;
// The name shrinks to this share of its size before it is cut with an ellipsis.
constexpr qreal minimumNameScale = 0.8;

QFont nameFont(bool selected, qreal size = nameSize)
{
    return PanelStyle::font(size, selected ? QFont::DemiBold : QFont::Normal);
}

// The largest font from full size down to the minimum scale that fits the name on one line, and the text to draw
// in it (cut only when even the smallest size is too wide).
std::pair<QFont, QString> fittedName(const QString& name, bool selected, qreal room)
{
    QFont font = nameFont(selected);
    const qreal width = QFontMetricsF(font).horizontalAdvance(name);
    if (width <= room)
        return { font, name };
    const qreal scale = std::max(minimumNameScale, room / width);
    font = nameFont(selected, nameSize * scale);
    return { font, QFontMetricsF(font).elidedText(name, Qt::ElideRight, room) };
}

// Ampersands in a menu title would be taken as mnemonic marks; a name is shown as written.
QString menuText(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

void paintSkillChip(
    QPainter& painter, const QRectF& rect, const QString& name, quint32 hexRGB, bool selected, bool hovering)
{
    const QColor color = colorFromHexRGB(hexRGB);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintGlassChipBackground(painter, rect, selected ? std::optional<QColor>(color) : std::nullopt, hovering);

    const QRectF content = rect.adjusted(sidePadding, 0, -sidePadding, 0);
    const qreal midY = content.center().y();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(content.left(), midY - skillChipDotSize / 2, skillChipDotSize, skillChipDotSize));

    // Dot, name, spacer and badge, with the stack's spacing between each pair.
    const qreal nameLeft = content.left() + skillChipDotSize + skillChipItemSpacing;
    qreal room = content.right() - nameLeft - skillChipItemSpacing;
    if (selected)
        room -= badgeSize + skillChipItemSpacing;
    const auto [font, shown] = fittedName(name, selected, std::max(qreal(0), room));
    painter.setFont(font);
    painter.setPen(DarkUI::white(selected ? 0.95 : 0.8));
    painter.drawText(QRectF(nameLeft, rect.top(), std::max(qreal(0), room), rect.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);

    if (selected) {
        const QRectF badge(content.right() - badgeSize, midY - badgeSize / 2, badgeSize, badgeSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(color, 0.74));
        painter.drawEllipse(badge);
        Symbols::paint(painter, QStringLiteral("checkmark"), badge.center(), 8,
            withOpacity(DarkUI::textOn(withOpacity(color, 0.74)), 0.78), QFont::Bold);
    }
    painter.restore();
}

SkillChip::SkillChip(const Skill& skill, bool selected, std::function<void()> action, std::function<void()> edit,
    std::function<void()> remove, QWidget* parent)
    : PanelButton(parent)
    , m_selected(selected)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The action may re-aim this chip (the grid is rebuilt when the selection changes), which replaces
        // `m_action` while it runs; a copy keeps the running closure and what it captured alive to the end.
        if (const std::function<void()> running = m_action)
            running();
    });
    setSkill(skill, std::move(action), std::move(edit), std::move(remove));
}

void SkillChip::setSkill(
    const Skill& skill, std::function<void()> action, std::function<void()> edit, std::function<void()> remove)
{
    m_skill = skill;
    m_action = std::move(action);
    m_edit = std::move(edit);
    m_remove = std::move(remove);
    updateAccessibility();
    update();
}

void SkillChip::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    updateAccessibility();
    update();
}

QString SkillChip::accessibleValue() const
{
    return m_selected ? QStringLiteral("Selected") : QStringLiteral("Not selected");
}

void SkillChip::updateAccessibility()
{
    setAccessibleName(m_skill.name());
    // Widgets carry no separate accessible value; the description holds it.
    setAccessibleDescription(accessibleValue());
}

QMenu* SkillChip::createContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    applyDarkMenuStyle(menu);
    // The items keep the callbacks of the skill the menu was opened for, even if the chip is re-aimed meanwhile.
    const auto run = [](const std::function<void()>& callback) {
        return [callback] {
            if (callback)
                callback();
        };
    };
    connect(menu->addAction(QStringLiteral("Rename…")), &QAction::triggered, menu, run(m_edit));
    connect(menu->addAction(QStringLiteral("Change color…")), &QAction::triggered, menu, run(m_edit));
    if (m_remove) {
        menu->addSeparator();
        // Deletes at once, without a question; the danger colour is the only warning.
        QAction* remove = menu->addAction(menuText(QStringLiteral("Delete ") + m_skill.name()));
        setDestructiveAction(menu, remove);
        connect(remove, &QAction::triggered, menu, run(m_remove));
    }
    return menu;
}

void SkillChip::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // From the keyboard (the Menu key, Shift+F10): under the chip, its first item ready for Return, as the
    // welcome's modes open theirs.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        menu->popup(mapToGlobal(QPoint(0, height())));
        menu->setActiveAction(menu->actions().constFirst());
    } else {
        menu->popup(event->globalPos());
    }
    event->accept();
}

QSize SkillChip::sizeHint() const
{
    // The grid gives each column an equal share; the chip asks only for the smallest cell.
    return { 10, minimumHeight };
}

QSize SkillChip::minimumSizeHint() const
{
    return sizeHint();
}

QPainterPath SkillChip::hitShape() const
{
    return capsule(QRectF(rect()));
}

void SkillChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSkillChip(painter, QRectF(rect()), m_skill.name(), m_skill.hexRGB(), m_selected, isHovering());
}

} // namespace forvale
