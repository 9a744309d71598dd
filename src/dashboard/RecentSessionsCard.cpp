/*
 * Builds the "Recent sessions" card. It formats each run's end time and the heading's
 * count-and-total summary, lays each run out as a row, and shows either the rows or an offer to
 * start a first session. setContent refreshes the summary on every call but rebuilds the rows only
 * when their inputs change, then widens every row's end column to the widest one. The heading
 * switches between side by side and stacked whenever the summary or the width changes. wholeWidth
 * reports the narrowest width at which every piece shows uncut.
 */
#include "dashboard/RecentSessionsCard.h"

#include "dashboard/SectionHeader.h"
#include "kit/Color.h"
#include "kit/ColorDot.h"
#include "kit/DarkButton.h"
#include "kit/DarkUI.h"
#include "kit/PlainLabel.h"
#include "kit/ElidedLabel.h"
#include "platform/Vocabulary.h"
#include "tracking/DashFormat.h"
#include "tracking/LocaleCalendar.h"
#include "tracking/Skill.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace forvale {

namespace {

// Floor for the end column, so rows whose dates carry no year all share this one width.
constexpr int endColumnMinimumWidth = 96;
// Diameter of the skill's colour dot, as passed to ColorDot.
constexpr int dotSize = 6;

// Shared recipe for the rows' labels and the summary: an ElidedLabel owned by `parent`, with the
// given font, colour and tabular-digits setting.
ElidedLabel* elidedLabel(const QString& text, const QFont& font, const QColor& color, bool tabular, QWidget* parent)
{
    auto* label = new ElidedLabel(text, parent);
    label->setFont(font);
    label->setColor(color);
    label->setTabularDigits(tabular);
    return label;
}

} // namespace

QString sessionGroupEndText(const QDateTime& endedAt, int currentYear, const QLocale& locale)
{
    // One fixed pattern for every row; the month's abbreviation is the locale's. A run of another year says which,
    // so that last December never reads as this one.
    static const QString pattern = QStringLiteral("MMM d");
    // Converted before the year test, so the year compared is the one on the user's own calendar.
    // A run that ends late on the last day of a year in UTC can fall on the first day of the next
    // year locally.
    const QDateTime local = endedAt.toLocalTime();
    // Same year gives the fixed pattern, e.g. "Mar 3". Any other year, earlier or later, goes
    // through LocaleCalendar::dateWithYear.
    const QString date = local.date().year() == currentYear ? locale.toString(local.date(), pattern)
                                                            : LocaleCalendar::dateWithYear(locale, local.date());
    // "HH:mm" is 24-hour and zero-padded, so 9:05 in the morning reads "09:05".
    return date + LocaleCalendar::datePartSeparator(locale) + locale.toString(local.time(), QStringLiteral("HH:mm"));
}

QString recentSessionsSummary(qsizetype totalCount, qint64 totalSeconds, DurationStyle style)
{
    // A count of zero or less gives an empty string, which setContent takes as the cue to hide the
    // summary.
    if (totalCount < 1)
        return {};
    // Only a count of exactly 1 drops the plural "s": 1 gives "1 session", and 12 gives "12
    // sessions". A middle dot separates the count from the duration.
    return QString::number(totalCount) + QStringLiteral(" session")
        + (totalCount == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" \u00B7 ")
        + DashFormat::sessionDuration(totalSeconds, style);
}

