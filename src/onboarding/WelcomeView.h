#pragma once

#include "onboarding/WelcomeChrome.h"
#include "onboarding/WelcomeModes.h"
#include "onboarding/WelcomeSamples.h"
#include "tracking/Skill.h"
#include "tracking/TrackerState.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QVariantAnimation;

namespace forvale {

class MotionClock;
class MotionTimer;
class TrackerCore;
class WelcomeGrid;
class WelcomeKeyboard;

// What the welcome asks of the application model. The composition root fills it with closures that hold the model
// weakly; the welcome decides nothing that is stored.
struct WelcomeModel {
    std::function<QList<Skill>()> skills; // the catalogue as the windows show it
    std::function<std::optional<QString>()> projectName; // the stored project name, trimmed; none when blank
    std::function<void(QString name)> setProjectName;
    std::function<void(QString id)> selectSkill; // picked by the user
    std::function<void(QString name, quint32 hexRGB)> addSkill;
    std::function<void(QString id, QString name, quint32 hexRGB)> updateSkill;
    std::function<void(QString id)> deleteSkill;
    std::function<bool()> needsWelcome; // "onboard.done" is not set
    std::function<void()> markWelcomeDone;
    std::function<void()> toggleForvale;
    // The next session started from idle is the practice session, which never reaches the log.
    std::function<void()> beginPracticeSession;
    // The practice step went off screen: later starts are real sessions.
    std::function<void()> endPracticeStep;
    // Stops the practice session, if it runs, without a stop card; it is not logged.
    std::function<void()> discardPracticeSession;
    std::function<void(bool highlighted)> highlightStatusItem; // may be empty
    std::function<bool()> isHotKeyRegistered;
    // A start ceremony will cover the screen when a session starts. Empty: none will.
    std::function<bool()> ceremonyPlays;
};

// What the welcome reads besides the model. Each must outlive the view.
struct WelcomeServices {
    const TrackerCore& tracker; // its state, followed from construction on
    MotionClock& motion; // Reduce Motion, the return after the ceremony, the sample cards' motion
};

// The "Welcome" window's content: ten steps from naming the project and the modes through a practice session to a
// tour of sample cards. Its state starts afresh with each view (the router builds one at every opening) and goes
// with it; only "onboard.done" is stored, through the model, when the welcome is finished and whenever its window
// closes. Hiding the window (while the start ceremony plays, or until the practice session's stop card closes) is
// not closing it: the view and its state stay.
class WelcomeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 520;
    static constexpr int contentHeight = 470;
    static constexpr int padding = 26;
    static constexpr int lastStep = 9;
    // How long after hiding for the start ceremony the window comes back while the practice session runs.
    static constexpr double ceremonyReturnSeconds = 3.6;
    static constexpr qsizetype projectNameLimit = 40;

    WelcomeView(WelcomeServices services, WelcomeModel model, std::function<void()> onClose, QWidget* parent = nullptr);
    ~WelcomeView() override;

    // ---- Chrome shared by the steps
    // The title font at a size; without it, the semibold UI font of that size.
    static QFont heroFont(qreal size);
    // The step's heading: the title font at 30, white, wrapping.
    static QLabel* title(const QString& text);
    // The step's sentence: 14.5 medium, white at 75 %, wrapping.
    static QLabel* subtitle(const QString& text);
    // A quiet button centred in a full-width row.
    static QWidget* quietButtonCentered(const QString& text, std::function<void()> action);

    // ---- State
    int step() const { return m_step; }
    QString productName() const { return m_productName; }
    bool addingCategory() const { return m_addingCategory; }
    QString newCategoryName() const { return m_newCategoryName; }
    quint32 newCategoryHex() const { return m_newCategoryHex; }
    bool waitingForStopCard() const { return m_waitingForStopCard; }
    bool practiceRunning() const { return m_practiceRunning; }
    bool brickGlow() const { return m_brickGlow; }
    // The menu-bar mock of step 6 while it shows.
    WelcomeMenuBarMock* menuBarMock() const { return m_menuBarMock; }
    // The window that hosts the view, once it is in one.
    QWidget* hostWindow() const { return m_hostWindow; }
    // The name the practice sentences use: what is typed, else the stored project name, else "your work".
    QString projectLabel() const;

