/*
 * Builds the widgets of the welcome's modes step: a chip for each mode with an optional round
 * remove button, an "Add your own" chip, colour swatches, an "Add" capsule and a small rename
 * dialog. Each widget paints itself with QPainter and takes its size from the same margins it
 * paints with, so sizeHint and paintEvent must change together. A chip reports removal and
 * renaming only through its signals, whether the request comes from its remove button, its context
 * menu or its keys; acting on them is left to whatever connects. Swatches and buttons override
 * hitButton so that only their painted shape takes a click.
 */
#include "onboarding/WelcomeModes.h"

#include "kit/Color.h"
#include "kit/DarkMenu.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "kit/Surfaces.h"
#include "kit/Symbols.h"
#include "kit/PlainLabel.h"
#include "kit/DarkButton.h"
#include "kit/DarkFieldWell.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace forvale {
namespace {

// Shared by the mode chip and the add chip, so both measure and draw their text in one font.
QFont chipNameFont()
{
    return DarkUI::font(12, QFont::Medium);
}

// The chip's remove control: an "xmark" on a faint circle of 14.
class RemoveModeButton final : public QAbstractButton {
public:
    explicit RemoveModeButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("removeModeButton"));
        setCursor(Qt::PointingHandCursor);
        // The pointer's: by keys the chip itself is removed, with Delete or Backspace.
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(14, 14);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        QPainterPath circle;
        circle.addEllipse(box);
        painter.fillPath(circle, DarkUI::white(isDown() ? 0.16 : 0.08));
        Symbols::paint(painter, QStringLiteral("xmark"), box.center(), 7.5, DarkUI::white(0.40), QFont::Bold);
    }
    // A click counts only inside the circle, not in the corners of its square.
    bool hitButton(const QPoint& pos) const override
    {
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        return circle.contains(QPointF(pos));
    }
};

} // namespace

// ---- Mode chip

WelcomeModeChip::WelcomeModeChip(const Skill& skill, bool removable, QWidget* parent)
    : QWidget(parent)
    , m_skill(skill)
    , m_removable(removable)
{
    setObjectName(QStringLiteral("modeChip"));
    setAccessibleName(skill.name());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // One stop for Tab, as a tag in a tag field: its menu (rename, delete) opens from the keys below, and Delete or
    // Backspace removes it.
    setFocusPolicy(Qt::TabFocus);
    // A chip that cannot be removed gets no button and keeps m_remove null, which resizeEvent
    // checks and removeButton passes on.
    if (removable) {
        m_remove = new RemoveModeButton(this);
        m_remove->setToolTip(QStringLiteral("Remove ") + skill.name());
        connect(m_remove, &QAbstractButton::clicked, this, &WelcomeModeChip::removeRequested);
    }
}

QSize WelcomeModeChip::sizeHint() const
{
    const QFontMetricsF metrics(chipNameFont());
    // These sizes mirror paintEvent: 10 on the left, a 7 dot, a 6 gap, the name, then either 6 +
    // 14 button + 6 or 10 of padding. A removable chip with a 60-wide name asks for 10 + 7 + 6 +
    // 60 + 26 = 109.
    const qreal trailing = m_removable ? 6 + 14 + 6 : 10;
    const qreal width = 10 + 7 + 6 + metrics.horizontalAdvance(m_skill.name()) + trailing;
    // The height leaves room for the 14 button even when the font is shorter than that.
    const qreal height = 6 + std::max<qreal>(metrics.height(), m_removable ? 14 : 0) + 6;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

QSize WelcomeModeChip::minimumSizeHint() const
{
    // A minimum width of 40 lets a layout squeeze the chip below its natural width; paintEvent
    // then elides the name.
    return QSize(40, sizeHint().height());
}

void WelcomeModeChip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_remove)
        m_remove->move(width() - 6 - m_remove->width(), (height() - m_remove->height()) / 2);
}

void WelcomeModeChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    paintGlassChipBackground(painter, box);
    const qreal midY = box.center().y();
    QPainterPath dot;
    dot.addEllipse(QRectF(10, midY - 3.5, 7, 7));
    painter.fillPath(dot, colorFromHexRGB(m_skill.hexRGB()));
    const qreal nameLeft = 10 + 7 + 6;
    // nameRight mirrors the trailing room in sizeHint. The width below is clamped at 0, so a chip
    // squeezed to 40 gives an empty text rectangle rather than a negative one.
    const qreal nameRight = box.width() - (m_removable ? 6 + 14 + 6 : 10);
    const QFont font = chipNameFont();
    painter.setFont(font);
    painter.setPen(DarkUI::white(0.80));
    const QRectF nameRect(nameLeft, 0, std::max<qreal>(0, nameRight - nameLeft), box.height());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(font).elidedText(m_skill.name(), Qt::ElideRight, nameRect.width()));
}

QMenu* WelcomeModeChip::buildMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    applyDarkMenuStyle(menu);
    // The chip is the items' context: a menu outliving its chip asks nothing.
    menu->addAction(QStringLiteral("Rename\u2026"), this, &WelcomeModeChip::renameRequested);
    if (m_removable) {
        QAction* remove
            = menu->addAction(QStringLiteral("Delete ") + m_skill.name(), this, &WelcomeModeChip::removeRequested);
        setDestructiveAction(menu, remove);
    }
    return menu;
}

void WelcomeModeChip::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = buildMenu(this);
    // Deleted on close, so each opening builds and frees its own menu.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // From the keyboard (the menu key, Shift+F10): under the chip, its first item ready for Return.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        menu->popup(mapToGlobal(QPoint(0, height())));
        // buildMenu always adds "Rename…" first, so this makes it the active item.
        if (!menu->actions().isEmpty())
            menu->setActiveAction(menu->actions().constFirst());
    } else {
        menu->popup(event->globalPos());
    }
    event->accept();
}

void WelcomeModeChip::keyPressEvent(QKeyEvent* event)
{
    // Space opens the menu as the menu key does; Return is the step's own (its primary button).
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && plain) {
        // A keyboard-reason event placed at the chip's bottom-left sends Space down the same path
        // as the menu key.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(0, height()), mapToGlobal(QPoint(0, height())));
        contextMenuEvent(&menu);
        return;
    }
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && plain) {
        // Accepted even on a chip that cannot be removed, so the key does not travel on to the
        // parent.
        event->accept();
        // Held down, the key removes one mode, not the next one that takes the keyboard.
        if (m_removable && !event->isAutoRepeat())
            emit removeRequested();
        return;
    }
    // Other keys go to QWidget's handler, which leaves the keys it does not use ignored for the
    // parent to see, Return among them.
    QWidget::keyPressEvent(event);
}

// ---- "Add your own"

