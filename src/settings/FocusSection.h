#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;

namespace forvale {

class AccentSlider;
class BrandToggle;
class DarkButton;
class DarkMenuPicker;
class FocusLink;
class AppSettings;
class StepChip;
struct SettingsValues;

// The FOCUS card: the idle threshold after which a session pauses (whole minutes), the daily goal (half-hour steps)
// and the Shortcuts run when a session starts and stops. Each control writes its preference as its value changes,
// never for the value it opened with; the owners read them at each use, so a change applies at once.
class FocusSection : public QWidget {
    Q_OBJECT
public:
    static constexpr double goalStep = 0.5;
    static constexpr double goalMinimum = 0.5;
    static constexpr double goalMaximum = 12;
    static constexpr int pickerWidth = 190;

    // `openShortcutsApp` opens the application the Shortcuts are made in; empty where the system has none, and the
    // button is then left out.
    FocusSection(AppSettings& settings, const FocusLink& focusLink, std::function<void()> openShortcutsApp,
        const SettingsValues& values, QWidget* parent = nullptr);

    int idleMinutes() const;
    // Moves the slider; a new value is stored as a click on the track stores it.
    void setIdleMinutes(int minutes);
    double dailyGoalHours() const { return m_dailyGoalHours; }
    void setDailyGoalHours(double hours);
    // Shows the values as they are stored now (after an erase) without storing them.
    void showStoredValues(int idleMinutes, double dailyGoalHours);
    void stepGoalDown();
    void stepGoalUp();
    bool isFocusLinked() const;
    void setFocusLinked(bool linked);
    // The Shortcut names last listed, in the tool's order.
    QStringList shortcutNames() const { return m_shortcutNames; }
    QString startShortcut() const { return m_startShortcut; }
    QString stopShortcut() const { return m_stopShortcut; }
    // The session's end a Shortcut runs at.
    enum class ShortcutEnd { start, stop };
    // Stores a picker's choice (empty: none) and shows it.
    void setFocusShortcut(ShortcutEnd end, const QString& name);
    // Redraws the goal in the duration style stored now.
    void refreshGoalLabel();

    // The caption under "Focus with sessions", and the sentence that replaces it where the system has no Shortcuts
    // tool.
    static QString linkCaptionText();
    static QString linkUnavailableText();
    QLabel* linkCaption() const { return m_linkCaption; }

    // "Auto-pause after 3 min" and the caption under the slider.
    static QString idleHeaderText(int minutes);
    static QString idleCaptionText(int minutes);

    AccentSlider* idleSlider() const { return m_idleSlider; }
    QLabel* idleHeader() const { return m_idleHeader; }
    QLabel* idleCaption() const { return m_idleCaption; }
    QLabel* goalLabel() const { return m_goalLabel; }
    StepChip* goalDownChip() const { return m_goalDown; }
    StepChip* goalUpChip() const { return m_goalUp; }
    BrandToggle* linkToggle() const { return m_linkToggle; }
    // The pickers and the row under them; shown only while the link is on.
    QWidget* shortcutRows() const { return m_shortcutRows; }
    DarkMenuPicker* startPicker() const { return m_startPicker; }
    DarkMenuPicker* stopPicker() const { return m_stopPicker; }
    DarkButton* openShortcutsButton() const { return m_openShortcuts; }
    QLabel* noShortcutsCaption() const { return m_noShortcuts; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildIdleBlock(int minutes);
    QWidget* buildGoalBlock();
    QWidget* buildLinkBlock(bool linked);
    QWidget* pickerRow(const QString& title, DarkMenuPicker** picker);
    void idleMinutesChanged(int minutes);
    // Stores the slider's minutes when they differ from those last stored.
    void storeIdleMinutes();
    void focusLinkedChanged(bool linked);
    void reloadFocusShortcuts();
    void shortcutNamesArrived(const QStringList& names);
    void rebuildPickerMenus();
    // The menus open on the Shortcut chosen now.
    void markChosenShortcuts();
    void updateGoal();
    void updatePickerTitles();

    AppSettings& m_settings;
    const FocusLink& m_focusLink;
    std::function<void()> m_openShortcutsApp;

    int m_storedIdleMinutes;
    double m_dailyGoalHours;
    QStringList m_shortcutNames;
    QString m_startShortcut;
    QString m_stopShortcut;
    bool m_hasAppeared = false;

    AccentSlider* m_idleSlider = nullptr;
    QLabel* m_idleHeader = nullptr;
    QLabel* m_idleCaption = nullptr;
    QLabel* m_goalLabel = nullptr;
    StepChip* m_goalDown = nullptr;
    StepChip* m_goalUp = nullptr;
    BrandToggle* m_linkToggle = nullptr;
    QWidget* m_shortcutRows = nullptr;
    DarkMenuPicker* m_startPicker = nullptr;
    DarkMenuPicker* m_stopPicker = nullptr;
    DarkButton* m_openShortcuts = nullptr;
    QLabel* m_noShortcuts = nullptr;
    QLabel* m_linkCaption = nullptr;
};

} // namespace forvale
