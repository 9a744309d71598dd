/*
 * Paints the welcome's sample pictures: an app-to-mode map, a notch card that steps through modes,
 * a menu bar mock whose brick glows, a dashboard card, a panel with a numbered legend, and a
 * tilted poster. Each picture is a free paint function over a rectangle, paired with a small
 * widget whose sizeHint repeats the height sums the painter uses, so any change in spacing must be
 * made in both places. Motion comes from a shared MotionClock: the notch card steps its highlight
 * on a timer, the menu bar mock repaints every frame while it pulses, and the dashboard and poster
 * fade and grow in through SampleEntrance.
 */
#include "onboarding/WelcomeSamples.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/MenuBarIcon.h"
#include "kit/MotionClock.h"
#include "kit/Shapes.h"
#include "kit/Surfaces.h"
#include "kit/Symbols.h"
#include "kit/TabularText.h"
#include "kit/WrappedFonts.h"
#include "platform/Vocabulary.h"
#include "kit/Entrance.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace forvale {
namespace {

using DarkUI::white;

// Letter spacing is set only when kerning is non-zero, as an absolute amount added between
// characters.
QFont font(qreal size, QFont::Weight weight = QFont::Normal, qreal kerning = 0)
{
    QFont f = DarkUI::font(size, weight);
    if (kerning != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, kerning);
    return f;
}

qreal lineHeight(const QFont& f)
{
    // Rounded up, so stacked lines start on whole units, and the heights summed for sizing match
    // those summed for painting.
    return std::ceil(QFontMetricsF(f).height());
}

qreal advance(const QFont& f, const QString& text)
{
    return QFontMetricsF(f).horizontalAdvance(text);
}

void text(QPainter& painter, const QRectF& rect, const QString& line, const QFont& f, const QColor& color,
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter.setFont(f);
    painter.setPen(color);
    painter.drawText(rect, static_cast<int>(alignment) | Qt::TextSingleLine,
        QFontMetricsF(f).elidedText(line, Qt::ElideRight, rect.width() + 0.5));
}

void disc(QPainter& painter, const QPointF& center, qreal diameter, const QColor& color)
{
    QPainterPath path;
    path.addEllipse(center, diameter / 2, diameter / 2);
    painter.fillPath(path, color);
}

// The brick as a template image, drawn in `color`.
void paintBrick(QPainter& painter, const QRectF& rect, const QColor& color)
{
    QImage shape = MenuBarIcon::brick();
    // SourceIn keeps the image's alpha and replaces its colour with `color`, so the template
    // becomes a tinted mark.
    QPainter tint(&shape);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(QRectF(0, 0, MenuBarIcon::pointSize, MenuBarIcon::pointSize), color);
    tint.end();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, shape);
    painter.restore();
}

// A column of equal cells as many as fit at the least width.
struct GridShape {
    int columns;
    qreal cellWidth;
};
GridShape gridShape(qreal width, qreal minColumn, qreal spacing)
{
    // A column needs minColumn plus one spacing, and the last spacing is not needed. Width 200,
    // minimum 60 and spacing 4 give floor(204 / 64) = 3 columns, each (200 - 8) / 3 = 64 wide; any
    // width too narrow still gets one column.
    const int columns = std::max(1, static_cast<int>(std::floor((width + spacing) / (minColumn + spacing))));
    return { columns, (width - (columns - 1) * spacing) / columns };
}

} // namespace

// ---- Auto mode

QList<AutoMapRow> autoMapRows(const QList<Skill>& skills)
{
    // Pairs the three fixed app names with the first three skills by index; fewer skills give
    // fewer rows, and an empty list gives none.
    static const QString apps[] = { QStringLiteral("Claude"), QStringLiteral("Figma"), QStringLiteral("Slack") };
    QList<AutoMapRow> rows;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, skills.size()); ++i)
        rows.append({ apps[i], skills[i] });
    return rows;
}

namespace {
QFont autoAppFont()
{
    return font(12.5, QFont::Medium);
}
QFont autoChipFont()
{
    return font(12, QFont::DemiBold);
}
qreal autoRowHeight()
{
    return 5 + lineHeight(autoChipFont()) + 5;
}
} // namespace

void paintWelcomeAutoMap(QPainter& painter, const QRectF& rect, const QList<Skill>& skills)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    qreal y = rect.top();
    for (const AutoMapRow& row : autoMapRows(skills)) {
        const qreal height = autoRowHeight();
        const qreal mid = y + height / 2;
        qreal x = rect.left();
        // Each row runs left to right: the app name in 74, a 10 gap, a 10-wide arrow, a 10 gap,
        // then the chip.
        text(painter, QRectF(x, y, 74, height), row.app, autoAppFont(), white(0.78));
        x += 74 + 10;
        Symbols::paint(painter, QStringLiteral("arrow.right"), QPointF(x + 5, mid), 10, white(0.28), QFont::DemiBold);
        x += 10 + 10;
        const QColor color = colorFromHexRGB(row.skill.hexRGB());
        // The name is limited to the room left after the chip's 11 padding, 7 dot and 6 gap on the
        // left and its 11 on the right, so a long name elides inside the chip.
        const qreal nameWidth = std::min(advance(autoChipFont(), row.skill.name()), rect.right() - x - 11 - 7 - 6 - 11);
        const QRectF chip(x, y, 11 + 7 + 6 + nameWidth + 11, height);
        paintGlassChipBackground(painter, chip, color);
        disc(painter, QPointF(chip.left() + 11 + 3.5, mid), 7, color);
        text(painter, QRectF(chip.left() + 11 + 7 + 6, y, nameWidth, height), row.skill.name(), autoChipFont(),
            white(0.85));
        y += height + 7;
    }
    painter.restore();
}

