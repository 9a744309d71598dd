#include "notch/SkillPickChipView.h"

#include "kit/Color.h"
#include "kit/DarkMenu.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "notch/NotchGlass.h"
#include "notch/SkillChipLayout.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>

#include <cmath>

namespace forvale {

namespace {

constexpr qreal dotSize = 7;
constexpr qreal triangleWidth = 7;
constexpr qreal triangleHeight = 8;

// Ampersands in a menu title would be taken as mnemonic marks; a name is shown as written.
QString menuText(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

SkillPickChipLook skillPickChipLook(quint32 hexRGB, bool highlighted)
{
    if (highlighted)
        return { withOpacity(colorFromHexRGB(hexRGB), 0.18), 0.16, DarkUI::font(11, QFont::DemiBold),
            DarkUI::white(0.95) };
    return { DarkUI::white(0.06), 0.12, SkillChipLayout::font(), DarkUI::white(0.90) };
}

namespace {

// The chip without its name: capsule, sheen, hairline border and the dot or the play triangle.
void paintChipBody(
    QPainter& painter, const QRectF& rect, const Skill& skill, const SkillPickChipLook& look, bool showsPlay)
{
    const QColor color = colorFromHexRGB(skill.hexRGB());
    const qreal radius = rect.height() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the height: a full capsule.
    const QPainterPath shape = capsule(rect);
    painter.fillPath(shape, look.background);
    NotchGlass::paintSheen(painter, rect, radius, look.sheenTop);
    strokePath(painter, innerStrokeCapsule(rect, 1), DarkUI::white(0.08), 1);

    if (showsPlay) {
        const QPointF origin(rect.left() + SkillChipLayout::dotLeft, rect.top() + (rect.height() - triangleHeight) / 2);
        QPainterPath triangle;
        triangle.moveTo(origin);
        triangle.lineTo(origin + QPointF(0, triangleHeight));
        triangle.lineTo(origin + QPointF(triangleWidth, triangleHeight / 2));
        triangle.closeSubpath();
        painter.fillPath(triangle, color);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(
            rect.left() + SkillChipLayout::dotLeft, rect.top() + (rect.height() - dotSize) / 2, dotSize, dotSize));
    }
    painter.restore();
}

// Saves the painter, sets it up for the chip's name and says where the name goes: left in the chip after the dot,
// centred in height. The name is drawn on whatever lies under it: text is blended with the colour it lands on. The
// caller draws the name and restores the painter.
QRectF beginChipName(QPainter& painter, const QRectF& rect, const SkillPickChipLook& look)
{
    const qreal nameHeight = std::ceil(QFontMetricsF(look.nameFont).height());
    const QRectF nameRect(rect.left() + SkillChipLayout::nameLeft,
        rect.top() + std::round((rect.height() - nameHeight) / 2),
        rect.right() - rect.left() - SkillChipLayout::nameLeft, nameHeight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(nameRect.intersected(rect));
    painter.setFont(look.nameFont);
    painter.setPen(look.nameColor);
    return nameRect;
}

void paintChipName(QPainter& painter, const QRectF& rect, const Skill& skill, const SkillPickChipLook& look)
{
    const QRectF nameRect = beginChipName(painter, rect, look);
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, skill.name());
    painter.restore();
}

} // namespace

void paintSkillPickChip(QPainter& painter, const QRectF& rect, const Skill& skill, bool highlighted, bool showsPlay)
{
    const SkillPickChipLook look = skillPickChipLook(skill.hexRGB(), highlighted);
    paintChipBody(painter, rect, skill, look, showsPlay);
    paintChipName(painter, rect, skill, look);
}

SkillPickChipView::SkillPickChipView(const Skill& skill, bool showsPlayOnHover, QWidget* parent)
    : QWidget(parent)
    , m_skill(skill)
    , m_showsPlayOnHover(showsPlayOnHover)
{
    setCursor(Qt::PointingHandCursor);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setAccessibleName(skill.name());
    resize(sizeHint());
}

QSize SkillPickChipView::sizeHint() const
{
    return QSize(static_cast<int>(SkillChipLayout::chipWidth(m_skill)), static_cast<int>(SkillChipLayout::chipHeight));
}

QMenu* SkillPickChipView::openMenu() const
{
    return m_menu;
}

void SkillPickChipView::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void SkillPickChipView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds(rect());
    const SkillPickChipLook look = currentLook();
    // The capsule draws its chips again on every frame of its motions, while a chip changes only with its state: its
    // body is drawn once into an image at the scale of the device drawn on (not the widget's, when it is rendered
    // into an image) and copied from there. The name is drawn in place.
    const qreal scale = painter.paintEngine()->paintDevice()->devicePixelRatioF();
    if (painter.worldTransform().type() > QTransform::TxTranslate) {
        paintChipBody(painter, bounds, m_skill, look, m_showingPlay);
    } else {
        const BodyKey key { size(), scale, m_highlighted, m_showingPlay };
        if (m_body.isNull() || key != m_bodyKey) {
            m_body = QPixmap(
                QSize(static_cast<int>(std::ceil(width() * scale)), static_cast<int>(std::ceil(height() * scale))));
            m_body.setDevicePixelRatio(scale);
            m_body.fill(Qt::transparent);
            QPainter bodyPainter(&m_body);
            paintChipBody(bodyPainter, bounds, m_skill, look, m_showingPlay);
            m_bodyKey = key;
        }
        painter.drawPixmap(0, 0, m_body);
    }
    // The name is laid out once for its font, not shaped again on every frame.
    if (m_name.text() != m_skill.name() || m_nameFont != look.nameFont) {
        m_name = QStaticText(m_skill.name());
        m_name.setTextFormat(Qt::PlainText);
        m_name.prepare(QTransform(), look.nameFont);
        m_nameFont = look.nameFont;
    }
    const QRectF nameRect = beginChipName(painter, bounds, look);
    painter.drawStaticText(nameRect.topLeft(), m_name);
    painter.restore();
}

void SkillPickChipView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // Picking may rebuild the capsule and this chip with it: the id goes out as a copy.
    const QString id = m_skill.id();
    emit picked(id);
}

