#include "closing/LogView.h"

#include "closing/FilterChip.h"
#include "closing/FilterChipStrip.h"
#include "closing/NoteRow.h"
#include "closing/NotesKeyboard.h"
#include "closing/StopSummaryParts.h"
#include "kit/Color.h"
#include "kit/DarkButton.h"
#include "kit/DarkDivider.h"
#include "kit/DarkFieldWell.h"
#include "kit/DarkScrollArea.h"
#include "kit/DarkSectionLabel.h"
#include "kit/DarkTopStrip.h"
#include "kit/DarkUI.h"
#include "kit/PlainLabel.h"
#include "kit/Surfaces.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "tracking/AppSettings.h"
#include "tracking/DashFormat.h"
#include "tracking/SessionHistory.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/TrackerCore.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPointer>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace forvale {

// ---- NotesList

namespace {

constexpr int columnSpacing = 18; // between the header, the chips, the days and the footer
// Room kept past the end of what the list holds by item or by entry: the stop card's note adds a card to lists as long
// as the history, which would otherwise move to new blocks at the first one.
constexpr size_t roomForNewCards = 256;

// Only where the block is too small: asked for room on each call, a list grown by a card would move to a new block at
// the next one.
template <typename T> void reserveWithRoom(std::vector<T>& values, size_t count)
{
    if (values.capacity() < count)
        values.reserve(count + roomForNewCards);
}

template <typename T> void assignWithRoom(std::vector<T>& values, size_t count, const T& value)
{
    reserveWithRoom(values, count);
    values.assign(count, value);
}
constexpr int daySpacing = 9; // between a day's label and its cards, and between cards
constexpr int scrollStep = 24;

// A block's height at a width: its own answer when its height depends on the width, else its preferred height
// (heightForWidth() answers -1 for a block of one-line labels and buttons).
// A day label's height: one line of the section labels' font, looked up once (a history holds thousands of days).
int dayLabelHeight()
{
    static const int height = QFontMetrics(darkSectionLabelFont()).height();
    return height;
}

int blockHeight(const QWidget* block, int width)
{
    const int height = block->hasHeightForWidth() ? block->heightForWidth(width) : -1;
    return height >= 0 ? height : block->sizeHint().height();
}

} // namespace

NotesList::NotesList(LogView& view)
    : QAbstractScrollArea(&view)
    , m_view(view)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // The labels on the list take the viewport's background role, and with it their text role: the window's, so
    // their own text colours hold (the scroll area's Base role would draw them in the palette's Text).
    viewport()->setBackgroundRole(QPalette::Window);
    verticalScrollBar()->setSingleStep(scrollStep);
    // The kit's thin glass bar, as on every dark scrolling page.
    styleDarkScrollBar(verticalScrollBar(), DarkScrollArea::scrollBarWidth);
}

void NotesList::setItems(std::vector<Item> items, qsizetype entriesToCome, bool fromTop)
{
    m_items = std::move(items);
    m_itemsSetHere += static_cast<qsizetype>(m_items.size());
    m_entriesToCome = entriesToCome;
    assignWithRoom(m_heights, m_items.size(), 0);
    assignWithRoom(m_measured, m_items.size(), char(0));
    reserveWithRoom(m_tops, m_items.size());
    if (m_entryHeights.size() != static_cast<size_t>(m_view.m_state.all().size()))
        forgetHeights();
    assignWithRoom(m_itemOfEntry, static_cast<size_t>(m_view.m_state.all().size()), qint32(-1));
    // The numbers an estimate needs, once for the whole list: each item's estimate costs the same whatever the
    // history's length, so setting the items is linear in them.
    const Metrics sized = sizing();
    m_estimateBudget = m_view.m_services.estimatesAtOnce;
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_heights[i] = estimate(m_items[i], sized);
        if (m_items[i].kind == Kind::entry)
            m_itemOfEntry[static_cast<size_t>(m_items[i].index)] = static_cast<qint32>(i);
    }
    recomputeTops();
    estimateLaterIfWanted();
    if (fromTop) {
        // The layout below places the top: the scroll's own pass over the old position is left out.
        const QSignalBlocker blocker(verticalScrollBar());
        verticalScrollBar()->setValue(0);
    }
    layoutVisible();
}

void NotesList::entriesAppended()
{
    m_entryHeights.resize(static_cast<size_t>(m_view.m_state.all().size()), -1);
    m_entryEstimates.resize(static_cast<size_t>(m_view.m_state.all().size()), -1);
    m_otherWidth = -1;
}

void NotesList::forgetHeights()
{
    assignWithRoom(m_entryHeights, static_cast<size_t>(m_view.m_state.all().size()), -1);
    assignWithRoom(m_entryEstimates, static_cast<size_t>(m_view.m_state.all().size()), -1);
    m_otherWidth = -1;
    // Those on their way are for the entries as they were.
    m_estimates.drop();
}

void NotesList::forgetHeight(qsizetype entry)
{
    m_entryHeights[static_cast<size_t>(entry)] = -1;
    m_entryEstimates[static_cast<size_t>(entry)] = -1;
    if (static_cast<size_t>(entry) < m_otherHeights.size()) {
        m_otherHeights[static_cast<size_t>(entry)] = -1;
        m_otherEstimates[static_cast<size_t>(entry)] = -1;
    }
    // The estimates on their way read its note as it was.
    if (m_estimates.isWaiting())
        estimateLater();
}

void NotesList::estimateLaterIfWanted()
{
    if (std::exchange(m_estimatesWanted, false) && !m_estimates.isWaiting())
        estimateLater();
}

void NotesList::estimateLater()
{
    // The entries are lent by the list's state, which writes nothing into them until they are back.
    const LatestResult::Token token = m_estimates.start();
    const QPointer<NotesList> self(this);
    startOnThreadPool([self, token, all = m_view.m_state.lendEntries(), sized = sizing()]() mutable {
        std::vector<int> estimates;
        estimates.reserve(static_cast<size_t>(all.size()));
        for (const LogEntry& entry : std::as_const(all))
            estimates.push_back(estimateNote(entry.noteUtf8, sized));
        LatestResult::backTo(self,
            [token, width = sized.rowWidth, estimates = std::move(estimates), read = std::move(all)](
                NotesList& list) mutable {
                LogView::letGoOf(std::move(read));
                list.m_view.apply(list.m_view.m_state.entriesBack());
                list.estimatesMade(token, width, std::move(estimates));
            });
    });
}

void NotesList::estimatesMade(LatestResult::Token token, int width, std::vector<int> estimates)
{
    if (!m_estimates.arrived(token) || width != rowWidth() || estimates.size() != m_entryEstimates.size())
        return;
    for (size_t entry = 0; entry < estimates.size(); ++entry) {
        if (m_entryEstimates[entry] < 0)
            m_entryEstimates[entry] = estimates[entry];
    }
    // The cards not measured yet take their estimates, in place of the line each stood in with; the first item in
    // view stays where it is.
    QScrollBar* bar = verticalScrollBar();
    const int top = bar->value();
    size_t first
        = static_cast<size_t>(std::distance(m_tops.begin(), std::upper_bound(m_tops.begin(), m_tops.end(), top)));
    first = first > 0 ? first - 1 : 0;
    const int anchor = first < m_tops.size() ? m_tops[first] : 0;
    bool moved = false;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind != Kind::entry || m_measured[i])
            continue;
        const auto entry = static_cast<size_t>(m_items[i].index);
        const int height = m_entryHeights[entry] >= 0 ? m_entryHeights[entry] : m_entryEstimates[entry];
        moved = moved || height != m_heights[i];
        m_heights[i] = height;
    }
    if (!moved)
        return;
    recomputeTops();
    if (first < m_tops.size()) {
        bar->setRange(0, std::max(0, m_total - viewport()->height()));
        const QSignalBlocker blocker(bar);
        bar->setValue(std::clamp(top + m_tops[first] - anchor, 0, bar->maximum()));
    }
    layoutVisible();
}

void NotesList::entryChanged(qsizetype entry)
{
    if (entry < 0 || static_cast<size_t>(entry) >= m_itemOfEntry.size())
        return;
    forgetHeight(entry);
    const qint32 item = m_itemOfEntry[static_cast<size_t>(entry)];
    if (item < 0)
        return;
    m_estimateBudget = m_view.m_services.estimatesAtOnce;
    setHeight(static_cast<size_t>(item), estimate(m_items[static_cast<size_t>(item)], sizing()));
    estimateLaterIfWanted();
    m_measured[static_cast<size_t>(item)] = 0;
    layoutVisible();
}