WelcomeAutoMap::WelcomeAutoMap(QList<Skill> skills, QWidget* parent)
    : QWidget(parent)
    , m_skills(std::move(skills))
{
    setObjectName(QStringLiteral("welcomeAutoMap"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize WelcomeAutoMap::sizeHint() const
{
    const auto count = static_cast<qreal>(rows().size());
    // Mirrors the painter: three rows take three row heights plus two gaps of 7, and no rows give
    // a height of 0. The width of 300 is only a hint, since the policy expands.
    const qreal height = count == 0 ? 0 : count * autoRowHeight() + (count - 1) * 7;
    return QSize(300, static_cast<int>(std::ceil(height)));
}

void WelcomeAutoMap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintWelcomeAutoMap(painter, QRectF(rect()), m_skills);
}

// ---- The notch

namespace {
QFont notchHeaderFont()
{
    return font(9.5, QFont::DemiBold, 0.9);
}
QFont notchTimeFont()
{
    return font(21, QFont::DemiBold);
}
QFont notchChipFont()
{
    return font(9.5, QFont::DemiBold);
}
// 14 of padding on each side of the card.
constexpr qreal notchContentWidth = WelcomeNotchCard::width - 28;
qreal notchChipHeight()
{
    return 4 + lineHeight(notchChipFont()) + 4;
}
qreal notchHeight(qsizetype chips)
{
    // Rows are a rounded-up division: 5 chips in 2 columns give (5 + 1) / 2 = 3 rows.
    const GridShape grid = gridShape(notchContentWidth, 84, 5);
    const auto rows = static_cast<qreal>((chips + grid.columns - 1) / grid.columns);
    const qreal chipsHeight = rows == 0 ? 0 : rows * notchChipHeight() + (rows - 1) * 5;
    // Same order as the painter: 20 at the top, the 19 header, 7, the time line, 7, the chips, 12
    // at the bottom.
    return 20 + 19 + 7 + lineHeight(notchTimeFont()) + 7 + chipsHeight + 12;
}
std::optional<Skill> notchCurrent(const QList<Skill>& skills, int highlight)
{
    if (skills.isEmpty())
        return std::nullopt;
    // An index outside the list falls back to the first skill, so a stale highlight still names a
    // skill.
    return highlight >= 0 && highlight < skills.size() ? skills[highlight] : skills.first();
}
} // namespace

void paintWelcomeNotchCard(QPainter& painter, const QRectF& rect, const QList<Skill>& skills, int highlight)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the first maxChips skills are drawn, and the card's height follows that count.
    const QList<Skill> chips = skills.first(std::min(skills.size(), WelcomeNotchCard::maxChips));
    const QRectF panel(rect.left(), rect.top(), WelcomeNotchCard::width, notchHeight(chips.size()));
    // Square top corners, as the capsule hangs from the top edge; rounded bottom corners.
    const qreal r = 16;
    QPainterPath shape;
    // Traced clockwise from the top-left: down the right side to r above the bottom, a quarter arc
    // into the bottom edge, along to the lower-left arc, then back up.
    shape.moveTo(panel.topLeft());
    shape.lineTo(panel.topRight());
    shape.lineTo(panel.right(), panel.bottom() - r);
    shape.arcTo(QRectF(panel.right() - 2 * r, panel.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    shape.lineTo(panel.left() + r, panel.bottom());
    shape.arcTo(QRectF(panel.left(), panel.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
    shape.closeSubpath();
    painter.fillPath(shape, QColor(0, 0, 0));

    const std::optional<Skill> current = notchCurrent(skills, highlight);
    const qreal left = panel.left() + 14;
    const qreal right = panel.right() - 14;
    qreal y = panel.top() + 20;
    // Header: dot, name, stop mark.
    const qreal headerMid = y + 19.0 / 2;
    // With no skills the dot takes the unknown-skill colour and the header name stays empty.
    disc(painter, QPointF(left + 3.5, headerMid), 7,
        current ? colorFromHexRGB(current->hexRGB()) : colorFromHexRGB(Skill::unknownHexRGB));
    // The name's width leaves out 14 for the dot and its gap, 10 of space and the 19 stop mark at
    // the right.
    text(painter, QRectF(left + 7 + 7, y, right - left - 14 - 10 - 19, 19),
        current ? current->name().toUpper() : QString(), notchHeaderFont(), white(0.62));
    // The stop mark is a 19 disc with a 7 square centred on it.
    disc(painter, QPointF(right - 9.5, headerMid), 19, white(0.14));
    painter.fillPath(continuousRoundedRect(QRectF(right - 9.5 - 3.5, headerMid - 3.5, 7, 7), 2), white(1));
    y += 19 + 7;
    // The sample running time.
    const qreal timeHeight = lineHeight(notchTimeFont());
    painter.setFont(notchTimeFont());
    painter.setPen(white(1));
    TabularText::draw(
        painter, QRectF(left, y, right - left, timeHeight), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("21 min"));
    y += timeHeight + 7;
    // The chips.
    const GridShape grid = gridShape(right - left, 84, 5);
    const qreal chipHeight = notchChipHeight();
    for (qsizetype i = 0; i < chips.size(); ++i) {
        const qsizetype row = i / grid.columns;
        const qsizetype column = i % grid.columns;
        const QRectF chip(left + static_cast<qreal>(column) * (grid.cellWidth + 5),
            y + static_cast<qreal>(row) * (chipHeight + 5), grid.cellWidth, chipHeight);
        // Matched by id, so the current chip lights up at whatever index it holds.
        const bool isCurrent = current && chips[i].id() == current->id();
        const QColor color = colorFromHexRGB(chips[i].hexRGB());
        painter.fillPath(capsule(chip), isCurrent ? withOpacity(color, 0.24) : white(0.07));
        disc(painter, QPointF(chip.left() + 8 + 2.75, chip.center().y()), 5.5, color);
        text(painter, QRectF(chip.left() + 8 + 5.5 + 5, chip.top(), chip.width() - 8 - 5.5 - 5 - 8, chipHeight),
            chips[i].name(), notchChipFont(), white(isCurrent ? 0.95 : 0.55));
    }
    painter.restore();
}

WelcomeNotchCard::WelcomeNotchCard(QList<Skill> skills, MotionClock& clock, QWidget* parent)
    : QWidget(parent)
    , m_skills(std::move(skills))
    , m_clock(clock)
{
    setObjectName(QStringLiteral("welcomeNotchCard"));
    // The size is fixed from the chip count at construction time.
    setFixedSize(sizeHint());
    // Reduce Motion turned on stops the stepping where it is; turned off, it starts while the card is on screen.
    connect(&m_clock.reduceMotionChanges(), &ReduceMotionChanges::changed, this, [this] {
        if (m_clock.reduceMotion()) {
            if (m_timer)
                m_timer->stop();
        } else if (isVisible()) {
            startStepping();
        }
    });
}

std::optional<Skill> WelcomeNotchCard::currentSkill() const
{
    return notchCurrent(m_skills, m_highlight);
}

bool WelcomeNotchCard::isStepping() const
{
    return m_timer && m_timer->isActive();
}

QSize WelcomeNotchCard::sizeHint() const
{
    return QSize(width, static_cast<int>(std::ceil(notchHeight(chipSkills().size()))));
}

void WelcomeNotchCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startStepping();
}

void WelcomeNotchCard::startStepping()
{
    // Nothing starts while the timer is already running, under Reduce Motion, or with fewer than
    // two skills to move between.
    if (isStepping() || m_clock.reduceMotion() || m_skills.size() < 2)
        return;
    // Counted once: the chips the card held when the stepping began.
    m_chipCount = static_cast<int>(chipSkills().size());
    if (!m_timer)
        m_timer = m_clock.createTimer(this, [this] { step(); });
    m_timer->start(stepSeconds, true);
}

void WelcomeNotchCard::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hiding stops the stepping; showEvent starts it again.
    if (m_timer)
        m_timer->stop();
}

void WelcomeNotchCard::step()
{
    if (m_chipCount <= 0)
        return;
    // Wraps within the chips counted at start, so with 3 chips the highlight runs 0, 1, 2, 0 and
    // stays on drawn chips.
    m_highlight = (m_highlight + 1) % m_chipCount;
    update();
}

void WelcomeNotchCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintWelcomeNotchCard(painter, QRectF(rect()), m_skills, m_highlight);
}

// ---- The menu bar

BrickGlowLook brickGlowLook(qreal glow)
{
    // The glow is clamped to 0…1, and each of the four values moves linearly from its resting end
    // to its glowing end. At 0.5 the first is 0.28 + 0.14 × 0.5 = 0.35 and the last is 6.
    const qreal t = std::clamp<qreal>(glow, 0, 1);
    const auto between = [t](qreal resting, qreal glowing) { return resting + (glowing - resting) * t; };
    return { between(0.28, 0.42), between(0.6, 0.9), between(0, 0.8), between(0, 12) };
}

namespace {
constexpr qreal mockSymbolSize = 10;
qreal mockSymbolWidth()
{
    return Symbols::box(QPointF(), mockSymbolSize).width();
}
// The plate leaves 4 of room around the brick on each side; the painter insets the brick by the
// same 4.
constexpr qreal brickBox = MenuBarIcon::pointSize + 8;
QSizeF mockSize()
{
    // Width follows the painting: 10, a symbol, 9, a symbol, 9, the brick plate, 10. The height is
    // the plate with 5 above and 5 below.
    return QSizeF(10 + mockSymbolWidth() + 9 + mockSymbolWidth() + 9 + brickBox + 10, 5 + brickBox + 5);
}
// Room around the mock for the brick's glow.
constexpr qreal mockGlowRoom = 12;
} // namespace

void paintWelcomeMenuBarMock(QPainter& painter, const QRectF& rect, qreal glow)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = mockSize();
    const QRectF bar(rect.left(), rect.top(), size.width(), size.height());
    painter.fillPath(capsule(bar), white(0.06));
    strokePath(painter, innerStrokeCapsule(bar, 1), white(0.10), 1);
    const qreal mid = bar.center().y();
    qreal x = bar.left() + 10;
    Symbols::paint(painter, QStringLiteral("wifi"), QPointF(x + mockSymbolWidth() / 2, mid), mockSymbolSize,
        white(0.35), QFont::Medium);
    x += mockSymbolWidth() + 9;
    Symbols::paint(painter, QStringLiteral("battery.75"), QPointF(x + mockSymbolWidth() / 2, mid), mockSymbolSize,
        white(0.35), QFont::Medium);
    x += mockSymbolWidth() + 9;
    const BrickGlowLook look = brickGlowLook(glow);
    const QColor accent = DarkUI::accent();
    const QRectF box(x, mid - brickBox / 2, brickBox, brickBox);
    const QPainterPath plate = continuousRoundedRect(box, 6);
    // At rest the shadow's opacity is 0, so no shadow is painted.
    if (look.shadow > 0)
        paintShadow(painter, plate, withOpacity(accent, look.shadow), look.shadowRadius);
    painter.fillPath(plate, withOpacity(accent, look.fill));
    strokePath(painter, innerStrokeRoundedRect(box, 6, 1), withOpacity(accent, look.border), 1);
    paintBrick(painter, box.adjusted(4, 4, -4, -4), white(1));
    painter.restore();
}

WelcomeMenuBarMock::WelcomeMenuBarMock(MotionClock& clock, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("menuBarMock"));
    setAccessibleName(QString());
    setFixedSize(sizeHint());
    // A glow decided under the old setting starts again under the new one: pulsing, or held steady.
    connect(&m_clock.reduceMotionChanges(), &ReduceMotionChanges::changed, this, [this] {
        // Nothing to redo while not glowing; otherwise turning it off and on runs setGlowing's
        // choice again.
        if (!m_glowing)
            return;
        setGlowing(false);
        setGlowing(true);
    });
}

