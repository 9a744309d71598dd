#pragma once

#include "notch/NotchMetrics.h"
#include "notch/SkillChipLayout.h"
#include "notch/SkillPopoverEditor.h"
#include "tracking/DurationStyle.h"
#include "tracking/Skill.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;

namespace forvale {

class AddSkillRowView;
class MotionClock;
class MotionTimer;
class NotchCapsuleMotion;
class PointerZoneWatch;
class SkillPickChipView;
class TrackerCore;

// The black capsule at the top centre of the screen: collapsed it is the notch (or nothing on a screen without
// one) and shows nothing; expanded it grows out of it and shows a dot in the skill's colour, the skill line, the
// running time (or "Start forvale" in the idle prompt), a round stop or play button and, below, the skill chips and
// in the idle prompt the "New skill" row. Built for one presentation and never rebuilt.
//
// The view is the whole window. Its input region is the region the pointer must reach (the hover strip while
// collapsed, the capsule and the strip while expanded), so the rest of the window lets clicks through to what lies
// beneath; entering and leaving the view are entering and leaving that region. Every motion runs on the injected
// clock's frames. Main thread only.
class NotchCapsuleView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal dotDiameter = 7;
    static constexpr qreal dotGap = 8;
    static constexpr qreal rowInset = 18;
    static constexpr qreal stopChipSize = 26;
    static constexpr qreal stopGap = 16;

    static constexpr double collapseDelay = 0.5; // after the pointer leaves
    static constexpr double releaseCollapseDelay = 0.3; // after the last hold is released
    static constexpr double retagFlashHold = 1.6;
    static constexpr double pointerWatchInterval = 0.1; // without a compositor, while collapsed
    static constexpr int tipGap = 6; // between the capsule's lower edge and its tip

    // What the capsule needs beyond its presentation: the clock behind every motion and timer, the duration style
    // at the moment of each refresh, and where the pointer is in the view's coordinates (none when unknown).
    struct Services {
        MotionClock& clock;
        std::function<DurationStyle()> durationStyle = [] { return DurationStyle(); };
        std::function<std::optional<QPointF>(const QWidget&)> pointerLocation = {};
        // Whether a compositing manager blends the window's clear pixels over the desktop.
        bool compositing = true;
        // Without a compositor: tells when the pointer reaches the hover strip; null, or unable to, and the pointer
        // is looked for on a timer instead.
        PointerZoneWatch* zoneWatch = nullptr;
        // Over a compositor: limits where the window takes the pointer, its drawing (the shadow) left whole; false
        // or null, and the window is cut to the region instead.
        std::function<bool(QWidget&, const QRegion&)> inputRegion = {};
    };

    NotchCapsuleView(Services services, const NotchMetrics& metrics, const TrackerCore* tracker, const Skill& skill,
        bool idlePrompt, std::optional<SkillChipLayout> chipLayout, bool showAddRow, QWidget* parent = nullptr);
    ~NotchCapsuleView() override;

    // Makes the native window now, unmapped, and polishes the widgets, as showing it would first: a capsule built
    // ahead is then only mapped.
    void makeWindowAhead()
    {
        create();
        ensurePolished();
    }

    // Allows editing skills from the chips (the idle prompt built by the model); off until set.
    void setSkillEditable(bool editable);

    // Switches the shown skill in place; with `flash` the capsule opens (or stays open) for 1.6 seconds.
    void retag(const Skill& skill, bool flash);

    // The timed flash: expands, and collapses `seconds` later unless the pointer is inside by then.
    void beginSessionFlash(double seconds);
    // The dismiss fade; `completion` runs once it has ended (at once under Reduce Motion).
    void animateOut(std::function<void()> completion);

    void expand();
    void collapse();
    void scheduleCollapse(double seconds);

    // ---- What the chips and the "New skill" row ask: the editors open at the anchor given, and the hold keeps the
    // capsule expanded while a menu is up (one push as it opens, one pop after it closes).
    void chipRequestsRename(QWidget* anchor, const Skill& skill);
    void chipRequestsRecolor(QWidget* anchor, const Skill& skill);
    void chipRequestsDelete(const Skill& skill);
    void chipRequestsAdd(QWidget* anchor);
    bool chipMayEdit() const { return m_skillEditable; }
    void pushCollapseSuspend();
    void popCollapseSuspend();

