#include "shell/ManagedWindow.h"

#include "kit/DarkUI.h"
#include "platform/FreedMemory.h"
#include "tracking/AppSettings.h"
#include "shell/ForegroundActivation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace forvale {
namespace {

// The top-level widget around a root view: reports its closing, reports its frame once a move or resize has
// settled (not at every step of a drag), reports a new layout of its content, and moves with a drag on its
// background.
class WindowFrame final : public QWidget {
public:
    static constexpr int frameSettleMs = 400;

    WindowFrame(std::function<void()> willClose, std::function<void()> frameSettled,
        std::function<void()> contentLaidOut, bool closesOnKeys)
        : m_willClose(std::move(willClose))
        , m_contentLaidOut(std::move(contentLaidOut))
        , m_closesOnKeys(closesOnKeys)
    {
        m_settle.setSingleShot(true);
        m_settle.setInterval(frameSettleMs);
        QObject::connect(&m_settle, &QTimer::timeout, this, std::move(frameSettled));
    }

protected:
    // A root view whose size changed (a line shown, a text grown) asks its parent for a new layout; by the time the
    // request arrives here, the layout has already taken the root view's new size into account.
    bool event(QEvent* event) override
    {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::LayoutRequest && m_contentLaidOut)
            m_contentLaidOut();
        return handled;
    }
    void closeEvent(QCloseEvent* event) override
    {
        event->accept();
        m_settle.stop();
        m_willClose();
    }
    void moveEvent(QMoveEvent* event) override
    {
        QWidget::moveEvent(event);
        m_settle.start();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_settle.start();
    }
    // Keys that no child took land here: a field's own Esc (clearing a search, cancelling an edit) comes first.
    void keyPressEvent(QKeyEvent* event) override
    {
        const QKeyCombination key = event->keyCombination();
        const bool closing = key == QKeyCombination(Qt::ControlModifier, Qt::Key_W)
            || key == QKeyCombination(Qt::NoModifier, Qt::Key_Escape);
        if (m_closesOnKeys && closing) {
            event->accept();
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    // Presses that no child took land here: the window's background. A drag from it moves the window; a plain
    // click does nothing. The window follows the pointer itself, from where the press was, so the point grabbed
    // stays under the pointer. Handed to the window manager instead, the move started from wherever the pointer had
    // got to by then and lost the way travelled before it (a move asked for just before was undone by it); handed
    // over at the press, the button was often up again before the window manager took the move, which then
    // followed the pointer until the next click, wherever that was (the tray icon's).
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            m_dragFrom = event->globalPosition().toPoint();
            m_windowFrom = pos();
            m_dragging = false;
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_dragFrom && (event->buttons() & Qt::LeftButton)) {
            const QPoint travelled = event->globalPosition().toPoint() - *m_dragFrom;
            m_dragging = m_dragging || travelled.manhattanLength() >= QApplication::startDragDistance();
            if (m_dragging)
                move(m_windowFrom + travelled);
            event->accept();
            return;
        }
        QWidget::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_dragFrom.reset();
        QWidget::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_willClose;
    std::function<void()> m_contentLaidOut;
    bool m_closesOnKeys;
    QTimer m_settle;
    std::optional<QPoint> m_dragFrom;
    QPoint m_windowFrom; // where the window was at the press
    bool m_dragging = false; // the pointer went far enough with the button held
};

void makeDark(QWidget* window)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, DarkUI::base());
    palette.setColor(QPalette::WindowText, DarkUI::white(1));
    palette.setColor(QPalette::Base, DarkUI::base());
    palette.setColor(QPalette::Text, DarkUI::white(1));
    palette.setColor(QPalette::Button, DarkUI::base());
    palette.setColor(QPalette::ButtonText, DarkUI::white(1));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

} // namespace