QSize WelcomeMenuBarMock::sizeHint() const
{
    const QSizeF size = mockSize();
    return QSize(static_cast<int>(std::ceil(size.width() + 2 * mockGlowRoom)),
        static_cast<int>(std::ceil(size.height() + 2 * mockGlowRoom)));
}

void WelcomeMenuBarMock::setGlowing(bool glowing)
{
    // Calls with the same value do nothing, so a running pulse keeps its phase.
    if (glowing == m_glowing)
        return;
    m_glowing = glowing;
    if (m_frames)
        m_frames->stop();
    // Under Reduce Motion no timer runs, and glow() reports a steady 1.
    if (glowing && !m_clock.reduceMotion()) {
        m_pulseStart = m_clock.now();
        if (!m_frames)
            m_frames = m_clock.createTimer(this, [this] { update(); });
        m_frames->start(MotionClock::frameInterval, true);
    }
    update();
}

bool WelcomeMenuBarMock::isPulsing() const
{
    return m_frames && m_frames->isActive();
}

qreal WelcomeMenuBarMock::glow() const
{
    if (!m_glowing)
        return 0;
    if (!isPulsing())
        return 1;
    // Ease in and out up to the glowing look and back, 1.1 s each way, for as long as it glows.
    const double elapsed = std::max(0.0, m_clock.now() - m_pulseStart);
    // The phase runs from 0 to 2 over two pulse lengths and folds back into a 0…1 leg eased by a
    // half cosine. At 1.5 pulse lengths the leg is 0.5 and the glow is 0.5 - 0.5 cos(π/2) = 0.5;
    // at exactly one length the glow is 1.
    const double phase = std::fmod(elapsed, 2 * pulseSeconds) / pulseSeconds; // 0…2
    const double leg = phase <= 1 ? phase : 2 - phase;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * leg);
}

