/*
 * Moves Tab and Shift+Tab through the notes window's controls in the order they show: the search
 * field and the hidden-failure button above the list, then each list item's stops (the chips, the
 * clear-filters button, and each card's copy and edit buttons or its open editor). An
 * application-wide event filter takes the keys, placeOf turns the focused widget into a Place of
 * item and part, after and before walk stopsOf across the items, and focus gives the keyboard to
 * the chosen stop and scrolls it into view. When the keyboard lands on the list itself, the place
 * it came from is remembered by entry and id, so the next step carries on from that card even if
 * entries moved meanwhile. A FocusRing over the list's viewport shows the keyboard on buttons and
 * cards.
 */
#include "closing/NotesKeyboard.h"

#include "closing/FilterChip.h"
#include "closing/LogView.h"
#include "closing/NoteRow.h"
#include "kit/DarkButton.h"
#include "kit/FocusRing.h"
#include "kit/Shapes.h"
#include "kit/Surfaces.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>

namespace forvale {

namespace {

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Walks up the parents, so a widget inside a card (its text, its editor's parts) still names that
// card; null where no ancestor is a card.
NoteRow* cardOf(QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (auto* row = qobject_cast<NoteRow*>(widget))
            return row;
    }
    return nullptr;
}

} // namespace

// The ring is a child of the list's viewport, so it scrolls with the cards, and it takes its
// outline from shapeOf.
NotesKeyboard::NotesKeyboard(LogView& view)
    : QObject(&view)
    , m_view(view)
    , m_ring(new FocusRing(view.list()->viewport(), &NotesKeyboard::shapeOf))
{
    // Buttons show the keyboard by the ring, and so does a card holding it while "Copied" stands in for its buttons;
    // the fields show it in their wells.
    m_ring->followKeyboard([](const QWidget& control) {
        return qobject_cast<const QAbstractButton*>(&control) || qobject_cast<const NoteRow*>(&control);
    });
    // Neither the list nor the chips' strip is a stop: they would take the keyboard without showing it.
    view.list()->setFocusPolicy(Qt::ClickFocus);
    view.chipsRow()->setFocusPolicy(Qt::NoFocus);
    // m_left is set only when the list itself takes the keyboard other than by a pointer press,
    // recording the place it left; any other focus change clears it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Cards made after the ring lie above it.
        if (now && m_ring->parentWidget()->isAncestorOf(now))
            m_ring->raise();
        const bool byPointer = QGuiApplication::mouseButtons() != Qt::NoButton;
        m_left = now == m_view.list() && !byPointer ? leftFrom(old) : std::nullopt;
    });
    // Installed on the whole application, so Tab is seen here before a focused child such as a
    // text editor can take it as input.
    QCoreApplication::instance()->installEventFilter(this);
}

QPainterPath NotesKeyboard::shapeOf(const QWidget& control, qreal grow)
{
    // The bounds grow by `grow` on every side, and the corner radii below grow by the same amount,
    // so the ring keeps the control's outline at that distance.
    const QRectF bounds = QRectF(control.rect()).adjusted(-grow, -grow, grow, grow);
    if (qobject_cast<const FilterChip*>(&control))
        return capsule(bounds);
    if (qobject_cast<const NoteIconButton*>(&control))
        return roundedRect(bounds, NoteIconButton::cornerRadius + grow);
    if (qobject_cast<const NoteRow*>(&control))
        return roundedRect(bounds, darkCardCornerRadius + grow);
    return FocusRing::kitShape(control, grow);
}

bool NotesKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is dropped so that a keypad Tab counts like any other.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool tab = key->key() == Qt::Key_Tab && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier);
    const bool backtab = key->key() == Qt::Key_Backtab && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier;
    if (!tab && !backtab)
        return false;
    // Keys reach the control with the keyboard, or the window while none has it.
    auto* widget = static_cast<QWidget*>(watched);
    // Keys for widgets outside this view and its window pass on untouched.
    if (widget != m_view.window() && widget != &m_view && !m_view.isAncestorOf(widget))
        return false;
    // Plain Tab steps forward; Shift+Tab and Backtab (with or without Shift) step back.
    return step(tab && modifiers == Qt::NoModifier);
}

// Item -1 stands for the row above the list, where part 0 is the search field and part 1 the
// failure bar's button; chips are told apart by their index in the strip.
std::optional<NotesKeyboard::Place> NotesKeyboard::placeOf(QWidget* focused) const
{
    if (!focused)
        return std::nullopt;
    if (focused == m_view.searchField())
        return Place { -1, 0 };
    if (focused == m_view.showHiddenFailureButton())
        return Place { -1, 1 };
    if (focused == m_view.clearFiltersButton())
        return Place { itemOfKind(int(NotesList::Kind::nothingMatches)), 0 };
    const QList<FilterChip*> chips = m_view.chips();
    if (const qsizetype chip = chips.indexOf(focused); chip >= 0)
        return Place { itemOfKind(int(NotesList::Kind::chips)), int(chip) };
    NoteRow* row = cardOf(focused);
    // A card that is not among the shown rows has no place, and neither does a widget outside any
    // card.
    if (!row || !m_view.list()->shownRows().contains(row))
        return std::nullopt;
    const qsizetype item = m_view.list()->itemOfEntry(row->entryIndex());
    if (item < 0)
        return std::nullopt;
    if (focused == row)
        return Place { item, cardItself };
    if (focused == row->copyButton())
        return Place { item, copyPart };
    if (focused == row->editButton())
        return Place { item, editPart };
    if (focused == row->editor() || row->editor()->isAncestorOf(focused))
        return Place { item, editorPart };
    // Anything else inside the card, such as its text, counts as the card's text.
    return Place { item, cardText };
}

