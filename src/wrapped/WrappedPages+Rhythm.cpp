// The recap's rhythm page (map, fact boxes, hour wall) and its "when" page (start chart and peak hour).
#include "wrapped/WrappedPages.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/GlassDot.h"
#include "kit/Overhang.h"
#include "kit/PlainLabel.h"
#include "kit/Shapes.h"
#include "kit/Surfaces.h"
#include "kit/WrappedFonts.h"
#include "kit/ElidedLabel.h"
#include "recap/WrappedStats.h"
#include "tracking/DashFormat.h"
#include "kit/Entrance.h"
#include "wrapped/HourLabel.h"
#include "wrapped/PulseRing.h"
#include "wrapped/RhythmMap.h"
#include "wrapped/StartRhythmChart.h"
#include "wrapped/WrappedCardChrome.h"
#include "wrapped/WrappedPageTexts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace forvale::WrappedPages {

namespace {

// Builds a 1-point-high divider. Qt paints the palette's Window colour over the widget only when
// autoFillBackground is set, so without that call the rule would be invisible. The rhythm page,
// the hour wall and the when page each use it.
QWidget* hairlineRule()
{
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, DarkUI::hairline());
    line->setPalette(palette);
    return line;
}

// A fact of the rhythm page: its label, its value in the hero font and a small line under it, on a glass box at
// least 88 high. A long label shrinks to 80 % and a long value to 60 % before either is cut.
class FactBox final : public QWidget {
public:
    // Stacks the heading, the figure and the caller's subline in one column; adding the subline to
    // the layout reparents it into the box. The trailing stretch keeps all three at the top when
    // the box is taller than its content. The Expanding horizontal policy lets the boxes of a row
    // share the width.
    FactBox(const QString& label, const QString& value, const QColor& tint, QWidget* subline)
    {
        setObjectName(QStringLiteral("factBox"));
        setMinimumHeight(88);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(11, 11, 11, 11);
        column->setSpacing(4);
        QFont labelFont = DarkUI::font(9, QFont::DemiBold);
        labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
        auto* heading = new ElidedLabel(label);
        heading->setObjectName(QStringLiteral("factLabel"));
        heading->setFont(labelFont);
        // Uses the same lightened, 95 % opaque tint as a tinted kicker, so fact labels match the
        // page heading's colour.
        heading->setColor(withOpacity(glassLightened(tint, 0.35), 0.95));
        heading->setMinimumScale(0.8);
        column->addWidget(heading);
        auto* figure = new ElidedLabel(value);
        figure->setObjectName(QStringLiteral("factValue"));
        figure->setFont(WrappedFonts::hero(25));
        figure->setColor(Qt::white);
        figure->setMinimumScale(0.6);
        column->addWidget(figure);
        column->addWidget(subline);
        column->addStretch(1);
    }

protected:
    // Paints three layers in order: a 5 % white fill, a sheen over that fill, then the hairline
    // outline last so it lies over both.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect());
        const QPainterPath shape = continuousRoundedRect(area, 12);
        painter.fillPath(shape, DarkUI::white(0.05));
        // The gradient runs straight down from the top edge to the vertical centre. Below the
        // centre Qt's default pad spread repeats the last stop, which is clear, so only the upper
        // half gets the sheen.
        QLinearGradient sheen(area.topLeft(), QPointF(area.left(), area.center().y()));
        sheen.setColorAt(0, DarkUI::white(0.06));
        sheen.setColorAt(1, DarkUI::clear());
        painter.fillPath(shape, sheen);
        strokePath(painter, innerStrokeRoundedRect(area, 12, 1), DarkUI::hairline(), 1);
    }
};

