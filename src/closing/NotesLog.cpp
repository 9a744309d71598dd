#include "closing/NotesLog.h"

#include "platform/FreedMemory.h"
#include "tracking/DashFormat.h"
#include "tracking/LocaleCalendar.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace forvale {

QString LogEntry::note() const
{
    return Session::noteOfUtf8(noteUtf8);
}

const Skill& LogEntry::skill() const
{
    static const Skill none;
    return shownSkill ? shownSkill->skill : none;
}

const QByteArray& LogEntry::searchSkillName() const
{
    static const QByteArray none;
    return shownSkill ? shownSkill->searchName : none;
}

void LogEntry::setSkill(const Skill& skill)
{
    shownSkill = QExplicitlySharedDataPointer<const ShownSkill>(
        new ShownSkill(skill, NotesLog::searchForm(skill.name()).toUtf8()));
}

QString LogFilter::searchKey() const
{
    return NotesLog::searchForm(query.trimmed());
}

namespace NotesLog {

QString searchForm(const QString& text)
{
    // Plain ASCII is already composed: lower-casing is all it needs.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return text.toLower();
    return text.normalized(QString::NormalizationForm_C).toLower().normalized(QString::NormalizationForm_C);
}

namespace {

// The character that starts at `at` in UTF-8 (U+FFFD for a broken sequence, which is no white space either).
char32_t characterAt(QByteArrayView utf8, qsizetype at)
{
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > utf8.size())
        return 0xFFFD;
    char32_t c = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(utf8[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0xFFFD;
        c = (c << 6) | (next & 0x3F);
    }
    return c;
}

// Whether a note holds nothing but white space, from its bytes: a note's first character is nearly always no white
// space, which settles it without reading on.
bool isBlank(const QByteArray& utf8)
{
    for (qsizetype at = 0; at < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (byte < 0x80) {
            if (byte != ' ' && (byte < '\t' || byte > '\r'))
                return false;
            ++at;
            continue;
        }
        // White space beyond ASCII is in the two- and three-byte forms; a broken or overlong one is no white space
        // (it reads as U+FFFD).
        const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        const char32_t c = characterAt(utf8, at);
        const bool shortest = length == 2 ? c >= 0x80 : length == 3 && c >= 0x800;
        if (!shortest || !QChar::isSpace(c))
            return false;
        at += length;
    }
    return true;
}

} // namespace

QByteArray searchNote(const QString& note)
{
    return searchForm(note).toUtf8();
}

QByteArray searchNoteOfUtf8(const QByteArray& note)
{
    bool capital = false;
    for (const char c : note) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return searchNote(Session::noteOfUtf8(note));
        capital = capital || (c >= 'A' && c <= 'Z');
    }
    if (!capital)
        return note;
    QByteArray lower = note;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

namespace {

bool isSpaceAt(QByteArrayView utf8, qsizetype at)
{
    const auto byte = static_cast<unsigned char>(utf8[at]);
    return QChar::isSpace(byte < 0x80 ? char32_t(byte) : characterAt(utf8, at));
}

} // namespace

bool isNoted(const QByteArray& note)
{
    return !isBlank(note);
}

QByteArray trimmedNote(const QByteArray& note)
{
    if (note.isEmpty())
        return note;
    // The last character starts after at most three continuation bytes.
    qsizetype last = note.size() - 1;
    while (last > 0 && last > note.size() - 4 && (static_cast<unsigned char>(note[last]) & 0xC0) == 0x80)
        --last;
    if (!isSpaceAt(note, 0) && !isSpaceAt(note, last))
        return note;
    return Session::noteOfUtf8(note).trimmed().toUtf8();
}

namespace {

bool isAsciiCapital(char c)
{
    return c >= 'A' && c <= 'Z';
}

// Where the note's form is when it needs no room of its own; else none, with the form worked out into `form`.
SearchFormPlace ownPlaceOr(const QByteArray& note, QByteArray& form)
{
    bool capital = false;
    bool ascii = true;
    for (const char c : note) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        capital = capital || isAsciiCapital(c);
    }
    if (ascii)
        return { capital ? SearchFormPlace::foldedBytes : SearchFormPlace::ownBytes, 0 };
    // Beyond ASCII the form is worked out, and where it is the note's bytes with at most its ASCII capitals lowered
    // (most notes: their other characters are lower-case or caseless, and composed), it needs no room of its own.
    form = searchNote(Session::noteOfUtf8(note));
    if (form.size() != note.size())
        return {};
    bool folded = false;
    for (qsizetype i = 0; i < note.size(); ++i) {
        const char c = note[i];
        if (form[i] == c)
            continue;
        if (!isAsciiCapital(c) || form[i] != static_cast<char>(c - 'A' + 'a'))
            return {};
        folded = true;
    }
    return { folded ? SearchFormPlace::foldedBytes : SearchFormPlace::ownBytes, 0 };
}

} // namespace