void WelcomeMenuBarMock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The mock is offset by the glow room only at the top and left; sizeHint adds that room on
    // both sides, so there is space around the whole bar.
    paintWelcomeMenuBarMock(painter, QRectF(rect()).adjusted(mockGlowRoom, mockGlowRoom, 0, 0), glow());
}

// ---- The dashboard

namespace {
QFont dashTitleFont()
{
    return font(12, QFont::DemiBold);
}
QFont dashValueFont()
{
    return font(13, QFont::DemiBold);
}
QFont dashLabelFont()
{
    return font(6.5, QFont::DemiBold, 0.8);
}
QFont dashWallFont()
{
    return font(7.5, QFont::DemiBold, 1.1);
}
QFont dashFootFont()
{
    return font(8.5);
}
qreal dashTileHeight()
{
    return 7 + lineHeight(dashValueFont()) + 2 + lineHeight(dashLabelFont()) + 7;
}
qreal dashWallHeight()
{
    return 9 + lineHeight(dashWallFont()) + 6 + 13 + 9;
}
qreal dashCardHeight()
{
    // The same sums the painter steps through: padding, title, tiles, hour wall and footer line.
    return 14 + lineHeight(dashTitleFont()) + 9 + dashTileHeight() + 9 + dashWallHeight() + 9
        + lineHeight(dashFootFont()) + 14;
}
// Room around the card for its shadow (radius 18, 8 down); the sides give less, the step is narrow.
constexpr qreal dashSide = 12;
constexpr qreal dashTop = 4;
constexpr qreal dashBottom = 20;
} // namespace

void paintWelcomeDashboard(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(rect.left(), rect.top(), WelcomeDashboard::width, dashCardHeight());
    const QPainterPath shape = continuousRoundedRect(card, 13);
    paintShadow(painter, shape, DarkUI::black(0.45), 18, QPointF(0, 8));
    painter.fillPath(shape, withOpacity(colorFromHexRGB(0x0A0A0F), 0.9));
    QLinearGradient sheen(
        QPointF(card.center().x(), card.top()), QPointF(card.center().x(), card.top() + 0.4 * card.height()));
    sheen.setColorAt(0, white(0.07));
    sheen.setColorAt(1, DarkUI::clear());
    painter.fillPath(shape, sheen);
    strokePath(painter, innerStrokeRoundedRect(card, 13, 1), white(0.12), 1);

    const qreal left = card.left() + 14;
    const qreal inner = WelcomeDashboard::width - 28;
    qreal y = card.top() + 14;
    text(painter, QRectF(left, y, inner, lineHeight(dashTitleFont())), QStringLiteral("Your hours"), dashTitleFont(),
        white(0.92));
    y += lineHeight(dashTitleFont()) + 9;

    const QString values[] = { QStringLiteral("1.2 h"), QStringLiteral("6.8 h"), QStringLiteral("34 h") };
    const QString labels[] = { QStringLiteral("TODAY"), QStringLiteral("THIS WEEK"), QStringLiteral("ALL TIME") };
    // Three tiles share the inner width, with two gaps of 7 between them.
    const qreal tileWidth = (inner - 2 * 7) / 3;
    for (int i = 0; i < 3; ++i) {
        const QRectF tile(left + i * (tileWidth + 7), y, tileWidth, dashTileHeight());
        painter.fillPath(continuousRoundedRect(tile, 8), white(0.05));
        painter.setFont(dashValueFont());
        painter.setPen(white(1));
        TabularText::draw(painter,
            QRectF(tile.left() + 9, tile.top() + 7, tile.width() - 18, lineHeight(dashValueFont())),
            Qt::AlignLeft | Qt::AlignVCenter, values[i]);
        text(painter,
            QRectF(tile.left() + 9, tile.top() + 7 + lineHeight(dashValueFont()) + 2, tile.width() - 18,
                lineHeight(dashLabelFont())),
            labels[i], dashLabelFont(), white(0.5));
    }
    y += dashTileHeight() + 9;

    const QRectF wall(left, y, inner, dashWallHeight());
    painter.fillPath(continuousRoundedRect(wall, 8), white(0.05));
    text(painter, QRectF(wall.left() + 9, wall.top() + 9, wall.width() - 18, lineHeight(dashWallFont())),
        QStringLiteral("HOUR WALL"), dashWallFont(), white(0.5));
    static constexpr quint32 dots[] = { 0x7A78FF, 0x7A78FF, 0xBF5AF2, 0xFF375F, 0x7A78FF, 0x30D158 };
    const qreal dotTop = wall.top() + 9 + lineHeight(dashWallFont()) + 6;
    // Ten dots at steps of 19 (13 plus 6): the first six take the table's colours with a soft
    // glow, and the last four are empty outlines.
    for (int i = 0; i < 10; ++i) {
        const QRectF dot(wall.left() + 9 + i * (13 + 6), dotTop, 13, 13);
        QPainterPath circle;
        circle.addEllipse(dot);
        if (i < 6) {
            const QColor color = colorFromHexRGB(dots[i]);
            paintShadow(painter, circle, withOpacity(color, 0.55), 3);
            painter.fillPath(circle, color);
            strokePath(painter, innerStrokeEllipse(dot, 0.8), white(0.20), 0.8);
        } else {
            painter.fillPath(circle, white(0.06));
            strokePath(painter, innerStrokeEllipse(dot, 0.8), white(0.12), 0.8);
        }
    }
    y += dashWallHeight() + 9;
    text(painter, QRectF(left, y, inner, lineHeight(dashFootFont())),
        QStringLiteral("A sample. Yours is one click away."), dashFootFont(), white(0.5));
    painter.restore();
}

