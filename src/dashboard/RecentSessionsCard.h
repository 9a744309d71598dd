#pragma once

#include "dashboard/DashboardCard.h"
#include "dashboard/SessionGroup.h"
#include "tracking/DurationStyle.h"
#include "tracking/Skill.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;

namespace forvale {

class DarkButton;
class ElidedLabel;
class SectionHeader;

// When a run ended, as a row shows it: "Mar 3 · 09:05" (short month, day, 24-hour time) in the user's locale and
// time zone, with the year, "Dec 27, 2023 · 07:14", when it is not `currentYear`; the locale's separator of a date's
// parts between them.
QString sessionGroupEndText(const QDateTime& endedAt, int currentYear, const QLocale& locale = QLocale());
// The heading's summary: nothing without sessions, else "1 session · 25 min", "12 sessions · 8.5 h".
QString recentSessionsSummary(qsizetype totalCount, qint64 totalSeconds, DurationStyle style);

// One run: when it ended, the skill's dot and name, its duration and, for a run typed in by hand alone, "manual".
class SessionGroupRow : public QWidget {
    Q_OBJECT
public:
    // `skill` is the run's, as the catalogue shows it (also one deleted since).
    SessionGroupRow(
        const SessionGroup& group, const Skill& skill, DurationStyle style, int currentYear, QWidget* parent = nullptr);

    const SessionGroup& group() const { return m_group; }
    QString endText() const;
    // The end column: 96 wide, or as wide as the text needs when it carries a year.
    int endTextWidth() const;
    int endColumnWidth() const;
    void setEndColumnWidth(int width);
    QString skillName() const;
    QString durationText() const;
    // The "manual" badge, or null for a run with timed sessions in it.
    QLabel* manualBadge() const { return m_manual; }
    // The narrowest the row shows everything whole at, its name up to `longestWholeName` wide: a longer name is cut
    // wherever the row stands (its tool tip shows it whole), so that one such name never takes the page's room.
    static constexpr int longestWholeName = 128;
    int wholeWidth() const;

private:
    SessionGroup m_group;
    ElidedLabel* m_end;
    ElidedLabel* m_name;
    QLabel* m_duration;
    QLabel* m_manual = nullptr;
};

// The "Recent sessions" card: the runs it is given, in that order, under a heading that counts every session and
// its time; with no runs, a button that starts the first session.
class RecentSessionsCard : public DashboardCard {
    Q_OBJECT
public:
    explicit RecentSessionsCard(std::function<void()> onStart, QWidget* parent = nullptr);

    // `groups` already cut and ordered, newest first, their skills named and coloured from `catalogue`; `style` is
    // read when the page is built; runs that ended in another year than `today`'s show theirs.
    void setContent(const QList<SessionGroup>& groups, const QList<Skill>& catalogue, qsizetype totalCount,
        qint64 totalSeconds, DurationStyle style, const QDate& today);

    QString summaryText() const;
    // Whether the summary sits on the heading's line (else under it, when both do not fit the width).
    bool summaryBesideHeading() const;
    QList<SessionGroupRow*> rows() const { return m_rows; }
    bool showsEmptyState() const;
    DarkButton* startButton() const { return m_start; }
    // The narrowest the card shows every row whole at (see `SessionGroupRow::wholeWidth`), or its offer of a first
    // session, its padding included.
    int wholeWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrangeHeading();

    std::function<void()> m_onStart;
    QList<SessionGroup> m_groups;
    QList<Skill> m_catalogue;
    DurationStyle m_style;
    int m_currentYear = 0;
    QBoxLayout* m_heading;
    SectionHeader* m_title;
    ElidedLabel* m_summary;
    QWidget* m_emptyState;
    DarkButton* m_start;
    QWidget* m_rowsBox;
    QList<SessionGroupRow*> m_rows;
};

} // namespace forvale