// The peak hour in a capsule of the accent.
class PeakCapsule final : public QWidget {
public:
    // The capsule's size comes from its own text. The width is the text advance plus 28 and the
    // height is the font height plus 14, each rounded up so truncation to int cannot clip the
    // text. For example, an advance of 61.3 and a height of 13.2 give 90 × 28. The text is
    // painted, not held in a child label, so it is also set as the accessible name.
    PeakCapsule(QString text, QFont font, QColor accent)
        : m_text(std::move(text))
        , m_font(font)
        , m_accent(accent)
    {
        setAccessibleName(m_text);
        const QFontMetricsF metrics(m_font);
        setFixedSize(int(std::ceil(metrics.horizontalAdvance(m_text) + 28)), int(std::ceil(metrics.height() + 14)));
    }
    const QString& text() const { return m_text; }

protected:
    // Fills the capsule with the accent at 8 %, strokes it at 35 %, then draws the lightened
    // accent text centred in the whole rect.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect());
        painter.fillPath(capsule(area), withOpacity(m_accent, 0.08));
        strokePath(painter, innerStrokeCapsule(area, 1), withOpacity(m_accent, 0.35), 1);
        painter.setFont(m_font);
        painter.setPen(glassLightened(m_accent, 0.4));
        painter.drawText(area, Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QFont m_font;
    QColor m_accent;
};

// Makes an ElidedLabel in a DarkUI font, coloured white at the given alpha; used for fact-box
// sublines.
ElidedLabel* textLine(const QString& text, qreal size, QFont::Weight weight, qreal alpha)
{
    auto* label = new ElidedLabel(text);
    label->setFont(DarkUI::font(size, weight));
    label->setColor(DarkUI::white(alpha));
    return label;
}

// Builds the longest-session subline in two rows. The first is a dot in the skill's colour with
// the skill name; the skill comes from stats.longestSkill, not from the session. The second is the
// session's day, taken from its end time through the environment's calendar, so a session that
// crosses midnight is dated by the day it ended.
QWidget* longestSubline(const Session& longest, const WrappedStats& stats, const WrappedPageEnvironment& environment)
{
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const Skill& skill = stats.longestSkill;
    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    auto* dot = new GlassDot(colorFromHexRGB(skill.hexRGB()));
    dot->setFixedSize(6, 6);
    row->addWidget(dot);
    // The name gets stretch 1 so it takes the rest of the row, and a long name shortens instead of
    // pushing the dot.
    row->addWidget(textLine(skill.name(), 10.5, QFont::Medium, 0.68), 1);
    column->addLayout(row);
    ElidedLabel* date
        = textLine(WrappedPageTexts::pageDay(environment.calendar.localDate(longest.endedAt()), stats.period), 10,
            QFont::Normal, 0.48);
    date->setObjectName(QStringLiteral("longestDate"));
    // Tabular digits give every digit the same width.
    date->setTabularDigits(true);
    column->addWidget(date);
    return block;
}

// Builds the hour wall: a rule, a heading, a grid of at most the newest 48 hour dots in rows of
// 16, and a caption about the dots left out. Only the last dot shown gets a pulse ring.
QWidget* hourWall(const WrappedStats& stats, const WrappedPageEnvironment& environment)
{
    MotionClock& clock = environment.clock;
    constexpr int dotSize = 14;
    // Half the extra side the ring needs beyond the dot, rounded up by the +1 before integer
    // division. If sideFor(14) returned 29, this would be (29 − 14 + 1) / 2 = 8.
    const int ringRoom = (PulseRing::sideFor(dotSize) - dotSize + 1) / 2;
    const QMargins ringReach(ringRoom, ringRoom, ringRoom, ringRoom);
    auto* wall = new QWidget;
    wall->setObjectName(QStringLiteral("hourWall"));
    // The wall overhangs only left and right; the grid below overhangs on all four sides by the
    // same amount.
    setOverhang(wall, QMargins(ringRoom, 0, ringRoom, 0));
    auto* column = new QVBoxLayout(wall);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QWidget* line = hairlineRule();
    column->addWidget(line);
    cascade(line, 7, clock);
    QFont headingFont = DarkUI::font(10, QFont::DemiBold);
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    QLabel* heading = plainLabel(QStringLiteral("EVERY HOUR, ON THE WALL"), headingFont, DarkUI::white(0.45));
    column->addWidget(heading);
    cascade(heading, 8, clock);

    const qsizetype total = stats.hourDots.size();
    // Keeps the newest 48 entries. With 60 dots this is mid(12), which gives indexes 12 to 59;
    // with 48 or fewer, the start is clamped to 0 and every dot is kept.
    const QList<Totals::HourDot> shown = stats.hourDots.mid(std::max<qsizetype>(0, total - 48));
    // The dots' shadows and the newest dot's swelling ring take no room: each dot reaches past its 14-point cell, and
    // the grid and the wall past their edges, as far as the ring swells.
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("wallGrid"));
    setOverhang(grid, ringReach);
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setHorizontalSpacing(7);
    cells->setVerticalSpacing(8);
    cells->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (int i = 0; i < shown.size(); ++i) {
        const QColor color = colorFromHexRGB(quint32(shown.at(i).hexRGB));
        // Only the final shown dot counts as newest. It gets the ring's reach instead of the
        // shadow reach, and its fixed size grows by that reach around the 14-point dot.
        const bool newest = i == shown.size() - 1;
        auto* dot = new GlassDot(color, true);
        dot->setObjectName(QStringLiteral("wallDot"));
        const QMargins reach = newest ? ringReach : glassDotShadowReach();
        setOverhang(dot, reach);
        dot->setFixedSize(QSize(dotSize, dotSize).grownBy(reach));
        if (newest) {
            // Over the newest dot and part of it, so it pops in with the dot.
            auto* ring = new PulseRing(color, dotSize, clock, dot);
            ring->setObjectName(QStringLiteral("pulseRing"));
            ring->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The ring covers the dot's whole rect, including the grown margins, so its swelling
            // has room. Being transparent to the mouse, it lets clicks reach the dot.
            ring->setGeometry(dot->rect());
        }
        // Places dot i at row i / 16, column i % 16; for example, i = 37 lands in row 2, column 5.
        addOverhanging(cells, dot, i / 16, i % 16);
        // The third argument rises by 0.028 per dot, from 0.55 for the first dot to 1.866 for the
        // 48th, so the dots follow grid order.
        popIn(dot, 0, 0.55 + i * 0.028, 0.3, clock);
    }
    addOverhanging(column, grid);
    // The count dropped by the 48-dot cut: 12 for 60 dots, 0 when all of them fit.
    const qsizetype earlier = total - shown.size();
    const QString caption = WrappedPageTexts::hourWallCaption(int(earlier));
    QLabel* captionLabel = plainLabel(caption, DarkUI::font(11, QFont::Medium), DarkUI::white(0.50));
    captionLabel->setObjectName(QStringLiteral("wallCaption"));
    captionLabel->setWordWrap(true);
    column->addWidget(captionLabel);
    cascade(captionLabel, 9, clock);
    return wall;
}

} // namespace

