#include "panel/CommandCenterPanel.h"

#include "kit/GlassBackground.h"
#include "panel/CommandCenterView.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegion>
#include <QTextEdit>

#include <algorithm>

namespace forvale {

namespace {

bool isTextInput(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

} // namespace

CommandCenterPanel::CommandCenterPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("commandCenterPanel"));
    setWindowTitle(QStringLiteral("Forvale Command Center"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    prepareGlassWindow(this);
    resize(320, 420);
}

void CommandCenterPanel::setOnCancel(std::function<void()> onCancel)
{
    m_onCancel = std::move(onCancel);
}
void CommandCenterPanel::setOnReturn(std::function<void()> onReturn)
{
    m_onReturn = std::move(onReturn);
}
void CommandCenterPanel::setOnDeactivate(std::function<void()> onDeactivate)
{
    m_onDeactivate = std::move(onDeactivate);
}

void CommandCenterPanel::setCutToCard(bool cut)
{
    if (cut == m_cutToCard)
        return;
    m_cutToCard = cut;
    applyCut();
}

void CommandCenterPanel::applyCut()
{
    if (!m_cutToCard) {
        clearMask();
        return;
    }
    setMask(QRegion(commandCenterCardShape(QSizeF(size())).toFillPolygon().toPolygon()));
}

void CommandCenterPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_cutToCard)
        applyCut();
}

bool CommandCenterPanel::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowDeactivate && m_onDeactivate)
        m_onDeactivate();
    return handled;
}

QList<QWidget*> CommandCenterPanel::keyboardChain() const
{
    struct Stop {
        QWidget* widget;
        QRect rect;
    };
    QList<Stop> stops;
    const auto widgets = findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // A context menu is a window of its own; a field's well hands its focus to the field, which is listed.
        const bool reachable = (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->window() == this
            && !widget->focusProxy() && widget->isEnabled() && widget->isVisibleTo(this);
        if (reachable)
            stops.append({ widget, QRect(widget->mapTo(this, QPoint(0, 0)), widget->size()) });
    }
    // The sections are stacked and each row's controls share a middle line, so the middle orders the rows.
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) {
        const int aMiddle = a.rect.center().y();
        const int bMiddle = b.rect.center().y();
        return aMiddle != bMiddle ? aMiddle < bMiddle : a.rect.x() < b.rect.x();
    });
    QList<QWidget*> chain;
    chain.reserve(stops.size());
    for (const Stop& stop : stops)
        chain.append(stop.widget);
    return chain;
}

bool CommandCenterPanel::focusNextPrevChild(bool next)
{
    // Widgets follow the order they were made in, and the skill section is made after the rest of the panel.
    const QList<QWidget*> chain = keyboardChain();
    if (chain.isEmpty())
        return QWidget::focusNextPrevChild(next);
    const qsizetype count = chain.size();
    const qsizetype index = chain.indexOf(focusWidget());
    qsizetype target;
    if (index < 0)
        target = next ? 0 : count - 1;
    else
        target = (index + (next ? 1 : count - 1)) % count;
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void CommandCenterPanel::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (key == Qt::Key_Escape && plain) {
        if (m_onCancel)
            m_onCancel();
        event->accept();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain && !isTextInput(QApplication::focusWidget())) {
        if (m_onReturn)
            m_onReturn();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace forvale