SearchFormPlace placeOfOwnForm(const QByteArray& note, qint32 otherwise)
{
    QByteArray form;
    const SearchFormPlace place = ownPlaceOr(note, form);
    return place.offset == SearchFormPlace::none ? SearchFormPlace { otherwise, 0 } : place;
}

SearchForms::SearchForms(const QList<QByteArray>& notes)
{
    m_places.reserve(static_cast<size_t>(notes.size()));
    for (const QByteArray& note : notes)
        add(note);
    m_bytes.squeeze();
}

void SearchForms::add(const QByteArray& note)
{
    QByteArray form;
    SearchFormPlace place = ownPlaceOr(note, form);
    if (place.offset == SearchFormPlace::none) {
        // Past what a place can name, the form is worked out as a search goes.
        if (m_bytes.size() + form.size() <= std::numeric_limits<qint32>::max()) {
            place = { static_cast<qint32>(m_bytes.size()), static_cast<qint32>(form.size()) };
            m_bytes += form;
        }
    }
    m_places.push_back(place);
}

SearchFormPlace SearchForms::place(qsizetype index) const
{
    if (index < 0 || index >= size())
        return {};
    return m_places[static_cast<size_t>(index)];
}

std::optional<QByteArrayView> SearchForms::at(SearchFormPlace place) const
{
    const auto size = static_cast<qint64>(m_bytes.size());
    if (place.offset < 0 || place.length < 0 || place.offset > size || place.length > size - place.offset)
        return std::nullopt;
    return QByteArrayView(m_bytes.data() + place.offset, place.length);
}

std::shared_ptr<const SearchForms> indexSearch(QList<LogEntry>& all)
{
    const auto needsForm = [](const LogEntry& entry) {
        return entry.searchPlace.offset == SearchFormPlace::none || entry.searchPlace.inBlock();
    };
    auto forms = std::make_shared<SearchForms>(all, needsForm);
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (needsForm(all.at(i)))
            all[i].searchPlace = forms->place(i);
    }
    forms->dropPlaces();
    return forms;
}

