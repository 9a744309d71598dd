#include "closing/NotesState.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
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

// The line of the log a write of the card's would change now, as the tracker names it on its queue.
std::optional<size_t> lineOfWrite(const std::vector<Session>& log, const NotesEdit::Shown& shown)
{
    return lineNamed(log, NotesEdit::nameLine(SessionHistory::of(log), shown));
}

// A state and the results of the jobs it handed out, held until the test hands each back: each is worked out when
// it is handed out, over what the job holds then, as a pooled thread would work it out. It stands in for the window
// too: it reads the log when the state asks, never while a write of its own is out.
struct StateHarness {
    explicit StateHarness(qsizetype openInPartsFrom)
        : state({ [] { return DurationStyle(); }, stateZone, 1, openInPartsFrom })
    {
    }

    void take(NotesState::Actions actions)
    {
        for (NotesState::NoteWrite& write : actions.writes)
            writes.push_back(std::move(write));
        if (actions.focusEditor)
            ++keyboardGiven;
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
            // Read with a write still out, the list would show its note as it was.
            EXPECT_EQ(state.pendingWrites(), 0) << "asked to read the log while a write is out";
            readLog();
        }
    }
    // The window reads the tracker's history, as it does: once its own writes are back.
    void readLog()
    {
        if (state.pendingWrites() > 0) {
            state.readAfterWrites();
            return;
        }
        untold = false;
        ++reads;
        take(state.reload(SessionHistory::of(log), Skill::defaults()));
        if (onRead)
            onRead();
    }
    // The pencil on the entry's card, then the draft typed.
    void pencil(qsizetype entry, const QString& draft)
    {
        take(state.beginEdit(entry));
        state.draftEdited(entry, draft);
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
    // The tracker's outcome of the oldest write out: made on the line it names there, or not made, and why.
    NotesState::Written answerWrite(bool fails)
    {
        const NotesState::NoteWrite write = writes.front();
        writes.pop_front();
        if (fails) {
            if (onAnswer)
                onAnswer(NotesState::Written::failed);
            take(state.written(write, NotesState::Written::failed, u"The disk is full."_s));
            return NotesState::Written::failed;
        }
        NotesState::Written outcome = NotesState::Written::changed;
        if (const std::optional<size_t> line = lineOfWrite(log, write.line)) {
            log[*line] = log[*line].withNote(write.stored);
        } else {
            const bool idStays = std::any_of(
                log.cbegin(), log.cend(), [&](const Session& session) { return session.id() == write.line.id; });
            outcome = idStays ? NotesState::Written::changedElsewhere : NotesState::Written::notFound;
        }
        if (onAnswer)
            onAnswer(outcome);
        take(state.written(write, outcome, std::nullopt));
        // A draft written over a note emptied elsewhere shows with the tracker's notice of the change.
        if (write.overEmptied && outcome == NotesState::Written::changed)
            readLog();
        return outcome;
    }

    // The log as the tracker keeps it, for a state whose edits go through its writes.
    std::vector<Session> log;
    // Another program changed the log, and the window was not told yet.
    bool untold = false;
    NotesState state;
    std::deque<NotesState::NoteWrite> writes;
    std::deque<NotesState::Found> searches;
    std::deque<NotesState::Summed> sums;
    std::deque<NotesState::RestMade> rests;
    std::deque<NotesState::FormsMade> forms;
    NotesLog::Summary said; // the sentences shown
    int keyboardGiven = 0; // how often an editor was given the keyboard
    int reads = 0; // how often the window read the log
    // Told of each read and each write's outcome, before the state hears of it.
    std::function<void()> onRead;
    std::function<void(NotesState::Written)> onAnswer;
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

// Each entry's place holds its session in the log, reading as the entry shows it, and no two entries share one.
void expectEntriesOnTheirLines(const NotesState& state, const std::vector<Session>& log)
{
    for (qsizetype i = 0; i < state.all().size(); ++i) {
        const LogEntry& entry = state.all().at(i);
        ASSERT_TRUE(entry.line >= 0 && static_cast<size_t>(entry.line) < log.size()) << i;
        const Session& line = log[static_cast<size_t>(entry.line)];
        ASSERT_EQ(line.id(), entry.id) << i;
        ASSERT_EQ(line.note().trimmed(), entry.note()) << i;
    }
    EXPECT_EQ(state.brokenInvariant(), QString());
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
            h.take(h.state.noteStored(entry, note));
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
            h.take(h.state.noteStored(emptied, QString()));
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
    h.pencil(3, u"edited without a needle"_s);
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
                h.take(h.state.noteStored(change.emptied, QString()));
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

// An edit writes the line its card shows, among lines that read alike: each of the four cards of one id, edited
// twice (the second time it reads as the first edit left it), changes its own line alone; where another program
// changed that line meanwhile, the editor opens again on that line's card with the draft and says so.
TEST(NotesState, AnEditWritesTheLineItsCardShowsAmongLinesThatReadAlike)
{
    for (qsizetype card = 0; card < 4; ++card) {
        SCOPED_TRACE("card " + std::to_string(card));
        StateHarness h(1'000'000);
        h.log = historyWithCopies();
        h.readLog();
        h.settle();
        const std::vector<Session> before = h.log;
        const size_t line = before.size() - 4 + static_cast<size_t>(card);
        for (const QString& draft : { u"mine"_s, u"mine again"_s }) {
            h.pencil(card, draft);
            h.take(h.state.commitEdit(card));
            ASSERT_EQ(h.writes.size(), 1u);
            EXPECT_EQ(h.state.all().at(card).note(), draft);
            h.answerWrite(false);
            for (size_t i = 0; i < h.log.size(); ++i)
                EXPECT_EQ(h.log[i].note(), i == line ? draft : before[i].note()) << i;
        }

        h.pencil(card, u"mine once more"_s);
        h.take(h.state.commitEdit(card));
        ASSERT_EQ(lineOfWrite(h.log, h.writes.front().line), line);
        h.log[line] = h.log[line].withNote(u"theirs"_s);
        EXPECT_EQ(h.answerWrite(false), NotesState::Written::changedElsewhere);
        EXPECT_EQ(h.log[line].note(), u"theirs"_s);
        const std::optional<qsizetype> editing = h.state.editingEntry();
        ASSERT_TRUE(editing);
        EXPECT_EQ(h.state.all().at(*editing).note(), u"theirs"_s);
        EXPECT_EQ(h.state.all().at(*editing).line, qint32(line));
        EXPECT_EQ(h.state.draft(), u"mine once more"_s);
        EXPECT_EQ(h.state.failure(), NotesState::changedElsewhereText());
        // Saved again, over their note on that line alone.
        h.take(h.state.commitEdit(*editing));
        h.answerWrite(false);
        EXPECT_EQ(h.log[line].note(), u"mine once more"_s);
        EXPECT_EQ(h.state.editingEntry(), std::nullopt);
        EXPECT_EQ(h.state.pendingWrites(), 0);
    }
}

namespace {

// Where a text the user typed is now: written in the log, in the editor, kept on a card, or on its way.
std::string whereIs(const StateHarness& h, const QString& text)
{
    if (std::any_of(h.log.cbegin(), h.log.cend(), [&](const Session& s) { return s.note().trimmed() == text; }))
        return "logged";
    if (h.state.editingEntry() && h.state.draft() == text)
        return "in the editor";
    for (const NotesEdit::Draft& kept : h.state.edit().kept()) {
        if (kept.text == text)
            return kept.entry >= 0 ? "kept on its card" : "kept for its card";
    }
    if (std::any_of(
            h.writes.cbegin(), h.writes.cend(), [&](const NotesState::NoteWrite& w) { return w.draft == text; }))
        return "on its way";
    return "lost";
}

} // namespace

// A note typed in the editor, or saved and on its way, stays where the user sees it whatever happens meanwhile: the
// editor stays on its card with its draft (and the keyboard) as another program's line or the stop card's note comes
// in above it, a second save goes out at once while the first is on its way, and a save that was not made leaves its
// draft on its card, with why, where another card has the editor (the pencil brings it back), or above the list where
// a search hides the card.
TEST(NotesState, ANoteTypedOrBeingWrittenStaysWhereTheUserSeesIt)
{
    const QDateTime newest = noteHistory().back().startedAt();
    const auto noted = [](const QDateTime& start, const QString& note) {
        return Session(QUuid::createUuid(), Skill::defaults().at(0).id(), start, start.addSecs(600), 600, note,
            Session::sourceManual);
    };
    struct Case {
        const char* what;
        std::function<void(StateHarness&)> meanwhile; // with "mine" typed on the fourth card, its editor open
        qsizetype cardAfter; // where the fourth card is then
        const char* mine; // where "mine" is then
        bool saved; // Return on it afterwards writes it to its own line
        int pencils = 0; // pencils pressed meanwhile: nothing else gives an editor the keyboard
    };
    const Case cases[] = {
        { "another program's newer line is read",
            [&](StateHarness& h) {
                h.log.push_back(noted(newest.addSecs(3600), u"theirs"_s));
                h.readLog();
            },
            4, "in the editor", true },
        { "another program's older line is read",
            [&](StateHarness& h) {
                h.log.insert(h.log.begin(), noted(newest.addDays(-900), u"theirs"_s));
                h.readLog();
            },
            3, "in the editor", true },
        { "the stop card's note joins above it",
            [&](StateHarness& h) {
                h.log.push_back(noted(newest.addSecs(3600), u"the stop card's"_s));
                std::optional<NotesState::Actions> joined = h.state.noteWritten(
                    SessionHistory::of(h.log), qsizetype(h.log.size() - 1), h.log.back().id(), Skill::defaults());
                ASSERT_TRUE(joined);
                h.take(std::move(*joined));
            },
            4, "in the editor", true },
        { "saved, and another program's line read before the write is back",
            [&](StateHarness& h) {
                h.take(h.state.commitEdit(3));
                h.log.push_back(noted(newest.addSecs(3600), u"theirs"_s));
                h.readLog();
                EXPECT_EQ(h.reads, 1) << "read before the write was back";
                h.answerWrite(false);
            },
            4, "logged", false },
        { "saved, and another card saved before the write is back",
            [&](StateHarness& h) {
                h.take(h.state.commitEdit(3));
                h.pencil(5, u"other"_s);
                h.take(h.state.commitEdit(5));
                // Out at once, each naming its own line as its card showed it.
                ASSERT_EQ(h.writes.size(), 2u);
                // Another program's line, read once both are back.
                h.log.push_back(noted(newest.addSecs(3600), u"theirs"_s));
                h.readLog();
                h.answerWrite(false);
                EXPECT_EQ(h.reads, 1);
                h.answerWrite(false);
                EXPECT_EQ(h.reads, 2);
                EXPECT_EQ(whereIs(h, u"other"_s), "logged");
            },
            4, "logged", false, 1 },
        { "saved on a full disk, another card's editor open before the failure came back",
            [&](StateHarness& h) {
                h.take(h.state.commitEdit(3));
                h.pencil(5, u"other"_s);
                h.answerWrite(true);
                EXPECT_EQ(h.state.editingEntry(), 5);
                EXPECT_EQ(h.state.draft(), u"other"_s);
                ASSERT_TRUE(h.state.keptDraftOn(3));
                EXPECT_EQ(h.state.keptDraftOn(3)->failure, u"The disk is full."_s);
                // The card shows the note as stored again, and the draft beside it.
                EXPECT_EQ(h.state.all().at(3).note(), noteHistory().at(296).note());
                h.pencil(3, u"mine"_s);
                EXPECT_EQ(h.state.failure(), u"The disk is full."_s);
            },
            3, "in the editor", true, 2 },
        { "saved over another program's change, another card's editor open before it came back",
            [&](StateHarness& h) {
                h.take(h.state.commitEdit(3));
                h.pencil(5, u"other"_s);
                const std::optional<size_t> line = lineOfWrite(h.log, h.writes.front().line);
                ASSERT_TRUE(line);
                h.log[*line] = h.log[*line].withNote(u"theirs"_s);
                h.answerWrite(false);
                ASSERT_TRUE(h.state.keptDraftOn(3));
                EXPECT_EQ(h.state.keptDraftOn(3)->failure, NotesState::changedElsewhereText());
                EXPECT_EQ(h.state.all().at(3).note(), u"theirs"_s);
                // Escape on the other card leaves the draft where it is; its pencil brings it back.
                h.take(h.state.cancelEdit());
                h.pencil(3, u"mine"_s);
            },
            3, "in the editor", true, 2 },
        { "saved on a full disk while a search shows it, the search then hiding it",
            [&](StateHarness& h) {
                h.take(h.state.queryChanged(u"mine"_s));
                h.settle();
                h.take(h.state.commitEdit(3));
                h.pencil(0, u"other"_s);
                h.answerWrite(true);
                h.settle();
                // Its card shows the stored note, which the search does not find: said above the list.
                const std::optional<NotesState::HiddenFailure> hidden = h.state.hiddenFailure();
                ASSERT_TRUE(hidden);
                EXPECT_EQ(hidden->entry, 3);
                EXPECT_EQ(hidden->text, u"The disk is full."_s);
                h.take(h.state.queryChanged(QString()));
                h.settle();
                EXPECT_FALSE(h.state.hiddenFailure());
                h.pencil(3, u"mine"_s);
            },
            3, "in the editor", true, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StateHarness h(1'000'000);
        h.log = noteHistory();
        h.readLog();
        h.settle();
        const QUuid id = h.state.all().at(3).id;
        h.pencil(3, u"mine"_s);
        const int keyboard = h.keyboardGiven;
        c.meanwhile(h);
        h.settle();
        ASSERT_EQ(h.state.brokenInvariant(), QString());
        EXPECT_EQ(whereIs(h, u"mine"_s), c.mine);
        EXPECT_EQ(h.state.all().at(c.cardAfter).id, id);
        // Only a pencil gives an editor the keyboard.
        EXPECT_EQ(h.keyboardGiven - keyboard, c.pencils);
        if (std::string(c.mine) == "in the editor")
            EXPECT_EQ(h.state.editingEntry(), c.cardAfter);
        if (!c.saved)
            continue;
        h.take(h.state.commitEdit(c.cardAfter));
        ASSERT_FALSE(h.writes.empty());
        EXPECT_EQ(h.answerWrite(false), NotesState::Written::changed);
        const auto line
            = std::find_if(h.log.cbegin(), h.log.cend(), [&](const Session& session) { return session.id() == id; });
        ASSERT_NE(line, h.log.cend());
        EXPECT_EQ(line->note(), u"mine"_s);
        EXPECT_EQ(h.state.keptDraftOn(c.cardAfter), nullptr);
        EXPECT_EQ(h.state.pendingWrites(), 0);
    }
}

namespace {

// What the user should see, worked out by hand beside the state as an order's steps go: the editor (the log line of
// its card, its draft, whether it says why a save failed), the drafts a write that was not made left on cards, the
// writes out, the notes the cards show over the log until it is read again, and whether the window owes that read.
// Lines are places in the harness's log, moved as lines are taken in before them.
struct Seen {
    struct Draft {
        size_t line = 0;
        QString text;
        bool failed = false;
    };
    struct Out {
        size_t line = 0;
        QString stored;
        QString text;
    };
    std::optional<Draft> editor;
    std::vector<Draft> kept;
    std::deque<Out> out;
    std::vector<std::pair<size_t, QString>> shownOver;
    bool owesRead = false;
    bool behind = false; // told of a change while a write was out: the cards show it once the list is read

    int keyboardGiven = 0;

    void lineInserted(size_t at)
    {
        const auto moved = [at](size_t& line) { line += line >= at ? 1 : 0; };
        if (editor)
            moved(editor->line);
        for (Draft& draft : kept)
            moved(draft.line);
        for (Out& write : out)
            moved(write.line);
        for (auto& [line, note] : shownOver)
            moved(line);
    }
    void keep(Draft draft)
    {
        std::erase_if(kept, [&](const Draft& k) { return k.line == draft.line; });
        kept.push_back(std::move(draft));
    }
    // The log as the cards should show it: each write's note over its line until the log is read again.
    std::vector<Session> view(const std::vector<Session>& log) const
    {
        std::vector<Session> shown = log;
        for (const auto& [line, note] : shownOver)
            shown[line] = shown[line].withNote(note);
        return shown;
    }
    void pencil(size_t line, const QString& note, const QString& typed)
    {
        if (editor && editor->failed && editor->line != line)
            keep(*editor);
        Draft draft { line, note, false };
        const auto left = std::find_if(kept.begin(), kept.end(), [&](const Draft& k) { return k.line == line; });
        if (left != kept.end()) {
            draft = *left;
            kept.erase(left);
        }
        draft.text = typed;
        editor = draft;
        ++keyboardGiven;
    }
    void commit(const QString& note)
    {
        const Draft draft = *std::exchange(editor, std::nullopt);
        if (const std::optional<QString> written = NotesLog::noteToWrite(draft.text, note)) {
            const QString stored = leadingGraphemes(*written, SessionRules::maxWrittenNoteLength);
            out.push_back({ draft.line, stored, draft.text });
            shownOver.emplace_back(draft.line, stored);
        }
    }
    void answered(NotesState::Written outcome)
    {
        const Out write = out.front();
        out.pop_front();
        // Made: the log holds it now, and a later change of that line shows over it.
        if (outcome == NotesState::Written::changed) {
            const auto shown = std::find(shownOver.begin(), shownOver.end(), std::pair(write.line, write.stored));
            if (shown != shownOver.end())
                shownOver.erase(shown);
        }
        if (outcome == NotesState::Written::notFound)
            owesRead = true;
        if (outcome != NotesState::Written::failed && outcome != NotesState::Written::changedElsewhere)
            return;
        owesRead = true;
        if (editor && editor->line == write.line)
            editor->failed = true;
        else
            keep({ write.line, write.text, true });
    }
    void read()
    {
        owesRead = false;
        behind = false;
        shownOver.clear();
        if (!editor && !kept.empty()) {
            editor = kept.back();
            kept.pop_back();
            ++keyboardGiven;
        }
    }
};

// Whether the entry is the card of the line of `view`, or of a copy of it: copies of one line in a copied log read
// alike, and which of them a card is, once one of them came or went, no one can tell.
bool isCardOf(const std::vector<Session>& view, size_t line, const LogEntry& entry)
{
    const Session& session = view.at(line);
    return session.id() == entry.id && session.startedAtMSecs() == entry.startedAt.toMSecsSinceEpoch()
        && session.skillId() == entry.skill().id() && session.note().trimmed() == entry.note();
}

// The line of `view` that is the card: the `place`-th of the noted lines of its id, start and skill.
std::optional<size_t> lineOfCard(const std::vector<Session>& view, const NotesEdit::Card& card)
{
    qsizetype place = card.place;
    for (size_t i = 0; i < view.size(); ++i) {
        const Session& line = view[i];
        if (line.id() == card.id && line.startedAtMSecs() == card.startedAt && line.skillId() == card.skillId
            && !line.note().trimmed().isEmpty() && place-- == 0)
            return i;
    }
    return std::nullopt;
}

// The state shows what the user should see, step by step: its rules hold, the editor is on its card with its draft,
// every draft a write left is on its card, the writes out are those sent, the list was read once they were back where
// it owed a read, and, where the window knows the log and no job is out, the cards are the log's notes the query lets
// through, with the notes on their way.
void expectShows(const StateHarness& h, const Seen& seen, const QString& query)
{
    ASSERT_EQ(h.state.brokenInvariant(), QString());
    ASSERT_EQ(h.state.pendingWrites(), static_cast<int>(seen.out.size()));
    ASSERT_FALSE(seen.owesRead && seen.out.empty()) << "the list was not read again once the writes were back";
    const std::vector<Session> view = seen.view(h.log);
    const QList<LogEntry>& all = h.state.all();
    if (seen.editor) {
        const std::optional<qsizetype> editing = h.state.editingEntry();
        ASSERT_TRUE(editing) << "the editor closed";
        ASSERT_TRUE(isCardOf(view, seen.editor->line, all.at(*editing))) << "the editor moved";
        ASSERT_EQ(h.state.draft(), seen.editor->text);
        ASSERT_EQ(h.state.failure().has_value(), seen.editor->failed);
    } else {
        ASSERT_EQ(h.state.editingEntry(), std::nullopt);
    }
    ASSERT_EQ(h.keyboardGiven, seen.keyboardGiven) << "the keyboard moved without a pencil";
    ASSERT_EQ(h.state.edit().kept().size(), seen.kept.size());
    for (const NotesEdit::Draft& kept : h.state.edit().kept()) {
        const bool found = std::any_of(seen.kept.cbegin(), seen.kept.cend(), [&](const Seen::Draft& draft) {
            return draft.text == kept.text && (kept.entry < 0 || isCardOf(view, draft.line, all.at(kept.entry)));
        });
        ASSERT_TRUE(found) << "a kept draft is not where it should be: " << kept.text.toStdString();
    }
    if (!h.untold && !seen.behind && h.state.isSettled() && !h.state.isSearching())
        ASSERT_EQ(shownNotes(h.state, h.state.visible()), notesFor(view, query));
}

} // namespace

// Copies of one line are told apart by their order: one emptied here whose write fails comes back before the copy
// being edited, which keeps the editor, and the emptied one's card takes the draft back.
TEST(NotesState, ACopyWhoseEmptyingFailsComesBackBeforeTheCopyEdited)
{
    StateHarness h(1'000'000);
    h.log = historyWithCopies();
    h.readLog();
    h.settle();
    const size_t copies = h.log.size() - 4;
    h.pencil(0, QString());
    h.take(h.state.commitEdit(0));
    ASSERT_EQ(h.state.all().at(0).line, qint32(copies + 1));
    h.pencil(1, u"mine"_s);
    ASSERT_EQ(h.state.all().at(1).line, qint32(copies + 2));
    EXPECT_EQ(h.answerWrite(true), NotesState::Written::failed);
    ASSERT_EQ(h.state.brokenInvariant(), QString());
    EXPECT_EQ(h.reads, 2);
    ASSERT_EQ(h.state.editingEntry(), 2);
    EXPECT_EQ(h.state.all().at(2).line, qint32(copies + 2));
    EXPECT_EQ(h.state.draft(), u"mine"_s);
    const NotesEdit::Draft* kept = h.state.keptDraftOn(0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(h.state.all().at(0).line, qint32(copies));
    EXPECT_EQ(kept->failure, u"The disk is full."_s);
}

// Random orders of the events above (a reload, the jobs' results, queries, edits written through a stand-in tracker
// that answers, fails or meets another program's change, sessions taken in among the others, told or not), each from
// its seed, checked after every step against what the user should see (`Seen`): the editor stays on its card with its
// draft whatever is read meanwhile, a draft whose write was not made stays on its card, and the cards are the log's
// notes. Every order then ends as a fresh list over the log it left. A failing order is named by its seed and its
// steps, and the step it failed at.
TEST(NotesState, RandomOrdersShowWhatTheUserShouldSeeAtEveryStep)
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
        cancel, // Escape in the editor
        written, // the oldest write out is made, or meets the line changed or gone
        writeFails, // it fails
        changedElsewhere, // another program changes the line the oldest write out names
        stop, // a session without a note is logged among the others, or after them
        earlierElsewhere, // another program adds a noted session before every other, the list not told yet
        notelessElsewhere, // another program adds sessions without a note among the others, and the list is told
        noteElsewhere, // another program adds a noted session newer than every other, and the list is told
        cardNote, // the stop card's note goes into a session without one: just stopped, or among the others
        steps
    };
    static const char* const names[] = { "reload", "paint", "rest", "forms", "typeNeedle", "typeNeedle13",
        "typeNothing", "oldestSearch", "newestSearch", "editSecond", "emptyFirst", "summary", "beginEdit", "commit",
        "cancel", "written", "writeFails", "changedElsewhere", "stop", "earlierElsewhere", "notelessElsewhere",
        "noteElsewhere", "cardNote" };
    static_assert(std::size(names) == steps);
    // A sanitizer checks what each order touches, not how many orders: a fifth of them there.
    constexpr unsigned seeds = test::isSanitized ? 60 : 300;
    for (unsigned seed = 0; seed < seeds; ++seed) {
        std::mt19937 random(seed);
        const bool inParts = random() % 2 == 0;
        std::vector<Step> order { reload };
        const size_t length = 6 + random() % 24;
        while (order.size() < length)
            order.push_back(static_cast<Step>(random() % steps));
        std::string named = "seed " + std::to_string(seed) + (inParts ? " in parts:" : ":");
        for (Step step : order)
            named += std::string(" ") + names[step];
        SCOPED_TRACE(named);

        StateHarness h(inParts ? 1 : 1'000'000);
        h.log = historyWithCopies();
        Seen seen;
        h.onRead = [&] { seen.read(); };
        h.onAnswer = [&](NotesState::Written outcome) { seen.answered(outcome); };
        QString query;
        const auto insert = [&](size_t at, Session session) {
            h.log.insert(h.log.begin() + static_cast<std::ptrdiff_t>(at), std::move(session));
            seen.lineInserted(at);
        };
        // As the window takes the tracker's notice of a change it cannot follow: once its writes are back.
        const auto told = [&] {
            if (h.state.pendingWrites() > 0) {
                h.state.readAfterWrites();
                seen.owesRead = true;
                seen.behind = true;
            } else {
                h.readLog();
            }
        };
        const auto answerAll = [&] {
            while (!h.writes.empty())
                h.answerWrite(false);
        };
        // The tracker already wrote it: the entry's own line, as the list names it. Not a card a draft is on.
        const auto store = [&](qsizetype entry, const QString& note) {
            answerAll();
            if (entry >= h.state.all().size() || h.untold || h.state.editingEntry() == entry
                || h.state.keptDraftOn(entry))
                return;
            const std::optional<size_t> line = lineOfWrite(h.log, NotesEdit::shownOf(h.state.all(), entry));
            if (!line)
                return;
            h.take(h.state.noteStored(entry, note));
            h.log[*line] = h.log[*line].withNote(note);
        };
        for (size_t at = 0; at < order.size(); ++at) {
            SCOPED_TRACE("at step " + std::to_string(at) + ", " + names[order[at]]);
            switch (order[at]) {
            case reload:
                // The tracker's history comes once the writes on its queue are done.
                answerAll();
                h.readLog();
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
                // Now and then emptied, which takes the card away.
                const QString typed = random() % 5 == 0 ? QString() : u"needle draft %1"_s.arg(at);
                const std::optional<size_t> line
                    = lineOfCard(seen.view(h.log), NotesEdit::cardOf(h.state.all(), entry));
                ASSERT_TRUE(line);
                seen.pencil(*line, h.state.all().at(entry).note(), typed);
                h.pencil(entry, typed);
                break;
            }
            case commit:
                if (const std::optional<qsizetype> entry = h.state.editingEntry()) {
                    seen.commit(h.state.all().at(*entry).note());
                    h.take(h.state.commitEdit(*entry));
                }
                break;
            case cancel:
                if (h.state.editingEntry()) {
                    seen.editor.reset();
                    h.take(h.state.cancelEdit());
                }
                break;
            case written:
                if (!h.writes.empty())
                    h.answerWrite(false);
                break;
            case writeFails:
                if (!h.writes.empty())
                    h.answerWrite(true);
                break;
            case changedElsewhere: {
                // Not where other lines read exactly as it does: the tracker tells such lines apart by their order
                // alone, so the write would then go to the next of them, which nothing here can tell.
                if (h.writes.empty())
                    break;
                const std::optional<size_t> line = lineOfWrite(h.log, h.writes.front().line);
                if (line && std::count(h.log.cbegin(), h.log.cend(), h.log[*line]) == 1) {
                    h.log[*line] = h.log[*line].withNote(u"theirs %1"_s.arg(at));
                    h.untold = true;
                }
                break;
            }
            case stop: {
                // The tracker's queue takes it after the writes on it, which name their lines by what they read.
                const size_t place = random() % (h.log.size() + 1);
                const Session& near = h.log[std::min(place, h.log.size() - 1)];
                insert(place,
                    Session(QUuid::createUuid(), near.skillId(), near.startedAt(), near.endedAt(), near.activeSeconds(),
                        QString(), Session::sourceMacApp));
                // As the window takes the tracker's notice: places kept after the others, moved among them.
                if ((place + 1 != h.log.size() || h.untold)
                    && (h.untold || !h.state.sessionTookPlace(static_cast<qsizetype>(place))))
                    told();
                break;
            }
            case earlierElsewhere: {
                const Session& first = h.log.front();
                insert(0,
                    Session(QUuid::createUuid(), first.skillId(), first.startedAt().addDays(-1),
                        first.endedAt().addDays(-1), first.activeSeconds(), u"theirs before %1"_s.arg(at),
                        Session::sourceMacApp));
                h.untold = true;
                break;
            }
            case notelessElsewhere: {
                size_t lowest = h.log.size();
                for (unsigned added = 1 + random() % 3; added > 0; --added) {
                    const size_t place = random() % (h.log.size() + 1);
                    lowest = std::min(lowest, place);
                    const Session& near = h.log[std::min(place, h.log.size() - 1)];
                    insert(place,
                        Session(QUuid::createUuid(), near.skillId(), near.startedAt(), near.endedAt(),
                            near.activeSeconds(), QString(), Session::sourceManual));
                }
                // As the window takes the notice: while a write is out, once it is back; a noted line taken in
                // meanwhile (one not told yet) reads the list again; else the entries take their new places.
                if (h.state.pendingWrites() > 0 || h.untold
                    || !h.state.sessionsTookPlaces(SessionHistory::of(h.log), static_cast<qsizetype>(lowest)))
                    told();
                break;
            }
            case noteElsewhere: {
                // Newer than every other: its card comes first, and every card below moves down one.
                const Session& last = h.log.back();
                const QDateTime start = std::max_element(h.log.cbegin(), h.log.cend(),
                    [](const Session& a, const Session& b) { return a.startedAtMSecs() < b.startedAtMSecs(); })
                                            ->startedAt()
                                            .addSecs(3600);
                insert(h.log.size(),
                    Session(QUuid::createUuid(), last.skillId(), start, std::max(start, last.endedAt()).addSecs(600),
                        300, u"theirs after %1"_s.arg(at), Session::sourceMacApp));
                told();
                break;
            }
            case cardNote: {
                // A line of its own: one of the copies a note was taken from would be a card among cards of its
                // line, which no one can tell apart from the one that was there.
                QHash<QUuid, int> lines;
                for (const Session& session : h.log)
                    ++lines[session.id()];
                std::vector<size_t> noteless;
                for (size_t i = 0; i < h.log.size(); ++i) {
                    if (h.log[i].note().isEmpty() && lines.value(h.log[i].id()) == 1)
                        noteless.push_back(i);
                }
                size_t place = 0;
                if (noteless.empty() || random() % 2 == 0) {
                    // Stopped after every other session: later that day, or a day or more on; of any skill.
                    const QDateTime start = h.log.back().endedAt().addSecs(3600LL * (random() % 40));
                    const QList<Skill> skills = Skill::defaults();
                    const auto skill = static_cast<qsizetype>(random() % static_cast<unsigned>(skills.size()));
                    insert(h.log.size(),
                        Session(QUuid::createUuid(), skills.at(skill).id(), start, start.addSecs(600), 600, QString(),
                            Session::sourceMacApp));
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
                    told();
                } else if (std::optional<NotesState::Actions> actions = h.untold
                        ? std::nullopt
                        : h.state.noteWritten(SessionHistory::of(h.log), static_cast<qsizetype>(place),
                            h.log[place].id(), Skill::defaults())) {
                    h.take(std::move(*actions));
                } else {
                    told();
                }
                break;
            }
            case steps:
                break;
            }
            expectShows(h, seen, query);
            if (::testing::Test::HasFailure())
                break;
        }
        if (::testing::Test::HasFailure())
            break;
        // Every write out is answered (those that bring a draft back to an emptied line too), and every job; the
        // tracker's notice of another program's lines is read by now.
        for (int round = 0; round < 10 && (!h.writes.empty() || !h.state.isSettled()); ++round) {
            answerAll();
            h.settle();
        }
        if (h.untold) {
            h.readLog();
            h.settle();
        }
        expectShows(h, seen, query);
        ASSERT_TRUE(h.state.isSettled());
        ASSERT_EQ(h.state.pendingWrites(), 0);

        StateHarness fresh(1'000'000);
        fresh.log = h.log;
        fresh.readLog();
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
        expectEntriesOnTheirLines(h.state, h.log);
        for (qsizetype i = 0; i < h.state.all().size(); ++i)
            ASSERT_EQ(h.state.searchNoteOf(i), NotesLog::searchNoteOfUtf8(fresh.state.all().at(i).noteUtf8)) << i;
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
        expectEntriesOnTheirLines(h.state, h.log);
        // The second of the four cards of one id: its own line.
        const auto second = static_cast<size_t>(h.state.all().at(1).line);
        h.pencil(1, u"second copy edited"_s);
        h.take(h.state.commitEdit(1));
        ASSERT_EQ(h.writes.size(), 1U);
        EXPECT_EQ(lineOfWrite(h.log, h.writes.front().line), second);
        h.answerWrite(false);
        EXPECT_EQ(h.log[second].note(), u"second copy edited"_s);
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
            expectEntriesOnTheirLines(h.state, h.log);
            for (qsizetype i = 0; i < h.state.all().size(); ++i)
                ASSERT_EQ(h.state.searchNoteOf(i), NotesLog::searchNoteOfUtf8(fresh.state.all().at(i).noteUtf8)) << i;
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
        { "a write of the window's is on its way",
            [](StateHarness& h) {
                h.pencil(0, u"mine"_s);
                h.take(h.state.commitEdit(0));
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
