#include "closing/LogView.h"

#include "closing/FilterChip.h"
#include "closing/NoteRow.h"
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
#include <cmath>
#include <numeric>

namespace forvale {

// ---- NotesList

namespace {

constexpr int columnSpacing = 18; // between the header, the chips, the days and the footer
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

void NotesList::setItems(std::vector<Item> items, qsizetype entriesToCome)
{
    m_items = std::move(items);
    m_entriesToCome = entriesToCome;
    m_heights.assign(m_items.size(), 0);
    m_measured.assign(m_items.size(), 0);
    if (m_entryHeights.size() != static_cast<size_t>(m_view.m_all.size()))
        forgetHeights();
    m_itemOfEntry.assign(static_cast<size_t>(m_view.m_all.size()), -1);
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_heights[i] = estimate(m_items[i]);
        if (m_items[i].kind == Kind::entry)
            m_itemOfEntry[static_cast<size_t>(m_items[i].index)] = static_cast<qint32>(i);
    }
    recomputeTops();
    layoutVisible();
}

void NotesList::entriesAppended()
{
    m_entryHeights.resize(static_cast<size_t>(m_view.m_all.size()), -1);
    m_entryEstimates.resize(static_cast<size_t>(m_view.m_all.size()), -1);
}

void NotesList::forgetHeights()
{
    m_entryHeights.assign(static_cast<size_t>(m_view.m_all.size()), -1);
    m_entryEstimates.assign(static_cast<size_t>(m_view.m_all.size()), -1);
}

void NotesList::forgetHeight(qsizetype entry)
{
    m_entryHeights[static_cast<size_t>(entry)] = -1;
    m_entryEstimates[static_cast<size_t>(entry)] = -1;
}

void NotesList::entryChanged(qsizetype entry)
{
    if (entry < 0 || static_cast<size_t>(entry) >= m_itemOfEntry.size())
        return;
    forgetHeight(entry);
    const qint32 item = m_itemOfEntry[static_cast<size_t>(entry)];
    if (item < 0)
        return;
    m_heights[static_cast<size_t>(item)] = estimate(m_items[static_cast<size_t>(item)]);
    m_measured[static_cast<size_t>(item)] = 0;
    recomputeTops();
    layoutVisible();
}

void NotesList::entryRemoved(qsizetype entry)
{
    const auto at = static_cast<std::ptrdiff_t>(entry);
    m_entryHeights.erase(m_entryHeights.begin() + at);
    m_entryEstimates.erase(m_entryEstimates.begin() + at);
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

QList<DarkSectionLabel*> NotesList::shownDayLabels() const
{
    return m_dayLabels.values();
}

NoteRow* NotesList::rowFor(const QUuid& id) const
{
    NoteRow* first = nullptr;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (m_view.m_all.at(it.key()).id == id && (!first || it.key() < first->entryIndex()))
            first = it.value();
    }
    return first;
}

void NotesList::scrollToEntry(const QUuid& id)
{
    const auto found = std::find_if(
        m_view.m_all.cbegin(), m_view.m_all.cend(), [&](const LogEntry& entry) { return entry.id == id; });
    if (found != m_view.m_all.cend())
        scrollToEntry(found - m_view.m_all.cbegin());
}

void NotesList::scrollToEntry(qsizetype entry)
{
    if (entry < 0 || static_cast<size_t>(entry) >= m_itemOfEntry.size())
        return;
    if (const qint32 item = m_itemOfEntry[static_cast<size_t>(entry)]; item >= 0) {
        verticalScrollBar()->setValue(m_tops[static_cast<size_t>(item)]);
        layoutVisible();
    }
}

int NotesList::contentWidth() const
{
    return std::max(0, viewport()->width() - 2 * sideInset);
}

int NotesList::estimate(const Item& item) const
{
    switch (item.kind) {
    case Kind::entry: {
        const auto entry = static_cast<size_t>(item.index);
        if (m_entryHeights[entry] >= 0)
            return m_entryHeights[entry];
        // Worked out once per width: a keystroke lays out every visible note again.
        if (m_entryEstimates[entry] >= 0)
            return m_entryEstimates[entry];
        // The note's length in average characters over the width of its lines: close enough until it shows.
        static const QFontMetricsF metrics(DarkUI::font(14.5));
        static const qreal charWidth = metrics.averageCharWidth();
        static const qreal lineSpacing = metrics.lineSpacing();
        const qreal perLine = std::max(qreal(1), std::max(40, rowWidth() - 2 * NoteRow::horizontalPadding) / charWidth);
        // Line by line, each found with the byte search rather than character by character: the first screen
        // of a long history estimates every card. A line's bytes stand in for its characters: a character beyond
        // ASCII takes two to four bytes, and is mostly as much wider too.
        const QByteArrayView note = m_view.m_all.at(item.index).noteUtf8;
        qreal lines = 0;
        for (qsizetype from = 0;;) {
            const qsizetype feed = note.indexOf('\n', from);
            const qsizetype run = (feed < 0 ? note.size() : feed) - from;
            lines += std::max(qreal(1), std::ceil(qreal(run) / perLine));
            if (feed < 0)
                break;
            from = feed + 1;
        }
        m_entryEstimates[entry]
            = static_cast<int>(2 * NoteRow::verticalPadding + 22 + 8 + std::ceil(lines * lineSpacing));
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
        const LogEntry& entry = m_view.m_all.at(item.index);
        NoteRow* row = m_rows.value(item.index);
        if (!row) {
            if (!m_measuringRow) {
                m_measuringRow = m_view.makeRow();
                m_measuringRow->hide();
            }
            row = m_measuringRow;
        }
        // A card in view may still show what was at this place before the entries changed: it is measured with
        // its own entry.
        m_view.fillRow(*row, item.index);
        const int height = row->heightForWidth(rowWidth());
        // The card being edited changes with its draft: it is measured afresh each time.
        if (!m_view.isEditing(entry))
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
    m_tops.resize(m_items.size());
    int y = topInset;
    int daysTop = -1;
    qsizetype entries = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (i > 0)
            y += m_items[i].gapBefore;
        m_tops[i] = y;
        y += m_heights[i];
        if (m_items[i].kind == Kind::dayLabel && daysTop < 0)
            daysTop = m_tops[i];
        entries += m_items[i].kind == Kind::entry ? 1 : 0;
    }
    // The entries still to come take as much room as these take on average, with their days' labels and gaps.
    qint64 toCome = 0;
    if (m_entriesToCome > 0 && entries > 0 && daysTop >= 0)
        toCome = (qint64(y) - daysTop) * m_entriesToCome / entries;
    m_total = static_cast<int>(std::min<qint64>(qint64(y) + bottomInset + toCome, 1'000'000'000));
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
    if (row->isHidden() && !m_rows.values().contains(row))
        return;
    const qsizetype entry = row->entryIndex();
    if (entry < 0 || entry >= m_view.m_all.size() || static_cast<size_t>(entry) >= m_itemOfEntry.size())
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
        // Every card wraps anew at another width.
        m_measuredWidth = width;
        forgetHeights();
        std::fill(m_measured.begin(), m_measured.end(), 0);
        for (size_t i = 0; i < m_items.size(); ++i)
            m_heights[i] = estimate(m_items[i]);
        recomputeTops();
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
                m_heights[end] = height;
                recomputeTops();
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
            label->setText(m_view.dayLabel(m_view.m_days[item.index].date).toUpper());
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
            painter.setBrush(colorFromHexRGB(m_view.m_all.at(m_items[e].index).skill.hexRGB()));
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

namespace {

// Whether the skills in the order of their first notes change when the entry goes: only where it is its skill's
// last note, or its first and another skill's first note comes before the next of its own. A recent note (the one
// mostly edited) is settled by the few entries around it.
bool changesSkills(const QList<LogEntry>& all, qsizetype entry)
{
    const QString& id = all.at(entry).skill.id();
    QSet<QString> before;
    for (qsizetype i = 0; i < entry; ++i) {
        if (all.at(i).skill.id() == id)
            return false;
        before.insert(all.at(i).skill.id());
    }
    for (qsizetype i = entry + 1; i < all.size(); ++i) {
        const QString& other = all.at(i).skill.id();
        if (other == id)
            return false;
        if (!before.contains(other))
            return true;
    }
    return true;
}

// Hands what a pooled thread worked out back to the view on the UI thread, unless the view (or the application) is
// gone by then.
template <typename Take> void backToView(const QPointer<LogView>& view, Take&& take)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    postToThreadOf(application, [view, take = std::forward<Take>(take)]() mutable {
        if (view)
            take(*view);
    });
}

} // namespace

LogView::LogView(Services services, QWidget* parent)
    : DarkWindowGlass(parent)
    , m_services(std::move(services))
{
    setMinimumWidth(minimumWidth);
    setFont(DarkUI::font(13));
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);
    buildEmptyState();
    buildList();
    m_pages->addWidget(m_emptyPage);
    m_pages->addWidget(m_listPage);
    connect(&m_services.tracker, &TrackerCore::sessionsChanged, this, [this] {
        // The notice of a change of ours: the list shows it already.
        if (m_changesShown > 0) {
            --m_changesShown;
            return;
        }
        if (isVisible())
            reload();
    });
    refresh();
}

LogView::~LogView() = default;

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
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text == m_query)
            return;
        m_query = text;
        refreshSearched();
    });
    auto* well = new DarkFieldWell(m_search, 28);
    well->setFixedWidth(searchWidth);
    stripRow->addWidget(well, 0, Qt::AlignVCenter);
    page->addWidget(new DarkTopStrip(stripHeight, stripContent));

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

    m_chipsStrip = new QScrollArea(canvas);
    m_chipsStrip->setFrameShape(QFrame::NoFrame);
    m_chipsStrip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipsStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipsStrip->setWidgetResizable(false);
    m_chipsStrip->setAutoFillBackground(false);
    m_chipsStrip->viewport()->setAutoFillBackground(false);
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