namespace {
// Fades in while growing from `fromScale` to full size, on the entrance spring of the sample cards.
class SampleEntrance final : public Entrance {
public:
    // The card draws its own look: its step fades in through a graphics effect, which cannot hold another.
    SampleEntrance(QWidget* content, MotionClock& clock, double delay, double fromScale)
        : Entrance(content, clock, delay, Spring::fromResponse(0.42, 0.72), Drawing::byContent)
        , m_fromScale(fromScale)
    {
    }
    EntranceLook lookAt(double progress) const override
    {
        EntranceLook look;
        // Progress 0 is invisible at fromScale, and progress 1 is opaque at full size. For the
        // dashboard's 0.88, progress 0.5 gives 0.88 + 0.12 × 0.5 = 0.94. Opacity is clamped but
        // the scale is not, so progress past 1 draws the card slightly larger than full size.
        look.opacity = std::clamp<qreal>(progress, 0, 1);
        look.scaleX = look.scaleY = m_fromScale + (1 - m_fromScale) * progress;
        return look;
    }

private:
    double m_fromScale;
};

// Paints the card with its entrance's look of the moment: while it moves, as one picture faded and scaled about its
// middle (so its overlapping parts fade together), and plainly once it is in place. Nothing before it is shown.
void paintEntering(QWidget& card, const Entrance& entrance, const std::function<void(QPainter&)>& draw)
{
    const EntranceLook look = entrance.look();
    if (look.opacity <= 0)
        return;
    // Once in place the card is painted directly, with no offscreen copy.
    if (look.isFinal()) {
        QPainter painter(&card);
        draw(painter);
        return;
    }
    // The offscreen picture is made at the device pixel ratio, so the faded, scaled card keeps
    // full resolution.
    const qreal ratio = card.devicePixelRatioF();
    QPixmap picture((QSizeF(card.size()) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter inner(&picture);
        draw(inner);
    }
    QPainter painter(&card);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(std::min<qreal>(look.opacity, 1));
    // Combined with the painter's current transform rather than replacing it.
    painter.setTransform(look.transform(QRectF(card.rect())), true);
    painter.drawPixmap(0, 0, picture);
}
} // namespace

WelcomeDashboard::WelcomeDashboard(MotionClock& clock, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("welcomeDashboard"));
    setAccessibleName(QStringLiteral("A sample of the Your hours dashboard: totals for today, this week and all "
                                     "time, and the hour wall"));
    setFixedSize(sizeHint());
    m_entrance = new SampleEntrance(this, clock, 0.15, 0.88);
}

qreal WelcomeDashboard::height()
{
    return dashCardHeight();
}

QSize WelcomeDashboard::sizeHint() const
{
    return QSize(
        static_cast<int>(width + 2 * dashSide), static_cast<int>(std::ceil(dashTop + dashCardHeight() + dashBottom)));
}

void WelcomeDashboard::paintEvent(QPaintEvent*)
{
    paintEntering(*this, *m_entrance,
        [](QPainter& painter) { paintWelcomeDashboard(painter, QRectF(dashSide, dashTop, width, dashCardHeight())); });
}

// ---- The panel behind the brick

QList<WelcomeBrickMap::Entry> WelcomeBrickMap::entries()
{
    // Ids 1 to 5 match the badges that paintWelcomeBrickMap places beside the panel's blocks.
    return {
        { 1, QStringLiteral("Your modes"), QStringLiteral("pick one, or switch mid-session") },
        { 2, QStringLiteral("The button"), Vocabulary::adapt(QStringLiteral("the same thing \u2318\u2325B does")) },
        { 3, QStringLiteral("Dashboard"), QStringLiteral("your wall and your totals") },
        { 4, QStringLiteral("Wrapped"), QStringLiteral("the card you can share") },
        { 5, QStringLiteral("Notes & Settings"), QStringLiteral("what you wrote, and every switch") },
    };
}

namespace {
// The badges reach into this much room left of the panel.
constexpr qreal badgeRoom = 20;
constexpr qreal panelInset = 10;
constexpr qreal panelContent = WelcomeBrickMap::panelWidth - 2 * panelInset;
QFont brickCaptionFont()
{
    return font(6.5, QFont::DemiBold, 0.8);
}
QFont brickChipFont()
{
    return font(8, QFont::DemiBold);
}
QFont brickRowFont()
{
    return font(8.5, QFont::Medium);
}
QFont brickHintFont()
{
    return font(7, QFont::Medium);
}
QFont brickHeaderFont()
{
    return font(8.5, QFont::DemiBold);
}
QFont legendTitleFont()
{
    return font(11.5, QFont::DemiBold);
}
QFont legendDetailFont()
{
    return font(10.5, QFont::Medium);
}
qreal brickChipHeight()
{
    return 3.5 + lineHeight(brickChipFont()) + 3.5;
}
qreal brickRowHeight()
{
    return 5 + lineHeight(brickRowFont()) + 5;
}
qreal brickBlockOneHeight(qsizetype chips)
{
    // The same 60 minimum and spacing of 4 that the painter's chip grid uses.
    const GridShape grid = gridShape(panelContent, 60, 4);
    const auto rows = static_cast<qreal>((chips + grid.columns - 1) / grid.columns);
    const qreal gridHeight = rows == 0 ? 0 : rows * brickChipHeight() + (rows - 1) * 4;
    return lineHeight(brickCaptionFont()) + 5 + gridHeight;
}
qreal brickPanelHeight(qsizetype chips)
{
    // Mirrors the painter step by step: inset, the 14 header and 8, block one and 8, the 24 button
    // with 8 and an extra 1, the REVIEW caption and 8, Dashboard and 8, Wrapped and 8, Notes and
    // Settings with 3 between them, then the inset.
    return panelInset + 14 + 8 + brickBlockOneHeight(chips) + 8 + 24 + 8 + 1 + lineHeight(brickCaptionFont()) + 8
        + brickRowHeight() + 8 + brickRowHeight() + 8 + (2 * brickRowHeight() + 3) + panelInset;
}
qreal legendDetailHeight(const QString& detail, qreal width)
{
    // Measured in a box 1000 high and at least 1 wide, so a legend with no width still gets a
    // height.
    return std::ceil(QFontMetricsF(legendDetailFont())
                         .boundingRect(QRectF(0, 0, std::max<qreal>(1, width), 1000), Qt::TextWordWrap, detail)
                         .height());
}
qreal legendEntryHeight(const WelcomeBrickMap::Entry& entry, qreal width)
{
    // An entry is at least as tall as its 15 badge; its detail wraps in the width left after the
    // badge and an 8 gap.
    return std::max<qreal>(15, lineHeight(legendTitleFont()) + 1 + legendDetailHeight(entry.detail, width - 15 - 8));
}
qreal legendMinHeight(qreal width)
{
    qreal height = 0;
    const auto all = WelcomeBrickMap::entries();
    for (const auto& entry : all)
        height += legendEntryHeight(entry, width);
    return height + static_cast<qreal>(all.size() - 1) * 12;
}
void paintBadge(QPainter& painter, const QPointF& topLeft, int number)
{
    const QRectF box(topLeft, QSizeF(15, 15));
    QPainterPath circle;
    circle.addEllipse(box);
    painter.fillPath(circle, DarkUI::accent());
    strokePath(painter, innerStrokeEllipse(box, 1.5), DarkUI::black(0.35), 1.5);
    text(painter, box, QString::number(number), font(8, QFont::Bold), white(1), Qt::AlignCenter);
}
} // namespace