namespace {

// A noted session's place among the entries: newest start first, the log's order among equal starts.
struct Noted {
    qint64 start;
    size_t index;
};

bool newerFirst(const Noted& a, const Noted& b)
{
    return a.start != b.start ? a.start > b.start : a.index < b.index;
}

using NotedSessions = std::vector<Noted>;

NotedSessions notedSessions(std::span<const Session> sessions)
{
    NotedSessions noted;
    noted.reserve(sessions.size()); // only the pages written take memory
    for (size_t i = 0; i < sessions.size(); ++i) {
        if (!isBlank(sessions[i].noteUtf8()))
            noted.push_back({ sessions[i].startedAtMSecs(), i });
    }
    return noted;
}

// The entries of the sessions `order` names, in its order, which is the entries' order from the newest on.
QList<LogEntry> build(
    std::span<const Session> sessions, std::span<const Noted> order, const QList<Skill>& catalogue, qsizetype room = 0)
{
    // A history names a handful of skills: each is looked up once.
    QHash<QString, QExplicitlySharedDataPointer<const LogEntry::ShownSkill>> skills;
    QList<LogEntry> noted;
    noted.reserve(2 * room + static_cast<qsizetype>(order.size()));
    // Some 80 bytes an entry, written once from the first to the last.
    askForLargePages(noted.data(), static_cast<size_t>(noted.capacity()) * sizeof(LogEntry));
    noted.resize(room);
    for (const Noted& at : order) {
        const Session& session = sessions[at.index];
        auto skill = skills.constFind(session.skillId());
        if (skill == skills.cend()) {
            LogEntry shown;
            shown.setSkill(Skill::display(session.skillId(), catalogue));
            skill = skills.insert(session.skillId(), shown.shownSkill);
        }
        LogEntry entry;
        entry.id = session.id();
        entry.line = static_cast<qint32>(at.index);
        entry.shownSkill = *skill;
        entry.noteUtf8 = trimmedNote(session.noteUtf8());
        entry.startedAt = session.startedAt();
        entry.activeSeconds = static_cast<qint32>(session.activeSeconds());
        entry.isManual = session.source() == Session::sourceManual;
        noted.push_back(std::move(entry));
    }
    // Taken off the front, they leave their room there; the room after the last stays free.
    noted.remove(0, room);
    return noted;
}

} // namespace

QList<LogEntry> entries(std::span<const Session> sessions, const QList<Skill>& catalogue, qsizetype room)
{
    // The log runs by end: the noted sessions are ordered by their places, so the entries are built once in theirs.
    NotedSessions order = notedSessions(sessions);
    std::sort(order.begin(), order.end(), newerFirst);
    return build(sessions, order, catalogue, room);
}

namespace {

// Whether the text holds the key. Both are valid UTF-8, so a match of their bytes is a match of whole characters; the
// C library's byte search is some times quicker than a search by characters over a long history.
bool holds(QByteArrayView text, const QByteArray& key)
{
    return ::memmem(
               text.constData(), static_cast<size_t>(text.size()), key.constData(), static_cast<size_t>(key.size()))
        != nullptr;
}

} // namespace

namespace {

char foldedByte(char c)
{
    return isAsciiCapital(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the note, its ASCII capitals lowered, holds the key at `at` (the key has no capitals).
bool foldedMatchAt(const char* note, const char* key, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i) {
        if (foldedByte(note[i]) != key[i])
            return false;
    }
    return true;
}

#if defined(__SSE2__)
__m128i foldedBytes(__m128i bytes)
{
    const __m128i capital
        = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('A' - 1)), _mm_cmplt_epi8(bytes, _mm_set1_epi8('Z' + 1)));
    return _mm_or_si128(bytes, _mm_and_si128(capital, _mm_set1_epi8(0x20)));
}
#endif

// Whether the note with its ASCII capitals lowered holds the key, which has none; without lowering a copy. Sixteen
// places at a time are tried by the key's first and last bytes, and only where both match are the others compared.
bool foldedHolds(QByteArrayView note, const QByteArray& key)
{
    const qsizetype m = key.size();
    const qsizetype n = note.size();
    if (m == 0)
        return true;
    if (m > n)
        return false;
    const char* text = note.data();
    const char* wanted = key.constData();
    qsizetype at = 0;
#if defined(__SSE2__)
    const qsizetype places = n - m + 1;
    if (places >= 16) {
        const __m128i first = _mm_set1_epi8(wanted[0]);
        const __m128i last = _mm_set1_epi8(wanted[m - 1]);
        const qsizetype middle = std::max<qsizetype>(m - 2, 0);
        for (;;) {
            const __m128i starts = foldedBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)));
            const __m128i ends = foldedBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + m - 1)));
            auto candidates = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
            while (candidates != 0) {
                if (foldedMatchAt(text + at + std::countr_zero(candidates) + 1, wanted + 1, middle))
                    return true;
                candidates &= candidates - 1;
            }
            if (at + 16 == places)
                return false;
            // The last sixteen places overlap the ones tried already rather than leaving a tail.
            at = std::min(at + 16, places - 16);
        }
    }