void LogView::reload()
{
    const SessionHistory history = m_services.tracker.allSessions();
    // A list filtered already is worked out whole, as the filters need it.
    if (history.size() >= m_services.openInPartsFrom && !isFiltering())
        reloadInParts(history);
    else
        reloadWhole(history);
}

void LogView::reloadWhole(const SessionHistory& history)
{
    // A rest still being made was made from an older history.
    ++m_restGeneration;
    m_rest.reset();
    setEntries(NotesLog::entries(history.sessions(), m_services.catalogue.skills()));
}

struct LogView::RestMade {
    QList<LogEntry> entries;
    QList<QDate> startDays;
};

void LogView::reloadInParts(const SessionHistory& history)
{
    ++m_restGeneration;
    m_rest.reset();
    const QList<Skill> catalogue = m_services.catalogue.skills();
    NotesLog::Overview seen
        = NotesLog::overview(history.sessions(), catalogue, style(), m_services.clock.now(), firstScreenEntries);
    QList<LogEntry> first = std::move(seen.first);
    if (first.size() == seen.count) {
        setEntries(std::move(first));
        return;
    }
    m_rest = Rest { m_restGeneration, first.size(), 0, seen.count, std::move(seen.said), std::move(seen.skills),
        history, catalogue, seen.count };
    setEntries(std::move(first));
    m_rest->entriesVersion = m_entriesVersion;
}

