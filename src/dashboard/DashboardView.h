#pragma once

#include "dashboard/DashboardController.h"
#include "dashboard/DashboardGlass.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QShortcut;

namespace forvale {

class DarkButton;
class DashboardCard;
class FocusRing;
class ForvaleStateChipButton;
class HourWallCard;
class RecentSessionsCard;
class SkillTotalsCard;
class StatBlock;

// What the dashboard's buttons do; each is called as given, on the main thread.
struct DashboardActions {
    std::function<void()> toggleForvale; // starts a session when idle, else stops it
    std::function<void()> openQuickLog;
    std::function<void()> openWrapped;
};

// The top of the page: the title and the start control with "Log time" and "Wrapped" on one row when they fit the
// width, else on two rows (the title with the chip while a session runs, then the start button while idle and the
// two buttons).
class DashboardHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int titleSpacing = 10; // least room between the title and the buttons
    static constexpr int buttonSpacing = 8;
    static constexpr int rowSpacing = 9;

    DashboardHeader(const DashboardActions& actions, QWidget* parent = nullptr);

    // While idle the start button shows, otherwise the chip.
    void setIdle(bool idle);
    void setChip(const DashboardChip& chip);
    bool isWide() const { return m_wide; }
    // Whether everything fits one row `width` wide.
    bool fitsOneRow(int width) const;

    QLabel* title() const { return m_title; }
    DarkButton* startButton() const { return m_start; }
    ForvaleStateChipButton* chip() const { return m_chip; }
    DarkButton* logTimeButton() const { return m_logTime; }
    DarkButton* wrappedButton() const { return m_wrapped; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* control() const;
    void relayout();

    bool m_idle = true;
    bool m_wide = true;
    QLabel* m_title;
    DarkButton* m_start;
    ForvaleStateChipButton* m_chip;
    DarkButton* m_logTime;
    DarkButton* m_wrapped;
};

// The root view of the "Your hours" window: the header, a warning when the tracker has one, the three tiles, the
// hour wall and the hours by skill beside (or above) the recent sessions, on one scrolling page over the
// dashboard's backdrop. It reads the history when it comes on screen; its controller follows the tracker from then
// on.
class DashboardView : public DashboardGlass {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 380;
    static constexpr int idealWidth = 612;
    static constexpr int maximumWidth = 900;
    static constexpr int fixedHeight = 512;

    DashboardView(DashboardController::Services services, DashboardActions actions, QWidget* parent = nullptr);

    DashboardController& controller() const { return *m_controller; }
    DashboardHeader* header() const { return m_header; }
    QList<StatBlock*> statBlocks() const { return m_tiles; }
    HourWallCard* hourWall() const { return m_wall; }
    SkillTotalsCard* skillTotals() const { return m_skills; }
    RecentSessionsCard* recentSessions() const { return m_recent; }
    // The ring around the button with the keyboard.
    FocusRing* focusRing() const { return m_ring; }
    // The warning shown, empty when none.
    QString warningText() const;
    // Whether the two lower cards stand side by side.
    bool insightsSideBySide() const;

    QSize sizeHint() const override { return { idealWidth, fixedHeight }; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFigures();
    void showLive();
    void showWarning();
    void arrangeInsights();

    DashboardActions m_actions;
    DashboardController* m_controller;
    DashboardHeader* m_header;
    DashboardCard* m_warning;
    QLabel* m_warningText;
    QList<StatBlock*> m_tiles;
    HourWallCard* m_wall;
    SkillTotalsCard* m_skills;
    RecentSessionsCard* m_recent;
    QBoxLayout* m_insights;
    QShortcut* m_startShortcut;
    FocusRing* m_ring = nullptr;
};

} // namespace forvale