void NotesList::entryRemoved(qsizetype entry)
{
    const auto at = static_cast<std::ptrdiff_t>(entry);
    m_entryHeights.erase(m_entryHeights.begin() + at);
    m_entryEstimates.erase(m_entryEstimates.begin() + at);
    if (static_cast<size_t>(entry) < m_otherHeights.size()) {
        m_otherHeights.erase(m_otherHeights.begin() + at);
        m_otherEstimates.erase(m_otherEstimates.begin() + at);
    }
    // Those on their way are by the entries' old places.
    if (m_estimates.isWaiting())
        estimateLater();
    // The cards in view are kept by entry: those after it now show the entry before their key.
    QHash<qsizetype, NoteRow*> rows;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (it.key() == entry) {
            it.value()->hide();
            m_freeRows.push_back(it.value());
        } else {
            rows.insert(it.key() > entry ? it.key() - 1 : it.key(), it.value());
        }
    }
    m_rows = rows;
}

void NotesList::entryInserted(qsizetype entry)
{
    const auto at = static_cast<std::ptrdiff_t>(entry);
    // Its own height is worked out as it shows; those of the cards after it move with them.
    m_entryHeights.insert(m_entryHeights.begin() + at, -1);
    m_entryEstimates.insert(m_entryEstimates.begin() + at, -1);
    if (!m_otherHeights.empty() && static_cast<size_t>(entry) <= m_otherHeights.size()) {
        m_otherHeights.insert(m_otherHeights.begin() + at, -1);
        m_otherEstimates.insert(m_otherEstimates.begin() + at, -1);
    }
    // Those on their way are by the entries' old places.
    if (m_estimates.isWaiting())
        estimateLater();
    // The cards in view are kept by entry: those from it on now show the entry after their key.
    QHash<qsizetype, NoteRow*> rows;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        rows.insert(it.key() >= entry ? it.key() + 1 : it.key(), it.value());
    m_rows = rows;
}

bool NotesList::dropEntry(qsizetype entry, std::optional<qsizetype> dayGone, qsizetype entriesToCome)
{
    if (entry < 0 || static_cast<size_t>(entry) >= m_itemOfEntry.size())
        return false;
    const qint32 item = m_itemOfEntry[static_cast<size_t>(entry)];
    if (item < 0)
        return false;
    auto from = static_cast<size_t>(item);
    if (dayGone) {
        // The day's label stands right above its only card.
        if (from == 0 || m_items[from - 1].kind != Kind::dayLabel || m_items[from - 1].index != *dayGone)
            return false;
        --from;
    }
    const size_t end = static_cast<size_t>(item) + 1;
    // Each item's gap goes with it: the one after keeps its own.
    int room = 0;
    for (size_t i = from; i < end; ++i)
        room += m_items[i].gapBefore + m_heights[i];
    // One pass over a column of hundreds of thousands of items: each one after those that go moves up over them, its
    // top by their room, and the entries and days after the ones that go take the place before. What moves up is
    // worked out by kind, with no branch to mispredict where entries and day labels alternate.
    constexpr qsizetype none = std::numeric_limits<qsizetype>::max();
    std::array<qsizetype, static_cast<size_t>(Kind::footer) + 1> movesUpAfter {};
    movesUpAfter.fill(none);
    movesUpAfter[static_cast<size_t>(Kind::entry)] = entry;
    movesUpAfter[static_cast<size_t>(Kind::dayLabel)] = dayGone.value_or(none);
    const auto movedUp = [&](Item each) {
        each.index -= each.index > movesUpAfter[static_cast<size_t>(each.kind)] ? 1 : 0;
        return each;
    };
    const size_t gone = end - from;
    const size_t left = m_items.size() - gone;
    for (size_t i = 0; i < from; ++i)
        m_items[i] = movedUp(m_items[i]);
    for (size_t i = from; i < left; ++i) {
        m_items[i] = movedUp(m_items[i + gone]);
        m_heights[i] = m_heights[i + gone];
        m_measured[i] = m_measured[i + gone];
        m_tops[i] = m_tops[i + gone] - room;
    }
    m_items.resize(left);
    m_heights.resize(left);
    m_measured.resize(left);
    m_tops.resize(left);
    // The entries after it take the place before, the items after its own move up over those that went.
    const auto movedUpItem
        = [item, gone = static_cast<qint32>(gone)](qint32 at) { return at - (at > item ? gone : 0); };
    const size_t entries = m_itemOfEntry.size() - 1;
    for (size_t e = 0; e < static_cast<size_t>(entry); ++e)
        m_itemOfEntry[e] = movedUpItem(m_itemOfEntry[e]);
    for (size_t e = static_cast<size_t>(entry); e < entries; ++e)
        m_itemOfEntry[e] = movedUpItem(m_itemOfEntry[e + 1]);
    m_itemOfEntry.resize(entries);
    // The labels in view are kept by day, as the cards are by entry.
    if (dayGone) {
        QHash<qsizetype, DarkSectionLabel*> labels;
        for (auto it = m_dayLabels.cbegin(); it != m_dayLabels.cend(); ++it) {
            if (it.key() == *dayGone) {
                it.value()->hide();
                m_freeDayLabels.push_back(it.value());
            } else {
                labels.insert(it.key() > *dayGone ? it.key() - 1 : it.key(), it.value());
            }
        }
        m_dayLabels = labels;
    }
    // The header's and the footer's sentences may wrap otherwise now: measured again where they show.
    m_measured.front() = 0;
    m_measured.back() = 0;
    if (entriesToCome != m_entriesToCome || entriesToCome > 0) {
        m_entriesToCome = entriesToCome;
        recomputeTops();
    } else {
        m_total -= room;
    }
    layoutVisible();
    return true;
}

bool NotesList::insertEntry(qsizetype entry, qsizetype entriesToCome)
{
    const NotesState& state = m_view.m_state;
    const QList<qsizetype>& visible = state.visible();
    const NotesLog::Days& days = state.days();
    // The entries were one fewer when the items were set, and the items' kinds of blocks stay as they are.
    const bool chips = state.skillsWithNotes().size() >= 2;
    const auto hasKind = [&](Kind kind) {
        return std::any_of(m_items.cbegin(), m_items.cend(), [&](const Item& item) { return item.kind == kind; });
    };
    if (m_itemOfEntry.size() + 1 != static_cast<size_t>(state.all().size()) || m_items.empty() || days.isEmpty()
        || hasKind(Kind::chips) != chips || hasKind(Kind::footer) != state.showsFooter()
        || hasKind(Kind::nothingMatches))
        return false;
    const auto labelOf = [&](qsizetype day) -> std::optional<size_t> {
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].kind == Kind::dayLabel && m_items[i].index == day)
                return i;
        }
        return std::nullopt;
    };
    // Where its card goes, by the items as they are: after the card before it in its day, else right after its day's
    // label, else (a day of its own) where the day after it begins, or the footer.
    std::optional<qsizetype> day;
    bool dayMade = false;
    size_t at = 0;
    const auto shownAt = std::lower_bound(visible.cbegin(), visible.cend(), entry);
    const bool shown = shownAt != visible.cend() && *shownAt == entry;
    if (shown) {
        day = days.dayOf(entry, state.startDays().at(entry));
        if (!day)
            return false;
        const std::span<const qsizetype> ofDay = days.entries(*day);
        const auto place = std::find(ofDay.begin(), ofDay.end(), entry) - ofDay.begin();
        dayMade = ofDay.size() == 1;
        if (!dayMade && place > 0) {
            const qsizetype before = ofDay[static_cast<size_t>(place - 1)];
            if (before >= entry || m_itemOfEntry[static_cast<size_t>(before)] < 0)
                return false;
            at = static_cast<size_t>(m_itemOfEntry[static_cast<size_t>(before)]) + 1;
        } else if (const std::optional<size_t> label = labelOf(*day)) {
            at = dayMade ? *label : *label + 1;
        } else if (dayMade && m_items.back().kind == Kind::footer) {
            at = m_items.size() - 1;
        } else if (dayMade) {
            at = m_items.size();
        } else {
            return false;
        }
    }
    // The entries from it on, and the days from its own where it made one, are one place further on.
    for (Item& item : m_items) {
        if ((item.kind == Kind::entry && item.index >= entry)
            || (dayMade && item.kind == Kind::dayLabel && item.index >= *day))
            ++item.index;
    }
    int room = 0;
    if (shown) {
        std::vector<Item> added;
        if (dayMade)
            added.emplace_back(Kind::dayLabel, *day, columnSpacing);
        added.emplace_back(Kind::entry, entry, daySpacing);
        m_estimateBudget = m_view.m_services.estimatesAtOnce;
        const Metrics sized = sizing();
        std::vector<int> heights;
        std::vector<int> tops;
        // The header comes first: every card and label goes after it.
        Q_ASSERT(at > 0);
        int y = m_tops[at - 1] + m_heights[at - 1];
        for (const Item& item : added) {
            heights.push_back(estimate(item, sized));
            y += item.gapBefore;
            tops.push_back(y);
            room += item.gapBefore + heights.back();
            y += heights.back();
        }
        const auto where = static_cast<std::ptrdiff_t>(at);
        m_items.insert(m_items.begin() + where, added.begin(), added.end());
        m_heights.insert(m_heights.begin() + where, heights.begin(), heights.end());
        m_measured.insert(m_measured.begin() + where, added.size(), 0);
        m_tops.insert(m_tops.begin() + where, tops.begin(), tops.end());
        int* after = m_tops.data();
        for (size_t i = at + added.size(); i < m_tops.size(); ++i)
            after[i] += room;
        estimateLaterIfWanted();
    }
    m_itemOfEntry.assign(static_cast<size_t>(state.all().size()), -1);
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind == Kind::entry)
            m_itemOfEntry[static_cast<size_t>(m_items[i].index)] = static_cast<qint32>(i);
    }
    // The labels in view are kept by day, as the cards are by entry.
    if (dayMade) {
        QHash<qsizetype, DarkSectionLabel*> labels;
        for (auto it = m_dayLabels.cbegin(); it != m_dayLabels.cend(); ++it)
            labels.insert(it.key() >= *day ? it.key() + 1 : it.key(), it.value());
        m_dayLabels = labels;
    }
    // The header's and the footer's sentences may wrap otherwise now: measured again where they show.
    m_measured.front() = 0;
    m_measured.back() = 0;
    if (entriesToCome != m_entriesToCome || entriesToCome > 0) {
        m_entriesToCome = entriesToCome;
        recomputeTops();
    } else {
        m_total += room;
    }
    layoutVisible();
    return true;
}