void LogView::startRest()
{
    if (!m_rest || !m_rest->history)
        return;
    const int generation = m_rest->generation;
    // Every entry again, the first ones with the others: they are few, and the rest starts where they end.
    const QPointer<LogView> self(this);
    // Their room is taken here, on the thread that frees them: the allocator would keep what the pooled thread took
    // for the life of the process.
    RestMade made;
    made.entries.reserve(m_rest->toMake);
    made.startDays.reserve(m_rest->toMake);
    QThreadPool& pool = m_services.restPool ? *m_services.restPool : *QThreadPool::globalInstance();
    startOnThreadPool(pool,
        [self, generation, held = std::exchange(m_rest->history, std::nullopt), catalogue = m_rest->catalogue,
            zone = zone(), made = std::move(made)]() mutable {
            made.entries = NotesLog::entries(held->sessions(), catalogue, std::move(made.entries));
            made.startDays = NotesLog::startDays(made.entries, zone, std::move(made.startDays));
            // The history goes before the result is seen: a write of the tracker would copy it while it is held.
            held.reset();
            backToView(self, [generation, made = std::move(made)](LogView& view) mutable {
                view.takeRest(generation, std::move(made));
            });
        });
}

void LogView::takeRest(int generation, RestMade made)
{
    if (!m_rest || m_rest->generation != generation)
        return;
    const Rest rest = *std::exchange(m_rest, std::nullopt);
    const bool untouched = rest.entriesVersion == m_entriesVersion;
    if (untouched) {
        m_all = std::move(made.entries);
        m_startDays = std::move(made.startDays);
    } else {
        // A note of the first screen was edited or taken away meanwhile: the first entries as they are now, then the
        // rest.
        QList<LogEntry> all = m_all;
        QList<QDate> startDays = m_startDays;
        all.reserve(all.size() + made.entries.size() - rest.headSize);
        startDays.reserve(all.capacity());
        for (qsizetype i = rest.headSize; i < made.entries.size(); ++i) {
            all.push_back(std::move(made.entries[i]));
            startDays.push_back(made.startDays.at(i));
        }
        m_all = std::move(all);
        m_startDays = std::move(startDays);
    }
    ++m_entriesVersion;
    indexSearchLater();
    m_recentSearches.clear();
    m_skillFilter = NotesLog::keptSkillFilter(m_all, m_skillFilter);
    const QList<Skill> skills = untouched ? rest.skills : NotesLog::skillsWithNotes(m_all);
    if (skills != m_skills) {
        m_skills = skills;
        rebuildChips();
    }
    if (!untouched) {
        m_list->forgetHeights();
        refreshSearched();
        return;
    }
    // The first cards stay as they were measured, and where they are in the view.
    m_list->entriesAppended();
    if (isFiltering()) {
        refreshSearched();
        return;
    }
    ++m_searchGeneration;
    m_searchRunning = false;
    makeEverythingVisible();
    rememberSearch(QString(), m_skillFilter, m_visible);
    showVisible(rest.said);
}

qsizetype LogView::entriesToCome() const
{
    return m_rest ? std::max<qsizetype>(0, m_rest->count - m_all.size()) : 0;
}

qsizetype LogView::shownCount() const
{
    return m_rest ? m_rest->count : m_visible.size();
}

void LogView::setEntries(QList<LogEntry> entries)
{
    m_all = std::move(entries);
    entriesChanged();
}

void LogView::entriesChanged()
{
    ++m_entriesVersion;
    indexSearchLater();
    m_recentSearches.clear();
    m_startDays = NotesLog::startDays(m_all, zone());
    if (m_rest) {
        // The chips are those of the whole history, and a filter on a skill of the rest stays.
        m_skills = m_rest->skills;
        if (m_skillFilter && std::none_of(m_skills.cbegin(), m_skills.cend(), [&](const Skill& skill) {
                return skill.id() == *m_skillFilter;
            }))
            m_skillFilter.reset();
    } else {
        m_skillFilter = NotesLog::keptSkillFilter(m_all, m_skillFilter);
        m_skills = NotesLog::skillsWithNotes(m_all);
    }
    // A card's text, duration or skill may have changed under the same entry.
    m_list->forgetHeights();
    rebuildChips();
    refresh();
}

