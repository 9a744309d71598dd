#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

namespace forvale {

// What the launcher handed a launch so that the desktop can follow it: the X11 startup notification's id
// (DESKTOP_STARTUP_ID), by which a launcher shows a busy cursor until the program is up and a window manager lets the
// program's window take the focus, and the Wayland activation token (XDG_ACTIVATION_TOKEN). A later launch passes
// them to the running copy, which shows the window the user asked for.
struct StartupIds {
    QByteArray desktopStartupId;
    QByteArray activationToken;

    // Read before the application object is made: Qt takes DESKTOP_STARTUP_ID out of the environment as it connects
    // to the X server. Values that are not short printable text are left out.
    static StartupIds fromEnvironment();
    // The environment without either: a process this one starts was not what the launcher started.
    static QProcessEnvironment withoutThem(QProcessEnvironment environment);

    bool isEmpty() const { return desktopStartupId.isEmpty() && activationToken.isEmpty(); }
    bool operator==(const StartupIds&) const = default;
};

// A later launch's request to the running copy, the same whichever way it comes.
struct ReopenRequest {
    // The longest startup id or token passed on; the launchers' are well under it.
    static constexpr qsizetype longestId = 255;

    // Random, one per launch, which asks on every way at once: the running copy acts on it once.
    QByteArray id;
    // When the asking launch stops waiting for the answer, less the time an answer takes to reach it, in microseconds
    // on the boot-time clock (CLOCK_BOOTTIME, one for every process of the machine). A request read later is
    // dropped: its asker has told the user that Forvale is already running. None: the asker waits as long as it
    // takes (a launcher that calls the desktop's interface itself).
    std::optional<qint64> deadlineUs;
    StartupIds startup;
    // Set by the way it came: whether the asker has gone (closed its end) before the request was acted on.
    std::function<bool()> isWithdrawn;

    // A launch's request, for an asker that waits `patience` from now.
    static ReopenRequest make(const StartupIds& startup, std::chrono::milliseconds patience);
    // Now on the boot-time clock, in microseconds.
    static qint64 bootTimeUs();

    // The asker no longer waits for it.
    bool isStale() const;

    // `Activate`'s platform data: the freedesktop keys "desktop-startup-id" and "activation-token", and this
    // application's own "forvale-request" and "forvale-deadline".
    QVariantMap platformData() const;
    static ReopenRequest fromPlatformData(const QVariantMap& data);
    // The socket's request line: "reopen" and the fields as key=value, each value percent-encoded, then a line feed.
    // A bare "reopen" line (an earlier version's) is a request without a deadline.
    QByteArray line() const;
    static std::optional<ReopenRequest> fromLine(const QByteArray& line);
};

} // namespace forvale
