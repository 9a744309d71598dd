#pragma once

#include "closing/NotesLog.h"
#include "closing/NotesState.h"
#include "platform/LatestResult.h"
#include "tracking/SessionHistory.h"
#include "kit/DarkWindowGlass.h"
#include "tracking/DurationStyle.h"

#include <QAbstractScrollArea>
#include <QByteArrayView>
#include <QScrollArea>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QStackedLayout;
class QThreadPool;

namespace forvale {

class Clock;
class DarkButton;
class DarkSectionLabel;
class FilterChip;
class LogView;
class NoteRow;
class NotesKeyboard;
class AppSettings;
class TabularLabel;
class SkillCatalogue;
class TrackerCore;

// The scrolling column of the notes window. Only what lies in view exists as widgets: note cards and day labels are
// taken from a pool as they scroll into view and handed back as they leave, and a card's height is worked out the
// first time it shows (an estimate from its length stands in until then), so a history of tens of thousands of
// notes opens, filters and scrolls as fast as a short one. The dots and the day's timeline are painted behind the
// cards.
class NotesList final : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Kind : quint8 { header, chips, nothingMatches, dayLabel, entry, footer };
    // Eight bytes: a long history's list holds one for each note and each day.
    struct Item {
        Item() = default;
        Item(Kind kind, qsizetype index, int gapBefore)
            : index(static_cast<qint32>(index))
            , gapBefore(static_cast<qint16>(gapBefore))
            , kind(kind)
        {
        }
        qint32 index = -1; // the entry (into the view's entries) or the day (into its days)
        qint16 gapBefore = 0;
        Kind kind = Kind::header;
    };

    static constexpr int sideInset = 20;
    static constexpr int topInset = 14;
    static constexpr int bottomInset = 26;
    static constexpr int dotDiameter = 9;
    static constexpr int cardIndent = dotDiameter + 12; // the cards and day labels start after the dots
    static constexpr int maxContentHeight = 1'000'000'000;

    // What an estimated card height is worked out from, read on the UI thread as numbers, so that a pooled thread
    // can estimate too.
    struct Metrics {
        qreal charWidth = 1;
        qreal lineSpacing = 1;
        int rowWidth = 0;
        int dayLabelHeight = 0;
        // The heights the list has already: of the header, the chips, and by entry of the cards it measured.
        int headerHeight = 40;
        int chipsHeight = 40;
        std::vector<int> entryHeights;
    };
    // The items of an unfiltered list with their estimated heights, made on any thread from the entries and their
    // day groups (a long history's take a while to make), to be set with `setColumn`.
    struct Column {
        std::vector<Item> items;
        std::vector<int> heights; // by item
        std::vector<int> tops; // by item
        int total = 0;
        std::vector<int> entryEstimates; // by entry
        std::vector<qint32> itemOfEntry; // by entry
        int rowWidth = 0;
        bool chips = false;
        bool footer = false;
        // The day groups it was made from: the list takes it only when it shows these very groups.
        NotesLog::Days days;
    };

    explicit NotesList(LogView& view);

    Metrics metrics() const;
    // The same without the heights the list has: what estimating a card takes, and no more.
    Metrics sizing() const;
    // The estimated height of a card with the note, before it shows.
    static int estimateNote(QByteArrayView note, const Metrics& metrics);
    // The items for the day groups: the header, the chips when there are, the days with their entries (or "Nothing
    // matches" where none), the footer when asked.
    static void fillItems(std::vector<Item>& items, const NotesLog::Days& days, bool chips, bool footer);
    static Column makeColumn(
        const QList<LogEntry>& all, const NotesLog::Days& days, bool chips, bool footer, const Metrics& metrics);
    // Whether a column made at the width the list has now fits the entries the view has.
    bool fits(const Column& column) const;
    // Sets the items of a column that `fits`: the heights of cards measured already stay.
    void setColumn(Column column, qsizetype entriesToCome = 0);

