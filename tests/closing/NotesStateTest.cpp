#include "closing/NotesState.h"
#include "support/TestEnvironment.h"

#include <QDebug>

#include <gtest/gtest.h>

#include <deque>
#include <random>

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

// The filters a list may show a card under: none, a query the card matches or misses, a skill.
struct ListFilter {
    const char* what;
    QString query;
    std::optional<int> skill; // of `Skill::defaults()`
};
const ListFilter listFilters[] = { { "everything", {}, {} }, { "a query it matches", u"needle"_s, {} },
    { "a query it misses", u"note 1"_s, {} }, { "a skill chosen", {}, 1 } };

// A stopped session without a note, logged where the log puts it, by its end: its place.
qsizetype logStopped(std::vector<Session>& log, const Session& stopped)
{
    const auto place = std::upper_bound(log.cbegin(), log.cend(), stopped, [](const Session& a, const Session& b) {
        return a.endedAt() < b.endedAt();
    }) - log.cbegin();
    log.insert(log.begin() + place, stopped);
    return place;
}

// A state and the results of the jobs it handed out, held until the test hands each back: each is worked out when
// it is handed out, over what the job holds then, as a pooled thread would work it out.
struct StateHarness {
    explicit StateHarness(qsizetype openInPartsFrom)
        : state({ [] { return DurationStyle(); }, stateZone, 1, openInPartsFrom,
            [this] { return SessionHistory::of(log); } })
    {
    }