#endif
    for (; at + m <= n; ++at) {
        if (foldedByte(text[at]) == wanted[0] && foldedMatchAt(text + at + 1, wanted + 1, m - 1))
            return true;
    }
    return false;
}

bool noteHolds(const LogEntry& entry, const SearchForms* forms, const QByteArray& key)
{
    const SearchFormPlace place = entry.searchPlace;
    if (place.offset == SearchFormPlace::ownBytes)
        return holds(entry.noteUtf8, key);
    if (place.offset == SearchFormPlace::foldedBytes)
        return foldedHolds(entry.noteUtf8, key);
    if (forms && place.inBlock()) {
        if (const std::optional<QByteArrayView> form = forms->at(place))
            return holds(*form, key);
    }
    return holds(searchNoteOfUtf8(entry.noteUtf8), key);
}

} // namespace

QByteArray searchNoteOf(const LogEntry& entry, const SearchForms* forms)
{
    const SearchFormPlace place = entry.searchPlace;
    if (place.offset == SearchFormPlace::ownBytes)
        return entry.noteUtf8;
    if (place.offset == SearchFormPlace::foldedBytes) {
        QByteArray folded = entry.noteUtf8;
        for (char& c : folded)
            c = foldedByte(c);
        return folded;
    }
    if (forms && place.inBlock()) {
        if (const std::optional<QByteArrayView> form = forms->at(place))
            return form->toByteArray();
    }
    return searchNoteOfUtf8(entry.noteUtf8);
}

bool passes(
    const LogEntry& entry, const QByteArray& searchKey, const std::optional<QString>& skillId, const SearchForms* forms)
{
    if (skillId && entry.skill().id() != *skillId)
        return false;
    if (searchKey.isEmpty() || holds(entry.searchSkillName(), searchKey))
        return true;
    return noteHolds(entry, forms, searchKey);
}

namespace {

constexpr qsizetype readAhead = 12;

// A search's result is kept (shown, and among the last few searches): room for every note is given back where it
// found far fewer.
void keepOnlyWhatIsUsed(QList<qsizetype>& found)
{
    if (found.size() < found.capacity() / 2)
        found.squeeze();
}

void prefetchNote(const LogEntry& entry)
{
    const char* note = entry.noteUtf8.constData();
    __builtin_prefetch(note);
    __builtin_prefetch(note + 64);
}

} // namespace

QList<qsizetype> visible(const QList<LogEntry>& all, const LogFilter& filter, const SearchForms* forms)
{
    const QByteArray key = filter.searchKey().toUtf8();
    QList<qsizetype> shown;
    shown.reserve(all.size());
    // A history names a handful of skills, whose entries share their name's search form: each name is searched
    // once, not once per note.
    const char* lastName = nullptr;
    bool lastNameHolds = false;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const LogEntry& entry = all[i];
        if (filter.skillId && entry.skill().id() != *filter.skillId)
            continue;
        if (key.isEmpty()) {
            shown.push_back(i);
            continue;
        }
        // The notes lie where the history keeps them, each on its own: the one a few entries ahead is asked for now,
        // so that it is in the cache when its turn comes.
        if (i + readAhead < all.size())
            prefetchNote(all[i + readAhead]);
        if (entry.searchSkillName().constData() != lastName) {
            lastName = entry.searchSkillName().constData();
            lastNameHolds = holds(entry.searchSkillName(), key);
        }
        if (lastNameHolds || noteHolds(entry, forms, key))
            shown.push_back(i);
    }
    keepOnlyWhatIsUsed(shown);
    return shown;
}