    // The items to show, after any change of what is visible. `entriesToCome` more entries are still being made:
    // the column keeps room for them, as long as the items' own entries take on average, so the scroll bar already
    // stands as it will.
    // `fromTop`: the list shows from its top (a new query's), else from where it stood.
    void setItems(std::vector<Item> items, qsizetype entriesToCome = 0, bool fromTop = false);
    // The items, for the caller to fill again and set; none until then.
    std::vector<Item> takeItems() { return std::exchange(m_items, {}); }
    // Every entry's height is worked out again (the entries or their texts changed).
    void forgetHeights();
    // The same for one entry, whose text changed.
    void forgetHeight(qsizetype entry);
    // More entries followed the view's entries, which stayed as they were: their heights are kept.
    void entriesAppended();
    // The entry's card is measured again where it shows (its text changed, an editor opened or closed on it): the
    // rest of the list stays as it is.
    void entryChanged(qsizetype entry);
    // The entry left the view's entries, which moved up one place after it; the items are set again after this.
    void entryRemoved(qsizetype entry);
    // After `entryRemoved`: the entry's card (and its day's label, where `dayGone`) leaves the items, the entries
    // and days after it move up one place, and every other item keeps its height and where it is measured. False
    // where the entry showed no card: the items are set again then.
    bool dropEntry(qsizetype entry, std::optional<qsizetype> dayGone, qsizetype entriesToCome);
    // The entry joined the view's entries, which moved down one place from it; the items are set again after this.
    void entryInserted(qsizetype entry);
    // After `entryInserted`: the entry's card (and its day's label, where its day is new) joins the items where the
    // view's days put it, the entries and days after it one place further on, and every other item keeps its height
    // and where it is measured: one pass over the items, where setting them again estimates each and adds up their
    // tops. False where the items' blocks change too (the chips come, "Nothing matches" goes): they are set again.
    bool insertEntry(qsizetype entry, qsizetype entriesToCome);
    const std::vector<Item>& items() const { return m_items; }
    // The card showing the entry (an index into the view's entries), while it is in view.
    NoteRow* rowAt(qsizetype entry) const { return m_rows.value(entry); }
    // The card showing the first entry with the id, while it is in view.
    NoteRow* rowFor(const QUuid& id) const;
    // The card that shows the editor, while it is in view.
    NoteRow* editingRow() const;
    // The entry of the card `from` moved to `to` as the entries were made afresh: the card goes with it (the editor
    // in it, and the keyboard), and the one kept for `to`, if any, takes `from`.
    void rowMoved(qsizetype from, qsizetype to);
    // Scrolls until the entry's card stands `y` below the top of the view, where it can.
    void keepEntryAt(qsizetype entry, int y);
    QList<NoteRow*> shownRows() const { return m_rows.values(); }
    QList<DarkSectionLabel*> shownDayLabels() const;
    // How many items the UI thread made in all, through `setItems` (a column comes made).
    qsizetype itemsSetHere() const { return m_itemsSetHere; }
    // Whether the estimates of a long history's cards are still being worked out off the UI thread.
    bool isEstimating() const { return m_estimates.isWaiting(); }
    // How many cards' heights the UI thread estimated from their notes, in all (a column comes with its own).
    qsizetype estimatedHere() const { return m_estimatedHere; }
    // How many cards exist, in view or pooled.
    qsizetype rowsMade() const { return m_rowsMade; }
    // Scrolls until the entry's card is in view.
    void scrollToEntry(qsizetype entry);
    void scrollToEntry(const QUuid& id);
    // The item showing the entry; -1 where none does.
    qsizetype itemOfEntry(qsizetype entry) const
    {
        return entry >= 0 && static_cast<size_t>(entry) < m_itemOfEntry.size()
            ? m_itemOfEntry[static_cast<size_t>(entry)]
            : -1;
    }
    // The top of each item in the column, and the column's height.
    int itemTop(qsizetype item) const { return m_tops[static_cast<size_t>(item)]; }
    int itemHeight(qsizetype item) const { return m_heights[static_cast<size_t>(item)]; }
    int contentHeight() const { return m_total; }

