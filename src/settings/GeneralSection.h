#pragma once

#include "tracking/DurationStyle.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace forvale {

class BrandToggle;
class DarkButton;
class DarkMenuPicker;
class LoginItem;
class TrackerCore;
class AppSettings;
struct SettingsValues;

// The GENERAL card: whether the application starts at login, the state of the global hot key, how durations are
// written everywhere, and the welcome shown again.
class GeneralSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int stylePickerWidth = 210;

    // `replayWelcome` marks onboarding as not done, lets the hot-key hint show again and asks for the welcome window.
    GeneralSection(AppSettings& settings, TrackerCore& tracker, LoginItem& loginItem,
        std::function<void()> replayWelcome, const SettingsValues& values, QWidget* parent = nullptr);

    bool launchAtLogin() const;
    // Flips the switch as a click would; the login item is then asked to follow, and the switch ends on what the
    // system reports.
    void setLaunchAtLogin(bool on);
    // Sets the switch from the login item's real state (the window does this each time it shows).
    void syncLaunchAtLogin();

    // What the hot key reports: in force, or why not (none: no reason known).
    void setHotKeyStatus(bool isRegistered, const std::optional<QString>& registrationError);

    DurationStyle durationStyle() const { return m_durationStyle; }
    // Adopts a style other than the one shown: stored, and every window told to redraw its durations.
    void setDurationStyle(DurationStyle style);

    bool isWelcomeReplayArmed() const { return m_welcomeReplayArmed; }
    void showWelcomeAgain();

    // "Natural · 3.5 h" and "Natural   3.5 h".
    static QString stylePickerTitle(DurationStyle style);
    static QString styleMenuText(DurationStyle style);

    BrandToggle* loginToggle() const { return m_loginToggle; }
    // Under the switch while the login item did not follow the user's last flip of it; hidden otherwise.
    QLabel* loginFailure() const { return m_loginFailure; }
    QWidget* hotKeyRow() const { return m_hotKeyRow; }
    // The green status while the hot key is in force, the red text otherwise; one of them shows.
    QWidget* hotKeyActive() const { return m_hotKeyActive; }
    QLabel* hotKeyActiveLabel() const { return m_hotKeyActiveText; }
    QLabel* hotKeyError() const { return m_hotKeyError; }
    DarkMenuPicker* stylePicker() const { return m_stylePicker; }
    DarkButton* welcomeButton() const { return m_welcomeButton; }
    QLabel* welcomeCaption() const { return m_welcomeCaption; }

private:
    QWidget* buildLoginRow(bool on);
    QWidget* buildHotKeyRow();
    QWidget* buildStyleRow();
    QWidget* buildWelcomeRow();
    void launchAtLoginChanged(bool on);

    AppSettings& m_settings;
    TrackerCore& m_tracker;
    LoginItem& m_loginItem;
    std::function<void()> m_replayWelcome;
    DurationStyle m_durationStyle;
    bool m_welcomeReplayArmed = false;

    BrandToggle* m_loginToggle = nullptr;
    QLabel* m_loginFailure = nullptr;
    bool m_settlingLogin = false;
    QWidget* m_hotKeyRow = nullptr;
    QWidget* m_hotKeyActive = nullptr;
    QLabel* m_hotKeyActiveText = nullptr;
    QLabel* m_hotKeyError = nullptr;
    DarkMenuPicker* m_stylePicker = nullptr;
    DarkButton* m_welcomeButton = nullptr;
    QLabel* m_welcomeCaption = nullptr;
};

} // namespace forvale