QList<qsizetype> passing(const QList<LogEntry>& all, const QList<qsizetype>& among, const QByteArray& searchKey,
    const std::optional<QString>& skillId, const SearchForms* forms)
{
    QList<qsizetype> shown;
    shown.reserve(among.size());
    for (qsizetype i = 0; i < among.size(); ++i) {
        if (i + readAhead < among.size())
            prefetchNote(all[among[i + readAhead]]);
        if (passes(all[among[i]], searchKey, skillId, forms))
            shown.push_back(among[i]);
    }
    keepOnlyWhatIsUsed(shown);
    return shown;
}

Days days(const QList<LogEntry>& all, const QList<qsizetype>& visible, const QTimeZone& zone)
{
    return days(startDays(all, zone), visible);
}

QList<QDate> startDays(const QList<LogEntry>& all, const QTimeZone& zone)
{
    // The zone's offset holds between two of its transitions: it is looked up again only when an entry leaves the
    // span the last lookup found, a few times per year of history rather than once per note.
    constexpr qint64 msPerDay = 86400000;
    constexpr qint64 unixEpochJulianDay = 2440588;
    qint64 spanStart = 1;
    qint64 spanEnd = 0;
    qint64 offsetMs = 0;
    QList<QDate> dates;
    // With room before the first and after the last, where the stop card's notes join the entries.
    constexpr qsizetype room = 256;
    dates.reserve(2 * room + all.size());
    dates.resize(room);
    for (const LogEntry& entry : all) {
        const qint64 ms = entry.startedAt.toMSecsSinceEpoch();
        if (ms < spanStart || ms >= spanEnd) {
            const QDateTime moment = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
            offsetMs = qint64(zone.offsetFromUtc(moment)) * 1000;
            spanStart = std::numeric_limits<qint64>::min();
            spanEnd = std::numeric_limits<qint64>::max();
            if (zone.hasTransitions()) {
                const QTimeZone::OffsetData before = zone.previousTransition(moment.addMSecs(1));
                const QTimeZone::OffsetData after = zone.nextTransition(moment);
                if (before.atUtc.isValid())
                    spanStart = before.atUtc.toMSecsSinceEpoch();
                if (after.atUtc.isValid())
                    spanEnd = after.atUtc.toMSecsSinceEpoch();
            }
        }
        const qint64 local = ms + offsetMs;
        const qint64 day = local / msPerDay - (local % msPerDay < 0 ? 1 : 0);
        dates.push_back(QDate::fromJulianDay(day + unixEpochJulianDay));
    }
    dates.remove(0, room);
    return dates;
}

Days days(const QList<QDate>& startDays, const QList<qsizetype>& visible)
{
    // Newest first, so the entries of one local day are one run, except where a clock set back over midnight
    // starts a day again: such a day still makes one group. Where every day is one run (the rule), each run is
    // a range of the visible list, taken with no lookup of its day.
    QList<Days::Day> runs;
    bool inRuns = true;
    for (qsizetype from = 0; from < visible.size() && inRuns;) {
        const QDate date = startDays[visible[from]];
        qsizetype to = from + 1;
        while (to < visible.size() && startDays[visible[to]] == date)
            ++to;
        inRuns = runs.isEmpty() || date < runs.last().date;
        if (inRuns)
            runs.push_back({ date, static_cast<qint32>(from), static_cast<qint32>(to - from) });
        from = to;
    }
    if (inRuns) {
        runs.squeeze();
        return Days(std::move(runs), visible, true);
    }
    runs = {};
    struct Group {
        QDate date;
        QList<qsizetype> entries;
    };
    QList<Group> grouped;
    QHash<QDate, qsizetype> groupOf;
    groupOf.reserve(std::min<qsizetype>(visible.size(), 4096));
    for (qsizetype index : visible) {
        const QDate date = startDays[index];
        if (!grouped.isEmpty() && grouped.last().date == date) {
            grouped.last().entries.push_back(index);
            continue;
        }
        const auto found = groupOf.constFind(date);
        if (found != groupOf.cend()) {
            grouped[*found].entries.push_back(index);
            continue;
        }
        groupOf.insert(date, grouped.size());
        grouped.push_back(Group { date, { index } });
    }
    // Days newest first; the entries of each stay in the order of `visible`, newest first.
    std::stable_sort(grouped.begin(), grouped.end(), [](const Group& a, const Group& b) { return a.date > b.date; });
    QList<Days::Day> ranges;
    ranges.reserve(grouped.size());
    QList<qsizetype> entries;
    entries.reserve(visible.size());
    for (const Group& group : std::as_const(grouped)) {
        ranges.push_back(
            { group.date, static_cast<qint32>(entries.size()), static_cast<qint32>(group.entries.size()) });
        entries += group.entries;
    }
    return Days(std::move(ranges), std::move(entries), false);
}