void LogView::indexSearchLater()
{
    // A result still on its way is for entries that are no longer these.
    ++m_indexGeneration;
    m_searchIndexed = m_all.isEmpty();
    // The work starts once the list has painted, so that it never holds up the window's first paint on a busy
    // machine (or one with a single processor).
    m_indexWaitsForPaint = !m_searchIndexed;
}

void LogView::listPainted()
{
    const QPointer<LogView> self(this);
    // The rest of a long history is made once the first screen has painted, so that it never holds up that paint on
    // a busy machine (or one with a single processor).
    if (m_rest && m_rest->history && !std::exchange(m_rest->startQueued, true)) {
        QMetaObject::invokeMethod(
            this,
            [self, generation = m_rest->generation] {
                if (self && self->m_rest && self->m_rest->generation == generation)
                    self->startRest();
            },
            Qt::QueuedConnection);
    }
    // The first screen's few entries are not worth an index: the whole history's follows.
    if (!m_indexWaitsForPaint || m_rest)
        return;
    m_indexWaitsForPaint = false;
    QMetaObject::invokeMethod(
        this,
        [self, generation = m_indexGeneration] {
            if (self && generation == self->m_indexGeneration && !self->m_searchIndexed)
                self->startSearchIndex();
        },
        Qt::QueuedConnection);
}

void LogView::startSearchIndex()
{
    const int generation = m_indexGeneration;
    QList<QByteArray> notes;
    notes.reserve(m_all.size());
    for (const LogEntry& shown : std::as_const(m_all))
        notes.push_back(shown.noteUtf8);
    const QPointer<LogView> self(this);
    startOnThreadPool([self, generation, notes = std::move(notes)]() mutable {
        auto forms = std::make_shared<const NotesLog::SearchForms>(notes);
        notes = {};
        backToView(
            self, [generation, forms = std::move(forms)](LogView& view) { view.takeSearchIndex(generation, forms); });
    });
}

void LogView::takeSearchIndex(int generation, const std::shared_ptr<const NotesLog::SearchForms>& forms)
{
    if (generation != m_indexGeneration || m_searchIndexed || !forms->isComplete() || forms->size() != m_all.size())
        return;
    // A search running off the UI thread holds the entries: writing into them now would copy them all.
    if (m_searchesOut > 0 && !m_all.isDetached()) {
        m_formsWaiting = forms;
        m_formsWaitingGeneration = generation;
        return;
    }
    // A note edited meanwhile has its own form already.
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        if (m_all.at(i).searchNote.isEmpty())
            m_all[i].searchNote = forms->form(i);
    }
    // The entries made before these (and their forms) are gone.
    m_searchForms = forms;
    m_searchIndexed = true;
}

void LogView::indexSearchNow()
{
    if (m_searchIndexed)
        return;
    ++m_indexGeneration; // the result on its way is no longer needed
    m_indexWaitsForPaint = false;
    NotesLog::indexSearch(m_all);
    m_searchIndexed = true;
}

void LogView::setQuery(const QString& query)
{
    // Through the field, so the field and the state never differ.
    m_search->setText(query);
}

QList<LogEntry> LogView::visibleEntries() const
{
    QList<LogEntry> shown;
    shown.reserve(m_visible.size());
    for (qsizetype index : m_visible)
        shown.push_back(m_all[index]);
    return shown;
}

bool LogView::isFiltering() const
{
    return LogFilter { m_query, m_skillFilter }.isFiltering();
}

NotesLog::Summary LogView::summary() const
{
    if (m_rest)
        return m_rest->said;
    return NotesLog::summary(m_all, m_visible, isFiltering(), style(), m_services.clock.now());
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
    return m_editing ? std::optional(m_editing->id) : std::nullopt;
}

std::optional<qsizetype> LogView::editingEntry() const
{
    for (qsizetype i = 0; m_editing && i < m_all.size(); ++i) {
        if (isEditing(m_all[i]))
            return i;
    }
    return std::nullopt;
}

void LogView::beginEdit(qsizetype index)
{
    const LogEntry* shown = entry(index);
    if (!shown)
        return;
    // Another edit's draft is dropped unsaved.
    const std::optional<qsizetype> previous = editingEntry();
    m_draft = shown->note();
    m_editing = shown->logged;
    m_focusEditor = true;
    m_failure.reset();
    if (previous)
        entryEdited(*previous, false);
    entryEdited(index, false);
}

