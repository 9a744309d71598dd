#include "shell/HotKey.h"

#include "platform/Vocabulary.h"

#include <QMetaObject>
#include <QPointer>

namespace forvale {

HotKey::HotKey(HotKeyBackend& backend, QObject* parent)
    : QObject(parent)
    , m_backend(backend)
{
}

// The backend must never call into a destroyed instance.
HotKey::~HotKey()
{
    releaseBackend();
}

QString HotKey::handlerFailedText(int status)
{
    return QStringLiteral("Couldn\u2019t install the shortcut handler (%1).").arg(status);
}

QString HotKey::alreadyUsedText()
{
    return Vocabulary::adapt(QStringLiteral("\u2325\u2318B is already used by another app."));
}

QString HotKey::registerFailedText(int status)
{
    return Vocabulary::adapt(QStringLiteral("Couldn\u2019t register \u2325\u2318B (%1).").arg(status));
}

void HotKey::registerHotKey()
{
    if (m_hasKey)
        return;

    // Each press hops to a later turn of the main loop, so no listener runs inside the backend's event handling.
    const int handlerStatus = m_backend.installHandler([guard = QPointer<HotKey>(this)] {
        if (guard)
            QMetaObject::invokeMethod(guard.data(), &HotKey::pressed, Qt::QueuedConnection);
    });
    if (handlerStatus != 0) {
        setRegistrationError(handlerFailedText(handlerStatus));
        return;
    }
    m_hasHandler = true;

    const HotKeyBackend::Registration registration = m_backend.registerKey();
    if (registration.outcome == HotKeyBackend::Outcome::Registered) {
        m_hasKey = true;
        setRegistered(true);
        setRegistrationError(std::nullopt);
        return;
    }
    setRegistrationError(registration.outcome == HotKeyBackend::Outcome::AlreadyUsed
            ? alreadyUsedText()
            : registerFailedText(registration.code));
    // No handler stays behind without its key.
    m_backend.removeHandler();
    m_hasHandler = false;
}

void HotKey::unregisterHotKey()
{
    releaseBackend();
    setRegistered(false);
}

void HotKey::releaseBackend()
{
    if (m_hasKey) {
        m_backend.unregisterKey();
        m_hasKey = false;
    }
    if (m_hasHandler) {
        m_backend.removeHandler();
        m_hasHandler = false;
    }
}

void HotKey::setRegistered(bool registered)
{
    if (m_isRegistered == registered)
        return;
    m_isRegistered = registered;
    emit isRegisteredChanged(registered);
}

void HotKey::setRegistrationError(std::optional<QString> error)
{
    if (m_registrationError == error)
        return;
    m_registrationError = std::move(error);
    emit registrationErrorChanged();
}

} // namespace forvale