void paintWelcomeBrickMap(QPainter& painter, const QRectF& rect, const QList<Skill>& skills)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the first four skills become chips.
    const QList<Skill> chips = skills.first(std::min<qsizetype>(skills.size(), 4));
    const QRectF panel(
        rect.left() + badgeRoom, rect.top(), WelcomeBrickMap::panelWidth, brickPanelHeight(chips.size()));
    painter.fillPath(continuousRoundedRect(panel, 12), DarkUI::black(0.6));
    strokePath(painter, innerStrokeRoundedRect(panel, 12, 1), white(0.10), 1);

    const qreal left = panel.left() + panelInset;
    qreal y = panel.top() + panelInset;
    const auto badgeAt = [&](qreal blockTop, qreal blockHeight, int number) {
        // Badges sit at left - 19, which is 9 outside the panel since left is 10 inside it, and
        // are centred on their block: a 24-high block at y puts the badge's top at y + 4.5.
        paintBadge(painter, QPointF(left - 19, blockTop + blockHeight / 2 - 7.5), number);
    };

    // Header.
    painter.save();
    // The brick is drawn about its own centre, scaled to 0.7 of the 14 header box, which makes it
    // 9.8 across.
    painter.translate(left + 7, y + 7);
    painter.scale(0.7 * 14 / MenuBarIcon::pointSize, 0.7 * 14 / MenuBarIcon::pointSize);
    paintBrick(painter,
        QRectF(-MenuBarIcon::pointSize / 2.0, -MenuBarIcon::pointSize / 2.0, MenuBarIcon::pointSize,
            MenuBarIcon::pointSize),
        white(0.9));
    painter.restore();
    text(painter, QRectF(left + 14 + 6, y, panelContent - 20, 14), QStringLiteral("Ready to focus"), brickHeaderFont(),
        white(0.85));
    y += 14 + 8;

    // Block 1: the modes.
    const qreal blockOne = brickBlockOneHeight(chips.size());
    text(painter, QRectF(left, y, panelContent, lineHeight(brickCaptionFont())), QStringLiteral("CHOOSE A MODE"),
        brickCaptionFont(), white(0.35));
    const GridShape grid = gridShape(panelContent, 60, 4);
    const qreal gridTop = y + lineHeight(brickCaptionFont()) + 5;
    for (qsizetype i = 0; i < chips.size(); ++i) {
        const QRectF chip(left + static_cast<qreal>(i % grid.columns) * (grid.cellWidth + 4),
            gridTop + static_cast<qreal>(i / grid.columns) * (brickChipHeight() + 4), grid.cellWidth,
            brickChipHeight());
        painter.fillPath(capsule(chip), white(0.08));
        disc(painter, QPointF(chip.left() + 6 + 2.25, chip.center().y()), 4.5, colorFromHexRGB(chips[i].hexRGB()));
        text(painter, QRectF(chip.left() + 6 + 4.5 + 4, chip.top(), chip.width() - 6 - 4.5 - 4 - 6, chip.height()),
            chips[i].name(), brickChipFont(), white(0.78));
    }
    badgeAt(y, blockOne, 1);
    y += blockOne + 8;

    // Block 2: the button.
    const QRectF button(left, y, panelContent, 24);
    QLinearGradient fill(button.topLeft(), button.bottomLeft());
    fill.setColorAt(0, withOpacity(DarkUI::accent(), 0.95));
    fill.setColorAt(1, withOpacity(DarkUI::accent(), 0.70));
    painter.fillPath(continuousRoundedRect(button, 6), fill);
    const QString enter = QStringLiteral("Enter Forvale");
    const qreal labelWidth = 5 + 5 + advance(brickHeaderFont(), enter);
    // The label's width is a 5 dot, a 5 gap and the text, and the whole label is centred on the
    // button.
    const qreal labelLeft = button.center().x() - labelWidth / 2;
    disc(painter, QPointF(labelLeft + 2.5, button.center().y()), 5, white(0.9));
    text(
        painter, QRectF(labelLeft + 10, button.top(), labelWidth, button.height()), enter, brickHeaderFont(), white(1));
    badgeAt(y, 24, 2);
    y += 24 + 8 + 1;

    text(painter, QRectF(left, y, panelContent, lineHeight(brickCaptionFont())), QStringLiteral("REVIEW"),
        brickCaptionFont(), white(0.35));
    y += lineHeight(brickCaptionFont()) + 8;

    const auto reviewRow = [&](qreal top, const QString& title, const QString& hint) {
        const QRectF row(left, top, panelContent, brickRowHeight());
        painter.fillPath(continuousRoundedRect(row, 5), white(0.05));
        text(painter, row.adjusted(7, 0, -7, 0), title, brickRowFont(), white(0.80));
        // Wrapped and Notes pass no hint, so only their title is drawn.
        if (!hint.isEmpty())
            text(painter, row.adjusted(7, 0, -7, 0), hint, brickHintFont(), white(0.35),
                Qt::AlignRight | Qt::AlignVCenter);
    };
    reviewRow(y, QStringLiteral("Dashboard"), Vocabulary::adapt(QStringLiteral("\u2318D")));
    badgeAt(y, brickRowHeight(), 3);
    y += brickRowHeight() + 8;
    reviewRow(y, QStringLiteral("Wrapped"), {});
    badgeAt(y, brickRowHeight(), 4);
    y += brickRowHeight() + 8;
    reviewRow(y, QStringLiteral("Notes"), {});
    reviewRow(y + brickRowHeight() + 3, QStringLiteral("Settings"), Vocabulary::adapt(QStringLiteral("\u2318,")));
    // Badge 5 is centred on Notes and Settings together.
    badgeAt(y, 2 * brickRowHeight() + 3, 5);

    // The legend beside the panel, its lines spread over the height, never closer than 12.
    const qreal legendLeft = panel.right() + 16;
    const qreal legendWidth = std::max<qreal>(0, rect.right() - legendLeft);
    // The legend spreads over whichever is taller, the panel or the given rectangle.
    const qreal height = std::max(panel.height(), rect.height());
    const auto all = WelcomeBrickMap::entries();
    const auto gaps = static_cast<qreal>(all.size() - 1);
    // legendMinHeight without its 12-wide gaps is the entries' own height, and whatever height
    // remains is shared among the gaps. A height of 400 with 200 of entries and four gaps gives 50
    // each, and never less than 12.
    const qreal gap = std::max<qreal>(12, (height - (legendMinHeight(legendWidth) - gaps * 12)) / gaps);
    qreal ly = rect.top();
    for (const auto& entry : all) {
        paintBadge(painter, QPointF(legendLeft, ly), entry.id);
        const qreal textLeft = legendLeft + 15 + 8;
        const qreal textWidth = legendWidth - 15 - 8;
        text(painter, QRectF(textLeft, ly, textWidth, lineHeight(legendTitleFont())), entry.title, legendTitleFont(),
            white(0.9), Qt::AlignLeft | Qt::AlignTop);
        painter.setFont(legendDetailFont());
        painter.setPen(white(0.5));
        const qreal detailTop = ly + lineHeight(legendTitleFont()) + 1;
        painter.drawText(QRectF(textLeft, detailTop, textWidth, legendDetailHeight(entry.detail, textWidth)),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, entry.detail);
        ly += legendEntryHeight(entry, legendWidth) + gap;
    }
    painter.restore();
}

