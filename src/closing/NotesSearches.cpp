#include "closing/NotesSearches.h"

namespace forvale {

// ---- The jobs

NotesSearches::Found NotesSearches::find(SearchJob& job)
{
    Found found;
    found.token = job.token;
    if (job.exact) {
        found.visible = *job.narrowed;
    } else if (job.narrowed) {
        found.visible
            = NotesLog::passing(job.all, *job.narrowed, job.key.toUtf8(), job.filter.skillId, job.forms.get());
    } else {
        found.visible = NotesLog::visible(job.all, job.filter, job.forms.get());
    }
    found.days = NotesLog::days(job.startDays, found.visible);
    found.said = NotesLog::summary(job.all, found.visible, job.filter.isFiltering(), job.style);
    if (!job.exact)
        found.key = job.key;
    found.skillId = job.filter.skillId;
    // What the job held goes here, but the entries: only the UI thread lets go of them, so that when it finds them
    // unshared and writes into them in place, no read here can still be under way.
    job.forms.reset();
    job.startDays = {};
    job.narrowed.reset();
    return found;
}

NotesSearches::Summed NotesSearches::sum(SummaryJob& job)
{
    Summed summed { job.token, NotesLog::summary(job.all, job.visible, job.filtering, job.style) };
    job.visible = {};
    return summed;
}

NotesSearches::FormsMade NotesSearches::makeForms(IndexJob& job)
{
    FormsMade made { job.token, std::make_shared<NotesLog::SearchForms>(job.notes) };
    job.notes = {};
    return made;
}

// ---- The entries changed

void NotesSearches::entriesMade(const QList<LogEntry>& all)
{
    indexLater(all);
    m_recent.clear();
}

void NotesSearches::entriesMoved(const QList<LogEntry>& all)
{
    m_recent.clear();
    // The forms moved with their entries; those still on their way were made for the old places.
    if (!m_indexed)
        indexLater(all);
}

void NotesSearches::formsCame(std::shared_ptr<const NotesLog::SearchForms> forms)
{
    m_forms = std::move(forms);
    m_indexed = true;
    m_indexWaitsForPaint = false;
}

void NotesSearches::indexLater(const QList<LogEntry>& all)
{
    // A result still on its way is for entries that are no longer these.
    m_index.drop();
    m_formsWaiting.reset();
    m_indexQueued = false;
    // The entries have no place in the old forms: the block goes once no search holds it.
    m_forms.reset();
    m_indexed = all.isEmpty();
    // The work starts once the list has painted.
    m_indexWaitsForPaint = !m_indexed;
}

void NotesSearches::indexNow(QList<LogEntry>& all)
{
    if (m_indexed)
        return;
    m_index.drop(); // the result on its way is no longer needed
    m_formsWaiting.reset();
    m_indexWaitsForPaint = false;
    m_indexQueued = false;
    m_forms = NotesLog::indexSearch(all);
    m_indexed = true;
}

// ---- Searching

QList<qsizetype> NotesSearches::search(QList<LogEntry>& all, const LogFilter& filter)
{
    const QString key = filter.searchKey();
    // A keystroke before the notes' search forms came back works them out here, once.
    if (!key.isEmpty())
        indexNow(all);
    bool exact = false;
    const qsizetype recent = recentSearchFor(key, filter.skillId, exact);
    if (exact)
        return m_recent.at(recent).visible;
    const RecentSearch* narrower = recent >= 0 ? &m_recent.at(recent) : nullptr;
    QList<qsizetype> found;
    if (narrower) {
        found = NotesLog::passing(all, narrower->visible, key.toUtf8(), filter.skillId, m_forms.get());
    } else {
        found = NotesLog::visible(all, filter, m_forms.get());
    }
    remember(key, filter.skillId, found);
    return found;
}

NotesSearches::SearchJob NotesSearches::searchLater(
    const QList<LogEntry>& all, const QList<QDate>& startDays, const LogFilter& filter, DurationStyle style)
{
    SearchJob job;
    job.filter = filter;
    job.key = job.filter.searchKey();
    const qsizetype recent = recentSearchFor(job.key, filter.skillId, job.exact);
    if (recent >= 0)
        job.narrowed = m_recent.at(recent).visible;
    job.token = m_search.start();
    // The entries are shared with the job, not copied: they are written again only once it lets them go (an edit
    // meanwhile copies them, and searches again). Their search forms may lie in a block of the list's, which stays
    // while the job holds it, should the window close or read the history again.
    job.all = all;
    job.forms = m_forms;
    job.startDays = startDays;
    job.style = style;
    return job;
}

bool NotesSearches::searchFound(QList<LogEntry>& all, const Found& found)
{
    const bool wanted = m_search.arrived(found.token);
    takeWaitingForms(all);
    // Another query was typed, or the list was worked out afresh, since this one started.
    if (!wanted)
        return false;
    if (found.key)
        remember(*found.key, found.skillId, found.visible);
    return true;
}

qsizetype NotesSearches::recentSearchFor(const QString& key, const std::optional<QString>& skillId, bool& exact) const
{
    exact = false;
    qsizetype narrower = -1;
    for (qsizetype i = 0; i < m_recent.size(); ++i) {
        const RecentSearch& recent = m_recent.at(i);
        if (recent.skillId != skillId || !key.contains(recent.key))
            continue;
        if (recent.key == key) {
            exact = true;
            return i;
        }
        if (narrower < 0 || recent.key.size() > m_recent.at(narrower).key.size())
            narrower = i;
    }
    return narrower;
}

void NotesSearches::remember(const QString& key, const std::optional<QString>& skillId, const QList<qsizetype>& found)
{
    constexpr qsizetype keptSearches = 8;
    if (m_recent.size() == keptSearches)
        m_recent.removeFirst();
    m_recent.push_back({ key, skillId, found });
}

// ---- The sentences

NotesSearches::SummaryJob NotesSearches::sumLater(
    const QList<LogEntry>& all, const QList<qsizetype>& visible, bool filtering, DurationStyle style)
{
    SummaryJob job;
    job.token = m_summary.start();
    job.all = all;
    job.visible = visible;
    job.filtering = filtering;
    job.style = style;
    return job;
}

bool NotesSearches::summed(QList<LogEntry>& all, const Summed& summed)
{
    const bool wanted = m_summary.arrived(summed.token);
    takeWaitingForms(all);
    return wanted;
}

// ---- The search forms

bool NotesSearches::listPainted(bool restToCome)
{
    // The first screen's few entries are not worth an index: the whole history's follows.
    if (!m_indexWaitsForPaint || restToCome)
        return false;
    m_indexWaitsForPaint = false;
    m_indexQueued = true;
    return true;
}

std::optional<NotesSearches::IndexJob> NotesSearches::painted(const QList<LogEntry>& all)
{
    if (!std::exchange(m_indexQueued, false) || m_indexed)
        return std::nullopt;
    IndexJob job;
    job.token = m_index.start();
    job.notes.reserve(all.size());
    for (const LogEntry& shown : all)
        job.notes.push_back(shown.noteUtf8);
    return job;
}

void NotesSearches::formsMade(QList<LogEntry>& all, FormsMade made)
{
    if (m_index.arrived(made.token))
        takeForms(all, std::move(made));
}

void NotesSearches::takeForms(QList<LogEntry>& all, FormsMade made)
{
    if (m_indexed || made.forms->size() != all.size())
        return;
    // A job running off the UI thread holds the entries: writing into them now would copy them all.
    if ((m_search.out() > 0 || m_summary.out() > 0 || m_lent > 0) && !all.isDetached()) {
        m_formsWaiting = std::move(made);
        return;
    }
    // A note edited meanwhile has its own form already.
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all.at(i).searchPlace.offset == SearchFormPlace::none)
            all[i].searchPlace = made.forms->place(i);
    }
    made.forms->dropPlaces();
    m_forms = std::move(made.forms);
    m_indexed = true;
}

void NotesSearches::entriesBack(QList<LogEntry>& all)
{
    --m_lent;
    takeWaitingForms(all);
}

void NotesSearches::takeWaitingForms(QList<LogEntry>& all)
{
    if (m_formsWaiting)
        takeForms(all, *std::exchange(m_formsWaiting, std::nullopt));
}

QString NotesSearches::brokenInvariant(const QList<LogEntry>& all) const
{
    if (m_lent < 0)
        return QStringLiteral("more entries came back than were lent");
    if (m_indexed && (m_indexQueued || m_indexWaitsForPaint || m_formsWaiting || m_index.isWaiting()))
        return QStringLiteral("the forms are worked out, yet a job for them is still wanted");
    if (m_indexQueued && m_indexWaitsForPaint)
        return QStringLiteral("the forms' job both waits for a paint and is queued");
    if (m_formsWaiting && m_formsWaiting->forms->size() != all.size())
        return QStringLiteral("forms wait for entries they were not made for");
    if (!m_indexed && m_forms)
        return QStringLiteral("a block of forms is held that the entries have no places in");
    if (m_recent.size() > 8)
        return QStringLiteral("more searches are remembered than are kept");
    return {};
}

} // namespace forvale