// Builds the rhythm page: a kicker, the rhythm map, a rule, a row of up to three fact boxes, and
// the hour wall for shorter periods. The accent comes from the top skill or falls back to the
// default. The numbers passed to cascade rise down the page.
QWidget* rhythm(const WrappedStats& stats, const WrappedPageEnvironment& environment)
{
    MotionClock& clock = environment.clock;
    const QColor tone = accent(stats);
    QVBoxLayout* content = nullptr;
    WrappedCardChrome* card = topCard(tone, 14, content);
    card->setObjectName(QStringLiteral("rhythmPage"));

    QLabel* heading = kicker(QStringLiteral("YOUR RHYTHM"), tone);
    content->addWidget(heading);
    cascade(heading, 0, clock);

    // The map gets its own copy of the stats fields and environment values it draws from, together
    // with the page's accent.
    RhythmMap::Values values;
    values.period = stats.period;
    values.dayHours = stats.dayHours;
    values.dayColors = stats.dayColors;
    values.activeYears = stats.activeYears;
    values.accent = tone;
    values.calendar = environment.calendar;
    values.today = environment.today;
    values.style = environment.style;
    auto* map = new RhythmMap(values, clock);
    addOverhanging(content, map);
    cascade(map, 1, clock);
    // Only the all-time map gets an extra 12-point gap before the rule.
    if (stats.period == WrappedPeriod::allTime)
        content->addSpacing(12);
    QWidget* line = hairlineRule();
    content->addWidget(line);
    cascade(line, 3, clock);

    auto* facts = new QWidget;
    facts->setObjectName(QStringLiteral("factRow"));
    auto* row = new QHBoxLayout(facts);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    row->setAlignment(Qt::AlignTop);
    // Each box appears only when its data is worth showing, so the row may hold zero to three
    // boxes. Each box takes stretch 1 to share the width equally, and the row widget is added even
    // when empty. A biggest day of 0 hours is skipped, as is a longest session under 60 active
    // seconds. Only this box passes true to cascade.
    if (stats.biggestDay && stats.biggestDay->hours > 0) {
        auto* subline = textLine(
            WrappedPageTexts::weekdayPageDay(stats.biggestDay->day, stats.period), 10.5, QFont::Medium, 0.68);
        auto* box = new FactBox(QStringLiteral("BIGGEST DAY"),
            DashFormat::inlineHours(stats.biggestDay->hours, environment.style), tone, subline);
        row->addWidget(box, 1, Qt::AlignTop);
        cascade(box, 4, clock, true);
    }
    if (stats.longest && stats.longest->activeSeconds() >= 60) {
        auto* box = new FactBox(QStringLiteral("LONGEST SESSION"),
            DashFormat::sessionDuration(stats.longest->activeSeconds(), environment.style), tone,
            longestSubline(*stats.longest, stats, environment));
        row->addWidget(box, 1, Qt::AlignTop);
        cascade(box, 5, clock);
    }
    if (stats.typicalStart) {
        QLabel* subline
            = plainLabel(QStringLiteral("when sessions begin"), DarkUI::font(10.5, QFont::Medium), DarkUI::white(0.68));
        subline->setWordWrap(true);
        auto* box = new FactBox(QStringLiteral("TYPICAL START"), *stats.typicalStart, tone, subline);
        row->addWidget(box, 1, Qt::AlignTop);
        cascade(box, 6, clock);
    }
    content->addWidget(facts);

    // The hour wall is left out for month and all-time periods, and whenever there are no hour
    // dots.
    if (stats.period != WrappedPeriod::month && stats.period != WrappedPeriod::allTime && !stats.hourDots.isEmpty())
        addOverhanging(content, hourWall(stats, environment));
    return card;
}