void LogView::commitEdit(qsizetype index)
{
    const LogEntry* shown = entry(index);
    const std::optional<QString> note = shown ? NotesLog::noteToWrite(m_draft, shown->note()) : std::nullopt;
    const QString draft = m_draft;
    keepFocusInTheList();
    m_editing.reset();
    m_draft.clear();
    m_failure.reset();
    if (!shown)
        return;
    if (!note) {
        // Nothing to write: the card closes its editor and shows the note as it is.
        entryEdited(index, false);
        return;
    }
    if (!shown->logged.asRead) {
        reload();
        return;
    }

    // The card shows the note as the tracker keeps it at once (an empty one takes the card away); the write
    // follows on the tracker's I/O queue.
    const SessionRef which = shown->logged;
    const QDateTime startedAt = shown->startedAt;
    const QString stored = leadingGraphemes(*note, SessionRules::maxWrittenNoteLength);
    QList<LogEntry>& entries = m_all;
    if (!stored.isEmpty()) {
        const Session session = which.asRead->withNote(stored);
        // Which copy it is among equal lines, should it now read like another: those started with it, before it.
        qsizetype copy = 0;
        for (qsizetype earlier = index - 1; earlier >= 0 && entries.at(earlier).startedAt == startedAt; --earlier) {
            if (entries.at(earlier).logged.asRead == session)
                ++copy;
        }
        LogEntry& changed = entries[index];
        changed.setNote(stored);
        changed.searchNote = NotesLog::searchNote(stored);
        changed.logged = SessionRef::of(session, copy);
    }
    // Only its text changed, or it went: its skill, its day and every other card stay as they are.
    if (stored.isEmpty())
        removeEntry(index);
    else
        entryEdited(index, true);

    ++m_pendingWrites;
    const QPointer<LogView> self(this);
    m_services.tracker.updateNote(which, stored, [self, which, draft](TrackerCore::LogChange change) {
        if (!self)
            return;
        --self->m_pendingWrites;
        switch (change) {
        case TrackerCore::LogChange::changed:
            ++self->m_changesShown;
            break;
        case TrackerCore::LogChange::notFound:
            // Changed or removed elsewhere meanwhile: the card shows what is stored.
            self->reload();
            break;
        case TrackerCore::LogChange::changedElsewhere:
            // Another program changed this very note meanwhile: neither text is lost, the user decides.
        case TrackerCore::LogChange::failed:
            self->takeBack(which, draft, change == TrackerCore::LogChange::changedElsewhere);
            break;
        }
    });
}

QString LogView::changedElsewhereText()
{
    return QStringLiteral("This note was changed elsewhere, so your edit wasn\u2019t saved.");
}

void LogView::takeBack(const SessionRef& which, const QString& draft, bool changedElsewhere)
{
    // The card may be far down a long history: all of it, at once.
    reloadWhole(m_services.tracker.allSessions());
    // An edit opened meanwhile keeps the editor; the note as stored is back either way.
    if (m_editing)
        return;
    auto found
        = std::find_if(m_all.cbegin(), m_all.cend(), [&](const LogEntry& entry) { return entry.logged == which; });
    // Changed elsewhere, the line reads otherwise now: the draft goes back to it as it is, to be saved over it. Lines
    // of a merged log may share its id: the one that started when it did, with its skill, is it; by the id alone only
    // where no other line has it.
    const auto sameLine = [&](const LogEntry& entry) {
        return entry.logged.id == which.id && entry.logged.asRead && which.asRead
            && entry.logged.asRead->startedAtMSecs() == which.asRead->startedAtMSecs()
            && entry.logged.asRead->skillId() == which.asRead->skillId();
    };
    const auto sameId = [&](const LogEntry& entry) { return entry.logged.id == which.id; };
    if (found == m_all.cend())
        found = std::find_if(m_all.cbegin(), m_all.cend(), sameLine);
    if (found == m_all.cend() && std::count_if(m_all.cbegin(), m_all.cend(), sameId) == 1)
        found = std::find_if(m_all.cbegin(), m_all.cend(), sameId);
    if (found == m_all.cend()) {
        if (changedElsewhere)
            writeOverEmptiedNote(which.id, draft);
        return;
    }
    m_draft = draft;
    m_editing = found->logged;
    m_focusEditor = true;
    m_failure = changedElsewhere ? std::optional(changedElsewhereText()) : m_services.tracker.storageError();
    refresh();
    m_list->scrollToEntry(found - m_all.cbegin());
}

void LogView::writeOverEmptiedNote(const QUuid& id, const QString& draft)
{
    // Its note was emptied elsewhere, so its card went with it: no text of another stands in the way, and the draft is
    // written to the session as it now reads rather than lost with the card.
    const SessionHistory history = m_services.tracker.allSessions();
    const auto emptied = std::find_if(history.begin(), history.end(),
        [&](const Session& session) { return session.id() == id && session.note().isEmpty(); });
    if (emptied == history.end())
        return;
    ++m_pendingWrites;
    const QPointer<LogView> self(this);
    m_services.tracker.updateNote(SessionRef::of(*emptied, 0),
        leadingGraphemes(draft, SessionRules::maxWrittenNoteLength), [self](TrackerCore::LogChange) {
            // The tracker's notice of the change, if it was made, reads the history again.
            if (self)
                --self->m_pendingWrites;
        });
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
    const std::optional<qsizetype> edited = editingEntry();
    m_editing.reset();
    m_draft.clear();
    m_failure.reset();
    if (edited)
        entryEdited(*edited, false);
}

void LogView::entryEdited(qsizetype entry, bool textChanged)
{
    if (textChanged) {
        ++m_entriesVersion;
        m_recentSearches.clear();
        // A search may now find it or lose it.
        if (!LogFilter { m_query, std::nullopt }.searchKey().isEmpty()) {
            m_list->forgetHeight(entry);
            refreshSearched();
            return;
        }
    }
    m_list->entryChanged(entry);
}

