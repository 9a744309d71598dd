/*
 * Filters what a page posts and forwards only the two kinds the controller acts on, dropping
 * anything sent for a play other than the one this bridge was made for.
 */
#include "ceremony/CeremonyScriptBridge.h"

#include "ceremony/CeremonyHostProtocol.h"
#include "ceremony/RippleOverlayController.h"

#include <QJsonObject>

namespace forvale {

CeremonyScriptBridge::CeremonyScriptBridge(
    RippleOverlayController* controller, int generation, int page, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_generation(generation)
    , m_page(page)
{
}

void CeremonyScriptBridge::postMessage(const QJsonValue& body)
{
    if (!body.isObject())
        return;
    const QJsonValue type = body.toObject().value(QStringLiteral("type"));
    // A controller deleted meanwhile leaves the QPointer null, so a late message is dropped.
    if (!type.isString() || !m_controller || m_controller->generation() != m_generation)
        return;
    if (type.toString() == QStringLiteral("started")) {
        m_controller->pageStarted(CeremonyHostProtocol::stamp(body), m_page);
    } else if (type.toString() == QStringLiteral("done") && !m_doneCounted) {
        m_doneCounted = true;
        m_controller->pageDone();
    }
}

} // namespace forvale