// Builds the when page: a kicker, a headline, and, when start rhythm data exists, the start chart,
// the peak-hour capsule and an optional detail under a rule. Two stretches of 1 split the free
// height equally, so the chart and capsule sit between the headline and the detail. Without start
// data the headline is an empty string and only the first stretch remains.
QWidget* when(const WrappedStats& stats, const WrappedPageEnvironment& environment)
{
    MotionClock& clock = environment.clock;
    const QColor tone = accent(stats);
    QVBoxLayout* content = nullptr;
    WrappedCardChrome* card = topCard(tone, 14, content);
    card->setObjectName(QStringLiteral("whenPage"));
    // Same frame stretches as centredCard: the first item takes all spare height and the second
    // none.
    if (auto* frame = qobject_cast<QBoxLayout*>(card->layout())) {
        frame->setStretch(0, 1);
        frame->setStretch(1, 0);
    }
    QLabel* heading = kicker(QStringLiteral("WHEN YOU BUILD"), tone);
    content->addWidget(heading);
    cascade(heading, 0, clock);
    const std::optional<WrappedStats::StartRhythm>& rhythmOfStarts = stats.startRhythm;
    QLabel* headline = plainLabel(
        rhythmOfStarts ? rhythmOfStarts->headline : QString(), DarkUI::font(15, QFont::DemiBold), DarkUI::white(0.92));
    headline->setObjectName(QStringLiteral("whenHeadline"));
    headline->setWordWrap(true);
    content->addWidget(headline);
    cascade(headline, 1, clock);
    content->addStretch(1);
    if (rhythmOfStarts) {
        auto* chart = new StartRhythmChart(rhythmOfStarts->counts, tone, clock);
        addOverhanging(content, chart);
        cascade(chart, 2, clock);

        QFont peakFont = DarkUI::font(10.5, QFont::DemiBold);
        peakFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
        auto* peak = new PeakCapsule(
            WrappedPageTexts::peakLabel(rhythmOfStarts->peakHour, environment.calendar), peakFont, tone);
        peak->setObjectName(QStringLiteral("peakCapsule"));
        content->addWidget(peak, 0, Qt::AlignHCenter);
        popIn(peak, 0, 0.9, 0.8, clock);
        content->addStretch(1);
        if (rhythmOfStarts->detail) {
            QWidget* line = hairlineRule();
            content->addWidget(line);
            cascade(line, 3, clock);
            QLabel* detail = quietLine(*rhythmOfStarts->detail);
            detail->setObjectName(QStringLiteral("whenDetail"));
            content->addWidget(detail);
            cascade(detail, 4, clock);
        }
    }
    return card;
}

} // namespace forvale::WrappedPages