std::optional<qsizetype> Days::dayOf(qsizetype entry, QDate date) const
{
    const auto day = std::lower_bound(
        m_days.cbegin(), m_days.cend(), date, [](const Day& d, QDate wanted) { return d.date > wanted; });
    if (day == m_days.cend() || day->date != date)
        return std::nullopt;
    const qsizetype index = day - m_days.cbegin();
    const std::span<const qsizetype> shown = entries(index);
    if (std::find(shown.begin(), shown.end(), entry) == shown.end())
        return std::nullopt;
    return index;
}

bool Days::drop(qsizetype entry, qsizetype day, QList<qsizetype>& visible, qsizetype shownAt)
{
    const std::span<const qsizetype> shown = entries(day);
    const qsizetype at = m_days.at(day).from + (std::find(shown.begin(), shown.end(), entry) - shown.begin());
    // The visible list is written in place where nothing else holds it: these entries let go of it first.
    if (m_isVisible)
        m_entries = {};
    for (auto it = visible.erase(visible.begin() + shownAt); it != visible.end(); ++it)
        --*it;
    if (m_isVisible) {
        // The same list, one place shorter, shared again.
        m_entries = visible;
    } else {
        m_entries.removeAt(at);
        for (qsizetype& index : m_entries) {
            if (index > entry)
                --index;
        }
    }
    Day* days = m_days.data();
    for (qsizetype later = day + 1; later < m_days.size(); ++later)
        --days[later].from;
    const bool gone = --days[day].count == 0;
    if (gone)
        m_days.removeAt(day);
    return gone;
}

bool Days::insert(qsizetype entry, QDate date, QList<qsizetype>& visible, bool shown)
{
    if (!m_isVisible && !m_days.isEmpty())
        return false;
    // The visible list is written in place where nothing else holds it: these entries let go of it first.
    m_entries = {};
    const auto from = std::lower_bound(visible.begin(), visible.end(), entry);
    for (auto it = from; it != visible.end(); ++it)
        ++*it;
    const qsizetype at = from - visible.begin();
    if (shown) {
        // The day holding a visible place, by the days' runs.
        const auto dayAt = [&](qsizetype place) {
            return std::upper_bound(
                       m_days.cbegin(), m_days.cend(), place, [](qsizetype p, const Day& day) { return p < day.from; })
                - m_days.cbegin() - 1;
        };
        // The day of the card before it or after it, else one of its own between them.
        const qsizetype before = at > 0 ? dayAt(at - 1) : -1;
        const qsizetype after = at < visible.size() ? dayAt(at) : m_days.size();
        qsizetype day = 0;
        if (before >= 0 && m_days.at(before).date == date) {
            day = before;
        } else if (after < m_days.size() && m_days.at(after).date == date) {
            day = after;
        } else {
            day = before + 1;
            m_days.insert(day, Day { date, static_cast<qint32>(at), 0 });
        }
        visible.insert(at, entry);
        Day* days = m_days.data();
        ++days[day].count;
        for (qsizetype later = day + 1; later < m_days.size(); ++later)
            ++days[later].from;
    }
    // The same list, shared again.
    m_entries = visible;
    m_isVisible = true;
    return true;
}