    // Places the widgets for the current scroll position and size.
    void layoutVisible();
    // Gives the hover look to the card under the pointer only: cards move under a still pointer as the list scrolls
    // or reloads, and no enter or leave event tells them.
    void refreshHover();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int contentWidth() const;
    int rowWidth() const { return contentWidth() - cardIndent; }
    int estimate(const Item& item, const Metrics& sized) const;
    // Every entry's estimate is worked out on a pooled thread, where the entries are many: a card stands in at the
    // height of one line until they come.
    void estimateLater();
    void estimateLaterIfWanted();
    void estimatesMade(LatestResult::Token token, int width, std::vector<int> estimates);
    int measure(const Item& item);
    NoteRow* takeRow(qsizetype entry);
    void recomputeTops();
    // Sets an item's height, moving the items after it.
    void setHeight(size_t item, int height);
    // The top of each item and the column's height, with room kept for entries still to come.
    static int computeTops(const std::vector<Item>& items, const std::vector<int>& heights, std::vector<int>& tops,
        qsizetype entriesToCome);
    void rowHeightChanged(NoteRow* row);

    LogView& m_view;
    std::vector<Item> m_items;
    std::vector<int> m_heights;
    std::vector<char> m_measured;
    std::vector<int> m_tops;
    // The item showing each entry, by entry; -1 where none does.
    std::vector<qint32> m_itemOfEntry;
    int m_total = 0;
    qsizetype m_entriesToCome = 0; // still being made: the column keeps room for them
    int m_measuredWidth = -1;
    // Heights of the entries' cards at `m_measuredWidth`, by entry; -1 while unknown.
    std::vector<int> m_entryHeights;
    // Their estimates, by entry; -1 while not worked out.
    mutable std::vector<int> m_entryEstimates;
    LatestResult m_estimates;
    mutable bool m_estimatesWanted = false; // a card stood in for its estimate: the job goes out
    // How many estimates a pass over the items works out on the UI thread, left.
    mutable qsizetype m_estimateBudget = 0;
    // The heights and estimates at the width the list had before, by entry, while they hold.
    int m_otherWidth = -1;
    std::vector<int> m_otherHeights;
    std::vector<int> m_otherEstimates;
    // By entry, not by id: lines of a copied log may share an id, and each is a card of its own.
    QHash<qsizetype, NoteRow*> m_rows;
    QList<NoteRow*> m_freeRows;
    qsizetype m_rowsMade = 0;
    qsizetype m_itemsSetHere = 0;
    mutable qsizetype m_estimatedHere = 0;
    NoteRow* m_filling = nullptr; // the card being filled to be measured
    QHash<qsizetype, DarkSectionLabel*> m_dayLabels;
    QList<DarkSectionLabel*> m_freeDayLabels;
    bool m_laying = false;
    bool m_layoutAgain = false;
    int m_depth = 0;
};

// The notes window's root: every logged session that carries a note, newest first, grouped by the day it started,
// with a search over the notes and skill names, skill filter chips, copying and in-place editing. It keeps no file
// of its own: it reads the tracker's history when it comes on screen and on every `TrackerCore::sessionsChanged` while
// it shows, and writes an edited note through the tracker without waiting, for the log or for a write before it: the
// card shows the new note at once, and a write that fails takes it back and brings the draft back to its card with
// why (in the editor, unless another card has it). Names and notes are shown as plain text. Main thread only.
class LogView final : public DarkWindowGlass {
    Q_OBJECT
public:
    struct Services {
        TrackerCore& tracker;
        AppSettings& settings;
        const Clock& clock;
        const SkillCatalogue& catalogue; // names and colours the notes' skills at each read of the history
        // Puts a note on the clipboard as plain text; the system clipboard when not given.
        std::function<void(const QString&)> copyText = {};
        // The zone days follow, and the locale of the times and day labels: the system's when not given.
        std::optional<QTimeZone> zone = std::nullopt;
        QLocale locale = QLocale::system();
        // From how many notes a search typed in the field runs on a pooled thread, so a keystroke over a long
        // history never holds up the window; the list shows the newest query's result when it comes.
        qsizetype searchOffThreadFrom = 25000;
        // From how many sessions the window opens on its first screen: the newest notes and what the header says
        // of them all come at once, and the other cards from a pooled thread a moment later.
        qsizetype openInPartsFrom = 25000;
        // Where that rest is made: Qt's global pool when not given.
        QThreadPool* restPool = nullptr;
        // How many cards' heights the list estimates from their notes on the UI thread as its items change, at most
        // (about a frame's work): the others come from a pooled thread, a line standing in for each until then.
        qsizetype estimatesAtOnce = 4000;
    };

