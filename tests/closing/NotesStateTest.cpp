#include "closing/NotesState.h"

#include <QDebug>

#include <gtest/gtest.h>

#include <deque>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

const QTimeZone stateZone("Europe/Berlin");

// 300 noted sessions, one every 7 hours back from 3 March 2026, over three skills; every tenth note names a needle,
// and every fourth of the others holds a capital beyond ASCII and the Kelvin sign, whose search form takes room in
// a block. Longer than a first screen, so a state that opens in parts has a rest to make.
std::vector<Session> noteHistory()
{
    std::vector<Session> sessions;
    const QDateTime last(QDate(2026, 3, 3), QTime(17, 0), stateZone);
    for (int i = 299; i >= 0; --i) {
        const QDateTime start = last.addSecs(-7 * 3600LL * i);
        const QString note = i % 10 == 3 ? u"needle %1"_s.arg(i)
            : i % 4 == 0                 ? u"\u00D6l note %1 at 300 \u212A"_s.arg(i)
                                         : u"note %1"_s.arg(i);
        sessions.emplace_back(QUuid::createUuid(), Skill::defaults().at(i % 3).id(), start, start.addSecs(600 + i),
            600 + i, note, Session::sourceMacApp);
    }
    return sessions;
}

// A state and the results of the jobs it handed out, held until the test hands each back: each is worked out when
// it is handed out, over what the job holds then, as a pooled thread would work it out.
struct StateHarness {
    explicit StateHarness(qsizetype openInPartsFrom)
        : state({ [] { return DurationStyle(); }, stateZone, 1, openInPartsFrom })
    {
    }

    void take(NotesState::Actions actions)
    {
        if (actions.search)
            searches.push_back(NotesState::find(*actions.search));
        if (actions.summary)
            sums.push_back(NotesState::sum(*actions.summary));
        if (actions.rest)
            rests.push_back(NotesState::makeRest(*actions.rest));
        if (actions.index)
            forms.push_back(NotesState::makeForms(*actions.index));
        if (actions.show)
            said = actions.said ? *actions.said : state.summary();
        else if (actions.said)
            said = *actions.said;
        if (actions.afterPaint)
            take(state.painted());
    }
    void paint()
    {
        if (state.listPainted().afterPaint)
            take(state.painted());
    }
    template <typename Result, typename Deliver> void first(std::deque<Result>& results, Deliver deliver)
    {
        if (results.empty())
            return;
        Result result = std::move(results.front());
        results.pop_front();
        take(deliver(std::move(result)));
    }
    template <typename Result, typename Deliver> void last(std::deque<Result>& results, Deliver deliver)
    {
        if (results.empty())
            return;
        Result result = std::move(results.back());
        results.pop_back();
        take(deliver(std::move(result)));
    }
    void restMade()
    {
        first(rests, [this](NotesState::RestMade made) { return state.restMade(std::move(made)); });
    }
    void formsMade()
    {
        first(forms, [this](NotesState::FormsMade made) { return state.formsMade(std::move(made)); });
    }
    void oldestSearchFound()
    {
        first(searches, [this](NotesState::Found found) { return state.searchFound(std::move(found)); });
    }
    void newestSearchFound()
    {
        last(searches, [this](NotesState::Found found) { return state.searchFound(std::move(found)); });
    }
    void summed()
    {
        first(sums, [this](const NotesState::Summed& made) { return state.summed(made); });
    }
    // Everything still out comes back, oldest first, and the list paints.
    void settle()
    {
        for (int round = 0; round < 10 && !state.isSettled(); ++round) {
            paint();
            while (!rests.empty() || !forms.empty() || !searches.empty() || !sums.empty()) {
                restMade();
                formsMade();
                oldestSearchFound();
                summed();
            }
        }
    }

    NotesState state;
    std::deque<NotesState::Found> searches;
    std::deque<NotesState::Summed> sums;
    std::deque<NotesState::RestMade> rests;
    std::deque<NotesState::FormsMade> forms;
    NotesLog::Summary said; // the sentences shown
};

