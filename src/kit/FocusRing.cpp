#include "kit/FocusRing.h"

#include "kit/BrandToggle.h"
#include "kit/Color.h"
#include "kit/DarkButton.h"
#include "kit/DarkMenuPicker.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "kit/StepChip.h"

#include <QApplication>
#include <QPainter>

namespace forvale {

namespace {

// Any key pressed in the ring's window shows the ring: the keyboard is in use.
class KeysInWindow final : public QObject {
public:
    explicit KeysInWindow(FocusRing& ring)
        : QObject(&ring)
        , m_ring(ring)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == m_ring.window())
            m_ring.setShown(true);
        return false;
    }

private:
    FocusRing& m_ring;
};

} // namespace

FocusRing::FocusRing(QWidget* content, Shape shape)
    : QWidget(content)
    , m_shape(std::move(shape))
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(content->rect());
    content->installEventFilter(this);
    raise();
    new KeysInWindow(*this);
    // A click that moves the keyboard: the pointer is in use, not the keys.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            setShown(false);
    });
}

QPainterPath FocusRing::kitShape(const QWidget& control, qreal grow)
{
    const QRectF bounds(control.rect());
    const auto rounded = [](const QRectF& rect, qreal radius) {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        return path;
    };
    if (const auto* toggle = qobject_cast<const BrandToggle*>(&control)) {
        const QRectF track = toggle->switchRect().adjusted(-grow, -grow, grow, grow);
        return rounded(track, track.height() / 2);
    }
    if (qobject_cast<const StepChip*>(&control))
        return capsule(bounds.adjusted(-grow, -grow, grow, grow));
    if (qobject_cast<const DarkButton*>(&control) || qobject_cast<const DarkMenuPicker*>(&control))
        return rounded(bounds.adjusted(-grow, -grow, grow, grow), darkButtonCornerRadius + grow);
    // Text without a shape of its own (a text button, selectable text): a little room around it.
    return rounded(bounds.adjusted(-4 - grow, -2 - grow, 4 + grow, 2 + grow), 5 + grow);
}

QPainterPath FocusRing::ringPath() const
{
    if (!m_shown || !m_target || !m_target->isVisible() || !parentWidget()->isAncestorOf(m_target))
        return {};
    const QPoint offset = m_target->mapTo(parentWidget(), QPoint(0, 0)) - pos();
    return m_shape(*m_target, gap).translated(offset);
}

void FocusRing::setTarget(QWidget* target)
{
    for (const QPointer<QWidget>& block : std::as_const(m_blocks)) {
        if (block)
            block->removeEventFilter(this);
    }
    m_blocks.clear();
    m_target = target;
    // The control and the blocks around it: any of them moving (a step sliding in, a list scrolling) moves the ring.
    for (QWidget* block = target; block && block != parentWidget(); block = block->parentWidget()) {
        block->installEventFilter(this);
        m_blocks.append(block);
    }
    refresh();
}

void FocusRing::followKeyboard(std::function<bool(const QWidget& control)> rings)
{
    connect(qApp, &QApplication::focusChanged, this, [this, rings = std::move(rings)](QWidget*, QWidget* now) {
        QWidget* block = parentWidget();
        setTarget(now && block && block->isAncestorOf(now) && rings(*now) ? now : nullptr);
    });
}

void FocusRing::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    refresh();
}

void FocusRing::refresh()
{
    const QRect now = ringPath().boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2);
    update(m_lastRect.united(now));
    m_lastRect = ringPath().isEmpty() ? QRect() : now;
}

void FocusRing::paintEvent(QPaintEvent*)
{
    const QPainterPath ring = ringPath();
    if (ring.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(DarkUI::accent(), 0.92), width));
    painter.drawPath(ring);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        blockChanged(watched);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::blockChanged(const QObject* block)
{
    if (block == parentWidget()) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    refresh();
}

} // namespace forvale