void SkillPickChipView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (!m_editable)
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    applyDarkMenuStyle(menu);
    // The skill as a copy: a request may rebuild the capsule and this chip with it.
    connect(menu->addAction(QStringLiteral("Rename…")), &QAction::triggered, this,
        [this, skill = m_skill] { emit renameRequested(this, skill); });
    connect(menu->addAction(QStringLiteral("Change color…")), &QAction::triggered, this,
        [this, skill = m_skill] { emit recolorRequested(this, skill); });
    menu->addSeparator();
    // The delete runs at once, without a question; the danger colour is its warning, as in the panel's menu.
    QAction* remove = menu->addAction(menuText(QStringLiteral("Delete ") + m_skill.name()));
    setDestructiveAction(menu, remove);
    connect(remove, &QAction::triggered, this, [this, skill = m_skill] { emit deleteRequested(skill); });
    connect(menu, &QMenu::aboutToHide, this, &SkillPickChipView::menuDidClose);
    m_menu = menu;
    emit menuOpened();
    menu->popup(event->globalPos());
}

void SkillPickChipView::menuDidClose()
{
    // The chosen item runs after the menu hides; releasing the hold a turn later lets an editor it opens take the
    // capsule over before the capsule may collapse.
    QTimer::singleShot(0, this, &SkillPickChipView::menuClosed);
}

void SkillPickChipView::enterEvent(QEnterEvent*)
{
    if (!m_showsPlayOnHover)
        return;
    m_showingPlay = true;
    update();
}

void SkillPickChipView::leaveEvent(QEvent*)
{
    if (!m_showsPlayOnHover)
        return;
    m_showingPlay = false;
    update();
}

} // namespace forvale