std::optional<NotesKeyboard::Left> NotesKeyboard::leftFrom(QWidget* focused) const
{
    const std::optional<Place> place = placeOf(focused);
    if (!place)
        return std::nullopt;
    // Entry -1 and an empty id mark a place that is not on a card; placeLeft then answers the
    // place unchanged.
    Left left { *place, -1, {} };
    if (NoteRow* row = cardOf(focused); row && place->item >= 0) {
        left.entry = row->entryIndex();
        left.id = row->entryId();
    }
    return left;
}

std::optional<NotesKeyboard::Place> NotesKeyboard::placeLeft() const
{
    if (!m_left)
        return std::nullopt;
    if (m_left->entry < 0)
        return m_left->place;
    // The card's entry, where it is now: entries move up as one before them goes.
    const QList<LogEntry>& all = m_view.all();
    qsizetype entry = m_left->entry;
    int part = m_left->place.part;
    // The saved index no longer holds the card: it is looked for by its id. Say the keyboard left
    // entry 5 and entry 2 then went: the card is found again at 4.
    if (entry >= all.size() || all.at(entry).id != m_left->id) {
        const auto found
            = std::find_if(all.cbegin(), all.cend(), [&](const LogEntry& shown) { return shown.id == m_left->id; });
        if (found != all.cend()) {
            entry = found - all.cbegin();
        } else if (entry < all.size()) {
            // Its note was emptied and its card went: the keyboard stood just before the card that took its place.
            part = cardItself;
        } else {
            // The last card went: past the end.
            return Place { qsizetype(m_view.list()->items().size()), 0 };
        }
    }
    const qsizetype item = m_view.list()->itemOfEntry(entry);
    if (item < 0)
        return std::nullopt;
    return Place { item, part };
}

// Only the first four items are looked at; -2 answers a kind not among them.
qsizetype NotesKeyboard::itemOfKind(int kind) const
{
    // The header, the chips and "Nothing matches" lead the list.
    const std::vector<NotesList::Item>& items = m_view.list()->items();
    for (size_t i = 0; i < std::min<size_t>(items.size(), 4); ++i) {
        if (int(items[i].kind) == kind)
            return qsizetype(i);
    }
    return -2;
}

// Answers the stops of an item in Tab order as part numbers; an empty list means the item is
// passed over.
QList<int> NotesKeyboard::stopsOf(qsizetype item) const
{
    // Above the list: the search field, and the button of the bar under it while it shows.
    if (item == -1)
        return m_view.hiddenFailureBar()->isVisible() ? QList<int> { 0, 1 } : QList<int> { 0 };
    const NotesList::Item& shown = m_view.list()->items()[size_t(item)];
    switch (shown.kind) {
    case NotesList::Kind::chips: {
        QList<int> chips;
        for (int i = 0; i < int(m_view.chips().size()); ++i)
            chips.push_back(i);
        return chips;
    }
    case NotesList::Kind::nothingMatches:
        return { 0 };
    case NotesList::Kind::entry: {
        const NoteRow* row = m_view.list()->rowAt(shown.index);
        // A card whose row is not built falls back to the view's editing entry to decide whether
        // its editor is the stop.
        const bool editing = row ? row->isEditing() : m_view.editingEntry() == shown.index;
        if (editing)
            return { editorPart };
        // "Copied" stands in for the buttons a moment.
        if (row && row->isCopied())
            return {};
        return { copyPart, editPart };
    }
    case NotesList::Kind::header:
    case NotesList::Kind::dayLabel:
    case NotesList::Kind::footer:
        break;
    }
    return {};
}

// Starts at from's item, never above -1, and answers the first stop that compares after from, so a
// stop in a later item is found once from's own item has none left.
std::optional<NotesKeyboard::Place> NotesKeyboard::after(Place from) const
{
    const auto items = qsizetype(m_view.list()->items().size());
    for (qsizetype item = std::max<qsizetype>(from.item, -1); item < items; ++item) {
        for (const int part : stopsOf(item)) {
            if (Place { item, part } > from)
                return Place { item, part };
        }
    }
    return std::nullopt;
}

std::optional<NotesKeyboard::Place> NotesKeyboard::before(Place from) const
{
    const auto items = qsizetype(m_view.list()->items().size());
    // The search starts no further down than the last item, so a start past the end lands on the
    // last stop.
    for (qsizetype item = std::min(from.item, items - 1); item >= -1; --item) {
        const QList<int> stops = stopsOf(item);
        for (auto part = stops.crbegin(); part != stops.crend(); ++part) {
            if (Place { item, *part } < from)
                return Place { item, *part };
        }
    }
    return std::nullopt;
}

