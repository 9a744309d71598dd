/*
 * Decides which recap pages exist and which one is shown. cardsFor turns a period's statistics and
 * the notes sentence into an ordered page list; WrappedDeck keeps that list with the period and a
 * clamped page index, so turning, reloading and switching period never leave the index outside the
 * list. Page identities join the period's raw value and the card name. The free functions pick the
 * opening period and word the empty page.
 */
#include "wrapped/WrappedDeck.h"

#include "recap/WrappedStats.h"

#include <algorithm>

namespace forvale {

QString cardName(WrappedCard card)
{
    switch (card) {
    case WrappedCard::hero:
        return QStringLiteral("hero");
    case WrappedCard::skills:
        return QStringLiteral("skills");
    case WrappedCard::persona:
        return QStringLiteral("persona");
    case WrappedCard::rhythm:
        return QStringLiteral("rhythm");
    case WrappedCard::when:
        return QStringLiteral("when");
    case WrappedCard::superlatives:
        return QStringLiteral("superlatives");
    case WrappedCard::milestones:
        return QStringLiteral("milestones");
    case WrappedCard::narrative:
        return QStringLiteral("narrative");
    case WrappedCard::notes:
        return QStringLiteral("notes");
    case WrappedCard::summary:
        return QStringLiteral("summary");
    }
    // Reached only for a value outside the enum's cases; it yields an empty name.
    return {};
}

// Pages are appended in enum order. For example, a week with a start rhythm, a single superlative,
// no goal days and no milestones gives hero, skills, persona, rhythm, when, summary.
QList<WrappedCard> cardsFor(const WrappedStats& stats, WrappedPeriod shown, const WrappedNarrative& narrative)
{
    if (stats.sessionCount < 1)
        return {};
    QList<WrappedCard> cards { WrappedCard::hero, WrappedCard::skills };
    if (stats.period != WrappedPeriod::today)
        cards << WrappedCard::persona << WrappedCard::rhythm;
    if (stats.startRhythm)
        cards << WrappedCard::when;
    if (stats.superlatives.size() > 1 || stats.goalHitDays >= 1)
        cards << WrappedCard::superlatives;
    if (!stats.milestones.isEmpty())
        cards << WrappedCard::milestones;
    // The sentence counts only when it was asked for the period now shown; one left over from
    // another period adds no page.
    if (narrative.sentence && narrative.period && *narrative.period == shown)
        cards << WrappedCard::narrative;
    if (stats.noteDigest)
        cards << WrappedCard::notes;
    cards << WrappedCard::summary;
    return cards;
}

std::optional<WrappedCard> WrappedDeck::currentCard() const
{
    // An empty list has no current card, even though the index still reads 0.
    if (m_cards.isEmpty())
        return std::nullopt;
    return m_cards.at(m_index);
}

QString WrappedDeck::identity() const
{
    return identityAt(m_index);
}

QString WrappedDeck::identityAt(int index) const
{
    const bool inList = index >= 0 && index < m_cards.size();
    // An index outside the list names the period's empty page, as "<period>-empty", rather than
    // failing.
    return m_period.rawValue() + QLatin1Char('-') + (inList ? cardName(m_cards[index]) : QStringLiteral("empty"));
}

int WrappedDeck::clamped(int index, qsizetype count)
{
    // With count 0 the inner min gives -1 and the outer max lifts it to 0; index 5 in a list of 3
    // becomes 2.
    return std::max(0, std::min(index, int(count) - 1));
}

void WrappedDeck::setCards(QList<WrappedCard> cards)
{
    m_cards = std::move(cards);
    m_index = clamped(m_index, m_cards.size());
}

bool WrappedDeck::changePeriod(WrappedPeriod period, QList<WrappedCard> cards)
{
    if (period == m_period)
        return false;
    // A period change always reads as a forward move, whatever the last turn was.
    m_direction = 1;
    m_period = period;
    m_cards = std::move(cards);
    m_index = clamped(m_index, m_cards.size());
    return true;
}

void WrappedDeck::open(WrappedPeriod period, QList<WrappedCard> cards)
{
    m_period = period;
    m_cards = std::move(cards);
    // Opening resets the page to the first one but leaves the last direction as it was.
    m_index = 0;
}

void WrappedDeck::turn(int step)
{
    // A step of 0 counts as forward; the index stops at 0 or the last page rather than wrapping.
    m_direction = step < 0 ? -1 : 1;
    m_index = clamped(m_index + step, m_cards.size());
}

WrappedPeriod openingPeriod(std::optional<WrappedPeriod> requested, int weekSessions, int lastWeekSessions)
{
    if (requested)
        return *requested;
    // With no session this week and, for instance, 3 last week, the recap opens on last week; with
    // none in either it opens on this week.
    if (weekSessions == 0 && lastWeekSessions > 0)
        return WrappedPeriod::lastWeek;
    return WrappedPeriod::week;
}

QString emptyTitle(bool historyIsEmpty, WrappedPeriod period)
{
    if (historyIsEmpty)
        return QStringLiteral("Ready when you are");
    if (period == WrappedPeriod::lastWeek)
        return QStringLiteral("Nothing tracked last week");
    // The period's own sentence phrase is spliced between the fixed words.
    return QStringLiteral("Nothing ") + period.inSentence() + QStringLiteral(" yet");
}

QString emptySubtitle(bool historyIsEmpty, WrappedPeriod period)
{
    if (historyIsEmpty)
        return QStringLiteral("Track your first session and this fills in.");
    if (period == WrappedPeriod::lastWeek)
        return QStringLiteral("Start a session and this week's page fills in.");
    return QStringLiteral("Start a session and this page fills in.");
}

} // namespace forvale