QList<DarkSectionLabel*> NotesList::shownDayLabels() const
{
    return m_dayLabels.values();
}

NoteRow* NotesList::rowFor(const QUuid& id) const
{
    NoteRow* first = nullptr;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (m_view.m_state.all().at(it.key()).id == id && (!first || it.key() < first->entryIndex()))
            first = it.value();
    }
    return first;
}

NoteRow* NotesList::editingRow() const
{
    for (NoteRow* row : m_rows) {
        if (row->isEditing())
            return row;
    }
    return nullptr;
}

void NotesList::rowMoved(qsizetype from, qsizetype to)
{
    if (from == to)
        return;
    NoteRow* moved = m_rows.take(from);
    if (!moved)
        return;
    if (NoteRow* there = m_rows.take(to))
        m_rows.insert(from, there);
    m_rows.insert(to, moved);
}

void NotesList::keepEntryAt(qsizetype entry, int y)
{
    // Again as the cards around it are measured where they come into view.
    for (int pass = 0; pass < 3; ++pass) {
        const qsizetype item = itemOfEntry(entry);
        if (item < 0)
            return;
        QScrollBar* bar = verticalScrollBar();
        const int value = std::clamp(itemTop(item) - y, 0, bar->maximum());
        if (value == bar->value())
            return;
        {
            const QSignalBlocker blocker(bar);
            bar->setValue(value);
        }
        layoutVisible();
    }
}

void NotesList::scrollToEntry(const QUuid& id)
{
    const auto found = std::find_if(m_view.m_state.all().cbegin(), m_view.m_state.all().cend(),
        [&](const LogEntry& entry) { return entry.id == id; });
    if (found != m_view.m_state.all().cend())
        scrollToEntry(found - m_view.m_state.all().cbegin());
}

void NotesList::scrollToEntry(qsizetype entry)
{
    if (entry < 0 || static_cast<size_t>(entry) >= m_itemOfEntry.size())
        return;
    if (const qint32 item = m_itemOfEntry[static_cast<size_t>(entry)]; item >= 0) {
        // Only as far as it takes: a card in view already leaves the list where the user had it.
        const int top = m_tops[static_cast<size_t>(item)];
        const int bottom = top + m_heights[static_cast<size_t>(item)];
        QScrollBar* bar = verticalScrollBar();
        const int shown = viewport()->height();
        if (top < bar->value() || bottom - top > shown)
            bar->setValue(top);
        else if (bottom > bar->value() + shown)
            bar->setValue(bottom - shown);
        layoutVisible();
    }
}

int NotesList::contentWidth() const
{
    return std::max(0, viewport()->width() - 2 * sideInset);
}

NotesList::Metrics NotesList::sizing() const
{
    static const QFontMetricsF note(DarkUI::font(14.5));
    return { note.averageCharWidth(), note.lineSpacing(), rowWidth(), dayLabelHeight(), 40, 40, {} };
}

NotesList::Metrics NotesList::metrics() const
{
    Metrics metrics = sizing();
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind == Kind::header)
            metrics.headerHeight = m_heights[i];
        else if (m_items[i].kind == Kind::chips)
            metrics.chipsHeight = m_heights[i];
    }
    // Only the cards measured at this width: at another one each wraps anew.
    if (viewport()->width() == m_measuredWidth)
        metrics.entryHeights = m_entryHeights;
    return metrics;
}

int NotesList::estimateNote(QByteArrayView note, const Metrics& metrics)
{
    // The note's length in average characters over the width of its lines: close enough until it shows.
    const qreal perLine
        = std::max(qreal(1), std::max(40, metrics.rowWidth - 2 * NoteRow::horizontalPadding) / metrics.charWidth);
    // Line by line, each found with the byte search rather than character by character: a long history estimates
    // every card. A line's bytes stand in for its characters: a character beyond ASCII takes two to four bytes, and
    // is mostly as much wider too.
    qreal lines = 0;
    for (qsizetype from = 0;;) {
        const qsizetype feed = note.indexOf('\n', from);
        const qsizetype run = (feed < 0 ? note.size() : feed) - from;
        lines += std::max(qreal(1), std::ceil(qreal(run) / perLine));
        if (feed < 0)
            break;
        from = feed + 1;
    }
    return static_cast<int>(2 * NoteRow::verticalPadding + 22 + 8 + std::ceil(lines * metrics.lineSpacing));
}

void NotesList::fillItems(std::vector<Item>& items, const NotesLog::Days& days, bool chips, bool footer)
{
    const qsizetype entries = days.allEntries().size();
    items.clear();
    reserveWithRoom(items, static_cast<size_t>(entries + days.size() + 3));
    items.push_back({ Kind::header, -1, 0 });
    if (chips)
        items.push_back({ Kind::chips, -1, columnSpacing });
    if (days.isEmpty()) {
        items.push_back({ Kind::nothingMatches, -1, columnSpacing + 18 });
        return;
    }
    for (qsizetype d = 0; d < days.size(); ++d) {
        items.push_back({ Kind::dayLabel, d, columnSpacing });
        for (qsizetype index : days.entries(d))
            items.push_back({ Kind::entry, index, daySpacing });
    }
    if (footer)
        items.push_back({ Kind::footer, -1, columnSpacing + 4 });
}

NotesList::Column NotesList::makeColumn(
    const QList<LogEntry>& all, const NotesLog::Days& days, bool chips, bool footer, const Metrics& metrics)
{
    Column column;
    column.rowWidth = metrics.rowWidth;
    column.chips = chips;
    column.footer = footer;
    column.days = days;
    fillItems(column.items, days, chips, footer);
    reserveWithRoom(column.heights, column.items.size());
    column.heights.resize(column.items.size());
    reserveWithRoom(column.tops, column.items.size());
    assignWithRoom(column.entryEstimates, static_cast<size_t>(all.size()), -1);
    assignWithRoom(column.itemOfEntry, static_cast<size_t>(all.size()), qint32(-1));
    for (size_t i = 0; i < column.items.size(); ++i) {
        const Item& item = column.items[i];
        if (item.kind == Kind::entry) {
            const auto entry = static_cast<size_t>(item.index);
            column.entryEstimates[entry] = estimateNote(all.at(item.index).noteUtf8, metrics);
            const bool measured = entry < metrics.entryHeights.size() && metrics.entryHeights[entry] >= 0;
            column.heights[i] = measured ? metrics.entryHeights[entry] : column.entryEstimates[entry];
            column.itemOfEntry[entry] = static_cast<qint32>(i);
        } else {
            // As the list has them: the other blocks are measured as they come into view.
            column.heights[i] = item.kind == Kind::dayLabel ? metrics.dayLabelHeight
                : item.kind == Kind::header                 ? metrics.headerHeight
                : item.kind == Kind::chips                  ? metrics.chipsHeight
                                                            : 40;
        }
    }
    column.total = computeTops(column.items, column.heights, column.tops, 0);
    return column;
}

bool NotesList::fits(const Column& column) const
{
    const auto entries = static_cast<size_t>(m_view.m_state.all().size());
    return column.rowWidth == rowWidth() && viewport()->width() == m_measuredWidth
        && column.entryEstimates.size() == entries && column.itemOfEntry.size() == entries;
}

