#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace forvale {

class AppSettings;
class ProcessRunner;

// Runs one of the user's Shortcuts when a session starts and another when it ends, through the Shortcuts tool. It
// holds no state: the switch and the two names are settings, read at each call. Nothing here is reported to the
// user; a missing or failing tool leaves the list empty and the runs without effect.
class FocusLink {
public:
    // A listing that hangs must not leave Settings waiting for ever.
    static constexpr std::chrono::milliseconds listingTimeout { 15000 };

    FocusLink(const AppSettings& settings, ProcessRunner& runner);

    // Whether this system has the Shortcuts tool at all; without it the link lists nothing and runs nothing.
    bool isAvailable() const;

    // Lists the user's Shortcuts in the background; `completion` gets the names on the main thread, an empty list
    // on any failure, and is dropped once `context` is gone. Returns at once.
    void listShortcuts(const QObject* context, std::function<void(const QStringList&)> completion) const;
    void sessionStarted() const;
    void sessionEnded() const;

    // The names in the tool's output: one per line, empty lines dropped, otherwise kept as they are and in order.
    static QStringList parseShortcutList(const QByteArray& output, bool* isValid = nullptr);

private:
    void run(const QString& name) const;

    const AppSettings& m_settings;
    ProcessRunner& m_runner;
};

} // namespace forvale
