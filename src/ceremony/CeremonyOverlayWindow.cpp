#include "ceremony/CeremonyOverlayWindow.h"

#include <QBackingStore>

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

void CeremonyOverlayWindow::setContent(QWidget* content)
{
    delete std::exchange(m_content, content);
    m_content->setParent(this);
    m_content->setGeometry(rect());
}

void CeremonyOverlayWindow::createAhead()
{
    winId();
    // The drawing surface is made now too (its memory is not touched until the first frame), so that showing the
    // window only maps it.
    if (QBackingStore* store = backingStore(); store && store->size() != size())
        store->resize(size());
}

void CeremonyOverlayWindow::resizeEvent(QResizeEvent*)
{
    m_content->setGeometry(rect());
}

} // namespace forvale