void LogView::removeEntry(qsizetype entry)
{
    ++m_entriesVersion;
    const QDate day = m_startDays.at(entry);
    const bool skillsChange = changesSkills(m_all, entry);
    // The entries before it move down one place and the first place goes: a recent note (the one mostly edited) is
    // near the front, and the rest of a long history stays where it is.
    std::rotate(m_all.begin(), m_all.begin() + entry, m_all.begin() + entry + 1);
    m_all.removeFirst();
    std::rotate(m_startDays.begin(), m_startDays.begin() + entry, m_startDays.begin() + entry + 1);
    m_startDays.removeFirst();
    m_list->entryRemoved(entry);
    // What the last searches found moves up past it.
    m_recentSearches.clear();
    // The notes' search forms moved with their entries; one still on its way was made for the old places.
    if (!m_searchIndexed)
        indexSearchLater();
    if (m_rest)
        --m_rest->count;
    // While the rest is made, the chips stay those of the whole history until it comes.
    const QList<Skill> skills = skillsChange && !m_rest ? NotesLog::skillsWithNotes(m_all) : m_skills;
    const std::optional<QString> filter = m_skillFilter;
    if (skills != m_skills) {
        m_skills = skills;
        m_skillFilter = NotesLog::keptSkillFilter(m_all, m_skillFilter);
        rebuildChips();
    }
    // While a search runs, what is shown is not what the query finds: the list is worked out afresh.
    if (m_all.isEmpty() || m_skillFilter != filter || m_searchRunning || !dropShown(entry, day))
        refresh();
}

bool LogView::dropShown(qsizetype entry, QDate date)
{
    // The entry leaves what is shown and its day, and every later entry moves up one place: what the filters let
    // through is otherwise the same, so nothing is searched or grouped again.
    const auto shown = std::lower_bound(m_visible.begin(), m_visible.end(), entry);
    if (shown == m_visible.end() || *shown != entry)
        return false;
    const auto day = std::lower_bound(
        m_days.begin(), m_days.end(), date, [](const NotesLog::Day& d, QDate wanted) { return d.date > wanted; });
    if (day == m_days.end() || day->date != date || !day->entries.contains(entry))
        return false;
    const qsizetype dayIndex = day - m_days.begin();
    const bool dayGoes = day->entries.size() == 1;
    for (auto it = m_visible.erase(shown); it != m_visible.end(); ++it)
        --*it;
    if (dayGoes)
        m_days.removeAt(dayIndex);
    else
        day->entries.removeOne(entry);
    for (NotesLog::Day& each : m_days) {
        for (qsizetype& index : each.entries) {
            if (index > entry)
                --index;
        }
    }
    std::vector<NotesList::Item> items = m_list->takeItems();
    std::erase_if(items, [&](const NotesList::Item& item) {
        return (item.kind == NotesList::Kind::entry && item.index == entry)
            || (dayGoes && item.kind == NotesList::Kind::dayLabel && item.index == dayIndex);
    });
    for (NotesList::Item& item : items) {
        if (item.kind == NotesList::Kind::entry && item.index > entry)
            --item.index;
        else if (dayGoes && item.kind == NotesList::Kind::dayLabel && item.index > dayIndex)
            --item.index;
    }
    if (m_days.isEmpty()) {
        // Its last card went under the filters: "Nothing matches that yet." in place of the days.
        m_list->setItems(std::move(items));
        refresh();
        return true;
    }
    m_count->setText(QString::number(shownCount()));
    m_countWord->setText(NotesLog::countWord(shownCount()));
    // Over a long list the two sentences need a pass over every visible entry: it runs on a pooled thread, and the
    // old sentences show for the moment it takes.
    if (!m_rest && m_visible.size() >= m_services.searchOffThreadFrom)
        summarizeLater();
    else
        showSentences(summary());
    m_list->setItems(std::move(items), entriesToCome());
    return true;
}

void LogView::showSentences(const NotesLog::Summary& said)
{
    // Sentences still being worked out are for what the list showed before.
    ++m_summaryGeneration;
    m_subtitle->setText(said.subtitle);
    m_footerText->setText(said.footer);
}

void LogView::summarizeLater()
{
    const int generation = ++m_summaryGeneration;
    ++m_searchesOut;
    // The entries are shared with the pooled thread, as a search shares them.
    const QPointer<LogView> self(this);
    startOnThreadPool([self, generation, all = m_all, forms = m_searchForms, visible = m_visible,
                          filtering = isFiltering(), style = style(), now = m_services.clock.now()]() mutable {
        NotesLog::Summary said = NotesLog::summary(all, visible, filtering, style, now);
        forms.reset();
        visible = {};
        backToView(self, [generation, said = std::move(said), read = std::move(all)](LogView& view) mutable {
            view.takeSummary(generation, said, std::move(read));
        });
    });
}

void LogView::takeSummary(int generation, const NotesLog::Summary& said, QList<LogEntry> read)
{
    letGoOf(std::move(read));
    if (generation != m_summaryGeneration)
        return;
    m_subtitle->setText(said.subtitle);
    m_footerText->setText(said.footer);
}