void NotesList::setColumn(Column column, qsizetype entriesToCome)
{
    m_items = std::move(column.items);
    m_heights = std::move(column.heights);
    m_entryEstimates = std::move(column.entryEstimates);
    m_itemOfEntry = std::move(column.itemOfEntry);
    m_entriesToCome = entriesToCome;
    assignWithRoom(m_measured, m_items.size(), char(0));
    if (m_entryHeights.size() != m_entryEstimates.size())
        assignWithRoom(m_entryHeights, m_entryEstimates.size(), -1);
    m_tops = std::move(column.tops);
    m_total = column.total;
    // It comes with every entry's estimate.
    m_estimates.drop();
    m_otherWidth = -1;
    // A card measured since the column was made keeps its height.
    bool moved = entriesToCome != 0;
    for (size_t entry = 0; entry < m_entryHeights.size(); ++entry) {
        const qint32 item = m_itemOfEntry[entry];
        if (item >= 0 && m_entryHeights[entry] >= 0 && m_heights[static_cast<size_t>(item)] != m_entryHeights[entry]) {
            m_heights[static_cast<size_t>(item)] = m_entryHeights[entry];
            moved = true;
        }
    }
    if (moved)
        recomputeTops();
    layoutVisible();
}

int NotesList::estimate(const Item& item, const Metrics& sized) const
{
    switch (item.kind) {
    case Kind::entry: {
        const auto entry = static_cast<size_t>(item.index);
        if (m_entryHeights[entry] >= 0)
            return m_entryHeights[entry];
        // Worked out once per width: a keystroke lays out every visible note again.
        if (m_entryEstimates[entry] >= 0)
            return m_entryEstimates[entry];
        // Beyond what a frame has room for, they are worked out off the UI thread, a line standing in for each until
        // they come: a list set again after its entries changed shows at once, however long.
        if (m_estimates.isWaiting() || m_estimateBudget <= 0) {
            if (!m_estimates.isWaiting())
                m_estimatesWanted = true;
            return estimateNote({}, sized);
        }
        --m_estimateBudget;
        m_entryEstimates[entry] = estimateNote(m_view.m_state.all().at(item.index).noteUtf8, sized);
        ++m_estimatedHere;
        return m_entryEstimates[entry];
    }
    case Kind::dayLabel:
        return dayLabelHeight();
    case Kind::header:
    case Kind::chips:
    case Kind::nothingMatches:
    case Kind::footer:
        return 40;
    }
    return 0;
}

int NotesList::measure(const Item& item)
{
    switch (item.kind) {
    case Kind::entry: {
        // A card coming into view is measured on the card that will show it, so that its note is set and laid out
        // once. One measured only to find its room, as the list settles above the view, is handed back with the
        // others that end up out of view.
        NoteRow* row = m_rows.value(item.index);
        if (!row) {
            row = takeRow(item.index);
            m_rows.insert(item.index, row);
        }
        // A card in view may still show what was at this place before the entries changed: it is measured with
        // its own entry. A new height it announces as it is filled is the one measured here.
        m_filling = row;
        m_view.fillRow(*row, item.index);
        m_filling = nullptr;
        const int height = row->heightForWidth(rowWidth());
        // The card being edited changes with its draft: it is measured afresh each time.
        if (!m_view.isEditing(item.index))
            m_entryHeights[static_cast<size_t>(item.index)] = height;
        return height;
    }
    case Kind::dayLabel:
        return dayLabelHeight();
    case Kind::header:
        return blockHeight(m_view.m_header, contentWidth());
    case Kind::chips:
        return m_view.m_chipsStrip->sizeHint().height();
    case Kind::nothingMatches:
        return blockHeight(m_view.m_nothing, contentWidth());
    case Kind::footer:
        return blockHeight(m_view.m_footer, contentWidth());
    }
    return 0;
}

void NotesList::recomputeTops()
{
    m_total = computeTops(m_items, m_heights, m_tops, m_entriesToCome);
}

void NotesList::setHeight(size_t item, int height)
{
    const int moved = height - m_heights[item];
    if (moved == 0)
        return;
    m_heights[item] = height;
    // While entries are still to come, the room kept for them follows the items' average height: all of it anew.
    const qint64 total = qint64(m_total) + moved;
    if (m_entriesToCome > 0 || m_total >= maxContentHeight || total >= maxContentHeight
        || m_tops.size() != m_items.size()) {
        recomputeTops();
        return;
    }
    // Else only the items after it move, by as much: one addition each, where working every top out again from the
    // heights would take a pass over each item's kind and gap (some 700,000 items at a million sessions), for each
    // card measured as it comes into view.
    int* tops = m_tops.data();
    for (size_t i = item + 1; i < m_tops.size(); ++i)
        tops[i] += moved;
    m_total = static_cast<int>(total);
}

int NotesList::computeTops(
    const std::vector<Item>& items, const std::vector<int>& heights, std::vector<int>& tops, qsizetype entriesToCome)
{
    tops.resize(items.size());
    int y = topInset;
    int daysTop = -1;
    qsizetype entries = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            y += items[i].gapBefore;
        tops[i] = y;
        y += heights[i];
        if (items[i].kind == Kind::dayLabel && daysTop < 0)
            daysTop = tops[i];
        entries += items[i].kind == Kind::entry ? 1 : 0;
    }
    // The entries still to come take as much room as these take on average, with their days' labels and gaps.
    qint64 toCome = 0;
    if (entriesToCome > 0 && entries > 0 && daysTop >= 0)
        toCome = (qint64(y) - daysTop) * entriesToCome / entries;
    return static_cast<int>(std::min<qint64>(qint64(y) + bottomInset + toCome, maxContentHeight));
}

void NotesList::refreshHover()
{
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    const bool inView = viewport()->underMouse() && viewport()->rect().contains(pointer);
    for (NoteRow* row : std::as_const(m_rows))
        row->setPointerInside(inView && row->geometry().contains(pointer));
}

NoteRow* NotesList::takeRow(qsizetype entry)
{
    if (NoteRow* row = m_rows.take(entry))
        return row;
    if (!m_freeRows.isEmpty())
        return m_freeRows.takeLast();
    ++m_rowsMade;
    NoteRow* row = m_view.makeRow();
    connect(row, &NoteRow::heightChanged, this, [this, row] { rowHeightChanged(row); });
    return row;
}

void NotesList::rowHeightChanged(NoteRow* row)
{
    if (row == m_filling || (row->isHidden() && !m_rows.values().contains(row)))
        return;
    const qsizetype entry = row->entryIndex();
    if (entry < 0 || entry >= m_view.m_state.all().size() || static_cast<size_t>(entry) >= m_itemOfEntry.size())
        return;
    m_entryHeights[static_cast<size_t>(entry)] = -1;
    if (const qint32 item = m_itemOfEntry[static_cast<size_t>(entry)]; item >= 0)
        m_measured[static_cast<size_t>(item)] = 0;
    layoutVisible();
}

