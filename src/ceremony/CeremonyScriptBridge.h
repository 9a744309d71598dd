#pragma once

#include <QJsonValue>
#include <QObject>
#include <QPointer>

namespace forvale {

class RippleOverlayController;

// The ceremony page's way back to the controller, one per page view and owned by it. A message counts only while
// the controller still exists and still plays the play this page was opened for; it never keeps the controller
// alive.
class CeremonyScriptBridge final : public QObject {
    Q_OBJECT
public:
    // `page`: which of the play's pages (one a screen, in the order of the play's frames) speaks through it.
    CeremonyScriptBridge(RippleOverlayController* controller, int generation, int page, QObject* parent = nullptr);

    int generation() const { return m_generation; }
    int page() const { return m_page; }

    // What the page posts: an object whose string "type" is "started" (with the time it began, "at", when its host
    // stamped it) or "done". Anything else is ignored, and so
    // is a repeated "done": one page can finish only once, or a page repeating itself would close every screen.
    Q_INVOKABLE void postMessage(const QJsonValue& body);

private:
    QPointer<RippleOverlayController> m_controller;
    int m_generation;
    int m_page;
    bool m_doneCounted = false;
};

} // namespace forvale
