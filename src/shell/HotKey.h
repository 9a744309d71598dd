#pragma once

#include "platform/HotKeyBackend.h"

#include <QObject>
#include <QString>

#include <optional>

namespace forvale {

// The application's one system-wide shortcut, Alt+Super+B. It only reports presses, each on a later turn of the
// main event loop through `pressed()`; the owner decides what a press does. It publishes whether the shortcut is
// in force and, when a registration failed, why.
class HotKey : public QObject {
    Q_OBJECT
public:
    explicit HotKey(HotKeyBackend& backend, QObject* parent = nullptr);
    ~HotKey() override;

    // Installs the press handler and takes the shortcut. Does nothing while registered.
    void registerHotKey();
    // Releases the shortcut and the handler; the last failure text stays.
    void unregisterHotKey();

    bool isRegistered() const { return m_isRegistered; }
    // Absent after a successful registration and before any attempt.
    const std::optional<QString>& registrationError() const { return m_registrationError; }

    // The failure texts, with the platform's name of the shortcut.
    static QString handlerFailedText(int status);
    static QString alreadyUsedText();
    static QString registerFailedText(int status);

signals:
    // The shortcut was pressed.
    void pressed();
    void isRegisteredChanged(bool isRegistered);
    void registrationErrorChanged();

private:
    void setRegistered(bool registered);
    void setRegistrationError(std::optional<QString> error);
    void releaseBackend();

    HotKeyBackend& m_backend;
    bool m_isRegistered = false;
    std::optional<QString> m_registrationError;
    bool m_hasKey = false;
    bool m_hasHandler = false;
};

} // namespace forvale