bool NotesKeyboard::step(bool forward)
{
    // The empty state has no control.
    if (m_view.isShowingEmptyState())
        return false;
    const auto items = qsizetype(m_view.list()->items().size());
    QWidget* focused = QApplication::focusWidget();
    // From the list itself the place comes from where the keyboard stood before it; a focus
    // outside any place leaves `from` empty and the walk starts at an end.
    const std::optional<Place> from = focused == m_view.list() ? placeLeft() : placeOf(focused);
    // From the list, or past either end: round to the other end.
    const Place start = forward ? Place { -2, 0 } : Place { items, 0 };
    // Forward from -2 the first stop found is at item -1; backward from `items` the last stop of
    // the last item is found.
    std::optional<Place> to = forward ? after(from.value_or(start)) : before(from.value_or(start));
    // Past either end the walk wraps once: from the last card's edit button, forward finds nothing
    // after it, so after(start) answers the search field at (-1, 0).
    if (!to && from)
        to = forward ? after(start) : before(start);
    const Qt::FocusReason reason = forward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    // Answering false lets Qt handle the key as it otherwise would.
    if (!to || !focus(*to, reason))
        return false;
    // The ring's own watch for keys never hears the Tab taken here.
    m_ring->setShown(true);
    return true;
}

bool NotesKeyboard::focus(Place stop, Qt::FocusReason reason)
{
    if (stop.item == -1) {
        (stop.part == 0 ? static_cast<QWidget*>(m_view.searchField()) : m_view.showHiddenFailureButton())
            ->setFocus(reason);
        return true;
    }
    NotesList* list = m_view.list();
    const NotesList::Item item = list->items()[size_t(stop.item)];
    switch (item.kind) {
    case NotesList::Kind::chips: {
        bringItemIntoView(stop.item);
        FilterChip* chip = m_view.chips().value(stop.part);
        if (!chip)
            return false;
        if (auto* strip = qobject_cast<QScrollArea*>(m_view.chipsRow()))
            strip->ensureWidgetVisible(chip, ringRoom, 0);
        chip->setFocus(reason);
        return true;
    }
    case NotesList::Kind::nothingMatches:
        bringItemIntoView(stop.item);
        m_view.clearFiltersButton()->setFocus(reason);
        return true;
    case NotesList::Kind::entry: {
        // The entry is scrolled to before its row is looked up; where no row is there even so, the
        // step fails.
        list->scrollToEntry(item.index);
        NoteRow* row = list->rowAt(item.index);
        if (!row)
            return false;
        if (stop.part == editorPart) {
            row->editor()->setFocus(reason);
        } else if (!row->focusButton(stop.part == copyPart ? row->copyButton() : row->editButton(), reason)) {
            return false;
        }
        // Scrolls to the widget that actually holds the keyboard now, which is the editor or the
        // button just focused.
        bringIntoView(*QApplication::focusWidget());
        return true;
    }
    case NotesList::Kind::header:
    case NotesList::Kind::dayLabel:
    case NotesList::Kind::footer:
        break;
    }
    return false;
}

// Puts the keyboard on the list while it shows, and answers whether it did.
bool NotesKeyboard::lost()
{
    if (!m_view.list()->isVisible())
        return false;
    m_view.list()->setFocus(Qt::OtherFocusReason);
    return true;
}

void NotesKeyboard::bringItemIntoView(qsizetype item)
{
    NotesList* list = m_view.list();
    const int top = list->itemTop(item);
    scrollListBy(top, top + list->itemHeight(item));
}

void NotesKeyboard::bringIntoView(const QWidget& control)
{
    QWidget* viewport = m_view.list()->viewport();
    if (!viewport->isAncestorOf(&control))
        return;
    // The scroll bar's value is added so the control's top is measured along the whole list, as
    // the scroll bar's values are.
    const int top = control.mapTo(viewport, QPoint(0, 0)).y() + m_view.list()->verticalScrollBar()->value();
    scrollListBy(top, top + control.height());
}

void NotesKeyboard::scrollListBy(int top, int bottom)
{
    // Only as far as it takes, with room for the ring; what is taller than the view shows its top.
    NotesList* list = m_view.list();
    QScrollBar* bar = list->verticalScrollBar();
    const int view = list->viewport()->height();
    top -= ringRoom;
    bottom += ringRoom;
    // Say the view is 400 high, the bar at 100 and ringRoom 4: a control at 600 to 640 spans 596
    // to 644, ends past 500, and the bar goes to 244. One taller than the view is shown from its
    // top.
    if (top < bar->value() || bottom - top > view)
        bar->setValue(top);
    else if (bottom > bar->value() + view)
        bar->setValue(bottom - view);
    // Laid out again after the scroll, so that rows come into being for the part of the list now
    // in view.
    list->layoutVisible();
}

} // namespace forvale