    // The entries a window opened in parts shows first: more than a tall screen holds.
    static constexpr qsizetype firstScreenEntries = NotesState::firstScreenEntries;

    static constexpr int minimumWidth = 380;
    static constexpr int idealWidth = 520;
    static constexpr int idealHeight = 620;
    static constexpr int stripHeight = 46;
    static constexpr int searchWidth = 210;

    explicit LogView(Services services, QWidget* parent = nullptr);
    ~LogView() override;

    // Reads the tracker's history again; the query, the edit and its draft stay, a filter on a skill that has no
    // note any more goes.
    void reload();

    // ---- State
    const QList<LogEntry>& all() const { return m_state.all(); }
    QString query() const { return m_state.query(); }
    // Sets the search field's text, which filters at once.
    void setQuery(const QString& query);
    const std::optional<QString>& skillFilter() const { return m_state.skillFilter(); }
    // The id of the entry being edited, and which entry it is (an index into `all()`; copies of a line share an id).
    std::optional<QUuid> editingId() const;
    std::optional<qsizetype> editingEntry() const { return m_state.editingEntry(); }
    QString draft() const { return m_state.draft(); }
    // Why the last note edit could not be saved; none once an edit closes.
    std::optional<QString> failure() const { return m_state.failure(); }
    // Said under the editor when another program changed the note while it was edited.
    static QString changedElsewhereText();
    // The draft a write that was not made left on the entry's card, trimmed, shown there in place of its note while
    // another card has the editor; none where it would empty the note.
    std::optional<QString> keptDraft(qsizetype entry) const;

    // ---- What the state shows
    const QList<qsizetype>& visible() const { return m_state.visible(); }
    QList<LogEntry> visibleEntries() const;
    const NotesLog::Days& days() const { return m_state.days(); }
    const QList<Skill>& skillsWithNotes() const { return m_state.skillsWithNotes(); }
    bool isFiltering() const { return m_state.isFiltering(); }
    QString dayLabel(QDate day) const;
    QString timeText(const LogEntry& entry) const;

    // ---- What the rows and chips call (entries by their index into `all()`)
    void beginEdit(qsizetype entry);
    void commitEdit(qsizetype entry);
    void cancelEdit();
    void copyNote(qsizetype entry);
    // Note writes sent to the tracker whose outcome has not come back yet.
    int pendingWrites() const { return m_state.pendingWrites(); }
    // Whether everything the window started is done: no write on its way, the notes' search forms and the cards'
    // estimates worked out, no search running off the UI thread.
    bool isSettled() const { return m_state.pendingWrites() == 0 && m_state.isSettled() && !m_list->isEstimating(); }
    // Whether the window shows its first screen while the rest of the history is being made into entries.
    bool isOpeningInParts() const { return m_state.isOpeningInParts(); }
    void selectSkill(const std::optional<QString>& skillId);
    void clearFilters();