QList<Skill> skillsWithNotes(const QList<LogEntry>& all)
{
    QList<Skill> skills;
    QSet<QString> seen;
    const QString* last = nullptr;
    for (const LogEntry& entry : all) {
        // Neighbours mostly share a skill, and then its text: no lookup for them.
        if ((last && last->constData() == entry.skill().id().constData()) || seen.contains(entry.skill().id()))
            continue;
        last = &entry.skill().id();
        seen.insert(entry.skill().id());
        skills.push_back(entry.skill());
    }
    return skills;
}

std::optional<QString> keptSkillFilter(const QList<LogEntry>& all, const std::optional<QString>& skillId)
{
    if (!skillId)
        return std::nullopt;
    const bool found
        = std::any_of(all.cbegin(), all.cend(), [&](const LogEntry& entry) { return entry.skill().id() == *skillId; });
    return found ? skillId : std::nullopt;
}

QString countWord(qsizetype count)
{
    return count == 1 ? QStringLiteral("note") : QStringLiteral("notes");
}

QString subtitle(const QList<LogEntry>& all, const QList<qsizetype>& visible, bool isFiltering, DurationStyle style)
{
    return summary(all, visible, isFiltering, style).subtitle;
}

namespace {

// Names in the order of their Unicode scalar values once composed, case-sensitive and without locale.
bool scalarLess(const QString& a, const QString& b)
{
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

} // namespace

QString footer(const QList<LogEntry>& all, const QList<qsizetype>& visible, DurationStyle style)
{
    return summary(all, visible, false, style).footer;
}

namespace {

// The two sentences from what was counted: the seconds that count, the longest session's (none when nothing was
// counted) and the notes of each skill's name.
Summary sentences(qint64 seconds, std::optional<qint64> longestSeconds,
    const QList<std::pair<QString, qsizetype>>& named, bool isFiltering, DurationStyle style)
{
    Summary said;
    said.subtitle = QStringLiteral("Across ") + DashFormat::sessionDuration(seconds, style)
        + (isFiltering ? QStringLiteral(" of the work you filtered to.") : QStringLiteral(" of tracked work."));
    if (!longestSeconds)
        return said;
    QHash<QString, qsizetype> counts;
    for (const auto& [name, count] : named)
        counts[name] += count;
    QString winner;
    qsizetype best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best || (it.value() == best && scalarLess(it.key(), winner))) {
            best = it.value();
            winner = it.key();
        }
    }
    said.footer = QStringLiteral("Longest noted session: ") + DashFormat::sessionDuration(*longestSeconds, style)
        + QStringLiteral(". Most noted: ") + winner + QStringLiteral(".");
    return said;
}

// Counts one more note of the skill named so. A history names a handful of skills, and the entries of one share its
// name's text: a short list is counted into, the name compared by its text only where it is not the same one.
void countName(QList<std::pair<QString, qsizetype>>& named, const QString& name, qsizetype count = 1)
{
    auto it = std::find_if(named.begin(), named.end(), [&](const std::pair<QString, qsizetype>& counted) {
        return counted.first.constData() == name.constData() || counted.first == name;
    });
    if (it == named.end())
        named.push_back({ name, count });
    else
        it->second += count;
}

} // namespace

Summary summary(const QList<LogEntry>& all, const QList<qsizetype>& visible, bool isFiltering, DurationStyle style)
{
    qint64 seconds = 0;
    const LogEntry* longest = nullptr;
    QList<std::pair<QString, qsizetype>> named;
    for (qsizetype index : visible) {
        const LogEntry& entry = all[index];
        seconds += entry.activeSeconds;
        // Among equally long sessions the first (newest) stays.
        if (!longest || entry.activeSeconds > longest->activeSeconds)
            longest = &entry;
        countName(named, entry.skill().name());
    }
    return sentences(
        seconds, longest ? std::optional(longest->activeSeconds) : std::nullopt, named, isFiltering, style);
}

