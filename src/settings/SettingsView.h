#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace forvale {

class CeremonySection;
class DarkScrollArea;
class FocusLink;
class FocusSection;
class LoginItem;
class NotificationCenter;
class Preferences;

// What the Settings window works on. Each must outlive the view.
struct SettingsServices {
    Preferences& preferences;
    NotificationCenter& notifications;
    const FocusLink& focusLink;
    LoginItem& loginItem;
    // Opens the application the Shortcuts are made in; empty where there is none.
    std::function<void()> openShortcutsApp;
};

// The "Settings" window's content: the sections one under the other in a scrolling column, and the version line
// under them. There is no Save step: each control stores its preference, or runs its operation, as its value
// changes. Every preference is read once, when the view is built, which the window router does at each opening, so
// opening the window writes nothing and a change made elsewhere shows at the next opening.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnPadding = 20;
    static constexpr int columnSpacing = 18;

    explicit SettingsView(SettingsServices services, QWidget* parent = nullptr);

    // "Forvale 0.1.0 (1a2b3c4d5e)": this build's version and commit.
    static QString versionLine();
    // An empty or missing part reads "?".
    static QString versionLine(const QString& version, const QString& build);

    FocusSection* focusSection() const { return m_focus; }
    CeremonySection* ceremonySection() const { return m_ceremony; }
    DarkScrollArea* scrollArea() const { return m_scrollArea; }
    QLabel* footer() const { return m_footer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsServices m_services;
    DarkScrollArea* m_scrollArea = nullptr;
    FocusSection* m_focus = nullptr;
    CeremonySection* m_ceremony = nullptr;
    QLabel* m_footer = nullptr;
};

} // namespace forvale
