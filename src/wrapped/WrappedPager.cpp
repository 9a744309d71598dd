#include "wrapped/WrappedPager.h"

#include "kit/ButtonKeys.h"
#include "kit/DarkUI.h"
#include "kit/Symbols.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace forvale {

namespace {

// A chevron as screen readers know it: a button, unavailable while dim, with no press then. Qt's own would go by
// `isEnabled()`, and a dim chevron that keeps the keyboard stays enabled so that it keeps it.
class PagerChevronAccessible final : public QAccessibleWidget {
public:
    explicit PagerChevronAccessible(PagerChevron* chevron)
        : QAccessibleWidget(chevron, QAccessible::Button)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (!chevron()->isAvailable())
            state.disabled = true;
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (chevron()->isAvailable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override
    {
        if (name != pressAction())
            QAccessibleWidget::doAction(name);
        else if (chevron()->isAvailable())
            chevron()->click();
    }

private:
    PagerChevron* chevron() const { return static_cast<PagerChevron*>(widget()); }
};

QAccessibleInterface* pagerChevronAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String(PagerChevron::staticMetaObject.className()))
        return nullptr;
    return new PagerChevronAccessible(static_cast<PagerChevron*>(object));
}

} // namespace

PagerChevron::PagerChevron(QString systemName, bool available, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_systemName(std::move(systemName))
    , m_action(std::move(action))
{
    // Before anything asks for this chevron's interface: Qt keeps the first one made for a widget.
    [[maybe_unused]] static const bool accessible = [] {
        QAccessible::installFactory(pagerChevronAccessible);
        return true;
    }();
    m_available = available;
    setEnabled(available);
    // The chevrons are the recap's only page controls: Tab reaches them, Space and Return press them.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        const std::function<void()> run = m_action;
        if (run && m_available)
            run();
    });
}

void PagerChevron::setAvailable(bool available)
{
    const bool changed = available != m_available;
    const bool wasEnabled = isEnabled();
    m_available = available;
    // Disabled, a control with the keyboard hands it to the next one (also while its window is in the background).
    setEnabled(available || window()->focusWidget() == this);
    // Qt tells screen readers of a change of enabled; one of the availability alone is ours to tell.
    if (changed && wasEnabled == isEnabled()) {
        QAccessible::State unavailable;
        unavailable.disabled = true;
        QAccessibleStateChangeEvent event(this, unavailable);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void PagerChevron::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    // Not when only the window or a menu takes the keyboard for a while: it comes back here.
    const bool keyboardMoved
        = event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
    if (!m_available && keyboardMoved)
        setEnabled(false);
}

QColor PagerChevron::symbolColor() const
{
    if (!m_available)
        return DarkUI::white(0.25);
    return DarkUI::white(m_hovering ? 0.95 : 0.70);
}

QColor PagerChevron::circleColor() const
{
    return DarkUI::white(m_available && m_hovering ? 0.12 : 0.06);
}

void PagerChevron::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(circleColor());
    painter.drawEllipse(frame);
    Symbols::paint(painter, m_systemName, frame.center(), 12, symbolColor(), QFont::DemiBold);
}

void PagerChevron::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PagerChevron::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool PagerChevron::hitButton(const QPoint& pos) const
{
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = QPointF(pos) - centre;
    return d.x() * d.x() + d.y() * d.y() <= diameter * diameter / 4.0;
}

WrappedPager::WrappedPager(std::function<void(int step)> onTurn, QWidget* parent)
    : QWidget(parent)
    , m_onTurn(std::move(onTurn))
{
    setObjectName(QStringLiteral("pager"));
    setFixedHeight(rowHeight);
    const QPointer<WrappedPager> self(this);
    const auto turn = [self](int step) {
        return [self, step] {
            if (self && self->m_onTurn)
                self->m_onTurn(step);
        };
    };
    m_previous = new PagerChevron(QStringLiteral("chevron.left"), false, turn(-1), this);
    m_previous->setObjectName(QStringLiteral("previousPage"));
    m_next = new PagerChevron(QStringLiteral("chevron.right"), false, turn(1), this);
    m_next->setObjectName(QStringLiteral("nextPage"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(m_previous);
    row->addStretch(1);
    row->addWidget(m_next);
}

void WrappedPager::setPosition(int count, int index)
{
    m_count = count;
    m_index = index;
    m_previous->setAvailable(index > 0);
    m_next->setAvailable(index < count - 1);
    update();
}

QList<QRectF> WrappedPager::dotFrames() const
{
    QList<QRectF> frames;
    const qreal width = m_count * dotSize + std::max(0, m_count - 1) * dotSpacing;
    qreal x = (this->width() - width) / 2;
    const qreal y = (height() - dotSize) / 2;
    for (int i = 0; i < m_count; ++i, x += dotSize + dotSpacing)
        frames.append(QRectF(x, y, dotSize, dotSize));
    return frames;
}

void WrappedPager::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QList<QRectF> frames = dotFrames();
    for (qsizetype i = 0; i < frames.size(); ++i) {
        painter.setBrush(DarkUI::white(i == m_index ? 0.9 : 0.22));
        painter.drawEllipse(frames.at(i));
    }
}

void PagerChevron::keyPressEvent(QKeyEvent* event)
{
    if (!clickOnReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

} // namespace forvale