void LogView::copyNote(qsizetype index)
{
    const LogEntry* shown = entry(index);
    if (!shown)
        return;
    const QString note = shown->note();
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
    m_skillFilter = skillId;
    for (FilterChip* chip : std::as_const(m_chips))
        chip->setSelected(chip->property("skillId").toString() == skillId.value_or(QString()));
    refresh();
}

void LogView::clearFilters()
{
    m_skillFilter.reset();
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
        // Escape clears the search and leaves the field.
        m_search->setText(QString());
        m_search->clearFocus();
        return true;
    }
    return DarkWindowGlass::eventFilter(watched, event);
}

void LogView::refresh()
{
    // A search still running was for what the list showed before this.
    ++m_searchGeneration;
    m_searchRunning = false;
    // A search waits for the whole history, a moment away: until then the first screen shows unfiltered.
    if (m_rest) {
        makeEverythingVisible();
        showVisible();
        return;
    }
    m_visible = search();
    m_days = NotesLog::days(m_startDays, m_visible);
    showVisible();
}

void LogView::refreshSearched()
{
    if (m_all.size() >= m_services.searchOffThreadFrom)
        refreshLater();
    else
        refresh();
}

void LogView::makeEverythingVisible()
{
    m_visible.resize(m_all.size());
    std::iota(m_visible.begin(), m_visible.end(), qsizetype(0));
    m_days = NotesLog::days(m_startDays, m_visible);
}

void LogView::refreshLater()
{
    if (m_rest) {
        refresh();
        return;
    }
    const LogFilter filter { m_query, m_skillFilter };
    const QString key = filter.searchKey();
    bool exact = false;
    const qsizetype recent = recentSearchFor(key, exact);
    std::optional<QList<qsizetype>> narrowed;
    if (recent >= 0)
        narrowed = m_recentSearches.at(recent).visible;
    const int generation = ++m_searchGeneration;
    m_searchRunning = true;
    ++m_searchesOut;
    // The entries are shared with the pooled thread, not copied: they are written again only once it lets them go
    // (an edit meanwhile copies them, and makes this result stale). Their search forms may lie in a block of the
    // window's, which stays while the thread holds them, should the window close or read the history again.
    const QPointer<LogView> self(this);
    startOnThreadPool([self, generation, version = m_entriesVersion, all = m_all, forms = m_searchForms,
                          startDays = m_startDays, filter, key, narrowed = std::move(narrowed), exact, style = style(),
                          now = m_services.clock.now()]() mutable {
        Found found;
        if (exact) {
            found.visible = *narrowed;
        } else if (narrowed) {
            const QByteArray wanted = key.toUtf8();
            for (qsizetype index : std::as_const(*narrowed)) {
                if (NotesLog::passes(all.at(index), wanted, filter.skillId))
                    found.visible.push_back(index);
            }
        } else {
            found.visible = NotesLog::visible(all, filter);
        }
        found.days = NotesLog::days(startDays, found.visible);
        found.said = NotesLog::summary(all, found.visible, filter.isFiltering(), style, now);
        forms.reset();
        startDays = {};
        narrowed.reset();
        // The entries go back with the result: only the UI thread lets go of them, so when it finds them unshared
        // and writes into them in place, no read here can still be under way.
        backToView(self,
            [generation, version, key, skillId = filter.skillId, exact, found = std::move(found),
                read = std::move(all)](LogView& view) mutable {
                view.takeFound(generation, version, exact ? std::optional<QString>() : std::optional(key), skillId,
                    found, std::move(read));
            });
    });
}

void LogView::takeFound(int generation, int entriesVersion, const std::optional<QString>& key,
    const std::optional<QString>& skillId, const Found& found, QList<LogEntry> read)
{
    letGoOf(std::move(read));
    // Another query was typed, or the list was worked out afresh, since this one started.
    if (generation != m_searchGeneration)
        return;
    m_searchRunning = false;
    // The entries changed under it (a note edited meanwhile): the same query again, over them.
    if (entriesVersion != m_entriesVersion) {
        refreshLater();
        return;
    }
    if (key)
        rememberSearch(*key, skillId, found.visible);
    m_visible = found.visible;
    m_days = found.days;
    showVisible(found.said);
}

void LogView::letGoOf(QList<LogEntry> read)
{
    --m_searchesOut;
    // The list was copied since (an edit while the thread read): the last reference to the old entries is freed on a
    // pooled thread, as freeing a long history takes a while.
    if (read.isDetached())
        startOnThreadPool([read = std::move(read)] {});
    read = {};
    if (auto forms = std::exchange(m_formsWaiting, {}))
        takeSearchIndex(m_formsWaitingGeneration, forms);
}

