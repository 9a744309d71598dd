#include "kit/DarkMenuPicker.h"

#include "kit/DarkButton.h"
#include "kit/DarkMenu.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace forvale {

namespace {

const QString chevron = QStringLiteral("chevron.up.chevron.down");
constexpr qreal chevronSize = 8;
constexpr qreal itemSpacing = 6;
constexpr qreal minimumSpacer = 4;

qreal chevronWidth()
{
    return Symbols::box({}, chevronSize).width();
}

} // namespace

QSizeF darkMenuPickerSize(const QString& title)
{
    const DarkButtonLook look = darkButtonLook(DarkButtonStyle::Secondary, true, false);
    const QFontMetricsF metrics(look.font);
    const qreal content = metrics.horizontalAdvance(title) + 2 * itemSpacing + minimumSpacer + chevronWidth();
    return QSizeF(content + 2 * look.horizontalPadding, metrics.height() + 2 * look.verticalPadding);
}

namespace {

QString elidedTitle(const QString& title, const QRectF& rect)
{
    const DarkButtonLook look = darkButtonLook(DarkButtonStyle::Secondary, true, false);
    const qreal room = rect.width() - 2 * look.horizontalPadding - 2 * itemSpacing - minimumSpacer - chevronWidth();
    return QFontMetricsF(look.font).elidedText(title, Qt::ElideRight, std::max(qreal(0), room));
}

} // namespace

void paintDarkMenuPicker(QPainter& painter, const QRectF& rect, const QString& title, bool enabled, bool pressed)
{
    // The secondary button's surface without its centred label; the picker lays out its own.
    paintDarkButton(painter, rect, DarkButtonStyle::Secondary, QString(), enabled, pressed);
    const DarkButtonLook look = darkButtonLook(DarkButtonStyle::Secondary, enabled, pressed);
    const QRectF content = rect.adjusted(look.horizontalPadding, 0, -look.horizontalPadding, 0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(look.font);
    painter.setPen(look.labelColor);
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elidedTitle(title, rect));
    const QPointF chevronCenter(content.right() - chevronWidth() / 2, content.center().y());
    Symbols::paint(painter, chevron, chevronCenter, chevronSize, DarkUI::white(0.55), QFont::DemiBold);
    painter.restore();
}

DarkMenuPicker::DarkMenuPicker(const QString& title, QWidget* parent)
    : QPushButton(parent)
    , m_title(title)
    , m_menu(new QMenu(this))
{
    setFlat(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    applyDarkMenuStyle(m_menu);
    setMenu(m_menu);
    setAccessibleName(title);
    // Shown, after whoever fills the menu as it is about to show has named the current item.
    m_menu->installEventFilter(this);
}

void DarkMenuPicker::setCurrentItem(QAction* item)
{
    m_current = item;
    if (m_menu->isVisible() && item)
        m_menu->setActiveAction(item);
}

bool DarkMenuPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_menu && event->type() == QEvent::Show && m_current && m_menu->actions().contains(m_current))
        m_menu->setActiveAction(m_current);
    return QPushButton::eventFilter(watched, event);
}

void DarkMenuPicker::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    bool opens = false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_F4:
        opens = modifiers == Qt::NoModifier;
        break;
    case Qt::Key_Down:
        opens = modifiers == Qt::NoModifier || modifiers == Qt::AltModifier;
        break;
    default:
        break;
    }
    if (!opens) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat() && isEnabled())
        showMenu();
}

void DarkMenuPicker::setTitle(const QString& title)
{
    m_title = title;
    setAccessibleName(title);
    updateGeometry();
    update();
}

QAction* DarkMenuPicker::addItem(const QString& text, std::function<void()> action)
{
    QString shown = text;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* item = m_menu->addAction(shown);
    if (action)
        connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
    return item;
}

QString DarkMenuPicker::shownTitle() const
{
    return elidedTitle(m_title, rect());
}

QSize DarkMenuPicker::sizeHint() const
{
    const QSizeF size = darkMenuPickerSize(m_title);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

QSize DarkMenuPicker::minimumSizeHint() const
{
    // Room for the chevron and an ellipsis; the title gives way first.
    const QSizeF size = darkMenuPickerSize(QStringLiteral("\u2026"));
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void DarkMenuPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintDarkMenuPicker(painter, rect(), m_title, isEnabled(), isDown());
}

bool DarkMenuPicker::hitButton(const QPoint& pos) const
{
    return continuousRoundedRect(rect(), darkButtonCornerRadius).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

} // namespace forvale