ManagedWindow::ManagedWindow(Configuration configuration, MakeRoot makeRoot, AppSettings& settings,
    ForegroundActivation& activation, QObject* parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_makeRoot(std::move(makeRoot))
    , m_settings(settings)
    , m_activation(activation)
{
}

ManagedWindow::~ManagedWindow()
{
    if (m_window)
        windowWillClose();
}

bool ManagedWindow::isVisible() const
{
    return m_window && m_window->isVisible() && !m_window->isMinimized();
}

void ManagedWindow::show()
{
    if (!m_window) {
        build();
        m_window->show();
    } else {
        if (m_window->isMinimized())
            m_window->showNormal();
        m_window->show();
        m_window->raise();
    }
    m_window->activateWindow();
}

void ManagedWindow::close()
{
    if (m_window)
        m_window->close();
}

void ManagedWindow::build()
{
    const QPointer<ManagedWindow> self(this);
    QWidget* root = m_makeRoot([self] {
        if (self)
            self->close();
    });

    auto* window = new WindowFrame(
        [self] {
            if (self)
                self->windowWillClose();
        },
        [self] {
            if (self)
                self->saveFrame();
        },
        [self] {
            if (self)
                self->fitContent();
        },
        m_configuration.closesOnKeys);

    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
    if (m_configuration.resizable)
        flags |= Qt::WindowMaximizeButtonHint;
    window->setWindowFlags(flags);
    window->setWindowTitle(m_configuration.title);
    if (m_configuration.dark)
        makeDark(window);

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (root)
        layout->addWidget(root);

    // The window manager draws the title bar outside this area, so the content gets exactly the size asked for.
    QSize content = m_configuration.initialContentSize.value_or(root ? root->sizeHint() : QSize());
    if (!content.isValid())
        content = root ? root->size() : QSize(m_configuration.minContentWidth, minContentHeight);
    if (m_configuration.resizable) {
        window->setMinimumSize(m_configuration.minContentWidth, minContentHeight);
        // A root view that limits its own size (the dashboard keeps one height) limits its window too.
        if (root) {
            window->setMinimumSize(window->minimumSize().expandedTo(root->minimumSize()));
            window->setMaximumSize(root->maximumSize());
            content = content.expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
        }
        window->resize(content);
    } else {
        window->setFixedSize(content);
    }

    if (!restoreFrame(window)) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect available = screen->availableGeometry();
            window->move(available.center() - QRect(QPoint(0, 0), window->size()).center());
        }
    }

    m_window = window;
    m_root = root;
    m_erasuresAtBuild = m_settings.erasures();
    m_activation.windowAppeared();
}

void ManagedWindow::windowWillClose()
{
    if (!m_window)
        return;
    saveFrame();
    QWidget* window = m_window;
    m_window = nullptr;
    m_root = nullptr;
    // The root view and its state go with the window; later, since the close may come from inside the view. What
    // they held then goes back to the system, on the turn after, once the window is entirely gone.
    window->hide();
    connect(window, &QObject::destroyed, this,
        [this] { QTimer::singleShot(0, this, [] { returnFreedMemoryToSystem(); }); });
    window->deleteLater();
    m_activation.windowDisappeared();
}

bool ManagedWindow::fitsContent() const
{
    return !m_configuration.resizable && !m_configuration.initialContentSize;
}

void ManagedWindow::fitContent()
{
    if (!m_window || !m_root || !fitsContent())
        return;
    // Through the window's layout, so that a root view of fixed size keeps that size whatever its hint says.
    const QSize content = m_window->layout()->totalSizeHint();
    if (content.isValid() && content != m_window->size())
        m_window->setFixedSize(content);
}

void ManagedWindow::saveFrame()
{
    if (!m_window || !m_configuration.keptFrame)
        return;
    // A window that was open through an erase keeps its frame to itself: nothing it holds is written after it.
    if (m_settings.erasures() != m_erasuresAtBuild)
        return;
    m_settings.setWindowFrame(*m_configuration.keptFrame, m_window->saveGeometry());
}

bool ManagedWindow::restoreFrame(QWidget* window)
{
    if (!m_configuration.keptFrame)
        return false;
    const QByteArray saved = m_settings.windowFrame(*m_configuration.keptFrame);
    return !saved.isEmpty() && window->restoreGeometry(saved);
}

} // namespace forvale