void NotesList::layoutVisible()
{
    if (m_laying) {
        m_layoutAgain = true;
        return;
    }
    m_laying = true;
    const int width = viewport()->width();
    if (width != m_measuredWidth) {
        // Every card wraps anew at another width. The scroll bar comes as a cleared search lengthens the list and goes
        // as a search shortens it: the heights at the width before are kept, and taken back when it comes again.
        const int before = std::exchange(m_measuredWidth, width);
        m_estimates.drop();
        if (m_otherWidth == width && m_otherHeights.size() == m_entryHeights.size()) {
            std::swap(m_entryHeights, m_otherHeights);
            std::swap(m_entryEstimates, m_otherEstimates);
        } else {
            m_otherHeights = std::move(m_entryHeights);
            m_otherEstimates = std::move(m_entryEstimates);
            assignWithRoom(m_entryHeights, static_cast<size_t>(m_view.m_state.all().size()), -1);
            assignWithRoom(m_entryEstimates, m_entryHeights.size(), -1);
        }
        m_otherWidth = before;
        std::fill(m_measured.begin(), m_measured.end(), 0);
        m_estimateBudget = m_view.m_services.estimatesAtOnce;
        const Metrics sized = sizing();
        for (size_t i = 0; i < m_items.size(); ++i)
            m_heights[i] = estimate(m_items[i], sized);
        recomputeTops();
        estimateLaterIfWanted();
    }
    QScrollBar* bar = verticalScrollBar();
    const int viewHeight = viewport()->height();
    int top = 0;
    size_t first = 0;
    size_t end = 0;
    for (int pass = 0; pass < 8; ++pass) {
        m_layoutAgain = false;
        bar->setRange(0, std::max(0, m_total - viewHeight));
        bar->setPageStep(viewHeight);
        top = bar->value();
        // The first item reaching below the top of the view.
        first = static_cast<size_t>(std::distance(m_tops.begin(), std::upper_bound(m_tops.begin(), m_tops.end(), top)));
        if (first > 0)
            --first;
        const int anchor = first < m_tops.size() ? m_tops[first] : 0;
        bool changed = false;
        end = first;
        for (; end < m_items.size() && m_tops[end] < top + viewHeight; ++end) {
            if (m_measured[end])
                continue;
            const int height = measure(m_items[end]);
            m_measured[end] = 1;
            if (height != m_heights[end]) {
                setHeight(end, height);
                changed = true;
            }
        }
        if (!changed && !m_layoutAgain)
            break;
        // Keep the first item where it was in the view while the heights above and in view settle.
        if (first < m_tops.size()) {
            bar->setRange(0, std::max(0, m_total - viewHeight));
            const QSignalBlocker blocker(bar);
            bar->setValue(std::clamp(top + m_tops[first] - anchor, 0, bar->maximum()));
        }
    }

    // Place what is in view; hand the rest back to the pools.
    QHash<qsizetype, NoteRow*> rows;
    QHash<qsizetype, DarkSectionLabel*> labels;
    QSet<QWidget*> fixedShown;
    const int x = sideInset;
    for (size_t i = first; i < end; ++i) {
        const Item& item = m_items[i];
        const int y = m_tops[i] - top;
        switch (item.kind) {
        case Kind::entry: {
            NoteRow* row = takeRow(item.index);
            rows.insert(item.index, row);
            row->setGeometry(x + cardIndent, y, rowWidth(), m_heights[i]);
            row->show();
            m_view.fillRow(*row, item.index);
            break;
        }
        case Kind::dayLabel: {
            DarkSectionLabel* label = m_dayLabels.take(item.index);
            if (!label)
                label = m_freeDayLabels.isEmpty() ? new DarkSectionLabel(QString(), viewport())
                                                  : m_freeDayLabels.takeLast();
            label->setText(m_view.dayLabel(m_view.m_state.days().date(item.index)).toUpper());
            label->setGeometry(x + cardIndent, y, rowWidth(), m_heights[i]);
            label->show();
            labels.insert(item.index, label);
            break;
        }
        case Kind::header:
        case Kind::chips:
        case Kind::nothingMatches:
        case Kind::footer: {
            QWidget* widget = item.kind == Kind::header ? m_view.m_header
                : item.kind == Kind::chips              ? static_cast<QWidget*>(m_view.m_chipsStrip)
                : item.kind == Kind::nothingMatches     ? m_view.m_nothing
                                                        : m_view.m_footer;
            widget->setGeometry(x, y, contentWidth(), m_heights[i]);
            widget->show();
            fixedShown.insert(widget);
            break;
        }
        }
    }
    for (NoteRow* row : std::as_const(m_rows)) {
        row->hide();
        m_freeRows.push_back(row);
    }
    m_rows = rows;
    refreshHover();
    for (DarkSectionLabel* label : std::as_const(m_dayLabels)) {
        label->hide();
        m_freeDayLabels.push_back(label);
    }
    m_dayLabels = labels;
    for (QWidget* widget :
        { m_view.m_header, static_cast<QWidget*>(m_view.m_chipsStrip), m_view.m_nothing, m_view.m_footer }) {
        if (!fixedShown.contains(widget))
            widget->hide();
    }
    m_laying = false;
    viewport()->update();
    // A card that changed its height while it was placed (an editor opening) is placed once more.
    if (m_layoutAgain && m_depth < 4) {
        ++m_depth;
        layoutVisible();
        --m_depth;
    }
}

void NotesList::paintEvent(QPaintEvent*)
{
    m_view.listPainted();
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const int top = verticalScrollBar()->value();
    const int viewHeight = viewport()->height();
    const qreal x = sideInset;
    // Each day's timeline runs through its dots, from 20 below the top of its cards to their bottom, fading out.
    // From the day of the first item in view: the days above it are out of view.
    size_t firstDay
        = static_cast<size_t>(std::distance(m_tops.begin(), std::upper_bound(m_tops.begin(), m_tops.end(), top)));
    firstDay = firstDay > 0 ? firstDay - 1 : 0;
    while (firstDay > 0 && m_items[firstDay].kind == Kind::entry)
        --firstDay;
    for (size_t i = firstDay; i < m_items.size(); ++i) {
        if (m_tops[i] - top > viewHeight)
            break;
        if (m_items[i].kind != Kind::dayLabel)
            continue;
        size_t last = i + 1;
        while (last + 1 < m_items.size() && m_items[last + 1].kind == Kind::entry)
            ++last;
        if (last >= m_items.size() || m_items[last].kind != Kind::entry)
            continue;
        const qreal columnTop = m_tops[i + 1] - top;
        const qreal columnBottom = m_tops[last] + m_heights[last] - top;
        if (columnBottom < 0 || columnTop > viewHeight) {
            i = last;
            continue;
        }
        const QRectF line(x + 4, columnTop + 20, 1, std::max<qreal>(0, columnBottom - columnTop - 20));
        QLinearGradient fade(line.topLeft(), line.bottomLeft());
        fade.setColorAt(0, DarkUI::hairline());
        fade.setColorAt(0.82, DarkUI::hairline());
        fade.setColorAt(1, DarkUI::clear());
        painter.fillRect(line, fade);
        for (size_t e = i + 1; e <= last; ++e) {
            const qreal y = m_tops[e] - top;
            if (y > viewHeight || y + m_heights[e] < 0)
                continue;
            painter.setPen(Qt::NoPen);
            painter.setBrush(colorFromHexRGB(m_view.m_state.all().at(m_items[e].index).skill().hexRGB()));
            painter.drawEllipse(QRectF(x, y + 16, dotDiameter, dotDiameter));
        }
        i = last;
    }
}

void NotesList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutVisible();
}

void NotesList::scrollContentsBy(int, int)
{
    layoutVisible();
}

// ---- LogView

NotesState::Services LogView::stateServices(const Services& services)
{
    AppSettings* settings = &services.settings;
    return { [settings] { return settings->durationStyle(); }, services.zone.value_or(QTimeZone::systemTimeZone()),
        services.searchOffThreadFrom, services.openInPartsFrom };
}

LogView::LogView(Services services, QWidget* parent)
    : DarkWindowGlass(parent)
    , m_services(std::move(services))
    , m_state(stateServices(m_services))
{
    setMinimumWidth(minimumWidth);
    setFont(DarkUI::font(13));
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);
    buildEmptyState();
    buildList();
    m_keyboard = new NotesKeyboard(*this);
    m_pages->addWidget(m_emptyPage);
    m_pages->addWidget(m_listPage);
    connect(&m_services.tracker, &TrackerCore::sessionsChanged, this, [this] {
        // The notice of a change of ours: the list shows it already.
        if (m_changesShown > 0) {
            --m_changesShown;
            return;
        }
        // A session stopped without a note: no note changed, and every entry keeps its place in the history.
        const quint64 changes = m_services.tracker.notesChanges();
        if (m_notesChangesRead == changes)
            return;
        // One stopped among later sessions: the entries after it move down one place.
        const TrackerCore::PlaceTaken taken = m_services.tracker.lastPlaceTaken();
        if (m_notesChangesRead && *m_notesChangesRead + 1 == changes && taken.change == changes
            && m_state.sessionTookPlace(taken.place)) {
            m_notesChangesRead = changes;
            // A change of places the entries followed already, since the counts were read.
            ++m_stopsFollowed;
            m_placeFollowed = taken.place;
            return;
        }
        // Reading now would wait for our writes on their way.
        if (m_state.pendingWrites() > 0) {
            m_state.readAfterWrites();
            return;
        }
        if (!isVisible())
            return;
        // A note written into one session (the stop card's), and after it at most another program's lines: that one
        // card joins the list, the entries taking their sessions' new places where those lines came among them, where
        // reading every note again held the UI thread for 60-110 ms at a million sessions.
        const TrackerCore::NoteWritten written = m_services.tracker.lastNoteWritten();
        if (m_notesChangesRead && *m_notesChangesRead + 1 == written.change
            && m_services.tracker.lastNoteChange() == written.change) {
            const TrackerCore& tracker = m_services.tracker;
            qsizetype from = 0;
            const SessionHistory history = m_services.tracker.allSessions(m_placesChangedRead, from);
            // Every place as the entries name it: none changed since the counts were read, or only by a stop the
            // entries followed already (else they would be matched to the history from that stop on, most of it).
            const bool followed
                = m_stopsFollowed == 1 && m_placeFollowed == from && tracker.placesChanged() == m_placesChangedRead + 1;
            const bool placesKept = (tracker.placesChanged() == m_placesChangedRead || followed)
                && tracker.placesMovedByOthers() == m_placesMovedRead;
            std::optional<NotesState::Actions> actions;
            if (tracker.notesTakenFromOthers() == m_notesTakenRead
                && (placesKept || m_state.sessionsTookPlaces(history, from, written.place)))
                actions = m_state.noteWritten(history, written.place, written.id, m_services.catalogue.skills());
            if (actions) {
                m_notesChangesRead = changes;
                readCounts();
                apply(std::move(*actions));
                return;
            }
        }
        // Only sessions without a note came among the others (a stop beside another program's lines dated earlier),
        // or another program's lines: where none of those has a note, the entries take their sessions' new places
        // instead of every note being read again.
        if (m_notesChangesRead && m_services.tracker.lastNoteChange() <= *m_notesChangesRead) {
            qsizetype from = 0;
            const SessionHistory history = m_services.tracker.allSessions(m_placesChangedRead, from);
            if (m_services.tracker.notesTakenFromOthers() == m_notesTakenRead
                && m_state.sessionsTookPlaces(history, from)) {
                m_notesChangesRead = changes;
                readCounts();
                return;
            }
        }
        reload();
    });
    apply(m_state.refresh());
}

