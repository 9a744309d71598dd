/*
 * A translucent window that holds a black capsule body and, inside it, a row with the dot, skill
 * line, running time, round button and optional skill chips. NotchCapsuleMotion owns the animated
 * frame, the row, shadow and view opacities, and the dot pulse; `followMotion` turns its signals
 * into geometry, opacity-effect, mask and repaint updates. Entering the window or reaching the
 * hover strip expands the capsule. A single restartable timer collapses it later, unless the
 * pointer is inside or a counter of chip menus and edit popovers holds it open. Without
 * compositing, the window is masked to the drawn body and the pointer is watched by a zone watch
 * or by polling. Skill edits leave as queued signals.
 */
#include "notch/NotchCapsuleView.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/DevicePixels.h"
#include "kit/MotionClock.h"
#include "kit/Shapes.h"
#include "kit/TabularText.h"
#include "notch/AddSkillRowView.h"
#include "notch/NotchCapsuleMotion.h"
#include "notch/NotchCapsulePainter.h"
#include "notch/SkillPickChipView.h"
#include "notch/SkillPopover.h"
#include "platform/PointerZoneWatch.h"
#include "tracking/DashFormat.h"
#include "tracking/TrackerCore.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace forvale {

namespace {

// The sizes are passed to DarkUI::font. The kern is an absolute letter spacing added between the
// skill line's capitals.
constexpr qreal skillFontSize = 10;
constexpr qreal skillKern = 0.9;
constexpr qreal timeFontSize = 23;

// QLabel draws its text in the palette's WindowText role, so replacing that role recolours the
// label.
void setTextColor(QLabel& label, const QColor& color)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

void setUpLabel(QLabel& label)
{
    label.setTextFormat(Qt::PlainText);
    label.setWordWrap(false);
    // Presses and hovers fall through the label to the widgets beneath it, so the labels never
    // take a click meant for the capsule.
    label.setAttribute(Qt::WA_TransparentForMouseEvents);
}

QLabel* makeLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    setUpLabel(*label);
    return label;
}

// The running time: its digits all take the same room, so the clock style does not shift as the seconds change.
class TabularTimeLabel final : public QLabel {
public:
    explicit TabularTimeLabel(QWidget* parent)
        : QLabel(parent)
    {
        setUpLabel(*this);
    }

protected:
    // Draws in place of QLabel's own painting, left-aligned and vertically centred, with no heed
    // to the label's alignment property.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        TabularText::draw(painter, QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// The capsule's tool tip, dark as the capsule is: a window of its own that takes neither clicks nor the focus.
class NotchTip final : public QWidget {
public:
    // `padding` is the room on each side of the text. `height` is the height of a one-line tip.
    static constexpr qreal padding = 8;
    static constexpr qreal height = 24;

    // A top-level tool tip window: no frame, no focus, left alone by the window manager and drawn
    // with no system shadow.
    explicit NotchTip(QWidget* parent)
        : QWidget(parent,
            Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint
                | Qt::NoDropShadowWindowHint)
    {
        setObjectName(QStringLiteral("capsuleTip"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setFont(DarkUI::font(11));
    }

    // Lines wider than `maxWidth` (the capsule's width) wrap, so the tip never reaches past the capsule.
    void setText(const QString& text, int maxWidth)
    {
        m_text = text;
        // The width left for the text, never below 1. A capsule 200 wide leaves 184.
        const int room = std::max(1, maxWidth - int(2 * padding));
        // The tall rectangle lets wrapping depend only on the width, so the measured height grows
        // by one line per wrapped line.
        const QRect lines = QFontMetrics(font()).boundingRect(QRect(0, 0, room, 10000), textFlags, text);
        // The slack above and below one line of text. Adding it to the text's height makes a
        // single line exactly 24 tall. With a font height of 14 the slack is 10, and two lines
        // measuring 28 make a tip 38 tall.
        const qreal lineRoom = height - QFontMetricsF(font()).height();
        // Sized to the wrapped text, not to `maxWidth`, so short text gives a narrow tip.
        resize(int(std::ceil(lines.width() + 2 * padding)), int(std::ceil(lines.height() + lineRoom)));
        update();
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-pixel border on whole pixels.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(DarkUI::white(0.14), 1));
        painter.setBrush(composited(DarkUI::black(0.92), DarkUI::base()));
        painter.drawRoundedRect(bounds, 7, 7);
        painter.setPen(DarkUI::white(0.88));
        painter.drawText(rect().adjusted(int(padding), 0, -int(padding), 0), textFlags, m_text);
    }

private:
    static constexpr int textFlags = Qt::AlignCenter | Qt::TextWordWrap;
    QString m_text;
};

} // namespace

// The black shape: square top corners against the screen's edge, the lower two rounded.
class NotchCapsuleShape final : public QWidget {
public:
    NotchCapsuleShape(qreal radius, QWidget* parent)
        : QWidget(parent)
        , m_radius(radius)
    {
    }

protected:
    // The paint event's region is passed through, so a small repaint inside the body's interior,
    // such as the dot's box during a pulse, costs only a rectangle fill.
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        NotchCapsulePainter::paintBody(painter, QRectF(rect()), m_radius, event->region());
    }

private:
    qreal m_radius;
};

// The content row: it draws the dot itself, so the pulse needs no layer of its own.
class NotchCapsuleRow final : public QWidget {
public:
    NotchCapsuleRow(NotchCapsuleView& capsule, QWidget* parent)
        : QWidget(parent)
        , m_capsule(capsule)
    {
    }

protected:
    // The colour comes from the skill's hex value. The opacity depends on whether the paused state
    // is shown, and the scale follows the motion's pulse.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        NotchCapsulePainter::paintDot(painter, m_capsule.m_dotFrame, colorFromHexRGB(m_capsule.m_skill.hexRGB()),
            m_capsule.dotOpacity(), m_capsule.m_motion->dotScale());
    }

