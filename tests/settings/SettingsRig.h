#pragma once

#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"
#include "settings/SettingsView.h"
#include "support/FakeLoginItem.h"
#include "support/FakeProcessRunner.h"
#include "tracking/FocusLink.h"

#include <QSignalSpy>
#include <QStringList>

#include <functional>
#include <memory>

namespace forvale::test {

// The Settings window on a fresh preferences file, a login item in memory and a Shortcuts tool that answers when the
// test says so. `writes` records every preference key written from the moment the rig exists.
struct SettingsRig {
    Preferences preferences;
    NotificationCenter notifications;
    FakeProcessRunner runner;
    FocusLink focusLink { preferences, runner };
    FakeLoginItem loginItem;
    std::function<void()> openShortcutsApp;
    QStringList writes;
    std::unique_ptr<SettingsView> view;

    SettingsRig()
    {
        QObject::connect(
            &preferences, &Preferences::changed, &preferences, [this](const QString& key) { writes.append(key); });
    }

    // Opens the window's content as the router would, reading the preferences as they are now.
    SettingsView& open()
    {
        view = std::make_unique<SettingsView>(SettingsServices {
            preferences,
            notifications,
            focusLink,
            loginItem,
            openShortcutsApp,
        });
        return *view;
    }

    // The preferences a test sets up before opening, without counting them as writes of the window.
    void store(const QString& key, const QVariant& value)
    {
        preferences.setValue(key, value);
        writes.clear();
    }

    // Answers the oldest Shortcut listing with these names (one per line, as the tool prints them).
    void answerListing(const QStringList& names)
    {
        runner.answer(FakeProcessRunner::exitedWith(0, names.join(QLatin1Char('\n')).toUtf8()));
    }
};

} // namespace forvale::test