// The keyboard helper goes first: the focus moves as the widgets are taken apart, after this class's part is gone.
LogView::~LogView()
{
    delete std::exchange(m_keyboard, nullptr);
}

void LogView::buildEmptyState()
{
    m_emptyPage = new QWidget(this);
    m_emptyPage->setObjectName(QStringLiteral("emptyState"));
    auto* outer = new QVBoxLayout(m_emptyPage);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->addStretch(1);
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    QLabel* title = plainLabel(QStringLiteral("No notes yet"), DarkUI::font(20, QFont::DemiBold), DarkUI::white(1));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    QLabel* body = plainLabel(QStringLiteral("When you stop a session, jot one line about what you did.\nThey collect "
                                             "here, newest first."),
        DarkUI::font(13), DarkUI::white(0.55));
    body->setAlignment(Qt::AlignHCenter);
    body->setWordWrap(true);
    column->addWidget(body);
    outer->addLayout(column);
    outer->addStretch(1);
}

void LogView::buildList()
{
    m_listPage = new QWidget(this);
    auto* page = new QVBoxLayout(m_listPage);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* stripContent = new QWidget;
    auto* stripRow = new QHBoxLayout(stripContent);
    stripRow->setContentsMargins(84, 0, 14, 0);
    stripRow->setSpacing(8);
    stripRow->addStretch(1);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search notes"));
    m_search->setAccessibleName(QStringLiteral("Search notes"));
    m_search->setFont(darkFieldFont());
    QPalette searchPalette = m_search->palette();
    searchPalette.setColor(QPalette::Text, DarkUI::white(0.96));
    searchPalette.setColor(QPalette::PlaceholderText, DarkUI::white(0.38));
    m_search->setPalette(searchPalette);
    m_search->installEventFilter(this);
    connect(
        m_search, &QLineEdit::textChanged, this, [this](const QString& text) { apply(m_state.queryChanged(text)); });
    auto* well = new DarkFieldWell(m_search, 28);
    well->setFixedWidth(searchWidth);
    stripRow->addWidget(well, 0, Qt::AlignVCenter);
    page->addWidget(new DarkTopStrip(stripHeight, stripContent));

    buildHiddenFailureBar();
    page->addWidget(m_hiddenFailure);

    m_list = new NotesList(*this);
    page->addWidget(m_list, 1);
    QWidget* canvas = m_list->viewport();

    m_header = new QWidget(canvas);
    auto* header = new QVBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(5);
    auto* countRow = new QHBoxLayout;
    countRow->setSpacing(7);
    m_count = new TabularLabel(QString(), DarkUI::font(30, QFont::DemiBold), DarkUI::white(1), m_header);
    m_count->setObjectName(QStringLiteral("count"));
    countRow->addWidget(m_count, 0, Qt::AlignBaseline);
    m_countWord = plainLabel(QString(), DarkUI::font(16, QFont::Medium), DarkUI::white(0.55), m_header);
    countRow->addWidget(m_countWord, 0, Qt::AlignBottom);
    countRow->addStretch(1);
    header->addLayout(countRow);
    m_subtitle = plainLabel(QString(), DarkUI::font(13), DarkUI::white(0.55), m_header);
    m_subtitle->setWordWrap(true);
    header->addWidget(m_subtitle);

    m_chipsStrip = new FilterChipStrip(canvas);
    m_chipsContent = new QWidget;
    m_chipsContent->setAutoFillBackground(false);
    m_chipsStrip->setWidget(m_chipsContent);

    m_nothing = new QWidget(canvas);
    m_nothing->setObjectName(QStringLiteral("nothingMatches"));
    auto* nothing = new QVBoxLayout(m_nothing);
    nothing->setContentsMargins(0, 0, 0, 0);
    nothing->setSpacing(10);
    nothing->addWidget(plainLabel(
        QStringLiteral("Nothing matches that yet."), DarkUI::font(14, QFont::Medium), DarkUI::white(0.75), m_nothing));
    m_clearFilters = new DarkButton(DarkButtonStyle::Secondary, QStringLiteral("Clear the filters"), m_nothing);
    connect(m_clearFilters, &QPushButton::clicked, this, [this] { clearFilters(); });
    nothing->addWidget(m_clearFilters, 0, Qt::AlignLeft);

    m_footer = new QWidget(canvas);
    auto* footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(0);
    footer->addWidget(new DarkDivider(m_footer));
    footer->addSpacing(11);
    m_footerText = plainLabel(QString(), DarkUI::font(12), DarkUI::white(0.45), m_footer);
    m_footerText->setWordWrap(true);
    footer->addWidget(m_footerText);

    for (QWidget* fixed : { m_header, static_cast<QWidget*>(m_chipsStrip), m_nothing, m_footer })
        fixed->hide();
}

void LogView::buildHiddenFailureBar()
{
    m_hiddenFailure = new QWidget(this);
    m_hiddenFailure->setObjectName(QStringLiteral("hiddenFailure"));
    auto* row = new QHBoxLayout(m_hiddenFailure);
    row->setContentsMargins(NotesList::sideInset, 10, NotesList::sideInset, 10);
    row->setSpacing(12);
    m_hiddenFailureText = plainLabel(QString(), DarkUI::font(12), DarkUI::danger(), m_hiddenFailure);
    m_hiddenFailureText->setWordWrap(true);
    row->addWidget(m_hiddenFailureText, 1);
    m_showHiddenFailure
        = new DarkButton(DarkButtonStyle::Secondary, QStringLiteral("Clear the filters"), m_hiddenFailure);
    connect(m_showHiddenFailure, &QPushButton::clicked, this, [this] { revealHiddenFailure(); });
    row->addWidget(m_showHiddenFailure, 0, Qt::AlignVCenter);
    m_hiddenFailure->hide();
}

void LogView::showHiddenFailure()
{
    const std::optional<NotesState::HiddenFailure> failure = m_state.hiddenFailure();
    if (failure)
        m_hiddenFailureText->setText(failure->text);
    if (m_hiddenFailure->isHidden() != !failure) {
        // Its button is the keyboard's until it goes: the list takes it then, not the window's first field.
        if (!failure && m_hiddenFailure->isAncestorOf(QApplication::focusWidget()))
            m_list->setFocus(Qt::OtherFocusReason);
        m_hiddenFailure->setVisible(failure.has_value());
    }
}

void LogView::revealHiddenFailure()
{
    const std::optional<NotesState::HiddenFailure> hidden = m_state.hiddenFailure();
    clearFilters();
    if (!hidden)
        return;
    const qsizetype entry = hidden->entry;
    m_list->scrollToEntry(entry);
    if (NoteRow* row = m_list->rowAt(entry); row && row->isEditing())
        row->editor()->setFocus(Qt::OtherFocusReason);
    else
        m_list->setFocus(Qt::OtherFocusReason);
}

void LogView::setQuery(const QString& query)
{
    // Through the field, so the field and the state never differ.
    m_search->setText(query);
}

QList<LogEntry> LogView::visibleEntries() const
{
    QList<LogEntry> shown;
    shown.reserve(visible().size());
    for (qsizetype index : visible())
        shown.push_back(all()[index]);
    return shown;
}

QString LogView::dayLabel(QDate day) const
{
    return NotesLog::dayLabel(day, m_services.clock.now(), zone(), m_services.locale);
}

QString LogView::timeText(const LogEntry& entry) const
{
    // A short time never shows seconds, though some locales' short form (the C locale's) has them. Worked out once:
    // every card placed asks for its time.
    if (m_timeFormat.isEmpty()) {
        m_timeFormat = m_services.locale.timeFormat(QLocale::ShortFormat);
        m_timeFormat.remove(QRegularExpression(QStringLiteral("[:.]ss?")));
    }
    return m_services.locale.toString(entry.startedAt.toTimeZone(zone()).time(), m_timeFormat);
}

std::optional<QUuid> LogView::editingId() const
{
    const std::optional<qsizetype> entry = m_state.editingEntry();
    return entry ? std::optional(all().at(*entry).id) : std::nullopt;
}

void LogView::beginEdit(qsizetype index)
{
    // Nothing is read: the card's line is named by what it shows, when its write runs.
    apply(m_state.beginEdit(index));
}

void LogView::commitEdit(qsizetype index)
{
    keepFocusInTheList();
    apply(m_state.commitEdit(index));
}

QString LogView::changedElsewhereText()
{
    return NotesState::changedElsewhereText();
}

std::optional<QString> LogView::keptDraft(qsizetype entry) const
{
    const NotesEdit::Draft* kept = m_state.keptDraftOn(entry);
    return kept && !kept->text.trimmed().isEmpty() ? std::optional(kept->text.trimmed()) : std::nullopt;
}