private:
    NotchCapsuleView& m_capsule;
};

// The round button at the right: a stop square in the session capsule, a play triangle with a ring in the skill's
// colour in the idle prompt.
class NotchStopChip final : public QWidget {
public:
    NotchStopChip(NotchCapsuleView& capsule, QWidget* parent)
        : QWidget(parent)
        , m_capsule(capsule)
    {
        // A press on the button passes up through its parents to the capsule view, whose press
        // handler emits `tapped`.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor color = colorFromHexRGB(m_capsule.m_skill.hexRGB());
        const bool play = m_capsule.m_idlePrompt;
        // Drawn once into an image and copied after, where the chip lies on whole pixels of its device: the capsule
        // repaints it with every frame of its row's fade, and its rings drawn afresh at scale 2 went to the raster
        // engine's pooled threads several times a frame, which held the UI thread (and a ceremony's frames) beside
        // busy threads. The pixels are the same.
        const QTransform toDevice = painter.deviceTransform();
        const qreal ratio = devicePixelRatioF();
        // The cached image is used only when the device transform is a pure scale equal to the
        // device pixel ratio, with whole-pixel offsets. Any rotation, other scale or fractional
        // offset paints directly, since a copied image would be resampled there.
        if (toDevice.type() > QTransform::TxScale || toDevice.m11() != ratio || toDevice.m22() != ratio
            || toDevice.dx() != std::floor(toDevice.dx()) || toDevice.dy() != std::floor(toDevice.dy())) {
            NotchCapsulePainter::paintButton(painter, QRectF(rect()), color, play);
            return;
        }
        // The image's size in device pixels: a 26×26 chip at ratio 2 needs 52×52.
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        // The image is redrawn only when its size, ratio, colour or play state differs from the
        // last drawing.
        if (m_look.size() != pixels || m_look.devicePixelRatio() != ratio || m_lookColor != color
            || m_lookPlay != play) {
            m_look = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            m_look.setDevicePixelRatio(ratio);
            // A new QImage holds uninitialised pixels, so it is cleared to transparent before the
            // button is drawn into it.
            m_look.fill(Qt::transparent);
            QPainter look(&m_look);
            NotchCapsulePainter::paintButton(look, QRectF(rect()), color, play);
            m_lookColor = color;
            m_lookPlay = play;
        }
        // With the image's device pixel ratio set, it maps one-to-one onto the device pixels at
        // the chip's origin.
        painter.drawImage(QPointF(0, 0), m_look);
    }

private:
    NotchCapsuleView& m_capsule;
    QImage m_look;
    QColor m_lookColor;
    bool m_lookPlay = false;
};