    // ---- Parts on screen, for the window's tests
    WelcomeStepDots* stepDots() const { return m_stepDots; }
    QWidget* currentColumn() const { return m_column; }
    // The step's primary button, which Return presses; null on steps without one.
    WelcomePrimaryButton* primaryButton() const { return m_primary; }
    WelcomeRenameDialog* renameDialog() const { return m_renameDialog; }
    // The ring around the control with the keyboard, and the order Tab walks the step in.
    WelcomeKeyboard* keyboard() const { return m_keyboard; }
    // The pending return after the ceremony.
    bool isReturnCheckPending() const;

    // The window is sized to the content.
    QSize sizeHint() const override { return QSize(contentWidth, contentHeight); }

    // ---- Operations of the steps
    void commitPick();
    void commitNewCategory();
    void beginRename(const Skill& skill);
    // Finishing: onboarding is marked done, then the window closes.
    void finish();

    // The model published its catalogue again.
    void skillsChanged();
    // The stop card closed, whatever session it was about.
    void stopSummaryResolved();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // ---- Flow
    void setStep(int step);
    void trackerStateChanged(TrackerState state);
    void bowOutForCeremony();
    void returnAfterCeremony();
    void captureHostWindow();
    void showHostWindow();
    // The window closes: onboarding is done, the menu-bar item unhighlighted, a practice session discarded.
    void disappear();
    void stepAppeared(int step);
    void stepDisappeared(int step);

    // ---- Columns
    QWidget* buildColumn(int step);
    void showColumn(QWidget* column, bool animated);
    void placeColumns();
    void dropLeaving();
    QWidget* footer(bool withPrimary, const QString& primaryText, bool enabled, std::function<void()> action);
    WelcomePrimaryButton* makePrimary(const QString& text, bool enabled, std::function<void()> action);
    QWidget* pickStep();
    QWidget* modesStep();
    QWidget* pressStep();
    QWidget* stopStep();
    QWidget* successStep();
    QWidget* notchStep();
    QWidget* dashboardStep();
    QWidget* brickStep();
    QWidget* wrappedStep();
    QWidget* doneStep();
    QWidget* tourStep(const QString& heading, const QString& sentence, QWidget* sample, int gap, int nextStep);
    QWidget* practiceStep(const QString& heading, const QString& sentence, const QString& buttonText);
    static QWidget* keycapRow();
    // The sample cards of the practice's end and of the tour, drawn from the catalogue of the moment.
    QList<Skill> currentSkills() const;
    QWidget* autoMapSample();
    QWidget* notchSample();
    QWidget* dashboardSample();
    QWidget* panelSample();
    QWidget* posterSample();

    // ---- Modes step
    void rebuildCategoryTags();
    void rebuildAddRow();
    void setAddingCategory(bool adding);
    void productNameEdited(const QString& text);
    void newCategoryNameEdited(const QString& text);

    WelcomeServices m_services;
    WelcomeModel m_model;
    std::function<void()> m_onClose;

    int m_step = 0;
    QString m_productName;
    bool m_addingCategory = false;
    QString m_newCategoryName;
    quint32 m_newCategoryHex;
    bool m_waitingForStopCard = false;
    bool m_practiceRunning = false;
    TrackerState m_lastTrackerState = TrackerState::idle;
    bool m_brickGlow = false;
    bool m_isGone = false;
    QPointer<QWidget> m_hostWindow;
    QPointer<MotionTimer> m_returnCheck;

    WelcomeStepDots* m_stepDots = nullptr;
    QWidget* m_stepArea = nullptr;
    QPointer<QWidget> m_column;
    QPointer<QWidget> m_leaving;
    QVariantAnimation* m_transition = nullptr;
    QPointer<WelcomePrimaryButton> m_primary;
    WelcomeKeyboard* m_keyboard = nullptr;

    // Step 0 and 1.
    QPointer<QLineEdit> m_productField;
    QPointer<QVBoxLayout> m_tagsHolder;
    QPointer<QWidget> m_addRowHolder;
    QPointer<QLineEdit> m_newCategoryField;
    QPointer<QAbstractButton> m_addButton;
    QPointer<WelcomeAddModeChip> m_addChip;
    QPointer<WelcomeRenameDialog> m_renameDialog;
    // Step 6.
    QPointer<WelcomeMenuBarMock> m_menuBarMock;
};

} // namespace forvale
