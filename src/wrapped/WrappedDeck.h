#pragma once

#include "recap/WrappedPeriod.h"

#include <QList>
#include <QString>

#include <optional>

namespace forvale {

struct WrappedStats;

// The kinds of page of a recap, in page order.
enum class WrappedCard {
    hero,
    skills,
    persona,
    rhythm,
    when,
    superlatives,
    milestones,
    narrative,
    notes,
    summary,
};

// The case name, part of a page's identity ("week-hero").
QString cardName(WrappedCard card);

// The notes sentence the window holds, with the period it was asked for.
struct WrappedNarrative {
    std::optional<QString> sentence;
    std::optional<WrappedPeriod> period;
};

// The pages a recap gets: none without sessions; else hero and skills, persona and rhythm unless it is today's, the
// start rhythm, the high points (more than one line, or a goal day), milestones, the notes sentence of the period
// shown, the note digest, and always the summary last.
QList<WrappedCard> cardsFor(const WrappedStats& stats, WrappedPeriod shown, const WrappedNarrative& narrative);

// Which page of which period the recap shows. The page is remembered by its number: a reload, an arriving sentence
// and a change of period all keep it, clamped into the new list, so the user stays at the same place of the deck.
class WrappedDeck {
public:
    WrappedPeriod period() const { return m_period; }
    const QList<WrappedCard>& cards() const { return m_cards; }
    // The index shown: 0 for an empty list.
    int index() const { return m_index; }
    std::optional<WrappedCard> currentCard() const;
    // The sign of the last move: 1 forward (also every change of period), -1 back.
    int direction() const { return m_direction; }
    // "week-hero": what a page is known by; a new identity is a new page.
    QString identity() const;
    // The identity of the page at `index` of the list.
    QString identityAt(int index) const;

    // The list changed for the period shown (a reload, the sentence came or went).
    void setCards(QList<WrappedCard> cards);
    // Another period with its list; false (and nothing changes) when it is the period shown.
    bool changePeriod(WrappedPeriod period, QList<WrappedCard> cards);
    // The opening: the period and its first page.
    void open(WrappedPeriod period, QList<WrappedCard> cards);
    // A step of -1 or +1, stopping at either end.
    void turn(int step);

private:
    static int clamped(int index, qsizetype count);

    WrappedPeriod m_period = WrappedPeriod::week;
    QList<WrappedCard> m_cards;
    int m_index = 0;
    int m_direction = 1;
};

// The period the recap opens on: the one asked for; else last week when this week has no session and last week
// has one; else this week.
WrappedPeriod openingPeriod(std::optional<WrappedPeriod> requested, int weekSessions, int lastWeekSessions);

// The empty page's title and subtitle: for a log with no session at all, for last week, for any other period.
QString emptyTitle(bool historyIsEmpty, WrappedPeriod period);
QString emptySubtitle(bool historyIsEmpty, WrappedPeriod period);

} // namespace forvale