// The add row needs the idle prompt as well as `showAddRow`, so a session capsule never shows it.
NotchCapsuleView::NotchCapsuleView(Services services, const NotchMetrics& metrics, const TrackerCore* tracker,
    const Skill& skill, bool idlePrompt, std::optional<SkillChipLayout> chipLayout, bool showAddRow, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_metrics(metrics)
    , m_skill(skill)
    , m_tracker(tracker)
    , m_idlePrompt(idlePrompt)
    , m_chipLayout(std::move(chipLayout))
    , m_showAddRow(showAddRow && idlePrompt)
{
    // A layout with no items counts as no layout, so the row's height, width and layout skip the
    // chip area.
    if (m_chipLayout && m_chipLayout->items.isEmpty())
        m_chipLayout.reset();
    const QSizeF window = m_metrics.windowSize();
    resize(window.toSize());
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(false);

    // The motion starts from the collapsed frame, and the body is placed there before anything is
    // shown.
    m_motion = new NotchCapsuleMotion(m_services.clock, m_metrics.collapsedFrame(), this);
    m_capsuleView = new NotchCapsuleShape(m_metrics.bottomRadius(), this);
    m_capsuleView->setObjectName(QStringLiteral("capsule"));
    m_capsuleView->setGeometry(m_motion->capsuleFrame().toAlignedRect());
    // A screen with no notch starts with no body shown. `expand` shows it and `finishCollapse`
    // hides it again.
    m_capsuleView->setVisible(m_metrics.hasNotch());

    // The labels must exist before their texts are set, and they must hold text before `layoutRow`
    // measures them.
    buildRow(m_chipLayout);
    applySkillLine();
    applyDot();
    // The idle prompt shows fixed text and never gets a tick timer or a tracker connection.
    if (m_idlePrompt)
        m_timeLabel->setText(QStringLiteral("Start forvale"));
    else
        refreshLabel();
    // The first layout measures the lines, whatever text they hold now.
    layoutRow();
    // The poll timer exists only without compositing, because only there can the hover strip lie
    // outside the masked window. `followPointer` starts and stops it.
    if (!m_services.compositing) {
        m_pointerWatch = m_services.clock.createTimer(this, [this] {
            if (pointerIsInside())
                pointerReachedStrip();
        });
    }
    reinstallHoverArea();
    followMotion();
    if (!m_idlePrompt) {
        // The clock runs while the row shows it (from an expansion to the end of the collapse): collapsed, nothing
        // of it is on screen, and a session's capsule is collapsed nearly all the time.
        m_tickTimer = m_services.clock.createTimer(this, [this] { refreshLabel(); });
        // Queued, so the label refresh runs later from the event loop instead of inside the
        // tracker's emit.
        if (m_tracker)
            connect(m_tracker, &TrackerCore::stateChanged, this, &NotchCapsuleView::refreshLabel, Qt::QueuedConnection);
    }
}

// The zone watch keeps a callback for this view, so it is stopped before the view goes.
NotchCapsuleView::~NotchCapsuleView()
{
    if (m_isZoneWatched)
        m_services.zoneWatch->stop(this);
    // The editor's close must not reach a capsule that is going.
    if (auto* popover = dynamic_cast<SkillPopover*>(m_editPopover.data()))
        popover->forgetHost();
}

// The row is a child of the body, so it moves and clips with the body. It stays hidden until
// `expand`.
void NotchCapsuleView::buildRow(const std::optional<SkillChipLayout>& chipLayout)
{
    m_rowView = new NotchCapsuleRow(*this, m_capsuleView);
    m_rowView->setObjectName(QStringLiteral("row"));
    m_rowView->hide();
    m_rowEffect = new QGraphicsOpacityEffect(m_rowView);
    m_rowEffect->setOpacity(1);
    // The opacity effect stays disabled while the row is fully opaque, so the row then paints
    // directly. `followMotion` enables it only below 1.
    m_rowEffect->setEnabled(false);
    m_rowView->setGraphicsEffect(m_rowEffect);

    if (chipLayout) {
        m_chipsView = new QWidget(m_rowView);
        m_chipsView->setObjectName(QStringLiteral("chips"));
        for (const SkillChipLayout::Item& item : chipLayout->items) {
            // The second argument is true only in the idle prompt and for a skill with a non-empty
            // id.
            auto* chip = new SkillPickChipView(item.skill, m_idlePrompt && !item.skill.id().isEmpty(), m_chipsView);
            chip->setGeometry(item.frame.toAlignedRect());
            // Only the chip for the capsule's current skill starts highlighted.
            chip->setHighlighted(item.skill.id() == m_skill.id());
            connect(chip, &SkillPickChipView::picked, this, &NotchCapsuleView::skillPicked);
            connect(chip, &SkillPickChipView::renameRequested, this, &NotchCapsuleView::chipRequestsRename);
            connect(chip, &SkillPickChipView::recolorRequested, this, &NotchCapsuleView::chipRequestsRecolor);
            connect(chip, &SkillPickChipView::deleteRequested, this, &NotchCapsuleView::chipRequestsDelete);
            // An open chip menu holds the capsule open. Each open pushes a suspension and each
            // close pops one.
            connect(chip, &SkillPickChipView::menuOpened, this, &NotchCapsuleView::pushCollapseSuspend);
            connect(chip, &SkillPickChipView::menuClosed, this, &NotchCapsuleView::popCollapseSuspend);
            m_chipViews.append(chip);
        }
        if (m_showAddRow) {
            m_dividerView = new QWidget(m_rowView);
            m_dividerView->setObjectName(QStringLiteral("divider"));
            m_dividerView->setAutoFillBackground(true);
            QPalette palette = m_dividerView->palette();
            palette.setColor(QPalette::Window, DarkUI::white(0.08));
            m_dividerView->setPalette(palette);
            m_addRowView = new AddSkillRowView(m_rowView);
            connect(m_addRowView, &AddSkillRowView::addRequested, this, &NotchCapsuleView::chipRequestsAdd);
            // Filtered so that the add row's tool tip is shown by `eventFilter` as the capsule's
            // own tip.
            m_addRowView->installEventFilter(this);
        }
    }

    m_skillLabel = makeLabel(m_rowView);
    m_skillLabel->setObjectName(QStringLiteral("skillLine"));
    QFont skillFont = DarkUI::font(skillFontSize, QFont::DemiBold);
    skillFont.setLetterSpacing(QFont::AbsoluteSpacing, skillKern);
    m_skillLabel->setFont(skillFont);
    setTextColor(*m_skillLabel, DarkUI::white(0.62));

    m_timeLabel = new TabularTimeLabel(m_rowView);
    m_timeLabel->setObjectName(QStringLiteral("time"));
    QFont timeFont = DarkUI::font(timeFontSize, QFont::DemiBold);
    timeFont.setStyleHint(QFont::SansSerif);
    m_timeLabel->setFont(timeFont);
    setTextColor(*m_timeLabel, DarkUI::white(0.95));

    m_stopChip = new NotchStopChip(*this, m_rowView);
    m_stopChip->setObjectName(QStringLiteral("stopChip"));
    m_stopChip->resize(int(stopChipSize), int(stopChipSize));
}

// For a skill named "Deep work" with `paused` set, the text is "DEEP WORK  ·  PAUSED".
QString NotchCapsuleView::skillLineText(const Skill& skill, bool paused)
{
    QString text = skill.name().toUpper();
    if (paused)
        text += QStringLiteral("  ·  PAUSED");
    return text;
}

void NotchCapsuleView::applySkillLine()
{
    m_skillLabel->setText(skillLineText(m_skill, m_showsPaused));
}

// The row repaint redraws the dot's colour and opacity, and the button redraws its ring's colour.
void NotchCapsuleView::applyDot()
{
    m_rowView->update();
    m_stopChip->update();
}

// For example, a dot frame of (14.5, 30.2, 6, 6) aligns to (14, 30, 7, 7) and grows to (13, 29, 9,
// 9).
QRect NotchCapsuleView::dotRepaintRect() const
{
    // The pulse only shrinks the dot; a pixel more on each side for its antialiased edge.
    return m_dotFrame.toAlignedRect().adjusted(-1, -1, 1, 1);
}

qreal NotchCapsuleView::dotOpacity() const
{
    return m_motion->dotOpacity(m_showsPaused);
}

// Time text is measured by its tabular advance and other text by the font's advance. Both get 4
// pixels of slack and are rounded up, so an advance of 57.3 gives 62. An empty label falls back to
// its size hint.
qreal NotchCapsuleView::textWidth(const QLabel& label)
{
    if (!label.text().isEmpty() && dynamic_cast<const TabularTimeLabel*>(&label))
        return std::ceil(TabularText::advance(label.font(), label.text()) + 4);
    if (!label.text().isEmpty())
        return std::ceil(QFontMetricsF(label.font()).horizontalAdvance(label.text()) + 4);
    return std::ceil(label.sizeHint().width());
}

// In `layoutRow`'s bottom-up coordinates, the chips start 8 above the row's bottom, or 53 with the
// add row below them. The content band lies on top of the chips, 6 above them when the add row
// shows.
qreal NotchCapsuleView::rowHeight() const
{
    qreal height = NotchMetrics::contentRowHeight;
    if (m_chipLayout)
        height += m_chipLayout->size.height() + (m_showAddRow ? 6 + 53 : 8);
    return height;
}

// The widest content line sets the width: the skill line with the dot and its gap, or the time.
// Both insets, the button and its gap are added to it. The chip area plus insets, the notch's
// width and the expanded minimum are lower bounds.
qreal NotchCapsuleView::requiredCapsuleWidth() const
{
    qreal width = std::max(textWidth(*m_skillLabel) + dotDiameter + dotGap, textWidth(*m_timeLabel)) + rowInset
        + stopGap + stopChipSize + rowInset;
    if (m_chipLayout)
        width = std::max(width, m_chipLayout->size.width() + 2 * rowInset);
    return std::max({ width, m_metrics.notchWidth(), NotchMetrics::expandedMinWidth });
}

// The row's height changes only with the chip layout, so a taller row starts higher up in the
// capsule.
QRectF NotchCapsuleView::rowFrame(qreal capsuleWidth) const
{
    // The row sits on the capsule's bottom edge; what is left above it under the notch stays empty.
    const qreal height = rowHeight();
    return QRectF(0, m_metrics.capsuleHeight() - height, capsuleWidth, height);
}

QRectF NotchCapsuleView::expandedFrame() const
{
    return m_metrics.capsuleFrame(requiredCapsuleWidth());
}

// Each call is counted in `m_rowLayoutCount`.
void NotchCapsuleView::layoutRow()
{
    ++m_rowLayoutCount;
    // Each line height is measured once, on the first layout. Zero marks a height not yet
    // measured, and the fonts are not changed after `buildRow`.
    if (m_skillLineHeight == 0)
        m_skillLineHeight = std::ceil(QFontMetricsF(m_skillLabel->font()).height());
    if (m_timeLineHeight == 0)
        m_timeLineHeight = std::ceil(QFontMetricsF(m_timeLabel->font()).height());
    const qreal w = m_rowView->width();
    const qreal h = m_rowView->height();
    // The design's rules are measured from the row's bottom edge; `flip` turns them into the row's coordinates.
    const auto flip = [h](const QRectF& rect) { return NotchMetrics::fromBottomLeft(rect, h); };
    const qreal band = NotchMetrics::contentRowHeight;
    const qreal b = h - band;
    // Centres the time line, a 2-pixel gap and the skill line inside the band, starting from the
    // band's lower edge `b`. The skill line lies above the time. If the band were 60 with lines of
    // 31 and 14, (60 − 47) / 2 rounds to 7.
    const qreal timeY = b + std::round((band - (m_timeLineHeight + 2 + m_skillLineHeight)) / 2);
    const qreal skillY = timeY + m_timeLineHeight + 2;
    m_dotFrame
        = flip(QRectF(rowInset, skillY + std::round((m_skillLineHeight - dotDiameter) / 2), dotDiameter, dotDiameter));
    m_skillLabel->setGeometry(
        flip(QRectF(rowInset + dotDiameter + dotGap, skillY, textWidth(*m_skillLabel), m_skillLineHeight))
            .toAlignedRect());
    m_timeLabel->setGeometry(flip(QRectF(rowInset, timeY, textWidth(*m_timeLabel), m_timeLineHeight)).toAlignedRect());
    // The button keeps the right inset and sits `stopGap` above the band's lower edge, so it
    // follows the row's width.
    m_stopChip->setGeometry(
        flip(QRectF(w - rowInset - stopChipSize, b + stopGap, stopChipSize, stopChipSize)).toAlignedRect());
    // The stop chip is drawn above the texts, so a long skill line runs under it.
    m_stopChip->raise();
    if (m_chipLayout) {
        const QSizeF size = m_chipLayout->size;
        m_chipsView->setGeometry(
            flip(QRectF(rowInset, m_showAddRow ? 53 : 8, size.width(), size.height())).toAlignedRect());
        if (m_showAddRow) {
            // Clamped at zero, so a row narrower than both insets gets empty widgets rather than
            // negative widths.
            const qreal inner = std::max<qreal>(w - 2 * rowInset, 0);
            m_dividerView->setGeometry(flip(QRectF(rowInset, 42, inner, 1)).toAlignedRect());
            m_addRowView->setGeometry(flip(QRectF(rowInset, 8, inner, 26)).toAlignedRect());
            m_addRowView->layoutContents();
        }
    }
    m_rowView->update();
}

// Does nothing while collapsed, or when `retarget` returns false. Otherwise the row takes the new
// width and the hover area is rebuilt to match.
void NotchCapsuleView::applyCapsuleWidth()
{
    if (!m_motion->isExpanded() || !m_motion->retarget(expandedFrame()))
        return;
    m_rowView->setGeometry(rowFrame(m_motion->capsuleFrame().width()).toAlignedRect());
    reinstallHoverArea();
}

// No tracker, or an idle tracker, leaves the label alone. A negative active time is shown as zero.
void NotchCapsuleView::refreshLabel()
{
    if (!m_tracker || m_tracker->state() == TrackerState::idle)
        return;
    const bool paused = m_tracker->state() == TrackerState::paused;
    const QString text = DashFormat::sessionDuration(
        std::max<qint64>(m_tracker->displayActiveSeconds(), 0), m_services.durationStyle());
    // Most ticks change neither the text nor the paused state and return here, without relayout or
    // repaint.
    if (text == m_timeLabel->text() && paused == m_showsPaused)
        return;
    m_showsPaused = paused;
    m_timeLabel->setText(text);
    applySkillLine();
    applyDot();
    // Pausing stops the pulse. Resuming restarts it only while the row is on screen.
    if (paused)
        stopDotPulse();
    else if (m_motion->isExpanded())
        startDotPulse();
    // The width is retargeted from the new label texts before `layoutRow` places them in the row's
    // new width.
    applyCapsuleWidth();
    layoutRow();
}

// Collapsed and without `flash`, only the stored skill, dot, texts and chips change; `expand` lays
// out the row on the next expansion.
void NotchCapsuleView::retag(const Skill& skill, bool flash)
{
    m_skill = skill;
    applyDot();
    applySkillLine();
    // A chip with an empty id is never highlighted, even when the new skill's id is also empty.
    for (SkillPickChipView* chip : std::as_const(m_chipViews))
        chip->setHighlighted(!chip->skill().id().isEmpty() && chip->skill().id() == skill.id());
    restylePlayRing();
    if (m_motion->isExpanded()) {
        applyCapsuleWidth();
        layoutRow();
        if (flash)
            armFlashEnd(retagFlashHold);
    } else if (flash) {
        expand();
        armFlashEnd(retagFlashHold);
    }
}

void NotchCapsuleView::restylePlayRing()
{
    m_stopChip->update();
}

// ---- Hover and motion

QRectF NotchCapsuleView::currentHoverRect() const
{
    // Expanded, the hover area also covers the capsule's target frame, so the pointer can move
    // over the grown capsule without leaving.
    return m_motion->isExpanded() ? m_motion->capsuleFrame().united(m_metrics.hoverZone()) : m_metrics.hoverZone();
}

// Without compositing, a top-level view records the wish, and `applyBareSurface` shows the window
// only while part of the capsule is drawn.
void NotchCapsuleView::setVisible(bool visible)
{
    if (m_services.compositing || !isWindow()) {
        QWidget::setVisible(visible);
        // The native window exists now: its input region can be set, in place of a cut made before.
        if (visible && m_services.compositing && isWindow())
            reinstallHoverArea();
        return;
    }
    m_wantsVisible = visible;
    applyBareSurface();
}

bool NotchCapsuleView::isWatchingPointer() const
{
    return m_isZoneWatched || isPollingPointer();
}

bool NotchCapsuleView::isPollingPointer() const
{
    return m_pointerWatch && m_pointerWatch->isActive();
}

// The hover zone in screen device pixels. A top-level view is offset by its own position, and the
// conversion uses the screen's top-left, or the origin when no screen is known.
QRect NotchCapsuleView::hoverZoneOnScreen() const
{
    const QRectF zone = m_metrics.hoverZone().translated(isWindow() ? QPointF(geometry().topLeft()) : QPointF());
    const QScreen* where = screen();
    return toDevicePixels(zone, devicePixelRatioF(), where ? QPointF(where->geometry().topLeft()) : QPointF());
}

// Turning the watch off stops both the zone watch and polling. Callers use it only when the poll
// timer exists.
void NotchCapsuleView::followPointer(bool watching)
{
    if (!watching) {
        if (m_isZoneWatched)
            m_services.zoneWatch->stop(this);
        m_isZoneWatched = false;
        m_pointerWatch->stop();
        return;
    }
    // The zone watch is tried once per watching period. The QPointer keeps a late callback from
    // reaching a destroyed view.
    if (!m_isZoneWatched && m_services.zoneWatch) {
        const QPointer<NotchCapsuleView> self(this);
        m_isZoneWatched = m_services.zoneWatch->watch(this, hoverZoneOnScreen(), [self] {
            if (self)
                self->pointerReachedStrip();
        });
    }
    // Polled only when the system cannot tell.
    if (m_isZoneWatched)
        m_pointerWatch->stop();
    else if (!m_pointerWatch->isActive())
        m_pointerWatch->start(pointerWatchInterval, true);
}

// The timer is armed at once, because a pointer that leaves before the grown window sees it enter
// produces no leave event.
void NotchCapsuleView::pointerReachedStrip()
{
    if (m_motion->isExpanded())
        return;
    expand();
    // The pointer may be gone before the grown window could tell it arrived.
    scheduleCollapse(collapseDelay);
}

// Empty while the body is hidden or has no size, which hides the bare window.
QRegion NotchCapsuleView::drawnRegion() const
{
    if (m_capsuleView->isHidden())
        return {};
    const QRect bounds = m_motion->displayedFrame().toAlignedRect();
    if (bounds.isEmpty())
        return {};
    // The outline's curves are flattened to a polygon, and the polygon becomes the window mask.
    return QRegion(NotchCapsulePainter::outline(QRectF(bounds), m_metrics.bottomRadius()).toFillPolygon().toPolygon());
}

void NotchCapsuleView::applyBareSurface()
{
    // Without a compositing manager every clear pixel of the window would show black, so the window is only the
    // capsule as drawn, and hidden while nothing is. The hover strip then lies outside it: while collapsed the
    // pointer's arrival there is watched for separately.
    const QRegion drawn = drawnRegion();
    // An empty drawn region leaves the mask as it is. The window is hidden below instead.
    if (!drawn.isEmpty())
        setMask(drawn);
    const bool shown = m_wantsVisible && !drawn.isEmpty();
    if (shown != isVisible())
        QWidget::setVisible(shown);
    // The pointer is watched only while the window should show and is collapsed. Expanded, the
    // enter and leave events already cover it.
    if (m_pointerWatch)
        followPointer(m_wantsVisible && !m_motion->isExpanded());
}

// Without compositing, the bare-surface rules govern both the mask and the pointer watch.
void NotchCapsuleView::reinstallHoverArea()
{
    if (!m_services.compositing) {
        applyBareSurface();
        return;
    }
    // The input region is the hover region (and whatever of the capsule is still on screen while it moves): the
    // rest of the window lets every click through to the window beneath.
    QRectF region = currentHoverRect();
    if (m_motion->isMorphing())
        region = region.united(m_motion->displayedFrame());
    // Only where the pointer is taken: a cut window would end the capsule's shadow in square corners at the edges
    // of the hover region.
    const QRegion hover(region.toAlignedRect());
    // `inputRegion` returning true means the input region is set, so any mask is removed and the
    // whole shadow stays visible. Otherwise the hover rectangle becomes the mask.
    if (m_services.inputRegion && m_services.inputRegion(*this, hover)) {
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    setMask(hover);
}

// Sources in order: the `pointerLocation` service; the cursor mapped into a visible window; or,
// for a hidden window that is being polled, the cursor minus the window's set position. With none
// of these, the pointer counts as outside.
bool NotchCapsuleView::pointerIsInside() const
{
    std::optional<QPointF> point;
    if (m_services.pointerLocation)
        point = m_services.pointerLocation(*this);
    else if (isVisible())
        point = QPointF(mapFromGlobal(QCursor::pos()));
    else if (isPollingPointer())
        point = QPointF(QCursor::pos() - geometry().topLeft()); // a hidden window: its place as set
    return point && currentHoverRect().contains(*point);
}

bool NotchCapsuleView::isCollapsePending() const
{
    return m_collapseWork && m_collapseWork->isActive();
}

bool NotchCapsuleView::isFlashPending() const
{
    return m_flashWork && m_flashWork->isActive();
}

bool NotchCapsuleView::isCapsuleVisible() const
{
    return !m_capsuleView->isHidden();
}

bool NotchCapsuleView::isRowVisible() const
{
    return !m_rowView->isHidden();
}

bool NotchCapsuleView::isExpanded() const
{
    return m_motion->isExpanded();
}

QRectF NotchCapsuleView::capsuleFrame() const
{
    return m_motion->capsuleFrame();
}

QRectF NotchCapsuleView::displayedCapsuleFrame() const
{
    return m_motion->displayedFrame();
}

qreal NotchCapsuleView::rowOpacity() const
{
    return m_motion->rowOpacity();
}

qreal NotchCapsuleView::shadowOpacity() const
{
    return m_motion->shadowOpacity();
}

qreal NotchCapsuleView::viewOpacity() const
{
    return m_motion->viewOpacity();
}

bool NotchCapsuleView::isDotPulsing() const
{
    return m_motion->isPulsing();
}

// Every frame change moves the body widget and re-masks a bare window. `update()` repaints the
// shadow drawn by this view.
void NotchCapsuleView::followMotion()
{
    connect(m_motion, &NotchCapsuleMotion::displayedFrameChanged, this, [this] {
        m_capsuleView->setGeometry(m_motion->displayedFrame().toAlignedRect());
        if (!m_services.compositing)
            applyBareSurface();
        update();
    });
    connect(m_motion, &NotchCapsuleMotion::rowOpacityChanged, this, [this] {
        m_rowEffect->setOpacity(m_motion->rowOpacity());
        // The effect is active only while the row is partly transparent.
        m_rowEffect->setEnabled(m_motion->rowOpacity() < 1);
    });
    connect(m_motion, &NotchCapsuleMotion::viewOpacityChanged, this,
        [this] { window()->setWindowOpacity(m_motion->viewOpacity()); });
    connect(m_motion, &NotchCapsuleMotion::morphEnded, this, &NotchCapsuleView::reinstallHoverArea);
    connect(m_motion, &NotchCapsuleMotion::collapseEnded, this, &NotchCapsuleView::finishCollapse);
    connect(m_motion, &NotchCapsuleMotion::pulseFrame, this, [this] { m_rowView->update(dotRepaintRect()); });
    connect(m_motion, &NotchCapsuleMotion::fadedOut, this, [this] {
        // The completion is taken out before it runs, so it runs once even if it starts another
        // fade.
        if (auto completion = std::exchange(m_fadeCompletion, {}))
            completion();
    });
}

// Does nothing when already expanded. A pending collapse is cancelled first, so it cannot undo
// this expansion.
void NotchCapsuleView::expand()
{
    if (m_motion->isExpanded())
        return;
    if (m_collapseWork)
        m_collapseWork->stop();
    // The refresh comes first, so the clock shows the current time on the first expanded frame
    // instead of one tick later.
    if (m_tickTimer && !m_tickTimer->isActive()) {
        refreshLabel();
        m_tickTimer->start(1.0, true);
    }
    const QRectF target = expandedFrame();
    m_capsuleView->show();
    // The row gets its target width before `layoutRow`, which places everything from the row's
    // size, and before the motion starts.
    m_rowView->setGeometry(rowFrame(target.width()).toAlignedRect());
    m_rowView->show();
    layoutRow();
    m_motion->expand(target);
    reinstallHoverArea();
    startDotPulse();
}

// The tip is hidden even when already collapsed. The row stays shown until the motion's
// collapseEnded calls `finishCollapse`.
void NotchCapsuleView::collapse()
{
    hideTip();
    if (!m_motion->isExpanded())
        return;
    if (m_collapseWork)
        m_collapseWork->stop();
    m_motion->collapse();
    m_rowView->update();
    reinstallHoverArea();
}

// The clock stops only once the collapse animation has ended, so the row's time stays current
// while it fades.
void NotchCapsuleView::finishCollapse()
{
    if (m_tickTimer)
        m_tickTimer->stop();
    m_rowView->hide();
    // On a notched screen the body stays as the black shape around the notch. Elsewhere it goes.
    if (!m_metrics.hasNotch())
        m_capsuleView->hide();
    if (!m_services.compositing)
        applyBareSurface();
    update();
}

void NotchCapsuleView::startDotPulse()
{
    m_motion->startPulse();
}

void NotchCapsuleView::stopDotPulse()
{
    m_motion->stopPulse();
    m_rowView->update();
}

// One timer is created and then restarted, so each call replaces any pending delay. When it fires,
// the capsule stays open while the pointer is inside or any suspension is held.
void NotchCapsuleView::scheduleCollapse(double seconds)
{
    if (!m_collapseWork) {
        m_collapseWork = m_services.clock.createTimer(this, [this] {
            if (pointerIsInside())
                return;
            if (m_collapseSuspendCount == 0)
                collapse();
        });
    }
    m_collapseWork->start(seconds, false);
}

// The flash timer is separate from the collapse timer. It collapses unless the pointer is inside.
void NotchCapsuleView::armFlashEnd(double seconds)
{
    if (!m_flashWork) {
        m_flashWork = m_services.clock.createTimer(this, [this] {
            if (!pointerIsInside())
                collapse();
        });
    }
    m_flashWork->start(seconds, false);
}

void NotchCapsuleView::beginSessionFlash(double seconds)
{
    expand();
    armFlashEnd(seconds);
}

// Each push cancels any pending collapse. The capsule stays open until the matching pop.
void NotchCapsuleView::pushCollapseSuspend()
{
    ++m_collapseSuspendCount;
    if (m_collapseWork)
        m_collapseWork->stop();
}

void NotchCapsuleView::popCollapseSuspend()
{
    const int before = m_collapseSuspendCount;
    // Clamped at zero, so an extra pop cannot leave the count negative. With two menus open, the
    // first pop (before = 2) schedules nothing and the second (before = 1) schedules the collapse.
    m_collapseSuspendCount = std::max(m_collapseSuspendCount - 1, 0);
    if (before <= 1 && !pointerIsInside())
        scheduleCollapse(releaseCollapseDelay);
}

// Pending collapse and flash timers are stopped, so neither fires during the fade.
void NotchCapsuleView::animateOut(std::function<void()> completion)
{
    if (m_collapseWork)
        m_collapseWork->stop();
    if (m_flashWork)
        m_flashWork->stop();
    // With reduced motion the completion runs at once, with no collapse or fade.
    if (m_services.clock.reduceMotion()) {
        if (completion)
            completion();
        return;
    }
    if (m_motion->isExpanded())
        collapse();
    m_fadeCompletion = std::move(completion);
    m_motion->fadeOut();
}

// The collapse timer is stopped here as well as in `expand`, which returns early when already
// expanded.
void NotchCapsuleView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (m_collapseWork)
        m_collapseWork->stop();
    expand();
}

void NotchCapsuleView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    hideTip();
    scheduleCollapse(collapseDelay);
}

