#pragma once

#include <QWidget>

namespace forvale {

class BrandToggle;
class AppSettings;
struct SettingsValues;

// The CEREMONY card: the switch for the full-screen ceremony at a session's start and, under it, whether it plays on
// a black screen. The second switch is dimmed and inert while the ceremony is off, and keeps its value. Each flip
// is stored at once; the ceremony reads both each time it plays.
class CeremonySection : public QWidget {
    Q_OBJECT
public:
    CeremonySection(AppSettings& settings, const SettingsValues& values, QWidget* parent = nullptr);

    bool isRippleOn() const;
    void setRippleOn(bool on);
    bool isBlackout() const;
    void setBlackout(bool on);
    // Shows the values as they are stored now (after an erase) without storing them.
    void showStoredValues(bool rippleOn, bool blackout);

    BrandToggle* rippleToggle() const { return m_ripple; }
    BrandToggle* blackoutToggle() const { return m_blackout; }
    // The black-screen switch with its caption.
    QWidget* blackoutBlock() const { return m_blackoutBlock; }

private:
    void rippleChanged(bool on);

    AppSettings& m_settings;
    bool m_isShowingStored = false;
    BrandToggle* m_ripple = nullptr;
    BrandToggle* m_blackout = nullptr;
    QWidget* m_blackoutBlock = nullptr;
};

} // namespace forvale