QStringList shownNotes(const NotesState& state, std::span<const qsizetype> entries)
{
    QStringList shown;
    for (qsizetype entry : entries)
        shown.push_back(state.all().at(entry).note());
    return shown;
}

QStringList shownDayGroups(const NotesState& state)
{
    QStringList groups;
    const NotesLog::Days& days = state.days();
    for (qsizetype day = 0; day < days.size(); ++day)
        groups.push_back(
            days.date(day).toString(Qt::ISODate) + u": "_s + shownNotes(state, days.entries(day)).join(u", "_s));
    return groups;
}

} // namespace

// Whatever order a reload, the rest, the search forms, searches, an edit and an emptied note come in, the list ends as
// a fresh one over the same history and query shows it; no result of an older job is shown over a newer one's.
TEST(NotesState, EndsAsAFreshListWhateverOrderTheResultsComeIn)
{
    enum Step {
        reload, // the history read again (in parts where the case opens in parts)
        paint, // the list paints: the jobs that wait for it go out
        rest, // the rest's job comes back
        forms, // the search forms' job comes back
        typeNeedle, // "needle" typed: a search goes out
        typeNeedle13, // narrowed to "needle 13"
        typeNothing, // the query emptied
        oldestSearch, // the oldest search still out comes back
        newestSearch, // the newest one does
        editSecond, // the second entry's note edited to "Needle edited at 300 K" (the Kelvin sign)
        emptyFirst, // the first entry's note emptied: its card goes
        summary, // the sentences' job comes back
    };
    const struct {
        const char* name;
        bool inParts;
        std::vector<Step> steps;
    } cases[] = {
        { "searches come back newest first", false,
            { reload, paint, typeNeedle, typeNeedle13, newestSearch, oldestSearch } },
        { "the forms come while a search holds the entries", false,
            { reload, paint, typeNeedle, forms, oldestSearch } },
        { "a note edited while a search for it is out", false,
            { reload, paint, typeNeedle, editSecond, oldestSearch } },
        { "an edit while an empty query's search is out", false,
            { reload, paint, typeNeedle, oldestSearch, typeNothing, editSecond, oldestSearch } },
        { "a note emptied while a search is out", false, { reload, paint, typeNeedle, emptyFirst, oldestSearch } },
        { "a note emptied while the sentences are worked out", false,
            { reload, paint, forms, emptyFirst, editSecond, emptyFirst, summary } },
        { "the forms of older entries come after a removal", false, { reload, paint, emptyFirst, forms } },
        { "the rest after an edit and a removal on the first screen", true,
            { reload, paint, editSecond, emptyFirst, rest } },
        { "a search typed before the rest comes", true, { reload, paint, typeNeedle, rest, newestSearch } },
        { "a search typed as the rest came", true, { reload, paint, rest, typeNeedle13, oldestSearch } },
        { "an edit as the rest came", true, { reload, paint, rest, editSecond, emptyFirst } },
        { "a reload while the rest is made", true, { reload, paint, reload, rest, paint, rest } },
        { "a reload while the forms are made", false, { reload, paint, reload, forms, paint, forms } },
        { "a reload while a search is out", false, { reload, paint, typeNeedle13, reload, oldestSearch } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Session> sessions = noteHistory();
        StateHarness h(c.inParts ? 1 : 1'000'000);
        QString query;
        // The history as the tracker keeps it after the case's edits; the entries name sessions from the newest.
        const auto store = [&](qsizetype entry, const QString& note) {
            const QUuid id = h.state.all().at(entry).id;
            const auto at = std::find_if(
                sessions.begin(), sessions.end(), [&](const Session& session) { return session.id() == id; });
            ASSERT_NE(at, sessions.end());
            *at = at->withNote(note);
            h.take(h.state.noteStored(entry, note, SessionRef::of(*at, 0)));
        };
        for (Step step : c.steps) {
            switch (step) {
            case reload:
                h.take(h.state.reload(SessionHistory::of(sessions), Skill::defaults()));
                break;
            case paint:
                h.paint();
                break;
            case rest:
                h.restMade();
                break;
            case forms:
                h.formsMade();
                break;
            case typeNeedle:
                h.take(h.state.queryChanged(query = u"needle"_s));
                break;
            case typeNeedle13:
                h.take(h.state.queryChanged(query = u"needle 13"_s));
                break;
            case typeNothing:
                h.take(h.state.queryChanged(query = QString()));
                break;
            case oldestSearch:
                h.oldestSearchFound();
                break;
            case newestSearch:
                h.newestSearchFound();
                break;
            case editSecond:
                // Its form is worked out as a search goes: the forms on their way were made for the note before.
                store(1, u"Needle edited at 300 \u212A"_s);
                break;
            case emptyFirst:
                store(0, QString());
                break;
            case summary:
                h.summed();
                break;
            }
        }
        h.settle();
        ASSERT_TRUE(h.state.isSettled());

        StateHarness fresh(1'000'000);
        fresh.take(fresh.state.reload(SessionHistory::of(sessions), Skill::defaults()));
        fresh.take(fresh.state.queryChanged(query));
        fresh.settle();
        EXPECT_EQ(shownNotes(h.state, h.state.visible()), shownNotes(fresh.state, fresh.state.visible()));
        EXPECT_EQ(shownDayGroups(h.state), shownDayGroups(fresh.state));
        EXPECT_EQ(h.state.all().size(), fresh.state.all().size());
        EXPECT_EQ(h.state.shownCount(), fresh.state.shownCount());
        EXPECT_EQ(h.state.skillsWithNotes(), fresh.state.skillsWithNotes());
        EXPECT_EQ(h.said.subtitle, fresh.said.subtitle);
        EXPECT_EQ(h.said.footer, fresh.said.footer);
        // Every entry has its search form, the same as a fresh list's.
        for (qsizetype i = 0; i < h.state.all().size(); ++i) {
            ASSERT_EQ(h.state.searchNoteOf(i), NotesLog::searchNoteOfUtf8(fresh.state.all().at(i).noteUtf8)) << i;
        }
    }
}

// The rest of a long history comes with its notes' search forms: nothing more is worked out for a search, on the UI
// thread or off it.
TEST(NotesState, TheRestComesWithItsSearchForms)
{
    const std::vector<Session> sessions = noteHistory();
    StateHarness h(1);
    h.take(h.state.reload(SessionHistory::of(sessions), Skill::defaults()));
    h.paint();
    ASSERT_EQ(h.rests.size(), 1u);
    h.restMade();
    EXPECT_TRUE(h.state.isIndexed());
    h.paint();
    EXPECT_TRUE(h.forms.empty());
    EXPECT_TRUE(h.state.isSettled());
    for (qsizetype i = 0; i < h.state.all().size(); ++i) {
        EXPECT_NE(h.state.all().at(i).searchPlace.offset, SearchFormPlace::none) << i;
        ASSERT_EQ(h.state.searchNoteOf(i), NotesLog::searchNoteOfUtf8(h.state.all().at(i).noteUtf8)) << i;
    }
}

// An emptied note moves its skill's chip behind the skills whose first notes now come before its next one, or takes
// it (and a filter on it) away with the skill's last note: wherever the note is, the chips and the filter are those
// of a fresh list over what is left.
TEST(NotesState, AnEmptiedNoteLeavesTheChipsOfAFreshList)
{
    // The skills of the notes, newest first: the third noted once, the fifth only at the end.
    const int skillOf[] = { 0, 1, 0, 2, 1, 3, 2, 0, 1, 4 };
    const QDateTime newest(QDate(2026, 3, 3), QTime(17, 0), stateZone);
    const std::optional<QString> filters[] = { std::nullopt, Skill::defaults().at(3).id() };
    for (const std::optional<QString>& filter : filters) {
        for (qsizetype emptied = 0; emptied < qsizetype(std::size(skillOf)); ++emptied) {
            SCOPED_TRACE(filter.value_or(u"no filter"_s).toStdString() + " emptied " + std::to_string(emptied));
            std::vector<Session> sessions;
            for (qsizetype i = 0; i < qsizetype(std::size(skillOf)); ++i) {
                const QDateTime start = newest.addSecs(-5 * 3600LL * i);
                sessions.emplace_back(QUuid::createUuid(), Skill::defaults().at(skillOf[i]).id(), start,
                    start.addSecs(600), 600, u"note %1"_s.arg(i), Session::sourceMacApp);
            }
            StateHarness h(1'000'000);
            h.take(h.state.skillChosen(filter));
            h.take(h.state.reload(SessionHistory::of(sessions), Skill::defaults()));
            h.settle();
            ASSERT_EQ(h.state.all().size(), qsizetype(std::size(skillOf)));
            const QUuid id = h.state.all().at(emptied).id;
            const auto at = std::find_if(
                sessions.begin(), sessions.end(), [&](const Session& session) { return session.id() == id; });
            *at = at->withNote(QString());
            h.take(h.state.noteStored(emptied, QString(), SessionRef()));
            h.settle();

            StateHarness fresh(1'000'000);
            fresh.take(fresh.state.skillChosen(filter));
            fresh.take(fresh.state.reload(SessionHistory::of(sessions), Skill::defaults()));
            fresh.settle();
            EXPECT_EQ(h.state.skillsWithNotes(), fresh.state.skillsWithNotes());
            EXPECT_EQ(h.state.skillFilter(), fresh.state.skillFilter());
            EXPECT_EQ(shownNotes(h.state, h.state.visible()), shownNotes(fresh.state, fresh.state.visible()));
        }
    }
}

// A query's list shows from the top, whenever its result comes; a cleared query lets every note through, so it shows
// them all at once, with no search handed out, even where every search of that many notes runs off the UI thread.
TEST(NotesState, AClearedQueryShowsEveryNoteAtOnceAndEachNewQueryFromTheTop)
{
    std::vector<Session> sessions = noteHistory();
    StateHarness h(1'000'000);
    h.take(h.state.reload(SessionHistory::of(sessions), Skill::defaults()));
    h.settle();

    NotesState::Actions typed = h.state.queryChanged(u"needle"_s);
    EXPECT_FALSE(typed.show);
    ASSERT_TRUE(typed.search);
    NotesState::Found found = NotesState::find(*typed.search);
    const NotesState::Actions shown = h.state.searchFound(std::move(found));
    EXPECT_TRUE(shown.show);
    EXPECT_TRUE(shown.fromTop);

    // A noted session added meanwhile: the same query's list, read again, stays where the user had it.
    const QDateTime start(QDate(2026, 3, 4), QTime(9, 0), stateZone);
    sessions.emplace_back(QUuid::createUuid(), Skill::defaults().at(1).id(), start, start.addSecs(600), 600,
        u"a needle of today"_s, Session::sourceMacApp);
    NotesState::Actions reloaded = h.state.reload(SessionHistory::of(sessions), Skill::defaults());
    EXPECT_FALSE(reloaded.fromTop);
    h.take(std::move(reloaded));
    h.settle();
    ASSERT_EQ(shownNotes(h.state, h.state.visible()).filter(u"needle"_s).size(), h.state.visible().size());

    const NotesState::Actions cleared = h.state.queryChanged(QString());
    EXPECT_TRUE(cleared.show);
    EXPECT_TRUE(cleared.fromTop);
    EXPECT_FALSE(cleared.search);
    EXPECT_EQ(h.state.visible().size(), h.state.all().size());
    EXPECT_EQ(h.state.all().size(), 301);
    EXPECT_EQ(h.state.shownCount(), 301);
    EXPECT_FALSE(h.state.isFiltering());
}