void LogView::showVisible(std::optional<NotesLog::Summary> said)
{
    if (m_all.isEmpty()) {
        m_pages->setCurrentWidget(m_emptyPage);
        return;
    }
    m_pages->setCurrentWidget(m_listPage);
    m_count->setText(QString::number(shownCount()));
    m_countWord->setText(NotesLog::countWord(shownCount()));
    showSentences(said ? *said : summary());

    // In the room the last items took: a long history's list is not laid out anew in fresh pages at each key.
    std::vector<NotesList::Item> items = m_list->takeItems();
    items.clear();
    items.reserve(static_cast<size_t>(m_visible.size() + m_days.size() + 3));
    items.push_back({ NotesList::Kind::header, -1, 0 });
    if (m_skills.size() >= 2)
        items.push_back({ NotesList::Kind::chips, -1, columnSpacing });
    if (m_days.isEmpty()) {
        items.push_back({ NotesList::Kind::nothingMatches, -1, columnSpacing + 18 });
    } else {
        for (qsizetype d = 0; d < m_days.size(); ++d) {
            items.push_back({ NotesList::Kind::dayLabel, d, columnSpacing });
            for (qsizetype index : m_days[d].entries)
                items.push_back({ NotesList::Kind::entry, index, daySpacing });
        }
        // The footer closes the whole list, once it is all there.
        if (!m_rest)
            items.push_back({ NotesList::Kind::footer, -1, columnSpacing + 4 });
    }
    m_list->setItems(std::move(items), entriesToCome());
}

QList<qsizetype> LogView::search()
{
    const LogFilter filter { m_query, m_skillFilter };
    const QString key = filter.searchKey();
    // A keystroke before the notes' search forms came back works them out here, once.
    if (!key.isEmpty())
        indexSearchNow();
    // A query typed further only narrows what the last one found; one taken back finds what it found before.
    bool exact = false;
    const qsizetype recent = recentSearchFor(key, exact);
    if (exact)
        return m_recentSearches.at(recent).visible;
    const RecentSearch* narrower = recent >= 0 ? &m_recentSearches.at(recent) : nullptr;
    QList<qsizetype> found;
    if (narrower) {
        const QByteArray wanted = key.toUtf8();
        found.reserve(narrower->visible.size());
        for (qsizetype index : narrower->visible) {
            if (NotesLog::passes(m_all.at(index), wanted, m_skillFilter))
                found.push_back(index);
        }
    } else {
        found = NotesLog::visible(m_all, filter);
    }
    rememberSearch(key, m_skillFilter, found);
    return found;
}

qsizetype LogView::recentSearchFor(const QString& key, bool& exact) const
{
    exact = false;
    qsizetype narrower = -1;
    for (qsizetype i = 0; i < m_recentSearches.size(); ++i) {
        const RecentSearch& recent = m_recentSearches.at(i);
        if (recent.skillId != m_skillFilter || !key.contains(recent.key))
            continue;
        if (recent.key == key) {
            exact = true;
            return i;
        }
        if (narrower < 0 || recent.key.size() > m_recentSearches.at(narrower).key.size())
            narrower = i;
    }
    return narrower;
}

void LogView::rememberSearch(const QString& key, const std::optional<QString>& skillId, const QList<qsizetype>& found)
{
    constexpr qsizetype keptSearches = 8;
    if (m_recentSearches.size() == keptSearches)
        m_recentSearches.removeFirst();
    m_recentSearches.push_back({ key, skillId, found });
}

void LogView::rebuildChips()
{
    qDeleteAll(m_chips);
    m_chips.clear();
    delete m_chipsContent->layout();
    auto* row = new QHBoxLayout(m_chipsContent);
    row->setContentsMargins(0, 1, 0, 1);
    row->setSpacing(7);
    auto* all = new FilterChip(
        QStringLiteral("All"), DarkUI::accent(), false, !m_skillFilter, [this] { selectSkill(std::nullopt); },
        m_chipsContent);
    all->setProperty("skillId", QString());
    m_chips.push_back(all);
    for (const Skill& skill : std::as_const(m_skills)) {
        const QString id = skill.id();
        auto* chip = new FilterChip(
            skill.name(), colorFromHexRGB(skill.hexRGB()), true, m_skillFilter == id,
            [this, id] {
                // A second click on the chosen skill clears the filter.
                if (m_skillFilter == id)
                    selectSkill(std::nullopt);
                else
                    selectSkill(id);
            },
            m_chipsContent);
        chip->setProperty("skillId", id);
        m_chips.push_back(chip);
    }
    // Chips made after the strip was first shown stay hidden until they are shown themselves.
    for (FilterChip* chip : std::as_const(m_chips)) {
        row->addWidget(chip);
        chip->show();
    }
    m_chipsContent->adjustSize();
    m_chipsStrip->setFixedHeight(m_chipsContent->sizeHint().height());
}

const LogEntry* LogView::entry(qsizetype index) const
{
    return index >= 0 && index < m_all.size() ? &m_all[index] : nullptr;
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
    connect(row, &NoteRow::draftEdited, this, [this, row](const QString& text) {
        if (const LogEntry* shown = entry(row->entryIndex()); shown && isEditing(*shown))
            m_draft = text;
    });
    return row;
}

void LogView::fillRow(NoteRow& row, qsizetype entryIndex)
{
    const LogEntry& shown = m_all.at(entryIndex);
    row.setEntryIndex(entryIndex);
    row.setEntry(shown, timeText(shown), DashFormat::sessionDuration(shown.activeSeconds, style()));
    const bool editing = isEditing(shown);
    const bool focus = editing && m_focusEditor && row.isVisibleTo(m_list->viewport());
    row.setEditing(editing, editing ? m_draft : QString(), focus);
    if (focus)
        m_focusEditor = false;
    if (editing)
        row.setFailure(m_failure.value_or(QString()));
}

} // namespace forvale