Overview overview(
    std::span<const Session> sessions, const QList<Skill>& catalogue, DurationStyle style, qsizetype firstCount)
{
    Overview seen;
    qint64 seconds = 0;
    std::optional<qint64> longest;
    // Each skill's notes, and its newest note's place among the entries (the chips' order).
    struct OfSkill {
        QString id;
        qsizetype notes = 0;
        Noted newest { 0, 0 };
    };
    std::vector<OfSkill> skills;
    QHash<QString, size_t> skillAt;
    // The newest notes so far, the oldest of them on top. The log runs by end and is read from its end, so most
    // sessions are older than all of them and cost one comparison.
    const auto firstKept = static_cast<size_t>(std::max<qsizetype>(0, firstCount));
    std::vector<Noted> first;
    first.reserve(firstKept + 1);
    const QChar* lastId = nullptr;
    size_t last = 0;
    std::vector<std::pair<const QChar*, size_t>> byText;
    for (size_t i = sessions.size(); i-- > 0;) {
        const Session& session = sessions[i];
        if (isBlank(session.noteUtf8()))
            continue;
        ++seen.count;
        const Noted here { session.startedAtMSecs(), i };
        seconds += session.activeSeconds();
        longest = std::max(longest.value_or(0), session.activeSeconds());
        // The lines read share each skill's text (one per reading thread): it is found by where it lies, and
        // looked up by its characters only the first time.
        const QChar* text = session.skillId().constData();
        if (lastId != text) {
            const auto known = std::find_if(byText.cbegin(), byText.cend(),
                [&](const std::pair<const QChar*, size_t>& at) { return at.first == text; });
            if (known != byText.cend()) {
                last = known->second;
            } else {
                auto found = skillAt.constFind(session.skillId());
                if (found == skillAt.cend()) {
                    found = skillAt.insert(session.skillId(), skills.size());
                    skills.push_back({ session.skillId(), 0, here });
                }
                last = *found;
                if (byText.size() < 64)
                    byText.push_back({ text, last });
            }
            lastId = text;
        }
        OfSkill& of = skills[last];
        ++of.notes;
        if (newerFirst(here, of.newest))
            of.newest = here;
        if (first.size() < firstKept || (firstKept > 0 && newerFirst(here, first.front()))) {
            first.push_back(here);
            std::push_heap(first.begin(), first.end(), newerFirst);
            if (first.size() > firstKept) {
                std::pop_heap(first.begin(), first.end(), newerFirst);
                first.pop_back();
            }
        }
    }
    std::sort(first.begin(), first.end(), newerFirst);
    seen.first = build(sessions, first, catalogue);

    std::sort(skills.begin(), skills.end(),
        [](const OfSkill& a, const OfSkill& b) { return newerFirst(a.newest, b.newest); });
    QList<std::pair<QString, qsizetype>> named;
    for (const OfSkill& of : skills) {
        const Skill skill = Skill::display(of.id, catalogue);
        countName(named, skill.name(), of.notes);
        seen.skills.push_back(skill);
    }
    seen.said = sentences(seconds, longest, named, false, style);
    return seen;
}

QString dayLabel(QDate date, const QDateTime& now, const QTimeZone& zone, const QLocale& locale)
{
    const QDate today = now.toTimeZone(zone).date();
    if (date == today)
        return QStringLiteral("Today");
    if (date == today.addDays(-1))
        return QStringLiteral("Yesterday");
    if (date.year() != today.year())
        return LocaleCalendar::dateWithYear(locale, date);
    return locale.toString(date, QStringLiteral("ddd, MMM d"));
}

std::optional<QString> noteToWrite(const QString& draft, const QString& storedNote)
{
    const QString trimmed = draft.trimmed();
    if (trimmed == storedNote)
        return std::nullopt;
    return trimmed;
}

} // namespace NotesLog

} // namespace forvale