// The event is consumed even when the tip text is empty; `showTip` then only hides any tip.
bool NotchCapsuleView::event(QEvent* event)
{
    // The capsule's own tip, for the capsule and any part of it without a tip of its own.
    if (event->type() == QEvent::ToolTip) {
        showTip(toolTip());
        return true;
    }
    return QWidget::event(event);
}

// Only a watched widget with its own non-empty tip is handled here. Other events go to the base
// class.
bool NotchCapsuleView::eventFilter(QObject* watched, QEvent* event)
{
    // A part's tip ("Add a skill") shows as the capsule's does, instead of the system's light one over the part.
    if (event->type() == QEvent::ToolTip) {
        auto* part = qobject_cast<QWidget*>(watched);
        if (part && !part->toolTip().isEmpty()) {
            showTip(part->toolTip());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// For a capsule QRect(100, 0, 200, 32) and a tip 80 wide: the centre x is 199, plus 1 is 200,
// minus 40 gives 160. The y is bottom 31 + 1 + tipGap.
QPoint NotchCapsuleView::tipOrigin(const QRect& capsule, const QSize& tip)
{
    return { capsule.center().x() + 1 - tip.width() / 2, capsule.bottom() + 1 + tipGap };
}

// No tip is shown while collapsed, for empty text, or while an edit popover is open.
void NotchCapsuleView::showTip(const QString& text)
{
    if (text.isEmpty() || !m_motion->isExpanded() || m_editPopover) {
        hideTip();
        return;
    }
    if (!m_tip)
        m_tip = new NotchTip(this);
    auto* tip = static_cast<NotchTip*>(m_tip.data());
    // Under the capsule, centred on it: clear of the round button and of every chip.
    const QRect capsule(
        mapToGlobal(m_motion->capsuleFrame().topLeft().toPoint()), m_motion->capsuleFrame().size().toSize());
    // The text is wrapped and the tip sized first, because the tip's origin depends on its final
    // width.
    tip->setText(text, capsule.width());
    tip->move(tipOrigin(capsule, tip->size()));
    tip->show();
    tip->raise();
}

void NotchCapsuleView::hideTip()
{
    if (m_tip)
        m_tip->hide();
}

// A press that is ignored goes on to the widget's parent or the window beneath. Only a press
// inside the expanded capsule emits `tapped`.
void NotchCapsuleView::mousePressEvent(QMouseEvent* event)
{
    hideTip();
    // Collapsed, or outside the capsule: the click does nothing.
    if (!m_motion->isExpanded() || !m_motion->capsuleFrame().contains(event->position())) {
        event->ignore();
        return;
    }
    event->accept();
    emit tapped();
}

// Nothing is drawn while the shadow is invisible or the body is hidden.
void NotchCapsuleView::paintEvent(QPaintEvent* event)
{
    if (m_motion->shadowOpacity() <= 0 || m_capsuleView->isHidden())
        return;
    // The capsule's black body covers whatever of the shadow lies under it: a pulse frame, which repaints the dot's
    // box inside the body, has no shadow to draw.
    QPainter painter(this);
    NotchCapsulePainter::paintShadow(
        painter, m_motion->displayedFrame(), m_metrics.bottomRadius(), m_motion->shadowOpacity(), event->region());
}

// ---- Skill editing from the chips

void NotchCapsuleView::setSkillEditable(bool editable)
{
    // The flag is also checked when queued edit and delete requests run, so a change in between
    // drops them.
    m_skillEditable = editable;
    for (SkillPickChipView* chip : std::as_const(m_chipViews))
        chip->setEditable(editable);
}

void NotchCapsuleView::chipRequestsRename(QWidget* anchor, const Skill& skill)
{
    presentEditPopover(anchor, SkillPopoverEditor::Mode::rename(skill));
}

void NotchCapsuleView::chipRequestsRecolor(QWidget* anchor, const Skill& skill)
{
    presentEditPopover(anchor, SkillPopoverEditor::Mode::recolor(skill));
}

void NotchCapsuleView::chipRequestsAdd(QWidget* anchor)
{
    presentEditPopover(anchor, SkillPopoverEditor::Mode::add());
}

// The lambda copies the id into its capture. Queued, the request is emitted after the chip's menu
// handling returns, and only if editing is still allowed then.
void NotchCapsuleView::chipRequestsDelete(const Skill& skill)
{
    const QString& id = skill.id();
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            if (m_skillEditable)
                emit deleteSkillRequested(id);
        },
        Qt::QueuedConnection);
}

SkillPopoverEditor* NotchCapsuleView::popoverEditor() const
{
    // The editor is found as a child of the popover, or null with no popover.
    return m_editPopover ? m_editPopover->findChild<SkillPopoverEditor*>() : nullptr;
}

// Any open popover is closed first. The editor and popover callbacks hold a QPointer, so neither
// reaches a destroyed view.
void NotchCapsuleView::presentEditPopover(QWidget* anchor, const SkillPopoverEditor::Mode& mode)
{
    if (m_editPopover)
        m_editPopover->close();
    const QPointer<NotchCapsuleView> self(this);
    auto* editor = new SkillPopoverEditor(mode, [self](const SkillPopoverEditor::Result& result) {
        if (self)
            self->editorDidFinish(result);
    });
    auto* popover = new SkillPopover(this, editor, m_services.compositing, [self](QWidget* closed) {
        if (self)
            self->popoverDidClose(closed);
    });
    // Each popover holds one suspension, released in `popoverDidClose`.
    pushCollapseSuspend();
    hideTip();
    m_editPopover = popover;
    // Its beak on the lower edge of the chip or square that asked, so the card says which skill it edits.
    const QRect anchorRect = anchor ? QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size())
                                    : QRect(mapToGlobal(m_motion->capsuleFrame().bottomLeft().toPoint()),
                                        QSize(int(m_motion->capsuleFrame().width()), 0));
    const QScreen* where = screen();
    // The anchor is the asking widget's global rectangle or, with no widget, a zero-height
    // rectangle along the capsule's bottom edge. The screen's geometry is passed too, empty when
    // no screen is known.
    popover->present(anchorRect, where ? where->geometry() : QRect());
    const QPointer<QWidget> shown(popover);
    // Activation and focus are queued until after the popover is presented, and skipped if it has
    // closed by then.
    QMetaObject::invokeMethod(
        this,
        [shown, editor] {
            if (!shown)
                return;
            shown->activateWindow();
            if (editor->nameField())
                editor->nameField()->setFocus(Qt::PopupFocusReason);
        },
        Qt::QueuedConnection);
}

void NotchCapsuleView::editorDidFinish(const SkillPopoverEditor::Result& result)
{
    if (m_editPopover)
        m_editPopover->close();
    // Cancel only closes. Save and Add are emitted later from the event loop.
    if (result.kind == SkillPopoverEditor::Result::Kind::Cancel)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, result] {
            if (!m_skillEditable)
                return;
            if (result.kind == SkillPopoverEditor::Result::Kind::Save)
                emit updateSkillRequested(result.id, result.name, result.hex);
            else if (result.kind == SkillPopoverEditor::Result::Kind::Add)
                emit addSkillRequested(result.name, result.hex);
        },
        Qt::QueuedConnection);
}

void NotchCapsuleView::popoverDidClose(QWidget* popover)
{
    // A stale popover closing after a newer one opened leaves the newer pointer in place. One
    // suspension is popped on every close.
    if (!m_editPopover || m_editPopover == popover)
        m_editPopover = nullptr;
    popCollapseSuspend();
}

} // namespace forvale
