#pragma once

#include "panel/CommandCenterActions.h"
#include "panel/CommandCenterState.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QPainterPath;
class QTimer;
class QVBoxLayout;

namespace forvale {

class BackfillRow;
class ElidedLabel;
class KeptNotesSection;
class NavRow;
class PrimaryControl;
class WrappedReadyRow;

// The content of the Command Center: one dark rounded card holding, top to bottom, the header, the notes kept for
// their sessions (while there are any), the "Your Wrapped is ready" row, the skill section, the start/stop control, the
// backfill row, the navigation rows and the footer. It shows a `CommandCenterState` and sends every request out through
// `CommandCenterActions`; it stores nothing.
class CommandCenterView : public QWidget {
    Q_OBJECT
public:
    // 360 for the card plus a transparent margin of 8 on each side; the sections are 328 wide.
    static constexpr int panelWidth = 376;

    explicit CommandCenterView(CommandCenterActions actions, QWidget* parent = nullptr);

    // Shows a new state. A change of the recap's readiness or of the backfill coverage asks the controller, on a
    // later turn of the event loop, to fit the panel to the new height.
    void setState(const CommandCenterState& state);
    const CommandCenterState& state() const { return m_state; }

    // Where the start/stop control reads the session's live active seconds once a second; without one it shows
    // the state's seconds.
    void setLiveSecondsSource(std::function<qint64()> source);
    // Re-reads the live seconds into the header's title and the start/stop control's; the view's own timer calls
    // it every second while it is shown and a session runs.
    void refreshLiveDuration();
    bool isLiveTicking() const;

    // What Return does in the panel: the start/stop control's action.
    void triggerPrimaryAction();

    // Asks the controller, on a later turn of the event loop, to fit the panel to the content. The skill section
    // calls it when its height changes (the editor opens or closes, the number of skills changes).
    void scheduleRelayout();

    // The slot between the header and the start/stop control where the skill section (section caption, chips and
    // inline editor) goes: an empty vertical layout with 2 of padding at the top, hidden until it is filled.
    QWidget* skillSection() const { return m_skillSection; }
    QVBoxLayout* skillSectionLayout() const { return m_skillSectionLayout; }

    const CommandCenterActions& actions() const { return m_actions; }

    // The small upper-case caption of a section ("REVIEW", "CHOOSE A MODE"): the text as given, plain.
    static QLabel* sectionLabel(const QString& text, QWidget* parent = nullptr);
    static QList<int> backfillChoices(int coverageMinutes);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildHeader();
    void fitHeader();
    QWidget* buildNavRows();
    QWidget* buildFooter();
    void updateLiveTimer();

    CommandCenterActions m_actions;
    CommandCenterState m_state;
    std::function<qint64()> m_liveSeconds;
    QTimer* m_liveTimer;
    bool m_relayoutPending = false;

    ElidedLabel* m_title = nullptr;
    QWidget* m_hotKeyHint = nullptr;
    QLabel* m_subtitle = nullptr;
    KeptNotesSection* m_keptNotes = nullptr;
    WrappedReadyRow* m_wrappedReadyRow = nullptr;
    QWidget* m_skillSection = nullptr;
    QVBoxLayout* m_skillSectionLayout = nullptr;
    PrimaryControl* m_primary = nullptr;
    BackfillRow* m_backfillRow = nullptr;
};

// The card behind the content: the base colour at 0.85, rounded 20, with a 1-wide inner border fading from white
// 0.32 at the top to 0.07 at the bottom.
void paintCommandCenterCard(QPainter& painter, const QRectF& card);
// The card's outline in a panel of `panel`'s size: inside the clear margin, with its rounded corners.
QPainterPath commandCenterCardShape(const QSizeF& panel);

} // namespace forvale
