#include "ceremony/CeremonyOverlayWindow.h"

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

void CeremonyOverlayWindow::resizeEvent(QResizeEvent*)
{
    m_content->setGeometry(rect());
}

} // namespace forvale