SessionGroupRow::SessionGroupRow(
    const SessionGroup& group, const Skill& skill, DurationStyle style, int currentYear, QWidget* parent)
    : QWidget(parent)
    , m_group(group)
{
    // No margins, so the row's columns line up with the rest of the card's content.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    // The row's width starts from its own text. setContent later gives every row the widest row's
    // width.
    m_end = elidedLabel(
        sessionGroupEndText(group.endedAt, currentYear), DarkUI::font(11.5), DarkUI::white(0.6), true, this);
    m_end->setFixedWidth(endTextWidth());
    row->addWidget(m_end, 0, Qt::AlignVCenter);
    row->addWidget(new ColorDot(colorFromHexRGB(skill.hexRGB()), dotSize, this), 0, Qt::AlignVCenter);
    m_name = elidedLabel(skill.name(), DarkUI::font(12), DarkUI::white(0.85), false, this);
    m_name->setObjectName(QStringLiteral("runSkillName"));
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(m_name, 0, Qt::AlignVCenter);
    // The spacer is 4 minus the row's spacing (8, so -4). It is written in terms of spacing() so
    // that it follows any change to it.
    row->addSpacing(4 - row->spacing());
    // The stretch pushes the duration and the badge to the right edge, while the name keeps its
    // preferred width on the left.
    row->addStretch(1);

    m_duration = plainLabel(DashFormat::sessionDuration(group.seconds, style), DarkUI::font(11.5, QFont::Medium),
        DarkUI::white(0.85), this);
    row->addWidget(m_duration, 0, Qt::AlignVCenter);
    // The badge appears only when every session in the run was manual. Otherwise m_manual stays
    // null, which manualBadge() and the accessible name below both rely on.
    if (group.allManual) {
        m_manual = plainLabel(QStringLiteral("manual"), DarkUI::font(10.5), DarkUI::white(0.55), this);
        m_manual->setToolTip(Vocabulary::adapt(QStringLiteral("Hand-typed. Stays on this Mac, never verified.")));
        row->addWidget(m_manual, 0, Qt::AlignVCenter);
    }
    // Joined from the labels' own texts, so what a screen reader hears matches what is shown. The
    // word "manual" is added only when the badge exists.
    setAccessibleName(endText() + QStringLiteral(", ") + skillName() + QStringLiteral(", ") + durationText()
        + (m_manual ? QStringLiteral(", manual") : QString()));
}

QString SessionGroupRow::endText() const
{
    return m_end->text();
}

int SessionGroupRow::endTextWidth() const
{
    // Example: a date without a year that measures under 96 gets 96, while a wider date that
    // carries a year gets its own size-hint width.
    return std::max(endColumnMinimumWidth, m_end->sizeHint().width());
}

int SessionGroupRow::endColumnWidth() const
{
    // The label's actual width. After setEndColumnWidth, this is the width shared by every row.
    return m_end->width();
}

void SessionGroupRow::setEndColumnWidth(int width)
{
    // A fixed width, so the layout neither stretches nor squeezes the column away from the shared
    // width.
    m_end->setFixedWidth(width);
}

int SessionGroupRow::wholeWidth() const
{
    // Takes away only the part of the name that is wider than longestWholeName. A name hinting 200
    // takes 72 off the row's hint, while a name hinting 100 takes nothing off.
    return sizeHint().width() - std::max(0, m_name->sizeHint().width() - longestWholeName);
}

QString SessionGroupRow::skillName() const
{
    return m_name->text();
}

QString SessionGroupRow::durationText() const
{
    return m_duration->text();
}