void LogView::send(const NotesState::NoteWrite& write)
{
    // On the tracker's queue, its line named there once the writes before it are made: the card shows the note
    // already, and nothing here waits for an earlier write.
    const QPointer<LogView> self(this);
    TrackerCore::LineNamer name
        = [line = write.line](const SessionHistory& history) { return NotesEdit::nameLine(history, line); };
    m_services.tracker.updateNote(std::move(name), write.stored, [self, write](TrackerCore::LogChange change) {
        if (!self)
            return;
        LogView& view = *self;
        // The notice of our own change: the list shows it already.
        if (change == TrackerCore::LogChange::changed && !write.overEmptied) {
            ++view.m_changesShown;
            // The count it moved is our own change, which the list shows: a stop after it reads nothing, and another
            // program's lines the write found are taken in by their places.
            if (view.m_notesChangesRead && *view.m_notesChangesRead + 1 == view.m_services.tracker.lastNoteChange())
                view.m_notesChangesRead = view.m_services.tracker.lastNoteChange();
        }
        using Written = NotesState::Written;
        const Written outcome = change == TrackerCore::LogChange::changed ? Written::changed
            : change == TrackerCore::LogChange::notFound                  ? Written::notFound
            : change == TrackerCore::LogChange::changedElsewhere          ? Written::changedElsewhere
                                                                          : Written::failed;
        view.apply(view.m_state.written(write, outcome, view.m_services.tracker.storageError()));
        view.catchUpWithOthers();
    });
}

void LogView::catchUpWithOthers()
{
    // Another program's lines that a read elsewhere took in (another window's, a stop's) come with no notice of their
    // own: the tracker's counts tell, once the writes of ours are back and reading waits for none of them.
    const TrackerCore& tracker = m_services.tracker;
    if (m_state.pendingWrites() > 0
        || (tracker.notesTakenFromOthers() == m_notesTakenRead && tracker.placesMovedByOthers() == m_placesMovedRead))
        return;
    // Lines without a note only: the entries take their sessions' new places.
    if (tracker.notesTakenFromOthers() == m_notesTakenRead) {
        qsizetype from = 0;
        const SessionHistory history = m_services.tracker.allSessions(m_placesChangedRead, from);
        if (m_services.tracker.notesTakenFromOthers() == m_notesTakenRead
            && m_state.sessionsTookPlaces(history, from)) {
            readCounts();
            return;
        }
    }
    reload();
}

void LogView::keepFocusInTheList()
{
    // An editor about to close hands the focus to the list, not to the window's first field (the search).
    QWidget* focused = QApplication::focusWidget();
    if (focused && m_list->isAncestorOf(focused))
        m_list->setFocus(Qt::OtherFocusReason);
}

void LogView::cancelEdit()
{
    keepFocusInTheList();
    apply(m_state.cancelEdit());
}

void LogView::reload()
{
    // Read now, the history would show the notes of our writes on their way as they were.
    if (m_state.pendingWrites() > 0) {
        m_state.readAfterWrites();
        return;
    }
    m_notesChangesRead = m_services.tracker.notesChanges();
    SessionHistory history = m_services.tracker.allSessions();
    readCounts();
    // The card with the editor keeps its widget (the keyboard and the cursor in it) and its place on screen, wherever
    // the entries made afresh put it.
    const std::optional<qsizetype> edited = m_state.editingEntry();
    NotesState::Actions actions = m_state.reload(history, m_services.catalogue.skills());
    const std::optional<qsizetype> now = m_state.editingEntry();
    if (edited && now)
        m_list->rowMoved(*edited, *now);
    apply(std::move(actions));
}

void LogView::readCounts()
{
    m_stopsFollowed = 0;
    m_placesChangedRead = m_services.tracker.placesChanged();
    m_placesMovedRead = m_services.tracker.placesMovedByOthers();
    m_notesTakenRead = m_services.tracker.notesTakenFromOthers();
}

void LogView::apply(NotesState::Actions actions)
{
    // A card with the editor stays where it is on screen, the keyboard in it, as cards come in above it or the list is
    // read again: only a pencil moves the keyboard.
    NoteRow* editor = (actions.inserted || actions.forgetHeights) && !actions.fromTop ? m_list->editingRow() : nullptr;
    const int editorY = editor ? editor->y() : 0;
    const bool editorHadKeyboard = editor && editor->isAncestorOf(QApplication::focusWidget());
    if (actions.removed)
        m_list->entryRemoved(*actions.removed);
    if (actions.inserted)
        m_list->entryInserted(*actions.inserted);
    if (actions.forgetHeights)
        m_list->forgetHeights();
    if (actions.entriesAppended)
        m_list->entriesAppended();
    if (actions.chips)
        rebuildChips();
    if (actions.textChanged)
        m_list->forgetHeight(*actions.textChanged);
    if (actions.show) {
        showVisible(std::move(actions.said), actions.fromTop);
    } else {
        // The sentences first: the footer is measured as the items are set.
        if (actions.said)
            showSentences(*actions.said);
        if (actions.dropped)
            dropItems(*actions.dropped, actions.dayGone);
        if (actions.inserted) {
            showCount();
            // Its card joins the items in place; else the items again over the days as they are, every height
            // measured staying with its card.
            if (!m_list->insertEntry(*actions.inserted, m_state.entriesToCome())) {
                std::vector<NotesList::Item> items = m_list->takeItems();
                NotesList::fillItems(items, days(), skillsWithNotes().size() >= 2, m_state.showsFooter());
                m_list->setItems(std::move(items), m_state.entriesToCome());
            }
        }
    }
    if (actions.focusEditor)
        m_focusEditor = true;
    if (actions.editorClosed)
        m_list->entryChanged(*actions.editorClosed);
    if (actions.changed)
        m_list->entryChanged(*actions.changed);
    if (actions.scrollTo)
        m_list->scrollToEntry(*actions.scrollTo);
    if (const std::optional<qsizetype> edited = m_state.editingEntry();
        editor && edited && m_list->rowAt(*edited) == editor) {
        m_list->keepEntryAt(*edited, editorY);
        if (editorHadKeyboard && editor->isVisible())
            editor->editor()->setFocus(Qt::OtherFocusReason);
    }
    if (actions.afterPaint) {
        // Later, so that the work never holds up the paint.
        const QPointer<LogView> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->apply(self->m_state.painted());
            },
            Qt::QueuedConnection);
    }
    if (actions.search)
        runSearch(std::move(*actions.search));
    if (actions.summary)
        runSummary(std::move(*actions.summary));
    if (actions.rest)
        runRest(std::move(*actions.rest));
    if (actions.index)
        runIndex(std::move(*actions.index));
    for (const NotesState::NoteWrite& write : std::as_const(actions.writes))
        send(write);
    if (actions.readAgain)
        reload();
    showHiddenFailure();
}

void LogView::runSearch(NotesState::SearchJob job)
{
    const QPointer<LogView> self(this);
    startOnThreadPool([self, job = std::move(job)]() mutable {
        NotesState::Found found = NotesState::find(job);
        // The entries go back with the result: only the UI thread lets go of them.
        LatestResult::backTo(self, [found = std::move(found), read = std::move(job.all)](LogView& view) mutable {
            letGoOf(std::move(read));
            view.apply(view.m_state.searchFound(std::move(found)));
        });
    });
}

void LogView::runSummary(NotesState::SummaryJob job)
{
    const QPointer<LogView> self(this);
    startOnThreadPool([self, job = std::move(job)]() mutable {
        NotesState::Summed summed = NotesState::sum(job);
        LatestResult::backTo(self, [summed = std::move(summed), read = std::move(job.all)](LogView& view) mutable {
            letGoOf(std::move(read));
            view.apply(view.m_state.summed(summed));
        });
    });
}

void LogView::runRest(NotesState::RestJob job)
{
    const QPointer<LogView> self(this);
    QThreadPool& pool = m_services.restPool ? *m_services.restPool : *QThreadPool::globalInstance();
    NotesList::Metrics metrics = m_list->metrics();
    const bool chips = skillsWithNotes().size() >= 2;
    startOnThreadPool(pool, [self, job = std::move(job), metrics = std::move(metrics), chips]() mutable {
        NotesState::RestMade made = NotesState::makeRest(job);
        // The list's items for it too, with an estimated height each: some 700,000 of them at a million sessions.
        NotesList::Column column = NotesList::makeColumn(made.entries, made.days, chips, !made.days.isEmpty(), metrics);
        LatestResult::backTo(self, [made = std::move(made), column = std::move(column)](LogView& view) mutable {
            view.m_restColumn = std::move(column);
            view.apply(view.m_state.restMade(std::move(made)));
            // Not taken (a filter was set meanwhile): freeing it takes a while.
            if (view.m_restColumn)
                startOnThreadPool([unused = *std::exchange(view.m_restColumn, std::nullopt)] {});
        });
    });
}

void LogView::runIndex(NotesState::IndexJob job)
{
    const QPointer<LogView> self(this);
    startOnThreadPool([self, job = std::move(job)]() mutable {
        NotesState::FormsMade made = NotesState::makeForms(job);
        LatestResult::backTo(self,
            [made = std::move(made)](LogView& view) mutable { view.apply(view.m_state.formsMade(std::move(made))); });
    });
}

