#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace forvale {

class AutoModeSection;
class AutoSkillMonitor;
class CeremonySection;
class DarkScrollArea;
class DataSection;
class FocusLink;
class FocusSection;
class GeneralSection;
class LoginItem;
class SettingsKeyboard;
class TrackerCore;
class AppSettings;
class SavePanel;
class Workspace;

// What the Settings window works on. Each must outlive the view.
struct SettingsServices {
    AppSettings& settings;
    TrackerCore& tracker; // its `sessionsChanged`, and told of a new duration style
    const FocusLink& focusLink;
    LoginItem& loginItem;
    Workspace& workspace;
    // The save dialog, for a copy of the log where no file manager shows it.
    SavePanel& savePanel;
    // The application's Auto mode monitor; null where there is none, and the list of applications stays empty.
    AutoSkillMonitor* autoSkill = nullptr;
    // Erases every local file and preference: none on success, else the text to show.
    std::function<std::optional<QString>()> eraseAllData;
    // Marks onboarding as not done, lets the hot-key hint show again and asks for the welcome window.
    std::function<void()> replayWelcome;
    // Opens the application the Shortcuts are made in; empty where there is none.
    std::function<void()> openShortcutsApp;
};

// The "Settings" window's content: five sections one under the other in a scrolling column, and the version line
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

    // The line above the sections while the preferences file could not be written: what failed, and that the
    // values are kept and written again.
    static QString preferencesErrorText(const QString& description);

    // What the global hot key reports; the GENERAL section follows it live.
    void setHotKeyStatus(bool isRegistered, const std::optional<QString>& registrationError);
    // The catalogue changed: the application list shows the skills' names as they are now.
    void skillsChanged();

    FocusSection* focusSection() const { return m_focus; }
    CeremonySection* ceremonySection() const { return m_ceremony; }
    AutoModeSection* autoModeSection() const { return m_autoMode; }
    GeneralSection* generalSection() const { return m_general; }
    DataSection* dataSection() const { return m_data; }
    DarkScrollArea* scrollArea() const { return m_scrollArea; }
    QLabel* footer() const { return m_footer; }
    QLabel* preferencesError() const { return m_preferencesError; }
    SettingsKeyboard* keyboard() const { return m_keyboard; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // After an erase, the values the other sections show are read again (and stored again where they change).
    void showErasedValues();
    void showPreferencesError();

    SettingsServices m_services;
    DarkScrollArea* m_scrollArea = nullptr;
    FocusSection* m_focus = nullptr;
    CeremonySection* m_ceremony = nullptr;
    AutoModeSection* m_autoMode = nullptr;
    GeneralSection* m_general = nullptr;
    DataSection* m_data = nullptr;
    QLabel* m_footer = nullptr;
    QLabel* m_preferencesError = nullptr;
    SettingsKeyboard* m_keyboard = nullptr;
};

} // namespace forvale