    // ---- State, for the controller and for tests
    const NotchMetrics& metrics() const { return m_metrics; }
    const Skill& skill() const { return m_skill; }
    bool isIdlePrompt() const { return m_idlePrompt; }
    bool showsAddRow() const { return m_showAddRow; }
    // The motion: expanded or not, the frames, the fades and the dot's pulse.
    const NotchCapsuleMotion& motion() const { return *m_motion; }
    bool isExpanded() const;
    bool showsPaused() const { return m_showsPaused; }
    int collapseSuspendCount() const { return m_collapseSuspendCount; }
    bool isCollapsePending() const;
    bool isFlashPending() const;
    // Without a compositor: whether the pointer is being looked for in the hover strip, and whether by a timer.
    bool isWatchingPointer() const;
    bool isPollingPointer() const;
    // The hover strip in the screen's pixels, as the zone watch is given it.
    QRect hoverZoneOnScreen() const;
    // Without a compositor the window shows only the capsule as drawn, and hides while nothing is.
    void setVisible(bool visible) override;
    // The region the pointer must be in: the hover zone, and the capsule too while expanded.
    QRectF currentHoverRect() const;
    // The capsule's frame as set (the end of any motion) and as shown at this moment.
    QRectF capsuleFrame() const;
    QRectF displayedCapsuleFrame() const;
    bool isCapsuleVisible() const;
    bool isRowVisible() const;
    qreal rowOpacity() const;
    qreal shadowOpacity() const;
    qreal viewOpacity() const;
    bool isDotPulsing() const;
    qreal dotOpacity() const;
    // Frames in the row's coordinates (top left origin).
    QRectF dotFrame() const { return m_dotFrame; }
    // What a frame of the pulse repaints, in the row's coordinates.
    QRect dotRepaintRect() const;
    QLabel* skillLabel() const { return m_skillLabel; }
    QLabel* timeLabel() const { return m_timeLabel; }
    QWidget* stopChip() const { return m_stopChip; }
    QWidget* capsuleWidget() const { return m_capsuleView; }
    QWidget* rowWidget() const { return m_rowView; }
    QWidget* chipsWidget() const { return m_chipsView; }
    QWidget* dividerWidget() const { return m_dividerView; }
    AddSkillRowView* addRowView() const { return m_addRowView; }
    const QList<SkillPickChipView*>& chipViews() const { return m_chipViews; }
    QWidget* editPopover() const { return m_editPopover; }
    SkillPopoverEditor* popoverEditor() const;
    // The capsule's tip while shown (dark, under the capsule), else null.
    QWidget* tipWindow() const { return m_tip && m_tip->isVisible() ? m_tip.data() : nullptr; }
    // Where a tip of `tip`'s size goes: centred under the capsule (screen coordinates).
    static QPoint tipOrigin(const QRect& capsule, const QSize& tip);
    // How many times the row was laid out; a refresh with nothing new leaves it alone.
    int rowLayoutCount() const { return m_rowLayoutCount; }

    // The height of the row under the notch: the content band, and the chips with their margins.
    qreal rowHeight() const;
    // The width the content asks for, before the capsule's clamping.
    qreal requiredCapsuleWidth() const;
    // A label's measured width: its text's advance plus 4, or its intrinsic width without text.
    static qreal textWidth(const QLabel& label);
    // The skill line's text: the name in upper case, with "  ·  PAUSED" while paused.
    static QString skillLineText(const Skill& skill, bool paused);
    // Re-reads the tracker: the time and the paused flag, laying out only when either changed.
    void refreshLabel();

signals:
    // A click on the capsule's body (stop the session, or start one in the idle prompt).
    void tapped();
    // A click on a chip, with its skill's id.
    void skillPicked(const QString& skillId);
    // The chips' edits, on a later turn than the click that asked, and only while editing is allowed.
    void updateSkillRequested(const QString& skillId, const QString& name, quint32 hexRGB);
    void deleteSkillRequested(const QString& skillId);
    void addSkillRequested(const QString& name, quint32 hexRGB);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void buildRow(const std::optional<SkillChipLayout>& chipLayout);
    void applySkillLine();
    void applyDot();
    void layoutRow();
    void applyCapsuleWidth();
    QRectF expandedFrame() const;
    QRectF rowFrame(qreal capsuleWidth) const;
    void reinstallHoverArea();
    QRegion drawnRegion() const;
    void applyBareSurface();
    void followPointer(bool watching);
    void pointerReachedStrip();
    bool pointerIsInside() const;
    void startDotPulse();
    void stopDotPulse();
    void armFlashEnd(double seconds);
    void followMotion();
    void finishCollapse();
    void presentEditPopover(QWidget* anchor, const SkillPopoverEditor::Mode& mode);
    void editorDidFinish(const SkillPopoverEditor::Result& result);
    void popoverDidClose(QWidget* popover);
    void restylePlayRing();
    void showTip(const QString& text);
    void hideTip();

    Services m_services;
    NotchMetrics m_metrics;
    Skill m_skill;
    QPointer<const TrackerCore> m_tracker;
    bool m_idlePrompt;
    std::optional<SkillChipLayout> m_chipLayout;
    QList<SkillPickChipView*> m_chipViews;
    QWidget* m_chipsView = nullptr;
    bool m_showAddRow;
    bool m_skillEditable = false;
    QWidget* m_dividerView = nullptr;
    AddSkillRowView* m_addRowView = nullptr;
    int m_collapseSuspendCount = 0;
    QPointer<QWidget> m_editPopover;
    QPointer<QWidget> m_tip;

    QWidget* m_capsuleView = nullptr;
    QWidget* m_rowView = nullptr;
    QGraphicsOpacityEffect* m_rowEffect = nullptr;
    QLabel* m_skillLabel = nullptr;
    QLabel* m_timeLabel = nullptr;
    QWidget* m_stopChip = nullptr;
    qreal m_skillLineHeight = 0;
    qreal m_timeLineHeight = 0;
    bool m_showsPaused = false;
    QRectF m_dotFrame;

    NotchCapsuleMotion* m_motion = nullptr;
    std::function<void()> m_fadeCompletion;

    MotionTimer* m_collapseWork = nullptr;
    MotionTimer* m_flashWork = nullptr;
    MotionTimer* m_tickTimer = nullptr;
    MotionTimer* m_pointerWatch = nullptr;
    bool m_isZoneWatched = false;
    bool m_wantsVisible = false;
    int m_rowLayoutCount = 0;

    friend class NotchCapsuleRow;
    friend class NotchStopChip;
};

} // namespace forvale