void LogView::letGoOf(QList<LogEntry> read)
{
    // The list was copied since (an edit while the job read): freeing a long history takes a while.
    if (read.isDetached())
        startOnThreadPool([read = std::move(read)] {});
    read = {};
}

void LogView::listPainted()
{
    apply(m_state.listPainted());
}

void LogView::showCount()
{
    m_count->setText(QString::number(m_state.shownCount()));
    m_countWord->setText(NotesLog::countWord(m_state.shownCount()));
}

void LogView::showSentences(const NotesLog::Summary& said)
{
    m_subtitle->setText(said.subtitle);
    m_footerText->setText(said.footer);
}

void LogView::showVisible(std::optional<NotesLog::Summary> said, bool fromTop)
{
    if (all().isEmpty()) {
        m_pages->setCurrentWidget(m_emptyPage);
        return;
    }
    m_pages->setCurrentWidget(m_listPage);
    showCount();
    showSentences(said ? *said : m_state.summary());

    const bool chips = skillsWithNotes().size() >= 2;
    // The rest's items, when it shows as it was made: made with it off the UI thread.
    if (m_restColumn && !days().isEmpty() && m_restColumn->days.isSameAs(days()) && m_restColumn->chips == chips
        && m_restColumn->footer == m_state.showsFooter() && m_list->fits(*m_restColumn)) {
        m_list->setColumn(std::move(*std::exchange(m_restColumn, std::nullopt)), m_state.entriesToCome());
        return;
    }
    // In the room the last items took: a long history's list is not laid out anew in fresh pages at each key.
    std::vector<NotesList::Item> items = m_list->takeItems();
    NotesList::fillItems(items, days(), chips, m_state.showsFooter());
    m_list->setItems(std::move(items), m_state.entriesToCome(), fromTop);
}

void LogView::dropItems(qsizetype entry, std::optional<qsizetype> dayGone)
{
    if (m_list->dropEntry(entry, dayGone, m_state.entriesToCome())) {
        showCount();
        return;
    }
    std::vector<NotesList::Item> items = m_list->takeItems();
    std::erase_if(items, [&](const NotesList::Item& item) {
        return (item.kind == NotesList::Kind::entry && item.index == entry)
            || (dayGone && item.kind == NotesList::Kind::dayLabel && item.index == *dayGone);
    });
    for (NotesList::Item& item : items) {
        if ((item.kind == NotesList::Kind::entry && item.index > entry)
            || (dayGone && item.kind == NotesList::Kind::dayLabel && item.index > *dayGone))
            --item.index;
    }
    showCount();
    m_list->setItems(std::move(items), m_state.entriesToCome());
}

void LogView::copyNote(qsizetype index)
{
    const LogEntry* shown = entry(index);
    if (!shown)
        return;
    // What the card shows: a draft a write left there, else the note.
    const QString note = keptDraft(index).value_or(shown->note());
    if (m_services.copyText) {
        m_services.copyText(note);
        return;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(note);
    }
}

void LogView::selectSkill(const std::optional<QString>& skillId)
{
    for (FilterChip* chip : std::as_const(m_chips))
        chip->setSelected(chip->property("skillId").toString() == skillId.value_or(QString()));
    apply(m_state.skillChosen(skillId));
}

void LogView::clearFilters()
{
    m_search->setText(QString());
    selectSkill(std::nullopt);
}

bool LogView::isShowingEmptyState() const
{
    return m_pages->currentWidget() == m_emptyPage;
}

void LogView::showEvent(QShowEvent* event)
{
    DarkWindowGlass::showEvent(event);
    if (event->spontaneous())
        return;
    reload();
    // The window opens with the search at rest: the list takes the first focus, where the keys scroll it, instead
    // of the window's first field. Set here, in the window the view was placed in (a new parent clears the focus).
    if (!m_hasBeenShown && !m_listPage->isHidden())
        m_list->setFocus(Qt::OtherFocusReason);
    m_hasBeenShown = true;
}

bool LogView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape clears the search and leaves the field for the list, where the keys scroll.
        m_search->setText(QString());
        m_list->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return DarkWindowGlass::eventFilter(watched, event);
}

bool LogView::focusNextPrevChild(bool next)
{
    return (m_keyboard && m_keyboard->lost()) || DarkWindowGlass::focusNextPrevChild(next);
}

void LogView::rebuildChips()
{
    // The chips of the skills that stay are kept, only placed in the new order: an emptied note mostly just moves
    // its skill's chip, and making every chip again (each polished and laid out afresh) would hold up that moment.
    QHash<QString, FilterChip*> kept;
    for (FilterChip* chip : std::as_const(m_chips))
        kept.insert(chip->property("skillId").toString(), chip);
    const auto keptChip = [&](const QString& id, const QString& title, const QColor& tint) -> FilterChip* {
        FilterChip* chip = kept.take(id);
        if (chip && chip->title() == title && chip->tint() == tint)
            return chip;
        delete chip;
        return nullptr;
    };
    QList<FilterChip*> chips;
    FilterChip* all = keptChip(QString(), QStringLiteral("All"), DarkUI::accent());
    if (!all) {
        all = new FilterChip(
            QStringLiteral("All"), DarkUI::accent(), false, false, [this] { selectSkill(std::nullopt); },
            m_chipsContent);
        all->setProperty("skillId", QString());
    }
    all->setSelected(!skillFilter());
    chips.push_back(all);
    for (const Skill& skill : skillsWithNotes()) {
        const QString& id = skill.id();
        const QColor tint = colorFromHexRGB(skill.hexRGB());
        FilterChip* chip = keptChip(id, skill.name(), tint);
        if (!chip) {
            chip = new FilterChip(
                skill.name(), tint, true, false,
                [this, id] {
                    // A second click on the chosen skill clears the filter.
                    if (skillFilter() == id)
                        selectSkill(std::nullopt);
                    else
                        selectSkill(id);
                },
                m_chipsContent);
            chip->setProperty("skillId", id);
        }
        chip->setSelected(skillFilter() == id);
        chips.push_back(chip);
    }
    qDeleteAll(kept);
    if (chips == m_chips && m_chipsContent->layout())
        return;
    m_chips = chips;
    auto* row = qobject_cast<QHBoxLayout*>(m_chipsContent->layout());
    if (!row) {
        row = new QHBoxLayout(m_chipsContent);
        row->setContentsMargins(0, 1, 0, 1);
        row->setSpacing(7);
    }
    for (FilterChip* chip : std::as_const(m_chips))
        row->removeWidget(chip);
    // Chips made after the strip was first shown stay hidden until they are shown themselves.
    for (FilterChip* chip : std::as_const(m_chips)) {
        row->addWidget(chip);
        chip->show();
    }
    // Placed now, not at the next layout request: the list measures the strip as it lays out.
    row->activate();
    m_chipsContent->adjustSize();
    m_chipsStrip->setFixedHeight(m_chipsContent->sizeHint().height());
}

const LogEntry* LogView::entry(qsizetype index) const
{
    return index >= 0 && index < all().size() ? &all()[index] : nullptr;
}

QTimeZone LogView::zone() const
{
    return m_services.zone.value_or(QTimeZone::systemTimeZone());
}

DurationStyle LogView::style() const
{
    return m_services.settings.durationStyle();
}

NoteRow* LogView::makeRow()
{
    auto* row = new NoteRow(m_list->viewport());
    // The card is reused for other entries: each action acts on the entry it shows when it is heard.
    connect(row, &NoteRow::copyRequested, this, [this, row] { copyNote(row->entryIndex()); });
    connect(row, &NoteRow::editRequested, this, [this, row] { beginEdit(row->entryIndex()); });
    connect(row, &NoteRow::commitRequested, this, [this, row] { commitEdit(row->entryIndex()); });
    connect(row, &NoteRow::cancelRequested, this, &LogView::cancelEdit);
    connect(row, &NoteRow::draftEdited, this,
        [this, row](const QString& text) { m_state.draftEdited(row->entryIndex(), text); });
    return row;
}

void LogView::fillRow(NoteRow& row, qsizetype entryIndex)
{
    const LogEntry& shown = all().at(entryIndex);
    row.setEntryIndex(entryIndex);
    // A draft a write left on the card shows in place of its note, with why it was not saved (an emptied note's
    // card shows the note still stored).
    const NotesEdit::Draft* kept = m_state.keptDraftOn(entryIndex);
    row.setEntry(
        shown, timeText(shown), DashFormat::sessionDuration(shown.activeSeconds, style()), keptDraft(entryIndex));
    const bool editing = isEditing(entryIndex);
    const bool focus = editing && m_focusEditor && row.isVisibleTo(m_list->viewport());
    row.setEditing(editing, editing ? m_state.draft() : QString(), focus);
    if (focus)
        m_focusEditor = false;
    const std::optional<QString> failure = editing ? m_state.failure() : kept ? kept->failure : std::nullopt;
    row.setFailure(failure.value_or(QString()));
}

} // namespace forvale