// m_heading is created without a parent and is adopted when it is added to the content layout
// below. m_start belongs to m_emptyState, so the button shows and hides with it.
RecentSessionsCard::RecentSessionsCard(std::function<void()> onStart, QWidget* parent)
    : DashboardCard(parent)
    , m_onStart(std::move(onStart))
    , m_heading(new QBoxLayout(QBoxLayout::LeftToRight))
    , m_title(new SectionHeader(QStringLiteral("Recent sessions"), this))
    , m_summary(elidedLabel({}, DarkUI::font(11), DarkUI::white(0.55), true, this))
    , m_emptyState(new QWidget(this))
    , m_start(new DarkButton(DarkButtonStyle::Secondary, QStringLiteral("Start your first session"), m_emptyState))
    , m_rowsBox(new QWidget(this))
{
    contentLayout()->setSpacing(10);
    m_heading->setContentsMargins(0, 0, 0, 0);
    m_heading->addWidget(m_title, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_heading->addStretch(1);
    m_heading->addWidget(m_summary, 0, Qt::AlignLeft | Qt::AlignVCenter);
    contentLayout()->addLayout(m_heading);

    auto* empty = new QHBoxLayout(m_emptyState);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->setSpacing(10);
    empty->addWidget(m_start, 0, Qt::AlignVCenter);
    QLabel* hint = plainLabel(Vocabulary::adapt(QStringLiteral("\u2325\u2318B works from anywhere")), DarkUI::font(11),
        DarkUI::white(0.5), m_emptyState);
    hint->setWordWrap(true);
    empty->addWidget(hint, 1, Qt::AlignVCenter);
    contentLayout()->addWidget(m_emptyState);
    // An empty m_onStart makes the click do nothing.
    connect(m_start, &QPushButton::clicked, this, [this] {
        // A copy: starting a session may rebuild this card.
        if (const std::function<void()> start = m_onStart)
            start();
    });

    auto* rows = new QVBoxLayout(m_rowsBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    contentLayout()->addWidget(m_rowsBox);
    // At construction only the empty state shows. setContent reveals the rows, and the summary
    // appears once there is a count.
    m_rowsBox->hide();
    m_summary->hide();
}

void RecentSessionsCard::setContent(const QList<SessionGroup>& groups, const QList<Skill>& catalogue,
    qsizetype totalCount, qint64 totalSeconds, DurationStyle style, const QDate& today)
{
    // The summary is refreshed before the early return below, so the count and the total stay
    // current even when the rows do not change. The heading is re-arranged because the summary's
    // width may have changed.
    const QString summary = recentSessionsSummary(totalCount, totalSeconds, style);
    m_summary->setText(summary);
    m_summary->setVisible(!summary.isEmpty());
    arrangeHeading();

    // A renamed or recoloured skill rebuilds the rows too.
    // So does a new year, which changes which runs show theirs.
    const int currentYear = today.year();
    // The rebuild is skipped only when every input matches the last call and the number of rows
    // still agrees with the number of groups.
    if (groups == m_groups && catalogue == m_catalogue && style == m_style && currentYear == m_currentYear
        && m_rows.size() == groups.size())
        return;
    m_groups = groups;
    m_catalogue = catalogue;
    m_style = style;
    m_currentYear = currentYear;
    // Deleting the row widgets also takes them out of m_rowsBox's layout.
    qDeleteAll(m_rows);
    m_rows.clear();
    int endWidth = 0;
    for (const SessionGroup& group : groups) {
        // A run of a skill deleted since still has a name and a colour.
        auto* row = new SessionGroupRow(group, Skill::display(group.skillId, catalogue), style, currentYear, m_rowsBox);
        m_rowsBox->layout()->addWidget(row);
        m_rows.append(row);
        // Tracks the widest end text across all the new rows, for the shared column below.
        endWidth = std::max(endWidth, row->endTextWidth());
    }
    // One end column for every row, as wide as the widest date, so the dots and names line up.
    for (SessionGroupRow* row : std::as_const(m_rows))
        row->setEndColumnWidth(endWidth);
    // Exactly one of the two is visible: the rows when there are groups, the offer to start a
    // session when there are none.
    m_rowsBox->setVisible(!groups.isEmpty());
    m_emptyState->setVisible(groups.isEmpty());
}

bool RecentSessionsCard::summaryBesideHeading() const
{
    // Reflects the direction last chosen by arrangeHeading.
    return m_heading->direction() == QBoxLayout::LeftToRight;
}

void RecentSessionsCard::resizeEvent(QResizeEvent* event)
{
    DashboardCard::resizeEvent(event);
    arrangeHeading();
}

void RecentSessionsCard::arrangeHeading()
{
    // A count and a total that do not fit beside the heading go under it whole rather than cut.
    const int available = width() - 2 * padding;
    // A hidden summary always counts as fitting, so a card with no sessions never stacks.
    // Otherwise the title, the spacing and the summary are summed: a title of 120 and a summary of
    // 140 stack in anything narrower than 260 plus the spacing.
    const bool beside = m_summary->isHidden()
        || m_title->sizeHint().width() + m_heading->spacing() + m_summary->sizeHint().width() <= available;
    const auto direction = beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // The direction is set only on a change, so an ordinary resize does not force the heading to
    // lay out again.
    if (m_heading->direction() != direction)
        m_heading->setDirection(direction);
}

QString RecentSessionsCard::summaryText() const
{
    // Empty whenever the summary is hidden, matching what the user can see.
    return m_summary->isHidden() ? QString() : m_summary->text();
}

int RecentSessionsCard::wholeWidth() const
{
    // The summary goes under the heading where it does not fit beside it.
    int content = std::max(m_title->sizeHint().width(), m_summary->isHidden() ? 0 : m_summary->sizeHint().width());
    // The empty state counts only when there are no rows, because only then is it shown.
    if (m_rows.isEmpty())
        content = std::max(content, m_emptyState->minimumSizeHint().width());
    for (const SessionGroupRow* row : m_rows)
        content = std::max(content, row->wholeWidth());
    // Adds the card's padding on both sides.
    return content + 2 * padding;
}

bool RecentSessionsCard::showsEmptyState() const
{
    // Uses isHidden rather than isVisible, so the answer holds even before the card itself is
    // shown.
    return !m_emptyState->isHidden();
}

} // namespace forvale