    // ---- The parts, for tests
    const NotesState& listState() const { return m_state; }
    bool isShowingEmptyState() const;
    QWidget* emptyState() const { return m_emptyPage; }
    QLineEdit* searchField() const { return m_search; }
    TabularLabel* countLabel() const { return m_count; }
    QLabel* countWordLabel() const { return m_countWord; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QWidget* chipsRow() const { return m_chipsStrip; }
    QList<FilterChip*> chips() const { return m_chips; }
    QWidget* nothingMatches() const { return m_nothing; }
    DarkButton* clearFiltersButton() const { return m_clearFilters; }
    // Above the list, while the filters hide a card whose draft could not be saved: why, and "Clear the filters".
    QWidget* hiddenFailureBar() const { return m_hiddenFailure; }
    QLabel* hiddenFailureLabel() const { return m_hiddenFailureText; }
    DarkButton* showHiddenFailureButton() const { return m_showHiddenFailure; }
    QWidget* footer() const { return m_footer; }
    QLabel* footerLabel() const { return m_footerText; }
    NotesList* list() const { return m_list; }
    NotesKeyboard* keyboard() const { return m_keyboard; }

    QSize sizeHint() const override { return { idealWidth, idealHeight }; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab is the keyboard helper's; Qt asks here only when the control with the keyboard is hidden or disabled.
    bool focusNextPrevChild(bool next) override;

private:
    friend class NotesList;

    void buildEmptyState();
    void buildHiddenFailureBar();
    // The bar above the list follows the state: shown while the filters hide a card whose draft could not be saved.
    void showHiddenFailure();
    // "Clear the filters" on that bar: the card shows again, scrolled into view, its editor with the keyboard.
    void revealHiddenFailure();
    void keepFocusInTheList();
    void buildList();
    static NotesState::Services stateServices(const Services& services);
    // Does what the list's state answered: shows what changed and runs the jobs it handed out.
    void apply(NotesState::Actions actions);
    void runSearch(NotesState::SearchJob job);
    void runSummary(NotesState::SummaryJob job);
    void runRest(NotesState::RestJob job);
    void runIndex(NotesState::IndexJob job);
    // Drops a pooled job's reference to the entries, handed back to the UI thread: the last one is freed on a pooled
    // thread, as freeing a long history takes a while.
    static void letGoOf(QList<LogEntry> read);
    // Shows what is visible, with the summary sentences when they were worked out already.
    void showVisible(std::optional<NotesLog::Summary> said = std::nullopt, bool fromTop = false);
    void showCount();
    void showSentences(const NotesLog::Summary& said);
    // The entry (and its day's label, where `dayGone`) left what is shown: the other items stay.
    void dropItems(qsizetype entry, std::optional<qsizetype> dayGone);
    // The chips follow the skills with notes: those of skills that stay are kept, in the new order.
    void rebuildChips();
    void listPainted();
    // Hands a note to the tracker; its outcome goes back to the state.
    void send(const NotesState::NoteWrite& write);
    // The tracker's counts of places moved by another program and of its notes taken in, as the list read it.
    void readCounts();
    // Takes in another program's lines that a read elsewhere found, once no write of ours is out.
    void catchUpWithOthers();
    const LogEntry* entry(qsizetype index) const;
    bool isEditing(qsizetype entry) const { return m_state.isEditing(entry); }
    QTimeZone zone() const;
    DurationStyle style() const;
    // The list's side: a new card, and a card filled with an entry.
    NoteRow* makeRow();
    void fillRow(NoteRow& row, qsizetype entryIndex);

    Services m_services;
    // The rest's items, made with it off the UI thread, while its result is taken in.
    std::optional<NotesList::Column> m_restColumn;
    NotesState m_state;
    mutable QString m_timeFormat; // the locale's short time without seconds, once asked for
    bool m_focusEditor = false; // the next card to show the editor takes the keyboard
    // Our own changes whose sessions-changed notice is still to come: the list shows them already.
    int m_changesShown = 0;
    // The tracker's count of changes that may touch notes, when the list read its history last.
    std::optional<quint64> m_notesChangesRead;
    // The tracker's counts of places moved by another program and of its notes taken in, when the entries were made.
    quint64 m_placesMovedRead = 0;
    quint64 m_notesTakenRead = 0;
    // The tracker's count of reads and writes that moved places, when the entries took theirs.
    quint64 m_placesChangedRead = 0;
    // The stops among later sessions the entries followed since that count was read, and the last one's place.
    int m_stopsFollowed = 0;
    qsizetype m_placeFollowed = -1;

    QStackedLayout* m_pages = nullptr;
    QWidget* m_emptyPage = nullptr;
    QWidget* m_listPage = nullptr;
    QLineEdit* m_search = nullptr;
    NotesList* m_list = nullptr;
    QWidget* m_header = nullptr;
    TabularLabel* m_count = nullptr;
    QLabel* m_countWord = nullptr;
    QLabel* m_subtitle = nullptr;
    QScrollArea* m_chipsStrip = nullptr;
    QWidget* m_chipsContent = nullptr;
    QList<FilterChip*> m_chips;
    QWidget* m_nothing = nullptr;
    DarkButton* m_clearFilters = nullptr;
    QWidget* m_hiddenFailure = nullptr;
    QLabel* m_hiddenFailureText = nullptr;
    DarkButton* m_showHiddenFailure = nullptr;
    QWidget* m_footer = nullptr;
    QLabel* m_footerText = nullptr;
    NotesKeyboard* m_keyboard = nullptr;
    bool m_hasBeenShown = false;
};

} // namespace forvale