WelcomeBrickMap::WelcomeBrickMap(QList<Skill> skills, QWidget* parent)
    : QWidget(parent)
    , m_skills(std::move(skills))
{
    setObjectName(QStringLiteral("welcomeBrickMap"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSizePolicy(policy);
}

QSize WelcomeBrickMap::sizeHint() const
{
    // The height hint uses the current width, with at least 140 for the legend, because wrapped
    // details grow taller as the legend narrows. The width hint asks for a 200-wide legend.
    const qreal legendWidth = std::max<qreal>(140, width() - badgeRoom - panelWidth - 16);
    const qreal height = std::max(brickPanelHeight(chipSkills().size()), legendMinHeight(legendWidth));
    return QSize(static_cast<int>(badgeRoom + panelWidth + 16 + 200), static_cast<int>(std::ceil(height)));
}

QSize WelcomeBrickMap::minimumSizeHint() const
{
    // The same as sizeHint's width with the legend cut to 140.
    return QSize(static_cast<int>(badgeRoom + panelWidth + 16 + 140), sizeHint().height());
}

void WelcomeBrickMap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintWelcomeBrickMap(painter, QRectF(rect()), m_skills);
}

// ---- The poster

namespace {
QFont posterKickerFont()
{
    return font(9, QFont::DemiBold, 1.8);
}
QFont posterTotalsFont()
{
    return font(11);
}
QFont posterFootFont()
{
    return font(9.5);
}
qreal posterHeroHeight()
{
    return lineHeight(WrappedFonts::hero(36));
}
qreal posterCardHeight()
{
    // Mirrors the painter, including three bars 10 high with two gaps of 6 between them.
    return 20 + lineHeight(posterKickerFont()) + 9 + posterHeroHeight() + 9 + lineHeight(posterTotalsFont()) + 9 + 2
        + 24 + 9 + 5 + (3 * 10 + 2 * 6) + 9 + 7 + lineHeight(posterFootFont()) + 20;
}
// Room for the tilt and the shadow (radius 24, 10 down), kept small: the step is short.
constexpr qreal posterSide = 10;
constexpr qreal posterTop = 6;
constexpr qreal posterBottom = 14;
} // namespace

void paintWelcomePoster(QPainter& painter, const QRectF& rect, qreal tilt)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(rect.left(), rect.top(), WelcomePoster::width, posterCardHeight());
    // Rotates by the tilt about the card's centre, so everything drawn after it, shadow included,
    // is turned.
    painter.translate(card.center());
    painter.rotate(tilt);
    painter.translate(-card.center());

    const QPainterPath shape = continuousRoundedRect(card, 16);
    paintShadow(painter, shape, DarkUI::black(0.5), 24, QPointF(0, 10));
    painter.fillPath(shape, colorFromHexRGB(0x08080C));
    QLinearGradient violet(card.topLeft(), card.center());
    violet.setColorAt(0, withOpacity(DarkUI::accent(), 0.30));
    violet.setColorAt(1, DarkUI::clear());
    painter.fillPath(shape, violet);
    QLinearGradient purple(card.center(), card.bottomRight());
    purple.setColorAt(0, DarkUI::clear());
    purple.setColorAt(1, withOpacity(colorFromHexRGB(0xBF5AF2), 0.24));
    painter.fillPath(shape, purple);
    strokePath(painter, innerStrokeRoundedRect(card, 16, 1), white(0.12), 1);

    const qreal left = card.left() + 24;
    const qreal inner = WelcomePoster::width - 48;
    qreal y = card.top() + 20;
    const auto centred = Qt::AlignHCenter | Qt::AlignVCenter;
    text(painter, QRectF(left, y, inner, lineHeight(posterKickerFont())), QStringLiteral("YOUR WEEK, IN FULL"),
        posterKickerFont(), withOpacity(glassLightened(DarkUI::accent(), 0.45), 0.95), centred);
    y += lineHeight(posterKickerFont()) + 9;

    // The builder type in the title font, filled with the violet-to-purple gradient.
    const QFont hero = WrappedFonts::hero(36);
    const QString name = QStringLiteral("Night Owl");
    const qreal nameWidth = advance(hero, name);
    QPainterPath glyphs;
    // The name becomes glyph outlines set one ascent below the line's top, filled with a gradient
    // that spans exactly the name's width and is centred on the card.
    glyphs.addText(QPointF(card.center().x() - nameWidth / 2, y + QFontMetricsF(hero).ascent()), hero, name);
    QLinearGradient nameFill(
        QPointF(card.center().x() - nameWidth / 2, 0), QPointF(card.center().x() + nameWidth / 2, 0));
    nameFill.setColorAt(0, DarkUI::accent());
    nameFill.setColorAt(1, colorFromHexRGB(0xBF5AF2));
    painter.fillPath(glyphs, nameFill);
    y += posterHeroHeight() + 9;

    painter.setFont(posterTotalsFont());
    painter.setPen(white(0.72));
    TabularText::draw(painter, QRectF(left, y, inner, lineHeight(posterTotalsFont())), centred,
        QStringLiteral("11.4 h across 19 sessions"));
    y += lineHeight(posterTotalsFont()) + 9 + 2;

    static constexpr qreal levels[] = { 0.78, 0.35, 1.0, 0.55, 1.0, 0, 0.35 };
    for (int i = 0; i < 7; ++i) {
        // weekTile gives positions relative to the card, and they are moved to the card's corner
        // here, so the painter and any other caller of weekTile agree.
        const QRectF tile = WelcomePoster::weekTile(i).translated(card.topLeft());
        const QPainterPath tileShape = continuousRoundedRect(tile, 6);
        const qreal level = levels[i];
        // Tiles 2 and 4, the full ones, get an accent glow.
        if (i == 2 || i == 4)
            paintShadow(painter, tileShape, withOpacity(DarkUI::accent(), 0.55), 5);
        if (level > 0) {
            // The fill runs from 0.25 upward with the level: level 1 is fully opaque, 0.35 gives
            // about 0.51, and level 0 is drawn as an empty tile.
            painter.fillPath(tileShape, withOpacity(DarkUI::accent(), 0.75 * level + 0.25));
            strokePath(painter, innerStrokeRoundedRect(tile, 6, 1), white(0.14 * level + 0.1), 1);
        } else {
            painter.fillPath(tileShape, white(0.06));
            strokePath(painter, innerStrokeRoundedRect(tile, 6, 1), white(0.09), 1);
        }
    }
    // The 24 tile row, 9, and 5 more before the bars.
    y += 24 + 9 + 5;

    struct Bar {
        quint32 hex;
        qreal fraction;
    };
    static constexpr Bar bars[] = { { 0x7A78FF, 0.86 }, { 0xFF375F, 0.38 }, { 0x30D158, 0.24 } };
    for (const Bar& bar : bars) {
        const QRectF track(left, y, inner, 10);
        painter.fillPath(capsule(track), white(0.06));
        // The filled part is the bar's fraction of the inner width, over a full-width track.
        const QRectF filled(left, y, bar.fraction * inner, 10);
        const QColor color = colorFromHexRGB(bar.hex);
        QLinearGradient barFill(filled.topLeft(), filled.bottomLeft());
        barFill.setColorAt(0, glassLightened(color, 0.25));
        barFill.setColorAt(1, color);
        painter.fillPath(capsule(filled), barFill);
        y += 10 + 6;
    }
    // The loop leaves one spacing of 6 too many after the last bar; it is taken back before the 9
    // + 7 down to the footer.
    y += -6 + 9 + 7;
    text(painter, QRectF(left, y, inner, lineHeight(posterFootFont())),
        QStringLiteral("A sample. Yours builds itself this week."), posterFootFont(), white(0.5), centred);
    painter.restore();
}