WelcomeAddModeChip::WelcomeAddModeChip(QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("addModeChip"));
    setText(QStringLiteral("Add your own"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Stored, then repainted at once; the tint reaches the glass background on the next paint.
void WelcomeAddModeChip::setTint(std::optional<QColor> tint)
{
    m_tint = tint;
    update();
}

QSize WelcomeAddModeChip::sizeHint() const
{
    const QFontMetricsF metrics(chipNameFont());
    // 10 on the left, a 9 plus, a 6 gap, the label, 10 on the right. The text width box.width() -
    // 35 in paintEvent is the same 10 + 9 + 6 + 10.
    return QSize(static_cast<int>(std::ceil(10 + 9 + 6 + metrics.horizontalAdvance(text()) + 10)),
        static_cast<int>(std::ceil(6 + metrics.height() + 6)));
}

bool WelcomeAddModeChip::hitButton(const QPoint& pos) const
{
    return capsule(QRectF(rect())).contains(QPointF(pos));
}

void WelcomeAddModeChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    paintGlassChipBackground(painter, box, m_tint);
    Symbols::paint(
        painter, QStringLiteral("plus"), QPointF(10 + 4.5, box.center().y()), 9, DarkUI::white(0.75), QFont::DemiBold);
    painter.setFont(chipNameFont());
    painter.setPen(DarkUI::white(0.75));
    painter.drawText(QRectF(10 + 9 + 6, 0, box.width() - 35, box.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

// ---- Swatch

WelcomeSwatch::WelcomeSwatch(quint32 hex, bool selected, QWidget* parent)
    : QAbstractButton(parent)
    , m_hex(hex)
    , m_selected(selected)
{
    setObjectName(QStringLiteral("swatch"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(22, 22);
    setAccessibleName(accessibleLabel(hex));
    setAccessibleDescription(selected ? QStringLiteral("Selected") : QStringLiteral("Not selected"));
}

QString WelcomeSwatch::accessibleLabel(quint32 hex)
{
    // Only the low 24 bits are shown, zero-padded to six uppercase hex digits: 0xAB gives "Color
    // 0000AB".
    return QStringLiteral("Color ")
        + QString::number(hex & 0xFFFFFFu, 16).rightJustified(6, QLatin1Char('0')).toUpper();
}

qreal WelcomeSwatch::scale() const
{
    // Selection wins over hover, so a selected swatch under the pointer stays at 1.2.
    return m_selected ? 1.2 : m_hovering ? 1.1 : 1.0;
}

bool WelcomeSwatch::hitButton(const QPoint& pos) const
{
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    return circle.contains(QPointF(pos));
}

void WelcomeSwatch::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WelcomeSwatch::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void WelcomeSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF center = QRectF(rect()).center();
    // The largest radius is 9 × 1.2 = 10.8, a 21.6 circle that still fits the fixed 22 box.
    const qreal radius = 9 * scale();
    QPainterPath circle;
    circle.addEllipse(center, radius, radius);
    painter.fillPath(circle, colorFromHexRGB(m_hex));
    if (m_selected) {
        QPainterPath dot;
        // The centre dot scales with the circle, so it keeps its proportion when selected.
        const qreal dotRadius = 2.5 * scale();
        dot.addEllipse(center, dotRadius, dotRadius);
        painter.fillPath(dot, DarkUI::white(1));
    }
}

// ---- "Add"

WelcomeAddButton::WelcomeAddButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("addModeButton"));
    setText(QStringLiteral("Add"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize WelcomeAddButton::sizeHint() const
{
    const QFontMetricsF metrics(DarkUI::font(12.5, QFont::DemiBold));
    // 16 of padding on each side of the label; the height is fixed at 36.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 32)), 36);
}

bool WelcomeAddButton::hitButton(const QPoint& pos) const
{
    return capsule(QRectF(rect())).contains(QPointF(pos));
}

void WelcomeAddButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // The enabled state alone picks the fill and label opacities, so disabling the button is
    // enough to dim it.
    painter.fillPath(capsule(box), withOpacity(DarkUI::accent(), fillOpacity()));
    painter.setFont(DarkUI::font(12.5, QFont::DemiBold));
    painter.setPen(DarkUI::white(textOpacity()));
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
}

// ---- Rename

WelcomeRenameDialog::WelcomeRenameDialog(const QString& currentName, QWidget* parent)
    : QDialog(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("renameModeDialog"));
    setWindowTitle(QStringLiteral("Rename ") + currentName);
    // Window-modal: it blocks only the window of its parent.
    setWindowModality(Qt::WindowModal);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, DarkUI::base());
    palette.setColor(QPalette::WindowText, DarkUI::white(1));
    palette.setColor(QPalette::Base, DarkUI::base());
    palette.setColor(QPalette::Text, DarkUI::white(1));
    setPalette(palette);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);
    QLabel* message = plainLabel(
        QStringLiteral("Rename ") + currentName, DarkUI::font(13, QFont::DemiBold), DarkUI::white(0.92), this);
    message->setObjectName(QStringLiteral("renameMessage"));
    column->addWidget(message);

    // The field starts with the current name, which is selected and focused at the end of the
    // constructor, so typing replaces it.
    m_field = new QLineEdit(currentName);
    m_field->setObjectName(QStringLiteral("renameField"));
    m_field->setFont(darkFieldFont());
    m_field->setFixedWidth(220);
    m_field->setMinimumHeight(24);
    column->addWidget(new DarkFieldWell(m_field, 24, DarkUI::accent(), this));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new DarkButton(DarkButtonStyle::Secondary, QStringLiteral("Cancel"), this);
    auto* save = new DarkButton(DarkButtonStyle::Primary, QStringLiteral("Save"), this);
    // Save is the default button, so Return accepts. Cancel is kept from becoming the
    // auto-default, and Escape reaches QDialog's reject.
    save->setDefault(true);
    save->setAutoDefault(true);
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    m_save = save;
    m_cancel = cancel;
    connect(save, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    m_field->selectAll();
    m_field->setFocus();
}

} // namespace forvale