    void take(NotesState::Actions actions)
    {
        if (actions.write)
            writes.push_back(*actions.write);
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
        if (actions.readAgain) {
            moved = false;
            take(state.reload(SessionHistory::of(log), Skill::defaults()));
        }
        // As the window does once it carried out an answer.
        state.letGoWhenIdle();
    }
    // The pencil on the entry's card, as the window presses it: the history is held for the edit first.
    void pencil(qsizetype entry)
    {
        if (state.pendingWrites() == 0 && !state.holdsHistory())
            state.holdForEdit(SessionHistory::of(log), moved, moved);
        take(state.beginEdit(entry));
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

    // The log as the tracker keeps it, for a state whose edits go through its writes.
    std::vector<Session> log;
    // Another program moved the sessions of the log from the places the entries name, and the list has not read it.
    bool moved = false;
    NotesState state;
    std::deque<NotesState::NoteWrite> writes;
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

    // A note edited, then a search typed and cleared: the unfiltered list shown again is the one kept, not worked out
    // afresh over every note, and reads as a fresh list does.
    // Held here, so that a list worked out afresh cannot take its place in memory.
    const QList<qsizetype> whole = h.state.visible();
    h.log = sessions;
    h.pencil(3);
    h.state.draftEdited(3, u"edited without a needle"_s);
    h.take(h.state.commitEdit(3));
    h.take(h.state.queryChanged(u"needle"_s));
    h.settle();
    h.take(h.state.queryChanged(QString()));
    EXPECT_EQ(h.state.visible().constData(), whole.constData());
    StateHarness fresh(1'000'000);
    std::vector<Session> edited = sessions;
    for (Session& session : edited) {
        if (session.id() == h.state.all().at(3).id)
            session = session.withNote(u"edited without a needle"_s);
    }
    fresh.take(fresh.state.reload(SessionHistory::of(edited), Skill::defaults()));
    fresh.settle();
    EXPECT_EQ(shownNotes(h.state, h.state.visible()), shownNotes(fresh.state, fresh.state.visible()));
    EXPECT_EQ(shownDayGroups(h.state), shownDayGroups(fresh.state));
    EXPECT_EQ(h.said.subtitle, fresh.said.subtitle);
    EXPECT_EQ(h.said.footer, fresh.said.footer);
}

// A card that came (a stop card's note) or went (an emptied note) while the list was filtered or not: the filters
// cleared, every note shows as in a fresh list, and the unfiltered list is the one kept through the change, not
// searched and grouped again over a long history.
TEST(NotesState, AClearedFilterAfterACardCameOrWentShowsTheWholeListAsAFreshOne)
{
    const QDateTime lastDay(QDate(2026, 3, 3), QTime(0, 0), stateZone);
    const struct {
        const char* what;
        std::optional<QDateTime> added; // a stop card's note on a session started then
        qsizetype emptied = -1; // else this entry's note emptied
    } changes[] = {
        { "a card of a day of its own", lastDay.addDays(1).addSecs(9 * 3600) },
        { "a card among its day's", lastDay.addSecs(12 * 3600) },
        { "the newest card emptied", {}, 0 },
        { "a needle emptied", {}, 3 },
        { "the oldest card of a day emptied", {}, 149 },
    };
    for (const auto& change : changes) {
        for (const ListFilter& filter : listFilters) {
            SCOPED_TRACE(std::string(change.what) + ", " + filter.what);
            StateHarness h(1'000'000);
            h.log = noteHistory();
            // The stopped session is in the log before the list reads it; its note comes later.
            qsizetype place = -1;
            Session stopped;
            if (change.added) {
                stopped = Session(QUuid::createUuid(), Skill::defaults().at(2).id(), *change.added,
                    change.added->addSecs(300), 300, QString(), Session::sourceMacApp);
                place = logStopped(h.log, stopped);
            }
            // Opened unfiltered, then filtered.
            h.take(h.state.reload(SessionHistory::of(h.log), Skill::defaults()));
            h.settle();
            h.take(h.state.queryChanged(filter.query));
            if (filter.skill)
                h.take(h.state.skillChosen(Skill::defaults().at(*filter.skill).id()));
            h.settle();

            if (change.added) {
                h.log[static_cast<size_t>(place)] = stopped.withNote(u"a needle card"_s);
                std::optional<NotesState::Actions> actions
                    = h.state.noteWritten(SessionHistory::of(h.log), place, stopped.id(), Skill::defaults());
                ASSERT_TRUE(actions);
                h.take(std::move(*actions));
            } else {
                const QUuid id = h.state.all().at(change.emptied).id;
                const auto at = std::find_if(
                    h.log.begin(), h.log.end(), [&](const Session& session) { return session.id() == id; });
                *at = at->withNote(QString());
                h.take(h.state.noteStored(change.emptied, QString(), SessionRef()));
            }
            h.settle();
            // Held, so that a list worked out afresh cannot take its place in memory.
            const QList<qsizetype> shownUnfiltered = h.state.isFiltering() ? QList<qsizetype>() : h.state.visible();
            h.take(h.state.queryChanged(u"needle"_s));
            h.settle();
            h.take(h.state.skillChosen(std::nullopt));
            h.settle();
            const NotesState::Actions cleared = h.state.queryChanged(QString());
            EXPECT_TRUE(cleared.show);
            EXPECT_FALSE(cleared.search);
            h.take(NotesState::Actions(cleared));
            if (!shownUnfiltered.isEmpty())
                EXPECT_EQ(h.state.visible().constData(), shownUnfiltered.constData());
            h.settle();

            StateHarness fresh(1'000'000);
            fresh.take(fresh.state.reload(SessionHistory::of(h.log), Skill::defaults()));
            fresh.settle();
            EXPECT_EQ(shownNotes(h.state, h.state.visible()), shownNotes(fresh.state, fresh.state.visible()));
            EXPECT_EQ(shownDayGroups(h.state), shownDayGroups(fresh.state));
            EXPECT_EQ(h.state.shownCount(), fresh.state.shownCount());
            EXPECT_EQ(h.said.subtitle, fresh.said.subtitle);
            EXPECT_EQ(h.said.footer, fresh.said.footer);
        }
    }
}

namespace {

// The line a write names, as the tracker finds it: the copy-th of the lines that read as the list read it.
std::optional<size_t> lineNamed(const std::vector<Session>& log, const SessionRef& which)
{
    qsizetype seen = 0;
    for (size_t i = 0; which.asRead && i < log.size(); ++i) {
        if (log[i] == *which.asRead && seen++ == which.copy)
            return i;
    }
    return std::nullopt;
}

// The tracker's outcome of the oldest write out: made on the line it names, or not made, and why.
void answerWrite(StateHarness& h, bool fails)
{
    if (h.writes.empty())
        return;
    const NotesState::NoteWrite write = h.writes.front();
    h.writes.pop_front();
    if (fails) {
        h.take(h.state.written(write, NotesState::Written::failed, Skill::defaults(), u"The disk is full."_s));
        return;
    }
    NotesState::Written outcome = NotesState::Written::changed;
    if (const std::optional<size_t> line = lineNamed(h.log, write.which)) {
        h.log[*line] = h.log[*line].withNote(write.stored);
    } else {
        const bool idStays = std::any_of(
            h.log.cbegin(), h.log.cend(), [&](const Session& session) { return session.id() == write.which.id; });
        outcome = idStays ? NotesState::Written::changedElsewhere : NotesState::Written::notFound;
    }
    h.take(h.state.written(write, outcome, Skill::defaults(), std::nullopt));
    // A draft written over a note emptied elsewhere shows with the tracker's notice of the change.
    if (write.overEmptied && outcome == NotesState::Written::changed)
        h.take(h.state.reload(SessionHistory::of(h.log), Skill::defaults()));
}

// Another program changes the note of the line the oldest write out names, before that write reaches it. Not where
// other lines read exactly as it does: the tracker tells such lines apart by their order alone, so the write would
// then go to the next of them, which nothing here can tell.
void changeElsewhere(StateHarness& h, const QString& theirs)
{
    if (h.writes.empty())
        return;
    const std::optional<size_t> line = lineNamed(h.log, h.writes.front().which);
    if (line && std::count(h.log.cbegin(), h.log.cend(), h.log[*line]) == 1)
        h.log[*line] = h.log[*line].withNote(theirs);
}

// The notes of the log, as a list of them shows them for the query: trimmed, blank ones left out, newest start
// first (equal starts in the log's order), those holding the query in the note or the skill's name.
QStringList notesFor(const std::vector<Session>& log, const QString& query)
{
    std::vector<const Session*> noted;
    for (const Session& session : log) {
        if (!session.note().trimmed().isEmpty())
            noted.push_back(&session);
    }
    std::stable_sort(noted.begin(), noted.end(),
        [](const Session* a, const Session* b) { return a->startedAtMSecs() > b->startedAtMSecs(); });
    const QString key = query.trimmed().toLower();
    QStringList notes;
    for (const Session* session : noted) {
        const QString note = session->note().trimmed();
        const QString name = Skill::display(session->skillId(), Skill::defaults()).name();
        if (key.isEmpty() || note.toLower().contains(key) || name.toLower().contains(key))
            notes.push_back(note);
    }
    return notes;
}

// The history with the newest session's line copied twice (a copied log) and once more with another note (a merged
// one): four cards of one id and one start, in the log's order.
std::vector<Session> historyWithCopies()
{
    std::vector<Session> sessions = noteHistory();
    const Session newest = sessions.back();
    sessions.push_back(newest);
    sessions.push_back(newest);
    sessions.push_back(newest.withNote(u"note 0 as merged"_s));
    return sessions;
}

} // namespace

// An edit writes the line its card shows, among lines that read alike: each of the four cards of one id, edited
// twice (the second time it reads as the first edit left it), changes its own line alone; where another program
// changed that line meanwhile, the editor opens again on that line's card with the draft and says so.
TEST(NotesState, AnEditWritesTheLineItsCardShowsAmongLinesThatReadAlike)
{
    for (qsizetype card = 0; card < 4; ++card) {
        SCOPED_TRACE("card " + std::to_string(card));
        StateHarness h(1'000'000);
        h.log = historyWithCopies();
        h.take(h.state.reload(SessionHistory::of(h.log), Skill::defaults()));
        h.settle();
        const std::vector<Session> before = h.log;
        const size_t line = before.size() - 4 + static_cast<size_t>(card);
        for (const QString& draft : { u"mine"_s, u"mine again"_s }) {
            h.take(h.state.beginEdit(card));
            h.state.draftEdited(card, draft);
            h.take(h.state.commitEdit(card));
            ASSERT_EQ(h.writes.size(), 1u);
            EXPECT_EQ(h.state.all().at(card).note(), draft);
            answerWrite(h, false);
            for (size_t i = 0; i < h.log.size(); ++i)
                EXPECT_EQ(h.log[i].note(), i == line ? draft : before[i].note()) << i;
        }

        h.take(h.state.beginEdit(card));
        h.state.draftEdited(card, u"mine once more"_s);
        h.take(h.state.commitEdit(card));
        changeElsewhere(h, u"theirs"_s);
        answerWrite(h, false);
        EXPECT_EQ(h.log[line].note(), u"theirs"_s);
        const std::optional<qsizetype> editing = h.state.editingEntry();
        ASSERT_TRUE(editing);
        EXPECT_EQ(h.state.all().at(*editing).note(), u"theirs"_s);
        EXPECT_EQ(lineNamed(h.log, h.state.loggedOf(*editing)), line);
        EXPECT_EQ(h.state.draft(), u"mine once more"_s);
        EXPECT_EQ(h.state.failure(), NotesState::changedElsewhereText());
        // Saved again, over their note on that line alone.
        h.take(h.state.commitEdit(*editing));
        answerWrite(h, false);
        EXPECT_EQ(h.log[line].note(), u"mine once more"_s);
        EXPECT_EQ(h.state.editing(), std::nullopt);
        EXPECT_EQ(h.state.pendingWrites(), 0);
    }
}

// Random orders of the events above (a reload, the jobs' results, queries, edits written through the tracker, writes
// that fail or meet another program's change), each from its seed: every one ends as a fresh list over the log the
// writes left, and as the notes of that log filtered by hand. A failing order is named by its seed and its steps.
TEST(NotesState, RandomOrdersEndAsAFreshListOverTheLogTheyLeft)
{
    enum Step {
        reload,
        paint,
        rest,
        forms,
        typeNeedle,
        typeNeedle13,
        typeNothing,
        oldestSearch,
        newestSearch,
        editSecond,
        emptyFirst,
        summary,
        beginEdit, // the editor opens on one of the first cards (those of one id among them), with a draft typed
        commit, // Return in the editor
        written, // the oldest write out is made, or meets the line changed or gone
        writeFails, // it fails
        changedElsewhere, // another program changes the line the oldest write out names
        stop, // a session without a note is logged among the others, or after them
        earlierElsewhere, // another program adds a noted session before every other, the list not told yet
        notelessElsewhere, // another program adds sessions without a note among the others, and the list is told
        cardNote, // the stop card's note goes into a session without one: just stopped, or among the others
        steps
    };
    static const char* const names[] = { "reload", "paint", "rest", "forms", "typeNeedle", "typeNeedle13",
        "typeNothing", "oldestSearch", "newestSearch", "editSecond", "emptyFirst", "summary", "beginEdit", "commit",
        "written", "writeFails", "changedElsewhere", "stop", "earlierElsewhere", "notelessElsewhere", "cardNote" };
    static_assert(std::size(names) == steps);
    // A sanitizer checks what each order touches, not how many orders: a fifth of them there.
    constexpr unsigned seeds = test::isSanitized ? 60 : 300;
    for (unsigned seed = 0; seed < seeds; ++seed) {
        std::mt19937 random(seed);
        const bool inParts = random() % 2 == 0;
        std::vector<Step> order { reload };
        const size_t length = 6 + random() % 20;
        while (order.size() < length)
            order.push_back(static_cast<Step>(random() % steps));
        std::string named = "seed " + std::to_string(seed) + (inParts ? " in parts:" : ":");
        for (Step step : order)
            named += std::string(" ") + names[step];
        SCOPED_TRACE(named);

        StateHarness h(inParts ? 1 : 1'000'000);
        h.log = historyWithCopies();
        QString query;
        // The tracker already wrote it: the entry's own line, as the list names it.
        const auto store = [&](qsizetype entry, const QString& note) {
            // After the writes before it on the tracker's queue.
            while (!h.writes.empty())
                answerWrite(h, false);
            if (entry >= h.state.all().size() || h.moved)
                return;
            const std::optional<size_t> line = lineNamed(h.log, h.state.loggedOf(entry));
            if (!line)
                return;
            // Told as the window tells it, before the tracker's write: the list may read the log meanwhile.
            const Session stored = h.log[*line].withNote(note);
            const qsizetype copy
                = std::count(h.log.begin(), h.log.begin() + static_cast<std::ptrdiff_t>(*line), stored);
            h.take(h.state.noteStored(entry, note, note.isEmpty() ? SessionRef() : SessionRef::of(stored, copy)));
            h.log[*line] = stored;
        };
        for (size_t at = 0; at < order.size(); ++at) {
            switch (order[at]) {
            case reload:
                // The tracker's history comes once the writes on its queue are done.
                while (!h.writes.empty())
                    answerWrite(h, false);
                h.moved = false;
                h.take(h.state.reload(SessionHistory::of(h.log), Skill::defaults()));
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
                store(1, u"Needle edited at 300 \u212A"_s);
                break;
            case emptyFirst:
                store(0, QString());
                break;
            case summary:
                h.summed();
                break;
            case beginEdit: {
                const qsizetype entry = static_cast<qsizetype>(random() % 6);
                if (entry >= h.state.all().size())
                    break;
                h.pencil(entry);
                // Now and then emptied, which takes the card away.
                h.state.draftEdited(entry, random() % 5 == 0 ? QString() : u"needle draft %1"_s.arg(at));
                break;
            }
            case commit:
                if (const std::optional<qsizetype> entry = h.state.editingEntry())
                    h.take(h.state.commitEdit(*entry));
                break;
            case written:
                answerWrite(h, false);
                break;
            case writeFails:
                answerWrite(h, true);
                break;
            case changedElsewhere:
                changeElsewhere(h, u"theirs %1"_s.arg(at));
                break;
            case stop: {
                // The tracker's queue takes it after the writes on it, which name their lines by what they read.
                const size_t place = random() % (h.log.size() + 1);
                const Session& near = h.log[std::min(place, h.log.size() - 1)];
                h.state.aboutToLog();
                h.log.insert(h.log.begin() + static_cast<std::ptrdiff_t>(place),
                    Session(QUuid::createUuid(), near.skillId(), near.startedAt(), near.endedAt(), near.activeSeconds(),
                        QString(), Session::sourceMacApp));
                // As the window takes the tracker's notice: places kept after the others, moved among them.
                if (place + 1 == h.log.size() && !h.moved)
                    h.state.placesKept();
                else if (h.moved || !h.state.sessionTookPlace(static_cast<qsizetype>(place))) {
                    if (h.state.pendingWrites() > 0) {
                        h.state.readAfterWrites();
                    } else {
                        h.moved = false;
                        h.take(h.state.reload(SessionHistory::of(h.log), Skill::defaults()));
                    }
                }
                break;
            }
            case earlierElsewhere: {
                const Session& first = h.log.front();
                h.log.insert(h.log.begin(),
                    Session(QUuid::createUuid(), first.skillId(), first.startedAt().addDays(-1),
                        first.endedAt().addDays(-1), first.activeSeconds(), u"theirs before %1"_s.arg(at),
                        Session::sourceMacApp));
                h.moved = true;
                break;
            }
            case notelessElsewhere: {
                size_t lowest = h.log.size();
                for (unsigned added = 1 + random() % 3; added > 0; --added) {
                    const size_t place = random() % (h.log.size() + 1);
                    lowest = std::min(lowest, place);
                    const Session& near = h.log[std::min(place, h.log.size() - 1)];
                    h.log.insert(h.log.begin() + static_cast<std::ptrdiff_t>(place),
                        Session(QUuid::createUuid(), near.skillId(), near.startedAt(), near.endedAt(),
                            near.activeSeconds(), QString(), Session::sourceManual));
                }
                // As the window takes the notice: while a write is out, once it is back; a noted line taken in
                // meanwhile (one not told yet) reads the list again; else the entries take their new places.
                if (h.state.pendingWrites() > 0) {
                    h.state.readAfterWrites();
                } else if (h.moved
                    || !h.state.sessionsTookPlaces(SessionHistory::of(h.log), static_cast<qsizetype>(lowest))) {
                    h.moved = false;
                    h.take(h.state.reload(SessionHistory::of(h.log), Skill::defaults()));
                }
                break;
            }
            case cardNote: {
                std::vector<size_t> noteless;
                for (size_t i = 0; i < h.log.size(); ++i) {
                    if (h.log[i].note().isEmpty())
                        noteless.push_back(i);
                }
                size_t place = 0;
                if (noteless.empty() || random() % 2 == 0) {
                    // Stopped after every other session: later that day, or a day or more on; of any skill.
                    const QDateTime start = h.log.back().endedAt().addSecs(3600LL * (random() % 40));
                    const QList<Skill> skills = Skill::defaults();
                    const auto skill = static_cast<qsizetype>(random() % static_cast<unsigned>(skills.size()));
                    h.state.aboutToLog();
                    h.log.push_back(Session(QUuid::createUuid(), skills.at(skill).id(), start, start.addSecs(600), 600,
                        QString(), Session::sourceMacApp));
                    if (!h.moved)
                        h.state.placesKept();
                    place = h.log.size() - 1;
                } else {
                    place = noteless[random() % noteless.size()];
                }
                const QString notes[]
                    = { u"needle card %1"_s.arg(at), u"  card %1 "_s.arg(at), u"   "_s, u"card %1"_s.arg(at) };
                h.log[place] = h.log[place].withNote(notes[random() % std::size(notes)]);
                // As the window takes the tracker's notice: while a write is out, once it is back; else the one card
                // joins the list, or the list is read again where it cannot.
                if (h.state.pendingWrites() > 0) {
                    h.state.readAfterWrites();
                } else if (std::optional<NotesState::Actions> actions = h.moved
                        ? std::nullopt
                        : h.state.noteWritten(SessionHistory::of(h.log), static_cast<qsizetype>(place),
                            h.log[place].id(), Skill::defaults())) {
                    h.take(std::move(*actions));
                } else {
                    h.moved = false;
                    h.take(h.state.reload(SessionHistory::of(h.log), Skill::defaults()));
                }
                break;
            }
            case steps:
                break;
            }
        }
        // Every write out is answered (those that bring a draft back to an emptied line too), and every job.
        for (int round = 0; round < 10 && (!h.writes.empty() || !h.state.isSettled()); ++round) {
            while (!h.writes.empty())
                answerWrite(h, false);
            h.settle();
        }
        // The tracker's notice of another program's lines, read by now.
        if (h.moved) {
            h.moved = false;
            h.take(h.state.reload(SessionHistory::of(h.log), Skill::defaults()));
            h.settle();
        }
        ASSERT_TRUE(h.state.isSettled());
        ASSERT_EQ(h.state.pendingWrites(), 0);

        StateHarness fresh(1'000'000);
        fresh.take(fresh.state.reload(SessionHistory::of(h.log), Skill::defaults()));
        fresh.take(fresh.state.queryChanged(query));
        fresh.settle();
        const QStringList shown = shownNotes(h.state, h.state.visible());
        EXPECT_EQ(shown, notesFor(h.log, query));
        EXPECT_EQ(shown, shownNotes(fresh.state, fresh.state.visible()));
        EXPECT_EQ(shownDayGroups(h.state), shownDayGroups(fresh.state));
        EXPECT_EQ(h.state.shownCount(), fresh.state.shownCount());
        EXPECT_EQ(h.state.skillsWithNotes(), fresh.state.skillsWithNotes());
        EXPECT_EQ(h.said.subtitle, fresh.said.subtitle);
        EXPECT_EQ(h.said.footer, fresh.said.footer);
        for (qsizetype i = 0; i < h.state.all().size(); ++i) {
            // Each entry names a line of the log that reads as it shows.
            const std::optional<size_t> line = lineNamed(h.log, h.state.loggedOf(i));
            if (!line) {
                for (size_t k = h.log.size() - 4; k < h.log.size(); ++k)
                    qDebug() << "log" << k << h.log[k].note();
                for (qsizetype k = 0; k < 5; ++k)
                    qDebug() << "entry" << k << h.state.all().at(k).note() << h.state.loggedOf(k).copy
                             << (h.state.loggedOf(k).asRead ? h.state.loggedOf(k).asRead->note() : u"-"_s)
                             << h.state.all().at(k).line;
            }
            ASSERT_TRUE(line) << i;
            ASSERT_EQ(h.log[*line].note().trimmed(), h.state.all().at(i).note()) << i;
            ASSERT_EQ(h.state.searchNoteOf(i), NotesLog::searchNoteOfUtf8(fresh.state.all().at(i).noteUtf8)) << i;
        }
        if (::testing::Test::HasFailure())
            break;
    }
}

// Sessions without a note taken in among the others (a stop beside another program's lines dated earlier, those lines):
// each entry takes its session's new place, and the edit it opens writes that line. Where the noted sessions are no
// longer the entries' own, or the list cannot follow them now, it says so and is read again.
TEST(NotesState, SessionsWithoutANoteTakenInAmongTheOthersMoveTheEntriesPlaces)
{
    struct Case {
        const char* what;
        std::vector<size_t> places; // where sessions without a note go, one after the other
        bool noted = false; // the last of them has a note
        bool inParts = false; // the rest of the list still being made
        bool follows = true;
    };
    const Case cases[] = {
        { "one before every other", { 0 } },
        { "some among them", { 5, 5, 100, 301 } },
        { "after every other", { 303 } },
        { "one with a note among them", { 5, 100 }, true, false, false },
        { "the rest still being made", { 5 }, false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StateHarness h(c.inParts ? 1 : 1'000'000);
        h.log = historyWithCopies();
        h.take(h.state.reload(SessionHistory::of(h.log), Skill::defaults()));
        if (!c.inParts)
            h.settle();
        for (size_t i = 0; i < c.places.size(); ++i) {
            const Session& near = h.log[std::min(c.places[i], h.log.size() - 1)];
            const bool noted = c.noted && i + 1 == c.places.size();
            h.log.insert(h.log.begin() + static_cast<std::ptrdiff_t>(c.places[i]),
                Session(QUuid::createUuid(), near.skillId(), near.startedAt(), near.endedAt(), near.activeSeconds(),
                    noted ? u"theirs"_s : QString(), Session::sourceManual));
        }
        // Every session before the lowest place taken kept its own.
        const size_t lowest = *std::min_element(c.places.cbegin(), c.places.cend());
        ASSERT_EQ(h.state.sessionsTookPlaces(SessionHistory::of(h.log), static_cast<qsizetype>(lowest)), c.follows);
        if (!c.follows)
            continue;
        for (qsizetype i = 0; i < h.state.all().size(); ++i) {
            const std::optional<size_t> line = lineNamed(h.log, h.state.loggedOf(i));
            ASSERT_TRUE(line) << i;
            ASSERT_EQ(h.log[*line].note().trimmed(), h.state.all().at(i).note()) << i;
            ASSERT_EQ(h.log[*line].id(), h.state.all().at(i).id) << i;
        }
        // The second of the four cards of one id: its own line.
        h.pencil(1);
        h.state.draftEdited(1, u"second copy edited"_s);
        h.take(h.state.commitEdit(1));
        ASSERT_EQ(h.writes.size(), 1U);
        const std::optional<size_t> line = lineNamed(h.log, h.writes.front().which);
        ASSERT_TRUE(line);
        answerWrite(h, false);
        EXPECT_EQ(notesFor(h.log, QString()), shownNotes(h.state, h.state.visible()));
    }
}

// The stop card's note, written into a session without one while the list shows: that session's card joins the list
// wherever its start puts it (the newest, among its day's cards, the oldest of its day, a day of its own), under any
// query or skill chosen, and the list is as a fresh one over the log. Where it cannot follow, it says so, and is read
// again instead.
TEST(NotesState, AStopCardsNoteAddsItsCardAsAFreshListShowsIt)
{
    const QDateTime lastDay(QDate(2026, 3, 3), QTime(0, 0), stateZone);
    struct Case {
        const char* what;
        QDateTime start;
        int skill = 0;
        bool follows = true;
    };
    const Case cases[] = {
        { "the newest, a day of its own", lastDay.addDays(1).addSecs(9 * 3600), 2 },
        { "the newest of its day", lastDay.addSecs(18 * 3600), 1 },
        { "among its day's cards", lastDay.addSecs(12 * 3600), 0 },
        { "started with another card", lastDay.addSecs(10 * 3600), 2 },
        { "the oldest of its day", lastDay.addSecs(3600), 1 },
        { "the oldest of all, a skill no note has", lastDay.addDays(-400), 4 },
    };
    for (const Case& c : cases) {
        for (const ListFilter& filter : listFilters) {
            SCOPED_TRACE(std::string(c.what) + ", " + filter.what);
            StateHarness h(1'000'000);
            h.log = noteHistory();
            const Session stopped(QUuid::createUuid(), Skill::defaults().at(c.skill).id(), c.start,
                c.start.addSecs(300), 300, QString(), Session::sourceMacApp);
            const qsizetype place = logStopped(h.log, stopped);
            h.take(h.state.reload(SessionHistory::of(h.log), Skill::defaults()));
            h.take(h.state.queryChanged(filter.query));
            if (filter.skill)
                h.take(h.state.skillChosen(Skill::defaults().at(*filter.skill).id()));
            h.settle();

            h.log[static_cast<size_t>(place)] = stopped.withNote(u" wrote the needle card "_s);
            std::optional<NotesState::Actions> actions
                = h.state.noteWritten(SessionHistory::of(h.log), place, stopped.id(), Skill::defaults());
            ASSERT_TRUE(actions);
            EXPECT_TRUE(actions->inserted);
            h.take(std::move(*actions));
            h.settle();

            StateHarness fresh(1'000'000);
            fresh.take(fresh.state.reload(SessionHistory::of(h.log), Skill::defaults()));
            fresh.take(fresh.state.queryChanged(filter.query));
            if (filter.skill)
                fresh.take(fresh.state.skillChosen(Skill::defaults().at(*filter.skill).id()));
            fresh.settle();
            EXPECT_EQ(shownNotes(h.state, h.state.visible()), shownNotes(fresh.state, fresh.state.visible()));
            EXPECT_EQ(shownDayGroups(h.state), shownDayGroups(fresh.state));
            EXPECT_EQ(h.state.shownCount(), fresh.state.shownCount());
            EXPECT_EQ(h.state.skillsWithNotes(), fresh.state.skillsWithNotes());
            EXPECT_EQ(h.state.skillFilter(), fresh.state.skillFilter());
            EXPECT_EQ(h.said.subtitle, fresh.said.subtitle);
            EXPECT_EQ(h.said.footer, fresh.said.footer);
            for (qsizetype i = 0; i < h.state.all().size(); ++i) {
                const std::optional<size_t> line = lineNamed(h.log, h.state.loggedOf(i));
                ASSERT_TRUE(line) << i;
                ASSERT_EQ(h.log[*line].note().trimmed(), h.state.all().at(i).note()) << i;
                ASSERT_EQ(h.state.searchNoteOf(i), NotesLog::searchNoteOfUtf8(fresh.state.all().at(i).noteUtf8)) << i;
            }
        }
    }

    // Where it cannot follow: read again.
    const struct {
        const char* what;
        std::function<qsizetype(StateHarness&)> change; // the place whose note was written
    } refused[] = {
        { "a card shows that line already",
            [](StateHarness& h) {
                h.log.back() = h.log.back().withNote(u"changed"_s);
                return static_cast<qsizetype>(h.log.size() - 1);
            } },
        { "a line that reads as another card's, started with it",
            [](StateHarness& h) {
                h.log.push_back(h.log.back());
                h.log.back() = h.log.back().withNote(u"copied"_s);
                return static_cast<qsizetype>(h.log.size() - 1);
            } },
        { "an edit holds the history",
            [](StateHarness& h) {
                h.pencil(0);
                h.log.push_back(
                    Session(QUuid::createUuid(), Skill::defaults().at(0).id(), h.log.back().endedAt().addSecs(60),
                        h.log.back().endedAt().addSecs(660), 600, u"noted"_s, Session::sourceMacApp));
                return static_cast<qsizetype>(h.log.size() - 1);
            } },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        StateHarness h(1'000'000);
        h.log = noteHistory();
        h.take(h.state.reload(SessionHistory::of(h.log), Skill::defaults()));
        h.settle();
        const qsizetype place = c.change(h);
        EXPECT_FALSE(h.state.noteWritten(
            SessionHistory::of(h.log), place, h.log[static_cast<size_t>(place)].id(), Skill::defaults()));
    }
    // The rest still being made.
    StateHarness h(1);
    h.log = noteHistory();
    h.take(h.state.reload(SessionHistory::of(h.log), Skill::defaults()));
    h.log.push_back(Session(QUuid::createUuid(), Skill::defaults().at(0).id(), h.log.back().endedAt().addSecs(60),
        h.log.back().endedAt().addSecs(660), 600, u"noted"_s, Session::sourceMacApp));
    ASSERT_TRUE(h.state.isOpeningInParts());
    EXPECT_FALSE(h.state.noteWritten(
        SessionHistory::of(h.log), static_cast<qsizetype>(h.log.size() - 1), h.log.back().id(), Skill::defaults()));
}

// The newest notes join the entries in front of them where they already lie, whether the list was read at once or
// in parts: the first stop card's note of a window open over a long history moved every entry to a new block, a
// stall as long as the history.
TEST(NotesState, NewNotesJoinTheEntriesWithoutMovingThem)
{
    for (const qsizetype openInPartsFrom : { qsizetype(1'000'000), qsizetype(1) }) {
        SCOPED_TRACE(openInPartsFrom == 1 ? "read in parts" : "read at once");
        StateHarness h(openInPartsFrom);
        h.log = noteHistory();
        h.take(h.state.reload(SessionHistory::of(h.log), Skill::defaults()));
        h.settle();
        for (int k = 0; k < 20; ++k) {
            const QDateTime start = h.log.back().endedAt().addSecs(60);
            h.log.push_back(Session(QUuid::createUuid(), Skill::defaults().at(k % 3).id(), start, start.addSecs(600),
                600, QString(), Session::sourceMacApp));
            const LogEntry* before = h.state.all().constData();
            h.log.back() = h.log.back().withNote(u"noted %1"_s.arg(k));
            std::optional<NotesState::Actions> actions = h.state.noteWritten(SessionHistory::of(h.log),
                static_cast<qsizetype>(h.log.size() - 1), h.log.back().id(), Skill::defaults());
            ASSERT_TRUE(actions);
            ASSERT_EQ(actions->inserted, 0);
            EXPECT_EQ(h.state.all().constData() + 1, before) << "the entries moved at note " << k;
            h.take(std::move(*actions));
            h.settle();
        }
        EXPECT_EQ(h.state.all().front().note(), u"noted 19"_s);
        EXPECT_EQ(h.state.all().at(20).note(), noteHistory().back().note().trimmed());
    }
}

// Entries lent to a job of the window's own are written into by nothing until they are back: search forms that come
// meanwhile wait, so the entries are never copied for them.
TEST(NotesState, SearchFormsWaitForEntriesLentToAJob)
{
    StateHarness h(1'000'000);
    h.take(h.state.reload(SessionHistory::of(noteHistory()), Skill::defaults()));
    h.paint();
    ASSERT_EQ(h.forms.size(), 1u);
    QList<LogEntry> lent = h.state.lendEntries();
    h.formsMade();
    EXPECT_FALSE(h.state.isIndexed());
    EXPECT_EQ(h.state.all().constData(), lent.constData());
    lent = {};
    h.take(h.state.entriesBack());
    EXPECT_TRUE(h.state.isIndexed());
    EXPECT_TRUE(h.state.isSettled());
    for (qsizetype i = 0; i < h.state.all().size(); ++i)
        ASSERT_EQ(h.state.searchNoteOf(i), NotesLog::searchNoteOfUtf8(h.state.all().at(i).noteUtf8)) << i;
}
