#include "ceremony/CeremonyOverlayWindow.h"

#include "ceremony/CeremonyLayerView.h"
#include "ceremony/TimedOverlayView.h"

#include <QBackingStore>
#include <QEvent>
#include <QWindow>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <utility>

namespace forvale {

CeremonyOverlayWindow::CeremonyOverlayWindow(const QRect& screenFrame, QWidget* content)
    : QWidget(nullptr,
        // Bypassing the window manager keeps it above every window and dock, on every desktop, and out of focus.
        Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
            | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
    , m_content(content)
{
    setObjectName(QStringLiteral("ceremonyOverlay"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_content->setParent(this);
    setGeometry(screenFrame);
    m_content->setGeometry(rect());
}

CeremonyOverlayWindow::~CeremonyOverlayWindow()
{
    // The content stops drawing into the frames before they go.
    delete std::exchange(m_content, nullptr);
}

void CeremonyOverlayWindow::setContent(QWidget* content)
{
    delete std::exchange(m_content, content);
    m_content->setParent(this);
    m_content->setGeometry(rect());
    m_contentDrawsItself = false;
}

void CeremonyOverlayWindow::setLayers(CeremonyLayerView* layers)
{
    setContent(layers);
    if (!m_frames)
        return;
    layers->drawThrough(m_frames.get());
    contentDrawsItself();
}

void CeremonyOverlayWindow::setTimedContent(TimedOverlayView* view)
{
    setContent(view);
    if (!m_frames)
        return;
    view->drawThrough(m_frames.get());
    contentDrawsItself();
}

void CeremonyOverlayWindow::contentDrawsItself()
{
    m_contentDrawsItself = true;
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
}

bool CeremonyOverlayWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Shown by the display, the window would be painted and sent whole through the connection by Qt, over the
    // frames its layers put themselves.
    if (m_contentDrawsItself && watched == windowHandle() && event->type() == QEvent::Expose)
        return true;
    return QWidget::eventFilter(watched, event);
}

void CeremonyOverlayWindow::createAhead(const WindowFramesFactory& makeFrames)
{
    winId();
    // The display's pixels: on a scaled screen more than the window's points.
    if (makeFrames && !m_frames)
        m_frames = makeFrames(winId(), (QSizeF(size()) * devicePixelRatioF()).toSize());
    // Qt never paints a window whose layers draw themselves.
    if (m_frames) {
        m_frames->standBy();
        return;
    }
    QBackingStore* store = backingStore();
    if (!store)
        return;
    if (store->size() != size())
        store->resize(size());
    // The drawing surface is cleared and sent to the display's copy of it now, so that the first frame neither
    // faults in fresh pages on either side nor runs painting and transfer code for the first time.
    const QRegion all(rect());
    store->beginPaint(all);
    auto* image = dynamic_cast<QImage*>(store->paintDevice());
    if (image) {
        QPainter painter(image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
    }
    store->endPaint();
    store->flush(all);
}

void CeremonyOverlayWindow::resizeEvent(QResizeEvent*)
{
    if (m_content)
        m_content->setGeometry(rect());
}

} // namespace forvale