WelcomePoster::WelcomePoster(MotionClock& clock, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("welcomePoster"));
    setAccessibleName(
        QStringLiteral("A sample weekly Wrapped: builder type Night Owl, a week of day tiles, and hours by category"));
    // A short window gets a slightly smaller poster rather than a cut one.
    setFixedWidth(sizeHint().width());
    // Lets the poster shrink to three quarters of its natural height; paintEvent scales the
    // drawing to match.
    setMinimumHeight(sizeHint().height() * 3 / 4);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    m_entrance = new SampleEntrance(this, clock, 0.12, 0.86);
}

QRectF WelcomePoster::weekTile(int index)
{
    const qreal top
        = 20 + lineHeight(posterKickerFont()) + 9 + posterHeroHeight() + 9 + lineHeight(posterTotalsFont()) + 9 + 2;
    const qreal rowWidth = 7 * 24 + 6 * 6;
    // Seven 24 tiles with 6 between them span 204, centred on the card. Each tile starts 30 after
    // the one before, so index 6 starts at width / 2 + 78.
    return QRectF(width / 2.0 - rowWidth / 2 + index * 30, top, 24, 24);
}

qreal WelcomePoster::height()
{
    return posterCardHeight();
}

qreal WelcomePoster::tilt() const
{
    // The resting tilt applies only once the entrance has shown the poster; before that it is
    // drawn upright.
    return m_entrance->isShown() ? restingTilt : 0;
}

QSize WelcomePoster::sizeHint() const
{
    return QSize(static_cast<int>(width + 2 * posterSide),
        static_cast<int>(std::ceil(posterTop + posterCardHeight() + posterBottom)));
}

void WelcomePoster::paintEvent(QPaintEvent*)
{
    // The picture shrinks only when the widget is shorter than its natural height and never grows:
    // at three quarters of that height it draws at 0.75. The translations keep it centred
    // horizontally.
    const qreal scale = std::min<qreal>(1, qreal(QWidget::height()) / sizeHint().height());
    const QSize natural = sizeHint();
    // The tilt is read once, before the drawing function runs.
    const qreal drawnTilt = tilt();
    paintEntering(*this, *m_entrance, [this, scale, natural, drawnTilt](QPainter& painter) {
        painter.translate(QWidget::width() / 2.0, 0);
        painter.scale(scale, scale);
        painter.translate(-natural.width() / 2.0, 0);
        paintWelcomePoster(painter, QRectF(posterSide, posterTop, width, posterCardHeight()), drawnTilt);
    });
}

} // namespace forvale
