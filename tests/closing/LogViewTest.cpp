#include "closing/LogView.h"

#include "closing/FilterChip.h"
#include "closing/NoteRow.h"
#include "closing/NotesKeyboard.h"
#include "closing/StopSummaryParts.h"
#include "kit/ElidedLabel.h"
#include "kit/DarkButton.h"
#include "kit/DarkSectionLabel.h"
#include "kit/FocusRing.h"
#include "platform/SerialQueue.h"
#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "support/QtPrinters.h"
#include "support/RingPixels.h"
#include "support/TestEnvironment.h"
#include "tracking/AppPaths.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/TrackerCore.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFontMetricsF>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSemaphore>
#include <QTest>

#include <tuple>
#include <QTimer>
#include <QTextDocument>
#include <QTextEdit>
#include <QThreadPool>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <tuple>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

const QTimeZone berlin("Europe/Berlin");
// Now: Thursday 4 March 2026, 18:00 in Berlin.
const QDateTime now(QDate(2026, 3, 4), QTime(18, 0), berlin);

QDateTime at(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), berlin);
}

Session noted(const QString& skillId, const QDateTime& start, qint64 seconds, const QString& note,
    const QString& source = Session::sourceMacApp)
{
    return Session(QUuid::createUuid(), skillId, start, start.addSecs(seconds), seconds, note, source);
}

QString skill(int i)
{
    return Skill::defaults().at(i).id();
}

// Cuts every file write short past a size, so a rewrite of the log fails the way a full disk fails it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
};

struct Window {
    Window() { catalogue.load(tracker); }

    void write(QList<Session> sessions)
    {
        // The log runs by end.
        std::stable_sort(sessions.begin(), sessions.end(),
            [](const Session& a, const Session& b) { return a.endedAt() < b.endedAt(); });
        QByteArray bytes;
        for (const Session& s : sessions)
            bytes += *TrackerJson::encode(s) + '\n';
        QDir().mkpath(AppPaths::supportDir());
        ASSERT_FALSE(AppPaths::writeProtected(bytes, AppPaths::sessionsFile()));
    }

    LogView& open(int width = LogView::idealWidth, int height = LogView::idealHeight,
        const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates))
    {
        LogView::Services services { tracker, settings, clock, catalogue,
            [this](const QString& text) { copied.push_back(text); }, berlin, locale };
        services.searchOffThreadFrom = searchOffThreadFrom;
        services.openInPartsFrom = openInPartsFrom;
        services.restPool = restPool;
        services.estimatesAtOnce = estimatesAtOnce;
        view = std::make_unique<LogView>(std::move(services));
        view->resize(width, height);
        view->show();
        test::processEvents();
        return *view;
    }
    // As the window router shows it: made on its own, then placed in a window that is shown and activated.
    LogView& openInWindow()
    {
        LogView::Services services { tracker, settings, clock, catalogue,
            [this](const QString& text) { copied.push_back(text); }, berlin,
            QLocale(QLocale::English, QLocale::UnitedStates) };
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* made = new LogView(std::move(services));
        layout->addWidget(made);
        host->resize(LogView::idealWidth, LogView::idealHeight);
        host->show();
        QApplication::setActiveWindow(host.get());
        test::processEvents();
        return *made;
    }

    QStringList shownDayLabels() const
    {
        QList<DarkSectionLabel*> labels = view->list()->shownDayLabels();
        std::sort(labels.begin(), labels.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        QStringList texts;
        for (DarkSectionLabel* label : labels)
            texts.push_back(label->text());
        return texts;
    }

    QStringList visibleNotes() const
    {
        QStringList notes;
        for (const LogEntry& entry : view->visibleEntries())
            notes.push_back(entry.note());
        return notes;
    }

    FilterChip* chip(const QString& title) const
    {
        for (FilterChip* c : view->chips())
            if (c->title() == title)
                return c;
        return nullptr;
    }

    test::FakeClock clock { now };
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
    SkillCatalogue catalogue;
    QStringList copied;
    qsizetype searchOffThreadFrom = LogView::Services { tracker, settings, clock, catalogue }.searchOffThreadFrom;
    qsizetype openInPartsFrom = LogView::Services { tracker, settings, clock, catalogue }.openInPartsFrom;
    QThreadPool* restPool = nullptr;
    qsizetype estimatesAtOnce = LogView::Services { tracker, settings, clock, catalogue }.estimatesAtOnce;
    std::unique_ptr<LogView> view;
    std::unique_ptr<QWidget> host;
};

// Where every chip, card and day label of the view is, in its terms, and the header's texts.
std::string layoutOf(const LogView& view)
{
    QStringList shown { view.countLabel()->text(), view.countWordLabel()->text(), view.subtitleLabel()->text(),
        view.footerLabel()->text() };
    // Where hidden chips would be is nobody's concern.
    shown << u"chips %1"_s.arg(view.chipsRow()->isVisible());
    if (view.chipsRow()->isVisible())
        shown << QDebug::toString(view.chipsRow()->geometry());
    for (FilterChip* chip : view.chipsRow()->isVisible() ? view.chips() : QList<FilterChip*>()) {
        shown << u"chip %1 %2 %3"_s.arg(chip->title())
                     .arg(chip->isVisible())
                     .arg(QDebug::toString(QRect(chip->mapTo(&view, QPoint()), chip->size())));
    }
    QList<NoteRow*> rows = view.list()->shownRows();
    std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    for (NoteRow* row : rows) {
        shown << u"card %1 %2 %3"_s.arg(row->noteText()->text())
                     .arg(QDebug::toString(row->geometry()))
                     .arg(row->noteText()->height());
    }
    QList<DarkSectionLabel*> labels = view.list()->shownDayLabels();
    std::sort(labels.begin(), labels.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    for (DarkSectionLabel* label : labels)
        shown << u"day %1 %2"_s.arg(label->text()).arg(QDebug::toString(label->geometry()));
    return shown.join(u'\n').toStdString();
}

// A pool of one thread, held until released: what a window makes on it comes when a test says.
class HeldPool {
public:
    HeldPool()
    {
        pool.setMaxThreadCount(1);
        pool.start([this] { m_release.acquire(); });
    }
    ~HeldPool()
    {
        release();
        pool.waitForDone();
    }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    void release()
    {
        if (!std::exchange(m_released, true))
            m_release.release();
    }

    QThreadPool pool;

private:
    QSemaphore m_release;
    bool m_released = false;
};

// The tracker's queue held by a job of its own until released (or, should the UI thread wait for it, for long enough
// to tell): a rewrite's steps on it wait meanwhile, so a write stays on its way.
class HeldQueue {
public:
    explicit HeldQueue(TrackerCore& tracker)
        : m_held(std::make_shared<Held>())
    {
        tracker.ioQueue().async([held = m_held] {
            std::unique_lock lock(held->mutex);
            held->timedOut = !held->released.wait_for(lock, std::chrono::seconds(5), [&] { return held->isReleased; });
        });
    }
    ~HeldQueue() { release(); }
    HeldQueue(const HeldQueue&) = delete;
    HeldQueue& operator=(const HeldQueue&) = delete;

    void release()
    {
        {
            const std::lock_guard lock(m_held->mutex);
            m_held->isReleased = true;
        }
        m_held->released.notify_all();
    }
    // Whether it had to let go on its own: something waited for the queue meanwhile.
    bool timedOut() const
    {
        const std::lock_guard lock(m_held->mutex);
        return m_held->timedOut;
    }

private:
    struct Held {
        std::mutex mutex;
        std::condition_variable released;
        bool isReleased = false;
        bool timedOut = false;
    };
    std::shared_ptr<Held> m_held;
};

// Another program's line, appended to the log directly.
void appendElsewhere(const Session& session)
{
    QFile log(AppPaths::sessionsFile());
    ASSERT_TRUE(log.open(QIODevice::Append));
    log.write(*TrackerJson::encode(session) + '\n');
}

// A long history: more noted sessions than the first screen of a window opened in parts, over many days and four
// skills, the fourth noted only long ago; and a few without a note.
QList<Session> longHistory()
{
    QList<Session> sessions;
    const QString longNote = QString(u"a note long enough to wrap "_s).repeated(4).trimmed();
    for (int i = 0; i < 3 * LogView::firstScreenEntries; ++i) {
        const QDateTime start = at(2026, 3, 4, 9).addSecs(-5400LL * i);
        const QString note = i % 7 == 0 ? longNote : i % 11 == 0 ? QString() : u"note %1"_s.arg(i);
        sessions.push_back(noted(skill(i % 3), start, 600 + 60 * (i % 9), note));
    }
    sessions.push_back(noted(skill(3), at(2025, 6, 1, 9), 900, u"needle in an old note"_s));
    return sessions;
}

} // namespace

TEST(LogView, SessionsWithoutANoteLeaveTheEmptyStateWithoutASearch)
{
    Window w;
    w.write(
        { noted(skill(0), at(2026, 3, 4, 9), 600, QString()), noted(skill(0), at(2026, 3, 4, 10), 600, u" \n "_s) });
    LogView& view = w.open();
    EXPECT_TRUE(view.isShowingEmptyState());
    EXPECT_TRUE(view.emptyState()->isVisible());
    EXPECT_FALSE(view.searchField()->isVisible());
    const QList<QLabel*> labels = view.emptyState()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(), u"No notes yet"_s);
    EXPECT_EQ(labels[1]->text(),
        u"When you stop a session, jot one line about what you did.\nThey collect here, newest first."_s);
}

TEST(LogView, GroupsByStartDayWithTheirLabels)
{
    Window w;
    w.write({
        noted(skill(0), at(2026, 3, 4, 9), 3600, u"  this morning \n"_s),
        // Started before midnight, ended after it: the day it started.
        noted(skill(1), at(2026, 3, 3, 23, 59), 1800, u"late one"_s),
        noted(skill(0), at(2026, 3, 2, 10), 600, u"monday"_s, Session::sourceManual),
        noted(skill(1), at(2025, 12, 31, 22), 1200, u"new year's eve"_s),
    });
    LogView& view = w.open(LogView::idealWidth, 2000);
    EXPECT_FALSE(view.isShowingEmptyState());
    EXPECT_EQ(w.shownDayLabels(), (QStringList { u"TODAY"_s, u"YESTERDAY"_s, u"MON, MAR 2"_s, u"DEC 31, 2025"_s }));
    EXPECT_EQ(view.countLabel()->text(), u"4"_s);
    EXPECT_EQ(view.countWordLabel()->text(), u"notes"_s);
    EXPECT_EQ(view.subtitleLabel()->text(), u"Across 2 h of tracked work."_s);
    EXPECT_TRUE(view.footer()->isVisible());
    EXPECT_TRUE(view.footerLabel()->text().startsWith(u"Longest noted session: 1 h. Most noted: "_s));

    const LogEntry first = view.visibleEntries().first();
    EXPECT_EQ(first.note(), u"this morning"_s);
    NoteRow* row = view.list()->rowFor(first.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->noteText()->text(), u"this morning"_s);
    EXPECT_EQ(QString(row->timeText()).replace(u"\u202F"_s, u" "_s), u"9:00 AM"_s);
    EXPECT_FALSE(row->manualTag()->isVisibleTo(row));
    NoteRow* manual = view.list()->rowFor(view.visibleEntries().at(2).id);
    ASSERT_TRUE(manual);
    EXPECT_TRUE(manual->manualTag()->isVisibleTo(manual));
}

TEST(LogView, CardTimesAreTheLocalesShortTimeWithoutSeconds)
{
    const struct {
        QLocale locale;
        QString shown;
    } cases[] = {
        { QLocale(QLocale::English, QLocale::UnitedStates), u"2:05 PM"_s },
        { QLocale(QLocale::German, QLocale::Germany), u"14:05"_s },
        { QLocale::c(), u"14:05"_s }, // whose own short form has seconds
    };
    for (const auto& c : cases) {
        Window w;
        w.write({ noted(skill(0), at(2026, 3, 4, 14, 5), 600, u"note"_s) });
        LogView& view = w.open(LogView::idealWidth, LogView::idealHeight, c.locale);
        NoteRow* row = view.list()->rowFor(view.visibleEntries().first().id);
        ASSERT_TRUE(row);
        EXPECT_EQ(QString(row->timeText()).replace(u"\u202F"_s, u" "_s), c.shown) << qPrintable(c.locale.name());
    }
}

TEST(LogView, SearchChipsAndTheNothingMatchesState)
{
    Window w;
    const QString firstName = Skill::defaults().at(0).name();
    w.write({
        noted(skill(0), at(2026, 3, 4, 9), 600, u"Shipped the Importer"_s),
        noted(skill(1), at(2026, 3, 4, 10), 1200, u"importer review"_s),
        noted(skill(1), at(2026, 3, 4, 11), 60, u"lunch thoughts"_s),
    });
    LogView& view = w.open();
    ASSERT_TRUE(view.chipsRow()->isVisible());
    ASSERT_EQ(view.chips().size(), 3);
    EXPECT_EQ(view.chips()[0]->title(), u"All"_s);
    EXPECT_FALSE(view.chips()[0]->isDotted());
    EXPECT_TRUE(view.chips()[0]->isSelected());
    // The most recent note's skill first.
    EXPECT_EQ(view.chips()[1]->title(), Skill::defaults().at(1).name());

    // Keystroke by keystroke, whatever the case.
    QTest::keyClicks(view.searchField(), u"IMP"_s);
    EXPECT_EQ(w.visibleNotes(), (QStringList { u"importer review"_s, u"Shipped the Importer"_s }));
    EXPECT_EQ(view.countLabel()->text(), u"2"_s);
    EXPECT_EQ(view.subtitleLabel()->text(), u"Across 30 min of the work you filtered to."_s);

    // A chip and a query must both pass.
    w.chip(Skill::defaults().at(1).name())->click();
    EXPECT_EQ(view.skillFilter(), skill(1));
    EXPECT_EQ(w.visibleNotes(), (QStringList { u"importer review"_s }));
    EXPECT_EQ(view.countWordLabel()->text(), u"note"_s);
    // The chips do not change while filtering.
    EXPECT_EQ(view.chips().size(), 3);
    // A second click on the chosen chip clears it; so does "All".
    w.chip(Skill::defaults().at(1).name())->click();
    EXPECT_EQ(view.skillFilter(), std::nullopt);
    w.chip(Skill::defaults().at(0).name())->click();
    view.chips()[0]->click();
    EXPECT_EQ(view.skillFilter(), std::nullopt);

    // A skill's name finds its notes even where the text lacks it.
    view.setQuery(firstName);
    EXPECT_EQ(w.visibleNotes(), (QStringList { u"Shipped the Importer"_s }));

    w.chip(Skill::defaults().at(1).name())->click();
    EXPECT_TRUE(view.days().isEmpty());
    EXPECT_TRUE(view.nothingMatches()->isVisible());
    // Laid out at its own height, with its sentence and its button whole.
    EXPECT_GE(view.nothingMatches()->height(), view.nothingMatches()->sizeHint().height());
    EXPECT_GT(view.clearFiltersButton()->height(), 0);
    EXPECT_TRUE(view.nothingMatches()->rect().contains(view.clearFiltersButton()->geometry()));
    EXPECT_TRUE(view.list()->viewport()->rect().intersects(
        QRect(view.nothingMatches()->mapTo(view.list()->viewport(), QPoint()), view.nothingMatches()->size())));
    EXPECT_FALSE(view.footer()->isVisible());
    EXPECT_EQ(view.countLabel()->text(), u"0"_s);
    EXPECT_EQ(view.countWordLabel()->text(), u"notes"_s);
    EXPECT_EQ(view.subtitleLabel()->text(), u"Across 0 sec of the work you filtered to."_s);
    view.clearFiltersButton()->click();
    EXPECT_EQ(view.query(), QString());
    EXPECT_EQ(view.searchField()->text(), QString());
    EXPECT_EQ(view.skillFilter(), std::nullopt);
    EXPECT_EQ(view.visible().size(), 3);
    EXPECT_FALSE(view.nothingMatches()->isVisible());
}

// Typing on narrows what the last query found and a query taken back finds what it found before: whatever the
// order of keys, chips and edits, the list is what a search of every note gives.
TEST(LogView, EveryKeystrokeFindsWhatAFullSearchFinds)
{
    Window w;
    w.write({ noted(skill(0), at(2026, 3, 4, 9), 600, u"importer review"_s),
        noted(skill(1), at(2026, 3, 4, 10), 600, u"imported the data"_s),
        noted(skill(1), at(2026, 3, 4, 11), 600, u"lunch"_s), noted(skill(0), at(2026, 3, 3, 9), 600, u"impact"_s) });
    LogView& view = w.open();
    const auto fullSearch = [&] {
        return NotesLog::visible(view.all(), LogFilter { view.query(), view.skillFilter() });
    };
    const std::function<void()> steps[] = {
        [&] { QTest::keyClicks(view.searchField(), u"imp"_s); },
        [&] { QTest::keyClicks(view.searchField(), u"o"_s); },
        [&] { QTest::keyClicks(view.searchField(), u"rter"_s); },
        [&] { QTest::keyClick(view.searchField(), Qt::Key_Backspace); },
        [&] { view.setQuery(u"imp"_s); },
        [&] { w.chip(Skill::defaults().at(1).name())->click(); },
        [&] { QTest::keyClicks(view.searchField(), u"o"_s); },
        [&] { view.chips()[0]->click(); },
        [&] { view.setQuery(u"lunch"_s); },
        // An edit that makes a note match the query shows it at once.
        [&] {
            view.setQuery(u"imp"_s);
            const qsizetype lunch = std::find_if(view.all().cbegin(), view.all().cend(), [](const LogEntry& e) {
                return e.note() == u"lunch"_s;
            }) - view.all().cbegin();
            view.setQuery(QString());
            view.beginEdit(lunch);
            view.list()->rowAt(lunch)->editor()->setPlainText(u"lunch, then impl"_s);
            view.commitEdit(lunch);
            view.setQuery(u"imp"_s);
        },
        [&] { view.setQuery(u"impl"_s); },
    };
    int step = 0;
    for (const auto& act : steps) {
        SCOPED_TRACE(step++);
        act();
        EXPECT_EQ(view.visible(), fullSearch()) << qPrintable(view.query());
    }
    EXPECT_EQ(w.visibleNotes(), QStringList { u"lunch, then impl"_s });
    ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
}

namespace {

// Calls `seen` before every call queued to the application is made.
class BeforeQueuedCalls final : public QObject {
public:
    explicit BeforeQueuedCalls(std::function<void()> seen)
        : m_seen(std::move(seen))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~BeforeQueuedCalls() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall)
            m_seen();
        return false;
    }

private:
    std::function<void()> m_seen;
};

} // namespace

// Over a long history a query typed is searched on a pooled thread: the list shows what it showed until the newest
// query's result comes, never the result of a query typed over since, and then what a window searched at once shows;
// a note edited while a search runs is searched again as it now reads.
TEST(LogView, SearchesOffTheUiThreadShowOnlyTheNewestQuerysResult)
{
    Window w;
    w.write({ noted(skill(0), at(2026, 3, 4, 9), 600, u"importer review"_s),
        noted(skill(1), at(2026, 3, 4, 10), 600, u"imported the data"_s),
        noted(skill(1), at(2026, 3, 4, 11), 600, u"lunch in town"_s),
        noted(skill(0), at(2026, 3, 3, 9), 600, u"impact"_s), noted(skill(2), at(2026, 3, 2, 9), 900, u"mail"_s) });
    w.searchOffThreadFrom = 1;
    LogView& view = w.open();
    // Every state the list shows until it settles: a search's result comes as a call queued to the application, seen
    // before each is made.
    const auto shownUntilSettled = [&] {
        QList<QList<qsizetype>> shown { view.visible() };
        const auto seen = [&] {
            if (shown.last() != view.visible())
                shown.push_back(view.visible());
        };
        BeforeQueuedCalls before(seen);
        EXPECT_TRUE(test::waitUntil([&] {
            seen();
            return view.isSettled();
        }));
        test::processEvents();
        seen();
        return shown;
    };
    const auto expectAsAWindowSearchedAtOnce = [&] {
        LogView fresh(LogView::Services { w.tracker, w.settings, w.clock, w.catalogue, {}, berlin,
            QLocale(QLocale::English, QLocale::UnitedStates) });
        fresh.resize(view.size());
        fresh.show();
        fresh.setQuery(view.query());
        test::processEvents();
        EXPECT_EQ(view.visible(), fresh.visible());
        EXPECT_EQ(layoutOf(view), layoutOf(fresh));
        EXPECT_EQ(view.grab().toImage(), fresh.grab().toImage());
    };
    const QList<qsizetype> before = view.visible();
    ASSERT_EQ(before.size(), 5);

    // "i", "im", "imp", "impo": the list stays as it was until the last one's result, the only one it shows.
    QTest::keyClicks(view.searchField(), u"impo"_s);
    EXPECT_EQ(view.visible(), before);
    const QList<QList<qsizetype>> shown = shownUntilSettled();
    EXPECT_EQ(w.visibleNotes(), (QStringList { u"imported the data"_s, u"importer review"_s }));
    EXPECT_EQ(shown, (QList<QList<qsizetype>> { before, view.visible() }));
    expectAsAWindowSearchedAtOnce();

    // Taken back to "im": wider than any search held, searched afresh.
    QTest::keyClick(view.searchField(), Qt::Key_Backspace);
    QTest::keyClick(view.searchField(), Qt::Key_Backspace);
    (void)shownUntilSettled();
    EXPECT_EQ(w.visibleNotes(), (QStringList { u"imported the data"_s, u"importer review"_s, u"impact"_s }));
    expectAsAWindowSearchedAtOnce();

    // A note edited, and another emptied, each while a search is on its way: its result, over the notes as they
    // were, is not shown; the notes are searched as they are.
    const auto entryOf = [&](const QString& note) {
        return std::find_if(view.all().cbegin(), view.all().cend(), [&](const LogEntry& e) { return e.note() == note; })
            - view.all().cbegin();
    };
    const auto edit = [&](qsizetype entry, const QString& note) {
        view.beginEdit(entry);
        test::processEvents();
        ASSERT_TRUE(view.list()->rowAt(entry));
        view.list()->rowAt(entry)->editor()->setPlainText(note);
    };
    view.setQuery(QString());
    (void)shownUntilSettled();
    edit(entryOf(u"lunch in town"_s), u"impromptu lunch"_s);
    view.setQuery(u"i"_s); // every note holds it, searched off the UI thread all the same
    ASSERT_FALSE(view.isSettled());
    view.commitEdit(entryOf(u"lunch in town"_s));
    (void)shownUntilSettled();
    ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
    expectAsAWindowSearchedAtOnce();
    const qsizetype mail = entryOf(u"mail"_s);
    edit(mail, QString());
    view.setQuery(u"m"_s); // every note again
    ASSERT_FALSE(view.isSettled());
    view.commitEdit(mail);
    EXPECT_EQ(view.all().size(), 4);
    (void)shownUntilSettled();
    ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
    test::processEvents();
    EXPECT_EQ(view.visible().size(), 4);
    expectAsAWindowSearchedAtOnce();
    view.setQuery(QString());
    QTest::keyClicks(view.searchField(), u"impr"_s);
    (void)shownUntilSettled();
    EXPECT_EQ(w.visibleNotes(), QStringList { u"impromptu lunch"_s });
    expectAsAWindowSearchedAtOnce();

    // The window closed while a search runs: the search ends over notes (and search forms) still there, and its
    // result goes nowhere.
    QTest::keyClick(view.searchField(), Qt::Key_Backspace);
    ASSERT_FALSE(view.isSettled());
    w.view.reset();
    QThreadPool::globalInstance()->waitForDone();
    test::processEvents();
}

TEST(LogView, EscapeInTheSearchClearsItAndLeavesTheField)
{
    Window w;
    w.write({ noted(skill(0), at(2026, 3, 4, 9), 600, u"one"_s) });
    LogView& view = w.open();
    view.activateWindow();
    view.searchField()->setFocus();
    QTest::keyClicks(view.searchField(), u"zzz"_s);
    EXPECT_TRUE(view.visible().isEmpty());
    QTest::keyClick(view.searchField(), Qt::Key_Escape);
    EXPECT_EQ(view.query(), QString());
    EXPECT_FALSE(view.searchField()->hasFocus());
    EXPECT_EQ(view.visible().size(), 1);
    // One skill only: no chips.
    EXPECT_FALSE(view.chipsRow()->isVisible());
}

// Escape in the search shows every note at once, whatever changed while the window was open, and a new query shows
// its list from the top. Searches, and the estimates of the cards' heights, run off the UI thread here: when the
// list is set again the UI thread works out no card's height from its note beyond those it shows.
TEST(LogView, AClearedSearchShowsEveryNoteAtOnceAndANewQueryFromTheTop)
{
    const struct {
        const char* name;
        std::function<void(Window&)> beforeTheSearch;
        std::function<void(Window&)> whileItShows;
    } cases[] = {
        { "nothing changed", {}, {} },
        { "a stop with a note typed on its card",
            [](Window& w) {
                ASSERT_TRUE(w.tracker.start(Skill::defaults().at(0), 0));
                w.clock.advance(600);
                const std::optional<Session> stopped = w.tracker.stop(StopReason::hotKey);
                ASSERT_TRUE(stopped);
                bool written = false;
                w.tracker.writeNote(TrackerCore::loggedLine(*stopped), u"wrote the needle importer"_s,
                    [&](const TrackerCore::NoteWrite&) { written = true; });
                ASSERT_TRUE(test::waitUntil([&] { return written; }));
            },
            {} },
        { "a noted session added while the search shows", {},
            [](Window& w) { ASSERT_TRUE(w.tracker.logManual(skill(1), 30, u"typed in a needle"_s)); } },
        { "another program appended a noted line while the search shows", {},
            [](Window& w) {
                QFile log(AppPaths::sessionsFile());
                ASSERT_TRUE(log.open(QIODevice::Append));
                log.write(*TrackerJson::encode(noted(skill(2), at(2026, 3, 4, 12), 600, u"needle of theirs"_s)) + '\n');
                log.close();
                w.tracker.announceSessionsChanged();
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.write(longHistory());
        w.searchOffThreadFrom = 50;
        w.estimatesAtOnce = 20;
        LogView& view = w.open();
        ASSERT_TRUE(test::waitUntil([&] { return view.isSettled(); }));
        if (c.beforeTheSearch)
            c.beforeTheSearch(w);
        ASSERT_TRUE(test::waitUntil([&] { return view.isSettled(); }));
        QScrollBar* bar = view.list()->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        test::processEvents();
        ASSERT_GT(bar->value(), 0);

        const int columnHeight = view.list()->contentHeight();
        view.activateWindow();
        view.searchField()->setFocus();
        QTest::keyClicks(view.searchField(), u"needle"_s);
        ASSERT_TRUE(test::waitUntil([&] { return view.isSettled(); }));
        ASSERT_FALSE(view.visible().isEmpty());
        // The newest match and the count are in view.
        EXPECT_EQ(bar->value(), 0);
        ASSERT_TRUE(view.list()->rowAt(view.visible().first()));
        EXPECT_TRUE(view.list()->rowAt(view.visible().first())->isVisible());
        if (c.whileItShows) {
            const LogEntry* read = view.all().constData();
            c.whileItShows(w);
            ASSERT_TRUE(test::waitUntil([&] { return view.all().constData() != read && view.isSettled(); }));
        }
        bar->setValue(bar->maximum());
        test::processEvents();

        const qsizetype estimated = view.list()->estimatedHere();
        QTest::keyClick(view.searchField(), Qt::Key_Escape);
        // At once, before any result of a pooled thread could come.
        EXPECT_EQ(view.query(), QString());
        EXPECT_EQ(view.visible().size(), view.all().size());
        EXPECT_EQ(view.countLabel()->text(), QString::number(view.all().size()));
        EXPECT_EQ(view.countWordLabel()->text(), u"notes"_s);
        EXPECT_TRUE(view.subtitleLabel()->text().endsWith(u" of tracked work."_s))
            << view.subtitleLabel()->text().toStdString();
        EXPECT_EQ(bar->value(), 0);
        EXPECT_LE(view.list()->estimatedHere() - estimated, 20);

        // Once the estimates come, as a window opened afresh over the same log shows it.
        ASSERT_TRUE(test::waitUntil([&] { return view.isSettled(); }));
        test::processEvents();
        // The scroll bar went with the short list and came back with the whole one: every card keeps the height it
        // had at this width, measured or estimated.
        if (!c.whileItShows && !c.beforeTheSearch)
            EXPECT_EQ(view.list()->contentHeight(), columnHeight);
        Window fresh;
        LogView& other = fresh.open();
        ASSERT_TRUE(test::waitUntil([&] { return other.isSettled(); }));
        EXPECT_EQ(view.visible(), other.visible());
        EXPECT_EQ(layoutOf(view), layoutOf(other));
    }
}

TEST(LogView, EditsCommitCancelAndClear)
{
    Window w;
    w.write({ noted(skill(0), at(2026, 3, 4, 9), 600, u"  first \n"_s),
        noted(skill(0), at(2026, 3, 4, 10), 600, u"second"_s) });
    LogView& view = w.open();
    const QUuid firstId = view.visibleEntries().at(1).id;
    const QUuid secondId = view.visibleEntries().at(0).id;

    NoteRow* row = view.list()->rowFor(firstId);
    ASSERT_TRUE(row);
    row->editButton()->click();
    EXPECT_EQ(view.editingId(), firstId);
    EXPECT_EQ(view.draft(), u"first"_s); // trimmed
    ASSERT_TRUE(row->isEditing());
    EXPECT_EQ(row->editor()->toPlainText(), u"first"_s);
    EXPECT_EQ(row->hintLabel()->text(), u"Return saves. Esc cancels."_s);

    // Unchanged: nothing written, the log keeps its spaces.
    const QByteArray before = [] {
        QFile f(AppPaths::sessionsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QTest::keyClick(row->editor(), Qt::Key_Return);
    EXPECT_EQ(view.editingId(), std::nullopt);
    QFile file(AppPaths::sessionsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();

    // Escape cancels.
    row = view.list()->rowFor(firstId);
    row->editButton()->click();
    QTest::keyClicks(row->editor(), u" more"_s);
    EXPECT_EQ(view.draft(), u"first more"_s);
    QTest::keyClick(row->editor(), Qt::Key_Escape);
    EXPECT_EQ(view.editingId(), std::nullopt);
    EXPECT_EQ(view.draft(), QString());
    EXPECT_EQ(view.visibleEntries().at(1).note(), u"first"_s);

    // Beginning another edit drops the first draft.
    view.list()->rowFor(firstId)->editButton()->click();
    QTest::keyClicks(view.list()->rowFor(firstId)->editor(), u" dropped"_s);
    view.list()->rowFor(secondId)->editButton()->click();
    EXPECT_EQ(view.editingId(), secondId);
    EXPECT_EQ(view.draft(), u"second"_s);
    EXPECT_FALSE(view.list()->rowFor(firstId)->isEditing());

    // A changed note is written through the tracker and shows after the reload.
    row = view.list()->rowFor(secondId);
    row->editor()->setPlainText(u"second, <b>changed</b>  "_s);
    QTest::keyClick(row->editor(), Qt::Key_Return);
    EXPECT_EQ(view.editingId(), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
    EXPECT_EQ(w.tracker.allSessions().last().note(), u"second, <b>changed</b>"_s);
    row = view.list()->rowFor(secondId);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->noteText()->text(), u"second, <b>changed</b>"_s);

    // An empty draft clears the note: the card leaves.
    row->editButton()->click();
    row->editor()->clear();
    QTest::keyClick(row->editor(), Qt::Key_Return);
    EXPECT_EQ(view.visible().size(), 1);
    EXPECT_EQ(view.list()->rowFor(secondId), nullptr);
}

TEST(LogView, AFailedEditKeepsTheEditorAndTheDraftAndSaysWhy)
{
    Window w;
    w.write({ noted(skill(0), at(2026, 3, 4, 9), 600, u"stored"_s) });
    LogView& view = w.open();
    const QUuid id = view.visibleEntries().first().id;
    NoteRow* row = view.list()->rowFor(id);
    row->editButton()->click();
    row->editor()->setPlainText(u"a draft worth keeping"_s);
    {
        FileSizeLimit limit(16);
        QTest::keyClick(row->editor(), Qt::Key_Return);
        // Shown at once; the write follows on the tracker's queue.
        EXPECT_EQ(view.editingId(), std::nullopt);
        EXPECT_EQ(view.visibleEntries().first().note(), u"a draft worth keeping"_s);
        EXPECT_EQ(view.pendingWrites(), 1);
        ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
    }
    // Taken back: the stored note, and the editor again with the draft and why.
    ASSERT_TRUE(w.tracker.storageError());
    EXPECT_EQ(view.editingId(), id);
    EXPECT_EQ(view.draft(), u"a draft worth keeping"_s);
    EXPECT_EQ(view.failure(), w.tracker.storageError());
    row = view.list()->rowFor(id);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isEditing());
    EXPECT_EQ(row->editor()->toPlainText(), u"a draft worth keeping"_s);
    EXPECT_TRUE(row->failureLabel()->isVisibleTo(row));
    EXPECT_EQ(row->failureLabel()->text(), *w.tracker.storageError());
    EXPECT_EQ(view.visibleEntries().first().note(), u"stored"_s);

    // Once the disk takes it, the same Return saves and the error goes.
    QTest::keyClick(row->editor(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
    EXPECT_EQ(w.tracker.allSessions().first().note(), u"a draft worth keeping"_s);
    EXPECT_EQ(view.editingId(), std::nullopt);
    EXPECT_EQ(view.failure(), std::nullopt);
    EXPECT_EQ(view.visibleEntries().first().note(), u"a draft worth keeping"_s);
}

TEST(LogView, AnEditOfASessionRemovedElsewhereClosesDespiteAnOlderStorageError)
{
    Window w;
    const Session kept = noted(skill(0), at(2026, 3, 4, 9), 600, u"kept"_s);
    w.write({ kept, noted(skill(1), at(2026, 3, 4, 10), 600, u"to go"_s) });
    LogView& view = w.open();
    const QUuid id = view.visibleEntries().first().id;
    NoteRow* row = view.list()->rowFor(id);
    row->editButton()->click();
    row->editor()->setPlainText(u"draft"_s);
    {
        FileSizeLimit limit(16);
        QTest::keyClick(row->editor(), Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
    }
    ASSERT_TRUE(w.tracker.storageError());
    ASSERT_EQ(view.editingId(), id);

    // Another program removes the session; the tracker's old error still stands when Return is pressed again.
    w.write({ kept });
    QTest::keyClick(view.list()->rowFor(id)->editor(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
    EXPECT_EQ(view.editingId(), std::nullopt);
    EXPECT_EQ(view.failure(), std::nullopt);
    EXPECT_EQ(view.list()->rowFor(id), nullptr);
}

// Another program replaced the log while a note was being edited. When that same note changed there, Return writes
// nothing over it and says so, the draft still in the editor (a second Return saves it over the other text); a change
// to another session, or a line appended, is kept and the edit is saved beside it, and a note emptied there takes the
// draft.
TEST(LogView, AnEditOfANoteChangedElsewhereIsKeptInTheEditorAndSaysSo)
{
    const Session edited = noted(skill(0), at(2026, 3, 4, 9), 600, u"stored"_s);
    const Session other = noted(skill(1), at(2026, 3, 4, 10), 600, u"other"_s);
    const Session appended = noted(skill(2), at(2026, 3, 4, 11), 600, u"appended"_s);
    // A line of a merged log with the edited one's id, newer: its card comes first among those of the id.
    const Session twin(edited.id(), skill(1), at(2026, 3, 4, 12), at(2026, 3, 4, 12).addSecs(600), 600, u"twin"_s,
        Session::sourceMacApp);
    const struct Case {
        const char* name;
        QList<Session> before;
        QList<Session> elsewhere; // the log as the other program leaves it
        bool saved;
        QStringList notesAfter; // by start
    } cases[] = {
        { "this note changed", { edited, other }, { edited.withNote(u"theirs"_s), other }, false,
            { u"theirs"_s, u"other"_s } },
        { "another session changed", { edited, other }, { edited, other.withNote(u"their other"_s) }, true,
            { u"mine"_s, u"their other"_s } },
        { "a line appended", { edited, other }, { edited, other, appended }, true,
            { u"mine"_s, u"other"_s, u"appended"_s } },
        // No text of theirs to keep: the draft is written, not dropped with the card that went.
        { "this note emptied", { edited, other }, { edited.withNote(QString()), other }, true,
            { u"mine"_s, u"other"_s } },
        // The draft goes back to its own line's card, not to the first of its id.
        { "this note changed, beside a line of its id", { edited, other, twin },
            { edited.withNote(u"theirs"_s), other, twin }, false, { u"theirs"_s, u"other"_s, u"twin"_s } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.write(c.before);
        LogView& view = w.open();
        const QUuid id = edited.id();
        // The card of the edited line, whose note reads as it did or as the other program left it.
        const auto editedRow = [&](const QString& note) -> NoteRow* {
            for (qsizetype i = 0; i < view.all().size(); ++i) {
                if (view.all()[i].id == id && view.all()[i].note() == note)
                    return view.list()->rowAt(i);
            }
            return nullptr;
        };
        NoteRow* row = editedRow(u"stored"_s);
        ASSERT_TRUE(row);
        row->editButton()->click();
        row->editor()->setPlainText(u"mine"_s);
        w.write(c.elsewhere);
        QTest::keyClick(row->editor(), Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
        test::processEvents();

        QStringList stored;
        for (const Session& s : w.tracker.allSessions())
            stored.push_back(s.note());
        EXPECT_EQ(stored, c.notesAfter);
        EXPECT_EQ(w.tracker.storageError(), std::nullopt);
        if (c.saved) {
            EXPECT_EQ(view.editingId(), std::nullopt);
            EXPECT_EQ(view.failure(), std::nullopt);
            continue;
        }
        EXPECT_EQ(view.editingId(), id);
        EXPECT_EQ(view.draft(), u"mine"_s);
        EXPECT_EQ(view.failure(), LogView::changedElsewhereText());
        row = editedRow(u"theirs"_s);
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->isEditing());
        EXPECT_EQ(row->editor()->toPlainText(), u"mine"_s);
        EXPECT_TRUE(row->failureLabel()->isVisibleTo(row));
        // It says what Return does now, as the stop card does: the user's text goes over the other program's.
        EXPECT_EQ(row->failureLabel()->text(),
            u"This note was changed elsewhere, so your edit wasn\u2019t saved. Save it again to replace that note."_s);
        // Whole, wrapped onto the lines it needs within the card.
        EXPECT_GE(row->failureLabel()->height(), row->failureLabel()->heightForWidth(row->failureLabel()->width()));

        // Seen and pressed again: the user's text replaces the other one, on that line alone.
        QTest::keyClick(row->editor(), Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
        QStringList saved = c.notesAfter;
        saved[0] = u"mine"_s;
        stored.clear();
        for (const Session& s : w.tracker.allSessions())
            stored.push_back(s.note());
        EXPECT_EQ(stored, saved);
        EXPECT_EQ(view.failure(), std::nullopt);
    }
}

// A change elsewhere sends the draft back to its card; the list stays where the user had it while the card is in
// view, and scrolls only as far as it takes when it is not.
TEST(LogView, AnEditTakenBackScrollsOnlyAsFarAsItTakes)
{
    Window w;
    QList<Session> sessions;
    for (int i = 0; i < 30; ++i)
        sessions.push_back(noted(skill(i % 3), at(2026, 3, 3, 8).addSecs(-3600LL * i), 600, u"note %1"_s.arg(i)));
    w.write(sessions);
    LogView& view = w.open();
    QScrollBar* bar = view.list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    for (const bool startsInView : { true, false }) {
        SCOPED_TRACE(startsInView ? "in view" : "below the view");
        bar->setValue(0);
        test::processEvents();
        // The newest note's card, under the header; or one far below the view.
        const qsizetype entry = startsInView ? 0 : 20;
        view.list()->scrollToEntry(entry);
        const int before = bar->value();
        EXPECT_EQ(before == 0, startsInView);
        NoteRow* row = view.list()->rowAt(entry);
        ASSERT_TRUE(row);
        const QString stored = view.all().at(entry).note();
        row->editButton()->click();
        row = view.list()->rowAt(entry);
        ASSERT_TRUE(row);
        row->editor()->setPlainText(u"mine"_s);
        QList<Session> elsewhere = w.tracker.allSessions().toList();
        for (Session& session : elsewhere) {
            if (session.note() == stored)
                session = session.withNote(u"theirs"_s);
        }
        w.write(elsewhere);
        QTest::keyClick(row->editor(), Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
        test::processEvents();
        ASSERT_EQ(view.failure(), LogView::changedElsewhereText());
        // In view, it stays put, the header above it still in view; below, the list moves the card just into view.
        if (startsInView)
            EXPECT_EQ(bar->value(), before);
        else
            EXPECT_LT(bar->value(), view.list()->itemTop(qsizetype(view.list()->items().size()) - 1));
        row = view.list()->rowAt(entry);
        ASSERT_TRUE(row);
        const QRect card(row->mapTo(view.list()->viewport(), QPoint(0, 0)), row->size());
        EXPECT_TRUE(view.list()->viewport()->rect().contains(card));
        view.cancelEdit();
    }
}

// A copied or merged log holds lines of one id: each is a card of its own, through opening, searching and scrolling,
// and an edit or a cleared note changes its own line of the log alone.
TEST(LogView, LinesSharingAnIdAreCardsOfTheirOwn)
{
    Window w;
    const Session original = noted(skill(0), at(2026, 3, 4, 9), 600, u"copy one"_s);
    const Session handEdited = original.withNote(u"copy two"_s);
    QList<Session> sessions { original, handEdited, original };
    for (int i = 0; i < 30; ++i)
        sessions.push_back(noted(skill(1), at(2026, 3, 3, 8).addSecs(-3600LL * i), 600, u"other %1"_s.arg(i)));
    w.write(sessions);
    LogView& view = w.open();
    const auto cardsShown = [&] {
        // Every card on the list is one the list knows, each showing its own entry.
        QStringList notes;
        for (NoteRow* row : view.list()->viewport()->findChildren<NoteRow*>()) {
            if (row->isVisibleTo(view.list()->viewport())) {
                EXPECT_EQ(view.list()->rowAt(row->entryIndex()), row);
                EXPECT_EQ(row->noteText()->text(), view.all().at(row->entryIndex()).note());
                notes.push_back(row->noteText()->text());
            }
        }
        notes.sort();
        return notes;
    };
    const QStringList copies { u"copy one"_s, u"copy one"_s, u"copy two"_s };
    ASSERT_EQ(view.all().size(), 33);
    EXPECT_EQ(cardsShown().filter(u"copy"_s), copies);

    QTest::keyClicks(view.searchField(), u"copy"_s);
    test::processEvents();
    EXPECT_EQ(view.visible().size(), 3);
    EXPECT_EQ(cardsShown(), copies);
    EXPECT_LT(view.list()->rowsMade(), 12);

    view.setQuery(QString());
    QScrollBar* bar = view.list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    bar->setValue(0);
    test::processEvents();
    EXPECT_EQ(cardsShown().filter(u"copy"_s), copies);
    EXPECT_LT(view.list()->rowsMade(), 40);

    // Newest first, the log's order among equal starts: the second equal line is the third card.
    const auto edit = [&](qsizetype entry, const QString& text) {
        view.list()->scrollToEntry(entry);
        NoteRow* row = view.list()->rowAt(entry);
        ASSERT_TRUE(row);
        row->editButton()->click();
        row = view.list()->rowAt(entry);
        ASSERT_TRUE(row);
        ASSERT_TRUE(row->isEditing());
        row->editor()->setPlainText(text);
        QTest::keyClick(row->editor(), Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
        view.list()->verticalScrollBar()->setValue(0);
    };
    ASSERT_EQ(view.all().at(2).note(), u"copy one"_s);
    edit(2, u"edited"_s);
    EXPECT_EQ(w.tracker.storageError(), std::nullopt);
    // The log runs by end: the three lines of the id come last.
    const auto lastLines = [] {
        QFile file(AppPaths::sessionsFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        return lines.mid(lines.size() - 4, 3);
    };
    EXPECT_EQ(lastLines(),
        (QList<QByteArray> { *TrackerJson::encode(original), *TrackerJson::encode(handEdited),
            *TrackerJson::encode(original.withNote(u"edited"_s)) }));
    EXPECT_EQ(cardsShown().filter(u"copy"_s) + cardsShown().filter(u"edited"_s),
        (QStringList { u"copy one"_s, u"copy two"_s, u"edited"_s }));

    // A cleared note takes its own card away, and only its line loses the note.
    ASSERT_EQ(view.all().at(1).note(), u"copy two"_s);
    edit(1, QString());
    EXPECT_EQ(lastLines(),
        (QList<QByteArray> { *TrackerJson::encode(original), *TrackerJson::encode(original.withNote(QString())),
            *TrackerJson::encode(original.withNote(u"edited"_s)) }));
    EXPECT_EQ(view.all().size(), 32);
    EXPECT_EQ(cardsShown().filter(u"copy"_s) + cardsShown().filter(u"edited"_s),
        (QStringList { u"copy one"_s, u"edited"_s }));
}

TEST(LogView, ReloadsWhenTheSessionsChangeAndDropsAFilterWithoutNotes)
{
    Window w;
    w.write({ noted(skill(0), at(2026, 3, 4, 9), 600, u"zero"_s), noted(skill(1), at(2026, 3, 4, 10), 600, u"one"_s) });
    LogView& view = w.open();
    w.chip(Skill::defaults().at(1).name())->click();
    ASSERT_EQ(view.skillFilter(), skill(1));
    view.setQuery(u"o"_s);

    // The last note of the chosen skill goes elsewhere.
    const QUuid gone = view.visibleEntries().first().id;
    ASSERT_TRUE(w.tracker.updateNote(gone, QString()));
    ASSERT_TRUE(test::waitUntil([&] { return view.all().size() == 1; }));
    EXPECT_EQ(view.skillFilter(), std::nullopt);
    EXPECT_EQ(view.query(), u"o"_s);
    EXPECT_FALSE(view.chipsRow()->isVisible());

    ASSERT_TRUE(w.tracker.logManual(skill(2), 30, u"typed in"_s));
    ASSERT_TRUE(test::waitUntil([&] { return view.all().size() == 2; }));
    EXPECT_TRUE(view.all().first().isManual);
}

namespace {

// A session of the first skill timed for ten minutes from now, and stopped.
void stopASession(Window& w)
{
    ASSERT_TRUE(w.tracker.start(Skill::defaults().at(0), 0));
    w.clock.advance(600);
    ASSERT_TRUE(w.tracker.stop(StopReason::hotKey));
}

} // namespace

// A stop adds a session without a note after all the others: the window shows nothing new and keeps the entries it
// has, where making every entry again held the UI thread for most of a second at each stop at a million sessions.
// What may change a note, or move a session from its place in the history, reads the history again.
TEST(LogView, ReadsTheHistoryAgainOnlyWhenANoteMayHaveChanged)
{
    struct Case {
        const char* name;
        std::function<void(Window&)> change;
        bool readAgain;
        QStringList notes; // newest first
    };
    const QStringList before { u"second"_s, u"first"_s };
    const Case cases[] = {
        { "a stop", stopASession, false, before },
        { "a session typed in without a note",
            [](Window& w) { ASSERT_TRUE(w.tracker.logManual(skill(1), 30, QString())); }, false, before },
        { "a session typed in with a note",
            [](Window& w) { ASSERT_TRUE(w.tracker.logManual(skill(1), 30, u"typed in"_s)); }, true,
            { u"typed in"_s, u"second"_s, u"first"_s } },
        { "a stop after another program added a noted line",
            [](Window& w) {
                QFile log(AppPaths::sessionsFile());
                ASSERT_TRUE(log.open(QIODevice::Append));
                log.write(*TrackerJson::encode(noted(skill(2), at(2026, 3, 4, 12), 600, u"from elsewhere"_s)) + '\n');
                log.close();
                stopASession(w);
            },
            true, { u"from elsewhere"_s, u"second"_s, u"first"_s } },
        { "a stop after another program added a line without a note, dated before the newest",
            [](Window& w) {
                QFile log(AppPaths::sessionsFile());
                ASSERT_TRUE(log.open(QIODevice::Append));
                log.write(*TrackerJson::encode(noted(skill(2), at(2026, 3, 4, 9, 30), 300, QString())) + '\n');
                log.close();
                stopASession(w);
            },
            false, before },
        { "a new day", [](Window& w) { w.tracker.announceSessionsChanged(); }, true, before },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.write({ noted(skill(0), at(2026, 3, 4, 9), 600, u"first"_s),
            noted(skill(0), at(2026, 3, 4, 10), 600, u"second"_s) });
        LogView& view = w.open();
        ASSERT_EQ(w.visibleNotes(), before);
        const LogEntry* entries = view.all().constData();

        c.change(w);
        if (c.readAgain) {
            EXPECT_TRUE(test::waitUntil([&] { return view.all().constData() != entries; }));
        } else {
            test::processEvents();
            EXPECT_EQ(view.all().constData(), entries);
        }
        EXPECT_EQ(w.visibleNotes(), c.notes);
    }
}

// The stop card's note, saved while the window is open: its card joins the list where a window opened afresh shows
// it (its day's label, made where new, its chip, the count, the sentences, what a query or a chip lets through), and
// no note is read again: the entries there before keep what they were made with.
TEST(LogView, AStopCardsNoteAddsItsCardAsAFreshWindowShowsIt)
{
    struct Case {
        const char* name;
        QDate earlierDay; // of the notes there before
        QString query;
        std::optional<int> chip; // the skill chosen
        QStringList notes; // newest first
        bool othersBefore = false; // another program appended a line without a note dated before the stop, meanwhile
    };
    const Case cases[] = {
        { "another program's line taken in before it", QDate(2026, 3, 3), {}, {},
            { u"wrote the importer"_s, u"review"_s, u"first"_s }, true },
        { "a day of its own", QDate(2026, 3, 3), {}, {}, { u"wrote the importer"_s, u"review"_s, u"first"_s } },
        { "the day of the others", QDate(2026, 3, 4), {}, {}, { u"wrote the importer"_s, u"review"_s, u"first"_s } },
        { "a query it matches", QDate(2026, 3, 3), u"import"_s, {}, { u"wrote the importer"_s } },
        { "a query it misses", QDate(2026, 3, 3), u"review"_s, {}, { u"review"_s } },
        { "the chip of another skill", QDate(2026, 3, 4), {}, 1, { u"review"_s } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.write({ noted(skill(0), QDateTime(c.earlierDay, QTime(9, 0), berlin), 600, u"first"_s),
            noted(skill(1), QDateTime(c.earlierDay, QTime(10, 0), berlin), 600, u"review"_s) });
        LogView& view = w.open();
        view.setQuery(c.query);
        if (c.chip)
            w.chip(Skill::defaults().at(*c.chip).name())->click();
        ASSERT_TRUE(test::waitUntil([&] { return view.isSettled(); }));
        const LogEntry::ShownSkill* madeWith = view.all().at(0).shownSkill.data();

        // A skill no note had yet: its chip comes first.
        ASSERT_TRUE(w.tracker.start(Skill::defaults().at(2), 0));
        w.clock.advance(600);
        const std::optional<Session> stopped = w.tracker.stop(StopReason::hotKey);
        ASSERT_TRUE(stopped);
        if (c.othersBefore) {
            QFile log(AppPaths::sessionsFile());
            ASSERT_TRUE(log.open(QIODevice::Append));
            log.write(*TrackerJson::encode(noted(skill(0), at(2026, 3, 4, 12), 300, QString())) + '\n');
            log.close();
        }
        bool written = false;
        w.tracker.writeNote(
            TrackerCore::loggedLine(*stopped), u"wrote the importer"_s, [&](const TrackerCore::NoteWrite& outcome) {
                written = outcome.change == TrackerCore::LogChange::changed;
            });
        ASSERT_TRUE(test::waitUntil([&] { return written && view.all().size() == 3 && view.isSettled(); }));
        test::processEvents();
        EXPECT_EQ(w.visibleNotes(), c.notes);
        EXPECT_EQ(view.all().at(1).shownSkill.data(), madeWith);

        LogView fresh(LogView::Services { w.tracker, w.settings, w.clock, w.catalogue, {}, berlin,
            QLocale(QLocale::English, QLocale::UnitedStates) });
        fresh.resize(view.size());
        fresh.show();
        fresh.setQuery(c.query);
        if (c.chip) {
            for (FilterChip* chip : fresh.chips()) {
                if (chip->title() == Skill::defaults().at(*c.chip).name())
                    chip->click();
            }
        }
        ASSERT_TRUE(test::waitUntil([&] { return fresh.isSettled(); }));
        test::processEvents();
        EXPECT_EQ(view.skillsWithNotes(), fresh.skillsWithNotes());
        EXPECT_EQ(view.skillFilter(), fresh.skillFilter());
        EXPECT_EQ(view.visible(), fresh.visible());
        EXPECT_EQ(layoutOf(view), layoutOf(fresh));
        EXPECT_EQ(view.grab().toImage(), fresh.grab().toImage());
    }
}

// A session stopped before one the log dates later takes that one's place in the history: the list reads it again,
// so that an edit of that card made after another card's (whose write has the window hold the tracker's history
// anew) still writes the card's own line, not the stopped session's.
TEST(LogView, AStopBeforeALaterDatedSessionLeavesEditsOnTheirOwnLines)
{
    Window w;
    w.write({ noted(skill(0), at(2026, 3, 4, 9), 600, u"today"_s),
        noted(skill(1), at(2026, 3, 6, 9), 600, u"dated later"_s) });
    LogView& view = w.open();
    const QUuid later = view.visibleEntries().at(0).id;
    const QUuid today = view.visibleEntries().at(1).id;
    stopASession(w);
    test::processEvents();

    for (const auto& [id, note] : { std::pair(today, u"edited today"_s), std::pair(later, u"edited later"_s) }) {
        NoteRow* row = view.list()->rowFor(id);
        ASSERT_TRUE(row);
        row->editButton()->click();
        row->editor()->setPlainText(note);
        QTest::keyClick(row->editor(), Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
        test::processEvents();
    }
    QStringList logged;
    for (const Session& session : w.tracker.allSessions())
        logged << session.note();
    EXPECT_EQ(logged, QStringList({ u"edited today"_s, QString(), u"edited later"_s }));
}

// A list read again while the window shows (a session stopped with a note, another program's change) looks exactly
// as a window opened afresh over the same log: the chips the new notes call for, each card at its own note's height.
// A long history's window shows its first screen before the rest is made: what it shows then, and once the rest
// came, is what a window made whole shows.
TEST(LogView, AWindowOpenedInPartsShowsWhatAWholeOneShows)
{
    Window w;
    w.write(longHistory());
    LogView whole(LogView::Services {
        w.tracker, w.settings, w.clock, w.catalogue, {}, berlin, QLocale(QLocale::English, QLocale::UnitedStates) });
    whole.resize(LogView::idealWidth, LogView::idealHeight);
    whole.show();
    test::processEvents();
    ASSERT_FALSE(whole.isOpeningInParts());
    ASSERT_GT(whole.all().size(), LogView::firstScreenEntries);

    w.openInPartsFrom = 1;
    HeldPool hold;
    w.restPool = &hold.pool;
    LogView& view = w.open();
    ASSERT_TRUE(view.isOpeningInParts());
    EXPECT_EQ(view.all().size(), LogView::firstScreenEntries);
    EXPECT_EQ(view.countLabel()->text(), QString::number(whole.all().size()));
    EXPECT_EQ(view.skillsWithNotes(), whole.skillsWithNotes());
    EXPECT_EQ(layoutOf(view), layoutOf(whole));
    EXPECT_EQ(view.list()->viewport()->grab().toImage(), whole.list()->viewport()->grab().toImage());
    // The scroll bar stands about as it will: the rest's room is kept below the first screen.
    const double range = whole.list()->verticalScrollBar()->maximum();
    EXPECT_NEAR(view.list()->verticalScrollBar()->maximum(), range, range * 0.25);

    hold.release();
    ASSERT_TRUE(test::waitUntil([&] { return view.isSettled(); }));
    test::processEvents();
    EXPECT_FALSE(view.isOpeningInParts());
    EXPECT_EQ(view.all().size(), whole.all().size());
    EXPECT_EQ(view.visible(), whole.visible());
    EXPECT_EQ(view.days().size(), whole.days().size());
    EXPECT_EQ(layoutOf(view), layoutOf(whole));
    EXPECT_EQ(view.list()->contentHeight(), whole.list()->contentHeight());
    ASSERT_EQ(view.list()->items().size(), whole.list()->items().size());
    for (qsizetype i = 0; i < qsizetype(whole.list()->items().size()); ++i) {
        const NotesList::Item& made = view.list()->items()[size_t(i)];
        const NotesList::Item& wanted = whole.list()->items()[size_t(i)];
        ASSERT_EQ(std::tuple(made.kind, made.index, made.gapBefore, view.list()->itemTop(i)),
            std::tuple(wanted.kind, wanted.index, wanted.gapBefore, whole.list()->itemTop(i)))
            << "item " << i;
    }
    // The rest's items came made with it, off the UI thread: only the first screen's were made here.
    EXPECT_LT(view.list()->itemsSetHere(), 2 * LogView::firstScreenEntries);
    EXPECT_EQ(view.grab().toImage(), whole.grab().toImage());
}

// What the user does before the rest comes is kept when it comes: an edit, a note emptied, a search and a chip
// chosen (which wait for the whole history).
TEST(LogView, WhatIsDoneBeforeTheRestComesIsKept)
{
    const struct {
        const char* name;
        QString note; // written over the second card's; empty takes it away
        QString query;
        bool oldSkill; // the chip of the skill noted only long ago
    } cases[] = {
        { "an edit", u"edited before the rest came"_s, QString(), false },
        { "a note emptied", QString(), QString(), false },
        { "a search for a note of the rest", u"edited"_s, u"needle"_s, false },
        { "a chip of the rest's skill", u"edited"_s, QString(), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.write(longHistory());
        w.openInPartsFrom = 1;
        HeldPool hold;
        w.restPool = &hold.pool;
        LogView& view = w.open();
        ASSERT_TRUE(view.isOpeningInParts());
        const qsizetype count = view.countLabel()->text().toLongLong();

        view.beginEdit(1);
        test::processEvents();
        NoteRow* row = view.list()->rowAt(1);
        ASSERT_TRUE(row);
        row->editor()->setPlainText(c.note);
        QTest::keyClick(row->editor(), Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
        EXPECT_EQ(view.countLabel()->text(), QString::number(c.note.isEmpty() ? count - 1 : count));
        if (!c.query.isEmpty())
            view.setQuery(c.query);
        if (c.oldSkill) {
            ASSERT_TRUE(w.chip(Skill::defaults().at(3).name()));
            w.chip(Skill::defaults().at(3).name())->click();
        }
        // The first screen shows as it was until the rest comes.
        EXPECT_EQ(view.all().size(), LogView::firstScreenEntries - (c.note.isEmpty() ? 1 : 0));

        hold.release();
        ASSERT_TRUE(test::waitUntil([&] { return view.isSettled(); }));
        test::processEvents();
        LogView fresh(LogView::Services { w.tracker, w.settings, w.clock, w.catalogue, {}, berlin,
            QLocale(QLocale::English, QLocale::UnitedStates) });
        fresh.resize(view.size());
        fresh.show();
        fresh.setQuery(c.query);
        if (c.oldSkill)
            fresh.selectSkill(skill(3));
        test::processEvents();
        EXPECT_EQ(view.all().size(), fresh.all().size());
        EXPECT_EQ(view.visible(), fresh.visible());
        EXPECT_EQ(view.skillFilter(), fresh.skillFilter());
        EXPECT_EQ(layoutOf(view), layoutOf(fresh));
        EXPECT_EQ(view.grab().toImage(), fresh.grab().toImage());
    }
}

TEST(LogView, AReloadedListLooksLikeAFreshWindowOverTheSameLog)
{
    const QString twoLines = u"first line of a longer note\nand its second line"_s;
    const QString longNote = QString(u"a note long enough to wrap "_s).repeated(6).trimmed();
    const struct {
        const char* name;
        QList<Session> before;
        QList<Session> after;
    } cases[] = {
        { "one skill, then three: the chips come",
            { noted(skill(0), at(2026, 3, 4, 9), 600, u"short"_s), noted(skill(0), at(2026, 3, 4, 10), 600, u"one"_s),
                noted(skill(0), at(2026, 3, 3, 10), 600, u"older"_s) },
            { noted(skill(0), at(2026, 3, 4, 9), 600, twoLines), noted(skill(1), at(2026, 3, 4, 10), 600, longNote),
                noted(skill(2), at(2026, 3, 4, 11), 600, u"new"_s), noted(skill(0), at(2026, 3, 3, 10), 600, twoLines),
                noted(skill(1), at(2026, 3, 2, 10), 600, u"more"_s) } },
        { "two skills, then other skills and shorter notes",
            { noted(skill(0), at(2026, 3, 4, 9), 600, longNote), noted(skill(1), at(2026, 3, 4, 10), 600, twoLines),
                noted(skill(1), at(2026, 3, 3, 10), 600, longNote) },
            { noted(skill(2), at(2026, 3, 4, 9), 600, u"a"_s), noted(skill(3), at(2026, 3, 4, 10), 600, u"b"_s),
                noted(skill(2), at(2026, 3, 4, 11), 600, twoLines),
                noted(skill(4), at(2026, 3, 3, 10), 600, u"c"_s) } },
        { "three skills, then one: the chips go",
            { noted(skill(0), at(2026, 3, 4, 9), 600, u"x"_s), noted(skill(1), at(2026, 3, 4, 10), 600, u"y"_s),
                noted(skill(2), at(2026, 3, 4, 11), 600, u"z"_s) },
            { noted(skill(0), at(2026, 3, 4, 9), 600, longNote), noted(skill(0), at(2026, 3, 4, 10), 600, twoLines) } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.write(c.before);
        LogView& reloaded = w.open();
        w.write(c.after);
        w.tracker.notifySessionsChanged();
        ASSERT_TRUE(test::waitUntil([&] { return reloaded.all().size() == c.after.size(); }));
        test::processEvents();

        LogView fresh(LogView::Services { w.tracker, w.settings, w.clock, w.catalogue, {}, berlin,
            QLocale(QLocale::English, QLocale::UnitedStates) });
        fresh.resize(reloaded.size());
        fresh.show();
        test::processEvents();

        EXPECT_EQ(reloaded.chipsRow()->isVisible(), fresh.skillsWithNotes().size() >= 2);
        EXPECT_EQ(layoutOf(reloaded), layoutOf(fresh));
        for (NoteRow* row : reloaded.list()->shownRows())
            EXPECT_EQ(row->height(), row->heightForWidth(row->width())) << qPrintable(row->noteText()->text());
        EXPECT_EQ(reloaded.grab().toImage(), fresh.grab().toImage());
    }
}

// A note emptied in the window takes its card (and a day left without one, its label) away at once, and the list
// is then what a window opened afresh over the log shows, under the same search.
TEST(LogView, AnEmptiedNoteLeavesTheListAsAFreshWindowShowsIt)
{
    const struct {
        const char* name;
        QString query;
        qsizetype emptied; // among the visible entries
    } cases[] = {
        { "a card among others of its day", QString(), 1 },
        { "its skill's first card, the next of its skill keeping the chip's place", QString(), 2 },
        { "the only card of its day", QString(), 3 },
        { "the newest card, under a search", u"note"_s, 0 },
        { "the last card a search finds", u"lonely"_s, 0 },
    };
    // A long list (here: from one note on) searches, and works out its sentences after a note went, off the UI
    // thread.
    std::vector<std::pair<decltype(cases[0]), qsizetype>> runs;
    for (const auto& c : cases) {
        runs.push_back({ c, 25000 });
        runs.push_back({ c, 1 });
    }
    for (const auto& [c, offThreadFrom] : runs) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(offThreadFrom);
        Window w;
        w.searchOffThreadFrom = offThreadFrom;
        w.write({ noted(skill(0), at(2026, 3, 4, 9), 600, u"a note\nof two lines"_s),
            noted(skill(1), at(2026, 3, 4, 10), 1200, u"another note"_s),
            noted(skill(2), at(2026, 3, 4, 11), 60, u"newest note"_s),
            noted(skill(0), at(2026, 3, 3, 10), 3600, u"lonely one"_s),
            noted(skill(1), at(2026, 3, 2, 10), 600, u"older note"_s) });
        LogView& edited = w.open();
        edited.setQuery(c.query);
        ASSERT_TRUE(test::waitUntil([&] { return edited.isSettled(); }));
        const qsizetype index = edited.visible().at(c.emptied);
        edited.beginEdit(index);
        test::processEvents();
        NoteRow* row = edited.list()->rowAt(index);
        ASSERT_TRUE(row);
        row->editor()->clear();
        QTest::keyClick(row->editor(), Qt::Key_Return);
        EXPECT_EQ(edited.all().size(), 4);
        ASSERT_TRUE(test::waitUntil([&] { return edited.isSettled(); }));
        test::processEvents();

        LogView fresh(LogView::Services { w.tracker, w.settings, w.clock, w.catalogue, {}, berlin,
            QLocale(QLocale::English, QLocale::UnitedStates) });
        fresh.resize(edited.size());
        fresh.show();
        fresh.setQuery(c.query);
        test::processEvents();
        ASSERT_EQ(fresh.all().size(), 4);
        EXPECT_EQ(layoutOf(edited), layoutOf(fresh));
        EXPECT_EQ(edited.visible(), fresh.visible());
        EXPECT_EQ(edited.grab().toImage(), fresh.grab().toImage());
    }
}

// Over a long list an emptied note's card (and a day left without one, its label) leaves the items where they are:
// the cards after it move up by its room with the heights they had, as a fresh window places them, and no item is
// made again. Only the cards that come into view have a note set, once each.
TEST(LogView, AnEmptiedNoteOfALongListMovesUpWhatFollowsIt)
{
    const struct {
        const char* name;
        QString note;
        bool deepInTheList; // scrolled to: the cards measured differ from a fresh window's, not the items
    } cases[] = {
        { "a card near the top, its day keeping others", u"note 1"_s, false },
        { "the only card of a day far down, an older day after it", u"alone on its day"_s, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        QList<Session> sessions = longHistory();
        sessions.push_back(noted(skill(1), at(2025, 12, 1, 9), 900, u"alone on its day"_s));
        w.write(sessions);
        LogView& edited = w.open();
        ASSERT_TRUE(test::waitUntil([&] { return edited.isSettled(); }));
        const auto found = std::find_if(
            edited.all().cbegin(), edited.all().cend(), [&](const LogEntry& entry) { return entry.note() == c.note; });
        ASSERT_NE(found, edited.all().cend());
        const qsizetype index = found - edited.all().cbegin();
        edited.list()->scrollToEntry(index);
        test::processEvents();
        const qsizetype madeBefore = edited.list()->itemsSetHere();
        edited.beginEdit(index);
        test::processEvents();
        NoteRow* row = edited.list()->rowAt(index);
        ASSERT_TRUE(row);
        row->editor()->clear();
        QSet<QUuid> shownBefore;
        for (NoteRow* shown : edited.list()->shownRows())
            shownBefore.insert(shown->entryId());
        int notesSet = 0;
        for (NoteRow* card : edited.list()->viewport()->findChildren<NoteRow*>()) {
            QObject::connect(card->noteText()->document(), &QTextDocument::contentsChanged, card, [&] { ++notesSet; });
        }
        QTest::keyClick(row->editor(), Qt::Key_Return);
        int cameIntoView = 0;
        for (NoteRow* shown : edited.list()->shownRows())
            cameIntoView += shownBefore.contains(shown->entryId()) ? 0 : 1;
        EXPECT_GE(cameIntoView, 1);
        EXPECT_EQ(notesSet, cameIntoView);
        ASSERT_TRUE(test::waitUntil([&] { return edited.isSettled(); }));
        test::processEvents();
        EXPECT_EQ(edited.list()->itemsSetHere(), madeBefore);

        LogView fresh(LogView::Services { w.tracker, w.settings, w.clock, w.catalogue, {}, berlin,
            QLocale(QLocale::English, QLocale::UnitedStates) });
        fresh.resize(edited.size());
        fresh.show();
        test::processEvents();
        if (!c.deepInTheList) {
            EXPECT_EQ(layoutOf(edited), layoutOf(fresh));
            EXPECT_EQ(edited.list()->contentHeight(), fresh.list()->contentHeight());
        }
        ASSERT_EQ(edited.list()->items().size(), fresh.list()->items().size());
        for (qsizetype i = 0; i < qsizetype(fresh.list()->items().size()); ++i) {
            const NotesList::Item& left = edited.list()->items()[size_t(i)];
            const NotesList::Item& wanted = fresh.list()->items()[size_t(i)];
            ASSERT_EQ(std::tuple(left.kind, left.index, left.gapBefore),
                std::tuple(wanted.kind, wanted.index, wanted.gapBefore))
                << "item " << i;
            if (!c.deepInTheList)
                ASSERT_EQ(edited.list()->itemTop(i), fresh.list()->itemTop(i)) << "item " << i;
        }
        // Each entry's card is the item showing it, and each item stands right below the one before.
        const NotesList& list = *edited.list();
        for (qsizetype i = 0; i < qsizetype(list.items().size()); ++i) {
            const NotesList::Item& item = list.items()[size_t(i)];
            if (item.kind == NotesList::Kind::entry)
                ASSERT_EQ(list.itemOfEntry(item.index), i) << "entry " << item.index;
            const int top
                = i == 0 ? NotesList::topInset : list.itemTop(i - 1) + list.itemHeight(i - 1) + item.gapBefore;
            ASSERT_EQ(list.itemTop(i), top) << "item " << i;
        }
        const qsizetype last = qsizetype(list.items().size()) - 1;
        EXPECT_EQ(list.contentHeight(), list.itemTop(last) + list.itemHeight(last) + NotesList::bottomInset);
    }
}

// An emptied note moves its skill's chip, or takes it away with the skill's last note, and keeps every other chip:
// the same chips, in a fresh window's order and where a fresh window places them.
TEST(LogView, AnEmptiedNoteMovesOnlyItsSkillsChip)
{
    const struct {
        const char* name;
        qsizetype emptied; // among the entries, newest first
    } cases[] = {
        { "its skill's first note, the next one of it below other skills' first", 0 },
        { "its skill's only note", 2 },
        { "a later note of its skill", 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.write({ noted(skill(0), at(2026, 3, 4, 12), 600, u"first of the first skill"_s),
            noted(skill(1), at(2026, 3, 4, 11), 600, u"first of the second skill"_s),
            noted(skill(2), at(2026, 3, 4, 10), 600, u"the third skill's only note"_s),
            noted(skill(0), at(2026, 3, 4, 9), 600, u"second of the first skill"_s),
            noted(skill(1), at(2026, 3, 3, 9), 600, u"second of the second skill"_s) });
        LogView& edited = w.open();
        ASSERT_TRUE(test::waitUntil([&] { return edited.isSettled(); }));
        QHash<QString, QPointer<FilterChip>> before;
        for (FilterChip* chip : edited.chips())
            before.insert(chip->title(), chip);
        const QString gone = edited.all().at(c.emptied).skill().name();
        edited.beginEdit(c.emptied);
        test::processEvents();
        NoteRow* row = edited.list()->rowAt(c.emptied);
        ASSERT_TRUE(row);
        row->editor()->clear();
        QTest::keyClick(row->editor(), Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([&] { return edited.isSettled(); }));
        test::processEvents();

        LogView fresh(LogView::Services { w.tracker, w.settings, w.clock, w.catalogue, {}, berlin,
            QLocale(QLocale::English, QLocale::UnitedStates) });
        fresh.resize(edited.size());
        fresh.show();
        test::processEvents();
        QStringList titles;
        for (FilterChip* chip : edited.chips())
            titles.push_back(chip->title());
        QStringList freshTitles;
        for (FilterChip* chip : fresh.chips())
            freshTitles.push_back(chip->title());
        EXPECT_EQ(titles, freshTitles);
        for (FilterChip* chip : edited.chips())
            EXPECT_EQ(chip, before.value(chip->title())) << qPrintable(chip->title());
        EXPECT_EQ(before.value(gone).isNull(), !freshTitles.contains(gone));
        EXPECT_EQ(layoutOf(edited), layoutOf(fresh));
    }
}

TEST(LogView, CopiesTheTrimmedNoteAndConfirms)
{
    Window w;
    w.write({ noted(skill(0), at(2026, 3, 4, 9), 600, u"\n  copy me  "_s) });
    LogView& view = w.open();
    NoteRow* row = view.list()->rowFor(view.visibleEntries().first().id);
    ASSERT_TRUE(row);
    row->copyButton()->click();
    EXPECT_EQ(w.copied, QStringList { u"copy me"_s });
    EXPECT_EQ(row->trailing(), NoteRowTrailing::copied);
    row->copiedTimer()->setInterval(1);
    row->copiedTimer()->start();
    ASSERT_TRUE(test::waitUntil([&] { return !row->isCopied(); }));
    EXPECT_EQ(row->trailing(), NoteRowTrailing::time);
}

TEST(LogView, NamesAndNotesWithMarkupShowAsPlainText)
{
    Window w;
    w.write({ noted(u"<i>gone</i>"_s, at(2026, 3, 4, 9), 600, u"<b>bold</b> & <a href='x'>link</a>"_s),
        noted(skill(0), at(2026, 3, 4, 10), 600, u"plain"_s) });
    LogView& view = w.open();
    const LogEntry marked = view.visibleEntries().at(1);
    NoteRow* row = view.list()->rowFor(marked.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->noteText()->text(), u"<b>bold</b> & <a href='x'>link</a>"_s);
    EXPECT_EQ(row->skillLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(row->skillLabel()->text(), marked.skill().name());
    EXPECT_NE(w.chip(marked.skill().name()), nullptr);
}

// Tens of thousands of notes: only the cards in view exist, and a keystroke filters them all.
TEST(LogView, MakesCardsOnlyForWhatIsInView)
{
    Window w;
    QList<Session> sessions;
    for (int i = 0; i < 20000; ++i)
        sessions.push_back(noted(skill(i % 3), now.addSecs(-3600LL * (i + 1)), 600,
            i % 7 == 0 ? u"release notes %1"_s.arg(i) : u"note %1"_s.arg(i)));
    w.write(sessions);
    LogView& view = w.open();
    ASSERT_EQ(view.all().size(), 20000);
    EXPECT_LT(view.list()->rowsMade(), 40);
    view.list()->verticalScrollBar()->setValue(view.list()->verticalScrollBar()->maximum());
    EXPECT_LT(view.list()->rowsMade(), 60);
    EXPECT_FALSE(view.list()->shownRows().isEmpty());
    EXPECT_TRUE(view.footer()->isVisible());

    QTest::keyClicks(view.searchField(), u"release"_s);
    EXPECT_EQ(view.visible().size(), 2858);
    EXPECT_LT(view.list()->rowsMade(), 60);
}

// The window opens without the notes' search forms and works them out off its thread once the list has painted; a
// keystroke before they are back works them out at once, and either way a search finds the same notes.
TEST(LogView, SearchesFindTheSameBeforeAndAfterTheSearchFormsComeBack)
{
    Window w;
    w.write({ noted(skill(0), at(2026, 3, 4, 9), 600, u"Caf\u00E9 with the team"_s),
        noted(skill(1), at(2026, 3, 4, 10), 600, u"cafe\u0301 notes, decomposed"_s),
        noted(skill(1), at(2026, 3, 4, 11), 600, u"CAFE PLAN"_s),
        noted(skill(0), at(2026, 3, 3, 9), 600, u"other"_s) });
    const QStringList cafe = { u"cafe\u0301 notes, decomposed"_s, u"Caf\u00E9 with the team"_s };
    const auto formsOf = [](const LogView& view) {
        QList<QByteArray> forms;
        for (qsizetype i = 0; i < view.all().size(); ++i)
            forms.push_back(view.listState().searchNoteOf(i));
        return forms;
    };
    QList<QByteArray> expectedForms;
    {
        // Shown, not yet painted: no forms yet, and the first keystroke works them out.
        LogView::Services services { w.tracker, w.settings, w.clock, w.catalogue, {}, berlin };
        w.view = std::make_unique<LogView>(std::move(services));
        w.view->show();
        ASSERT_EQ(w.view->all().size(), 4);
        EXPECT_FALSE(w.view->listState().isIndexed());
        for (const LogEntry& entry : w.view->all())
            EXPECT_EQ(entry.searchPlace.offset, SearchFormPlace::none);
        w.view->setQuery(u"caf\u00E9"_s);
        EXPECT_EQ(w.visibleNotes(), cafe);
        for (const LogEntry& entry : w.view->all())
            expectedForms.push_back(NotesLog::searchNote(entry.note()));
        EXPECT_EQ(formsOf(*w.view), expectedForms);
        w.view.reset();
    }
    // Opened and painted: the forms come back from the pooled thread before any keystroke.
    LogView& view = w.open();
    ASSERT_TRUE(test::waitUntil([&] { return view.listState().isIndexed(); }));
    EXPECT_TRUE(view.listState().searchForms());
    EXPECT_EQ(formsOf(view), expectedForms);
    view.setQuery(u"caf\u00E9"_s);
    EXPECT_EQ(w.visibleNotes(), cafe);
    view.setQuery(u"plan"_s);
    EXPECT_EQ(w.visibleNotes(), QStringList { u"CAFE PLAN"_s });
}

// Deep in a long list the cards in view have their skill's dot beside them, painted from the first day in view.
TEST(LogView, PaintsTheDotsOfTheCardsInViewDeepInTheList)
{
    Window w;
    QList<Session> sessions;
    for (int i = 0; i < 3000; ++i)
        sessions.push_back(noted(skill(i % 3), now.addSecs(-5400LL * (i + 1)), 600, u"note %1"_s.arg(i)));
    w.write(sessions);
    LogView& view = w.open();
    QScrollBar* bar = view.list()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    test::processEvents();
    const QImage painted = view.list()->viewport()->grab().toImage();
    const QList<NoteRow*> rows = view.list()->shownRows();
    ASSERT_FALSE(rows.isEmpty());
    ASSERT_LT(view.list()->rowsMade(), 40);
    int checked = 0;
    for (NoteRow* row : rows) {
        // The dot's centre: 16 below the card's top, in the column left of the cards.
        const QPoint centre(
            NotesList::sideInset + NotesList::dotDiameter / 2, row->y() + 16 + NotesList::dotDiameter / 2);
        if (!painted.rect().contains(centre))
            continue;
        SCOPED_TRACE(row->y());
        const LogEntry& entry = view.all().at(row->entryIndex());
        EXPECT_EQ(painted.pixelColor(centre).rgb() & 0xFFFFFF, entry.skill().hexRGB());
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

// The card being edited grows to hold its editor, and what follows moves down rather than under it.
TEST(LogView, TheEditedCardMakesRoomForItsEditor)
{
    Window w;
    w.write(
        { noted(skill(0), at(2026, 3, 4, 9), 600, u"first"_s), noted(skill(1), at(2026, 3, 4, 10), 600, u"second"_s) });
    LogView& view = w.open();
    const QUuid topId = view.visibleEntries().at(0).id;
    const QUuid nextId = view.visibleEntries().at(1).id;
    NoteRow* top = view.list()->rowFor(topId);
    const int restHeight = top->height();
    top->editButton()->click();
    test::processEvents();
    top = view.list()->rowFor(topId);
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->isVisible());
    EXPECT_TRUE(top->editor()->isVisible());
    EXPECT_GT(top->height(), restHeight);
    EXPECT_GE(top->height(), top->heightForWidth(top->width()));
    NoteRow* next = view.list()->rowFor(nextId);
    ASSERT_TRUE(next);
    EXPECT_GE(next->y(), top->geometry().bottom());
    // The labels in the list draw with their own colours, not the palette's text colour.
    EXPECT_EQ(view.subtitleLabel()->foregroundRole(), QPalette::WindowText);
    EXPECT_EQ(next->durationLabel()->foregroundRole(), QPalette::WindowText);
}

// The editor grows with its text, from one line to six, as the card around it does; Shift+Return adds a line and the
// focus stays in the editor.
TEST(LogView, TheNoteEditorGrowsWithItsTextAndShiftReturnAddsALine)
{
    Window w;
    const QString longNote = QString(u"word "_s).repeated(99) + u"done"_s; // 499 characters
    w.write({ noted(skill(0), at(2026, 3, 4, 9), 600, u"one"_s),
        noted(skill(1), at(2026, 3, 4, 10), 600, u"first line\nsecond line"_s),
        noted(skill(2), at(2026, 3, 4, 11), 600, longNote) });
    LogView& view = w.open();
    view.activateWindow();
    test::processEvents();
    struct Case {
        int index;
        int lines;
    };
    // Newest first: the long note, the two-line note, the one-line note.
    const Case cases[] = { { 2, 1 }, { 1, 2 }, { 0, 6 } };
    qreal lineSpacing = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const QUuid id = view.visibleEntries().at(c.index).id;
        view.list()->scrollToEntry(id);
        test::processEvents();
        NoteRow* row = view.list()->rowFor(id);
        ASSERT_TRUE(row);
        row->editButton()->click();
        test::processEvents();
        row = view.list()->rowFor(id);
        ASSERT_TRUE(row);
        QTextEdit* editor = row->editor();
        lineSpacing = QFontMetricsF(editor->font()).lineSpacing();
        const qreal shown = editor->viewport()->height();
        EXPECT_GE(shown, c.lines * lineSpacing - 1) << editor->toPlainText().toStdString();
        EXPECT_LT(shown, (c.lines + 1) * lineSpacing);
        // The card holds the whole editor.
        EXPECT_GE(row->height(), editor->mapTo(row, QPoint(0, editor->height())).y());
    }
    // The one-line note, now being edited: Shift+Return starts a second line.
    const QUuid id = view.visibleEntries().at(2).id;
    view.list()->scrollToEntry(id);
    view.list()->rowFor(id)->editButton()->click();
    test::processEvents();
    NoteRow* row = view.list()->rowFor(id);
    QTextEdit* editor = row->editor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    const qreal before = editor->viewport()->height();
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(editor, u"more"_s);
    test::processEvents();
    EXPECT_TRUE(row->isEditing());
    EXPECT_EQ(editor->toPlainText(), u"one\nmore"_s);
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_GE(editor->viewport()->height(), before + lineSpacing - 1);
    // Return alone saves both lines, and the focus stays in the list.
    QTest::keyClick(editor, Qt::Key_Return);
    test::processEvents();
    EXPECT_FALSE(view.searchField()->hasFocus());
    EXPECT_TRUE(view.list()->hasFocus());
    EXPECT_TRUE(w.visibleNotes().contains(u"one\nmore"_s)) << w.visibleNotes().join(u'|').toStdString();
}

TEST(LogView, OpensWithTheSearchAtRestAndHoverFollowsTheScroll)
{
    Window w;
    QList<Session> sessions;
    for (int i = 0; i < 40; ++i)
        sessions.push_back(noted(skill(i % 3), now.addSecs(-1800LL * (i + 1)), 600, u"note %1"_s.arg(i)));
    w.write(sessions);
    LogView& view = w.openInWindow();
    EXPECT_FALSE(view.searchField()->hasFocus());
    EXPECT_TRUE(view.list()->hasFocus());

    // The pointer rests over the list while it scrolls under it.
    QWidget* viewport = view.list()->viewport();
    const QPoint rest(viewport->width() / 2, viewport->height() / 2);
    QCursor::setPos(viewport->mapToGlobal(rest));
    QTest::mouseMove(viewport, rest);
    test::processEvents();
    const auto hovered = [&] {
        QList<NoteRow*> rows;
        for (NoteRow* row : view.list()->shownRows()) {
            if (row->isHovering())
                rows.push_back(row);
        }
        return rows;
    };
    view.list()->layoutVisible();
    ASSERT_EQ(hovered().size(), 1);
    const QUuid first = hovered().front()->entryId();
    view.list()->verticalScrollBar()->setValue(view.list()->verticalScrollBar()->value() + 400);
    test::processEvents();
    const QList<NoteRow*> after = hovered();
    ASSERT_LE(after.size(), 1);
    for (NoteRow* row : after) {
        EXPECT_NE(row->entryId(), first);
        EXPECT_TRUE(row->geometry().contains(rest));
    }
    if (NoteRow* old = view.list()->rowFor(first)) {
        EXPECT_FALSE(old->isHovering());
    }
}

TEST(LogView, AnEditShowsWhatAnotherProgramAppendedMeanwhile)
{
    Window w;
    w.write(
        { noted(skill(0), at(2026, 3, 4, 9), 600, u"first"_s), noted(skill(0), at(2026, 3, 4, 10), 600, u"second"_s) });
    LogView& view = w.open();
    ASSERT_EQ(view.all().size(), 2);
    {
        QFile log(AppPaths::sessionsFile());
        ASSERT_TRUE(log.open(QIODevice::Append));
        log.write(*TrackerJson::encode(noted(skill(1), at(2026, 3, 4, 11), 600, u"from elsewhere"_s)) + '\n');
    }

    NoteRow* row = view.list()->rowFor(view.visibleEntries().at(0).id);
    ASSERT_TRUE(row);
    row->editButton()->click();
    row->editor()->setPlainText(u"edited"_s);
    QTest::keyClick(row->editor(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
    // The list holds what the log holds: the edit and the other program's session.
    EXPECT_TRUE(test::waitUntil([&] { return view.all().size() == 3; }));
    QStringList notes;
    for (const LogEntry& entry : view.all())
        notes << entry.note();
    EXPECT_EQ(notes, QStringList({ u"from elsewhere"_s, u"edited"_s, u"first"_s }));
}

namespace {

// How many of 24 points along the ring are drawn in the accent colour in a render of the window.
int accentPointsOnRing(LogView& view)
{
    const FocusRing& ring = *view.keyboard()->ring();
    return test::accentPointsAlong(ring, ring.ringPath(), view);
}

// Tab (or Shift+Tab) where the keyboard is; the control that has it then.
QWidget* tab(bool forward = true)
{
    QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
        forward ? Qt::NoModifier : Qt::ShiftModifier);
    return QApplication::focusWidget();
}

// Three notes of two skills, the window open and active, the list holding the keyboard.
struct KeyboardWindow : Window {
    KeyboardWindow()
    {
        write({ noted(skill(0), at(2026, 3, 4, 9), 600, u"first"_s),
            noted(skill(1), at(2026, 3, 4, 10), 600, u"second"_s),
            noted(skill(0), at(2026, 3, 3, 9), 600, u"yesterday"_s) });
        open();
        view->activateWindow();
        active = QTest::qWaitForWindowActive(view.get());
    }
    // The card of the nth visible note, newest first.
    NoteRow* card(int n) const { return view->list()->rowAt(view->visible().at(n)); }
    bool active = false;
};

} // namespace

// Tab walks every control the pointer can press, in reading order: the search field (its well shows the keyboard),
// the chips, then each card's copy and edit buttons, shown for the keyboard; each button with the ring drawn round
// it. Past the last it comes round to the search, and Shift+Tab goes back.
TEST(LogView, TabReachesEveryControlInReadingOrderWithTheRing)
{
    KeyboardWindow w;
    ASSERT_TRUE(w.active);
    LogView& view = *w.view;
    ASSERT_TRUE(view.list()->hasFocus());
    ASSERT_EQ(view.chips().size(), 3);
    QList<QWidget*> expected { view.searchField() };
    for (FilterChip* chip : view.chips())
        expected << chip;
    for (int n = 0; n < 3; ++n)
        expected << w.card(n)->copyButton() << w.card(n)->editButton();

    QList<QWidget*> reached;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QWidget* control = tab();
        reached << control;
        SCOPED_TRACE(i);
        if (control == view.searchField()) {
            EXPECT_EQ(view.keyboard()->ring()->target(), nullptr);
            continue;
        }
        EXPECT_EQ(view.keyboard()->ring()->target(), control);
        EXPECT_GE(accentPointsOnRing(view), 18);
        if (auto* button = qobject_cast<NoteIconButton*>(control)) {
            // Its card shows both buttons; the others show their times.
            for (int n = 0; n < 3; ++n) {
                const bool mine = w.card(n)->isAncestorOf(button);
                EXPECT_EQ(w.card(n)->copyButton()->isVisible(), mine) << n;
                EXPECT_EQ(w.card(n)->editButton()->isVisible(), mine) << n;
            }
        }
    }
    EXPECT_EQ(reached, expected);
    EXPECT_EQ(tab(), view.searchField());
    EXPECT_EQ(tab(false), w.card(2)->editButton());
    EXPECT_EQ(tab(false), w.card(2)->copyButton());
    EXPECT_EQ(tab(false), w.card(1)->editButton());
}

// What Space or Return does on each kind of control: a chip filters, the copy button copies (the card holds the
// keyboard while "Copied" shows, then gives it back), the edit button opens the card's editor with the keyboard in
// it, and "Clear the filters" clears them.
TEST(LogView, SpaceAndReturnPressWhatTabReaches)
{
    KeyboardWindow w;
    ASSERT_TRUE(w.active);
    LogView& view = *w.view;
    FilterChip* all = w.chip(u"All"_s);
    FilterChip* second = w.chip(Skill::defaults().at(1).name());
    ASSERT_TRUE(all && second);
    second->setFocus(Qt::TabFocusReason);
    QTest::keyClick(second, Qt::Key_Space);
    EXPECT_EQ(view.skillFilter(), skill(1));
    EXPECT_EQ(w.visibleNotes(), QStringList { u"second"_s });
    all->setFocus(Qt::TabFocusReason);
    QTest::keyClick(all, Qt::Key_Return);
    EXPECT_EQ(view.skillFilter(), std::nullopt);
    EXPECT_EQ(view.visible().size(), 3);

    NoteRow* card = w.card(1);
    view.searchField()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 6; ++i)
        tab();
    ASSERT_EQ(QApplication::focusWidget(), card->copyButton());
    QTest::keyClick(card->copyButton(), Qt::Key_Space);
    EXPECT_EQ(w.copied, QStringList { u"first"_s });
    EXPECT_EQ(card->trailing(), NoteRowTrailing::copied);
    EXPECT_EQ(QApplication::focusWidget(), card);
    EXPECT_EQ(view.keyboard()->ring()->target(), card);
    EXPECT_GE(accentPointsOnRing(view), 18);
    // Meanwhile Tab passes over the card's hidden buttons.
    EXPECT_EQ(tab(), w.card(2)->copyButton());
    EXPECT_EQ(tab(false), w.card(0)->editButton());
    card->setFocus(Qt::OtherFocusReason);
    card->copiedTimer()->setInterval(1);
    card->copiedTimer()->start();
    ASSERT_TRUE(test::waitUntil([&] { return !card->isCopied(); }));
    EXPECT_EQ(QApplication::focusWidget(), card->copyButton());

    // The edit button opens the editor the pencil opens, on that note, with the keyboard in it.
    EXPECT_EQ(tab(), card->editButton());
    QTest::keyClick(card->editButton(), Qt::Key_Return);
    EXPECT_EQ(view.editingId(), view.visibleEntries().at(1).id);
    card = w.card(1);
    ASSERT_TRUE(card->isEditing());
    EXPECT_TRUE(card->editor()->hasFocus());
    EXPECT_EQ(card->editor()->toPlainText(), u"first"_s);
    // Tab leaves the editor open, on to the next card; Shift+Tab comes back into it.
    EXPECT_EQ(tab(), w.card(2)->copyButton());
    EXPECT_EQ(tab(false), card->editor());
    // Closed, the list holds the keyboard and Tab goes on from the card.
    QTest::keyClick(card->editor(), Qt::Key_Escape);
    EXPECT_EQ(view.editingId(), std::nullopt);
    EXPECT_TRUE(view.list()->hasFocus());
    EXPECT_EQ(tab(false), w.card(1)->editButton());
    EXPECT_EQ(tab(), w.card(2)->copyButton());

    // Nothing matches: "Clear the filters" follows the chips.
    view.setQuery(u"zzz"_s);
    test::processEvents();
    view.searchField()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 3; ++i)
        tab();
    EXPECT_EQ(tab(), view.clearFiltersButton());
    EXPECT_GE(accentPointsOnRing(view), 18);
    QTest::keyClick(view.clearFiltersButton(), Qt::Key_Return);
    EXPECT_EQ(view.query(), QString());
    EXPECT_EQ(view.visible().size(), 3);
    // Gone with the filters, it leaves the keyboard to the list, not to the search.
    EXPECT_TRUE(view.list()->hasFocus());
}

// A long list makes cards only for what is in view: Tab reaches the cards beyond it all the same, scrolling each into
// view with its ring, and a card scrolled away hands the keyboard to the list, from where Tab goes on.
TEST(LogView, TabReachesCardsOutOfViewAndGoesOnFromACardScrolledAway)
{
    Window w;
    QList<Session> sessions;
    for (int i = 0; i < 40; ++i)
        sessions.push_back(noted(skill(i % 3), now.addSecs(-1800LL * (i + 1)), 600, u"note %1"_s.arg(i)));
    w.write(sessions);
    LogView& view = w.open();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QWidget* viewport = view.list()->viewport();
    const auto inView = [&](QWidget* control) {
        const QRect shown(control->mapTo(viewport, QPoint(0, 0)), control->size());
        return viewport->rect().contains(shown);
    };

    // Back from the search: the last card's edit button, far below.
    view.searchField()->setFocus(Qt::TabFocusReason);
    QWidget* last = tab(false);
    NoteRow* lastCard = view.list()->rowAt(view.visible().last());
    ASSERT_TRUE(lastCard);
    EXPECT_EQ(last, lastCard->editButton());
    EXPECT_TRUE(inView(last));
    EXPECT_GE(accentPointsOnRing(view), 18);

    // From the top, card by card down past the first screen.
    view.searchField()->setFocus(Qt::TabFocusReason);
    for (qsizetype i = 0; i <= view.chips().size(); ++i)
        tab();
    for (int n = 0; n < 20; ++n) {
        SCOPED_TRACE(n);
        NoteRow* row = view.list()->rowAt(view.visible().at(n));
        ASSERT_TRUE(row);
        EXPECT_EQ(QApplication::focusWidget(), row->copyButton());
        EXPECT_TRUE(inView(row->copyButton()));
        EXPECT_EQ(tab(), row->editButton());
        tab();
    }
    const qsizetype twentieth = view.visible().at(20);
    ASSERT_EQ(QApplication::focusWidget(), view.list()->rowAt(twentieth)->copyButton());

    // The wheel takes the card away: the list holds the keyboard, and Tab goes on from that card.
    view.list()->verticalScrollBar()->setValue(0);
    test::processEvents();
    EXPECT_EQ(view.list()->rowAt(twentieth), nullptr);
    EXPECT_TRUE(view.list()->hasFocus());
    EXPECT_FALSE(view.searchField()->hasFocus());
    QWidget* next = tab();
    ASSERT_TRUE(view.list()->rowAt(twentieth));
    EXPECT_EQ(next, view.list()->rowAt(twentieth)->editButton());
    EXPECT_TRUE(inView(next));
}

// A note emptied by keyboard alone: the editor the edit button opens, emptied and saved, takes the card away, and Tab
// goes on from where it stood, to the card that took its place.
TEST(LogView, ANoteIsEmptiedByKeyboardAlone)
{
    KeyboardWindow w;
    ASSERT_TRUE(w.active);
    LogView& view = *w.view;
    view.searchField()->setFocus(Qt::TabFocusReason);
    for (qsizetype i = 0; i <= view.chips().size(); ++i)
        tab();
    NoteRow* newest = w.card(0);
    ASSERT_EQ(tab(), newest->editButton());
    QTest::keyClick(newest->editButton(), Qt::Key_Space);
    QTextEdit* editor = w.card(0)->editor();
    ASSERT_TRUE(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
    EXPECT_EQ(w.visibleNotes(), (QStringList { u"first"_s, u"yesterday"_s }));
    EXPECT_TRUE(view.list()->hasFocus());
    EXPECT_EQ(tab(), w.card(0)->copyButton());
    EXPECT_EQ(w.card(0)->noteText()->text(), u"first"_s);
}

// A session stopped while the window is open, among sessions dated later (a clock once set ahead, a log from another
// computer): the tracker takes it in where it belongs without copying the history for the window, the window moves
// its entries' places after it instead of reading everything again, and an edit afterwards still changes its own line.
TEST(LogView, ASessionStoppedAmongLaterOnesLeavesTheListAndItsLines)
{
    Window w;
    const Session earlier = noted(skill(0), at(2026, 3, 4, 9), 600, u"earlier"_s);
    const Session later = noted(skill(1), at(2026, 3, 20, 9), 600, u"later"_s);
    w.write({ earlier, later });
    LogView& view = w.open();
    ASSERT_EQ(w.visibleNotes(), (QStringList { u"later"_s, u"earlier"_s }));
    const LogEntry* entries = view.all().constData();
    const Session* sessions = w.tracker.allSessions().sessions().data();

    ASSERT_TRUE(w.tracker.start(w.catalogue.by(skill(2)), 0));
    w.clock.advance(25 * 60);
    ASSERT_TRUE(w.tracker.stop(StopReason::hotKey));
    test::processEvents();
    const SessionHistory after = w.tracker.allSessions();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[1].note(), QString());
    EXPECT_EQ(after.sessions().data(), sessions);
    EXPECT_EQ(view.all().constData(), entries);

    // "later" now lies a place further on: its edit changes its own line.
    NoteRow* row = view.list()->rowFor(later.id());
    ASSERT_TRUE(row);
    row->editButton()->click();
    row->editor()->setPlainText(u"later, edited"_s);
    QTest::keyClick(row->editor(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
    EXPECT_EQ(w.tracker.storageError(), std::nullopt);
    const SessionHistory edited = w.tracker.allSessions();
    EXPECT_EQ(edited[0].note(), u"earlier"_s);
    EXPECT_EQ(edited[2].note(), u"later, edited"_s);
    EXPECT_EQ(w.visibleNotes(), (QStringList { u"later, edited"_s, u"earlier"_s }));
}

// A session stopped among later ones (a log with sessions dated ahead), then its note saved from the stop card: the
// card joins the list where a fresh window shows it, no note is read again, and every card still writes its own line.
TEST(LogView, AStopCardsNoteAmongLaterSessionsJoinsWhereAFreshWindowShowsIt)
{
    Window w;
    const Session earlier = noted(skill(0), at(2026, 3, 4, 9), 600, u"earlier"_s);
    const Session later = noted(skill(1), at(2026, 3, 20, 9), 600, u"later"_s);
    w.write({ earlier, later });
    LogView& view = w.open();
    const LogEntry::ShownSkill* madeWith = view.all().at(0).shownSkill.data();

    ASSERT_TRUE(w.tracker.start(w.catalogue.by(skill(2)), 0));
    w.clock.advance(25 * 60);
    const std::optional<Session> stopped = w.tracker.stop(StopReason::hotKey);
    ASSERT_TRUE(stopped);
    test::processEvents();
    bool written = false;
    w.tracker.writeNote(TrackerCore::loggedLine(*stopped), u"stopped among them"_s,
        [&](const TrackerCore::NoteWrite& outcome) { written = outcome.change == TrackerCore::LogChange::changed; });
    ASSERT_TRUE(test::waitUntil([&] { return written && view.all().size() == 3 && view.isSettled(); }));
    test::processEvents();
    EXPECT_EQ(w.visibleNotes(), (QStringList { u"later"_s, u"stopped among them"_s, u"earlier"_s }));
    EXPECT_EQ(view.all().at(0).shownSkill.data(), madeWith);

    LogView fresh(LogView::Services {
        w.tracker, w.settings, w.clock, w.catalogue, {}, berlin, QLocale(QLocale::English, QLocale::UnitedStates) });
    fresh.resize(view.size());
    fresh.show();
    ASSERT_TRUE(test::waitUntil([&] { return fresh.isSettled(); }));
    test::processEvents();
    EXPECT_EQ(layoutOf(view), layoutOf(fresh));

    // Each card writes its own line.
    for (const QString& note : { u"later"_s, u"earlier"_s }) {
        const qsizetype entry = w.visibleNotes().indexOf(note);
        ASSERT_GE(entry, 0);
        view.beginEdit(view.visible().at(entry));
        view.list()->rowAt(view.visible().at(entry))->editor()->setPlainText(note + u", edited"_s);
        view.commitEdit(view.visible().at(entry));
        ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
    }
    QStringList logged;
    for (const Session& session : w.tracker.allSessions())
        logged << session.note();
    EXPECT_EQ(logged, (QStringList { u"earlier, edited"_s, u"stopped among them"_s, u"later, edited"_s }));
}

// Another program's lines without a note, dated among the sessions (another computer's stops synced in), come in beside
// a stop and beside an edit of ours: the list is not read again, and each card's edit still writes its own line.
TEST(LogView, LinesWithoutANoteFromElsewhereLeaveEditsOnTheirOwnLines)
{
    Window w;
    const Session first = noted(skill(0), at(2026, 3, 4, 9), 600, u"first"_s);
    const Session second = noted(skill(1), at(2026, 3, 4, 10), 600, u"second"_s);
    w.write({ first, second });
    LogView& view = w.open();
    const LogEntry* entries = view.all().constData();
    const auto appendElsewhere = [](QDateTime start) {
        QFile log(AppPaths::sessionsFile());
        ASSERT_TRUE(log.open(QIODevice::Append));
        log.write(*TrackerJson::encode(noted(skill(2), start, 300, QString())) + '\n');
    };
    const auto edit = [&](const QUuid& id, const QString& note) {
        NoteRow* row = view.list()->rowFor(id);
        ASSERT_TRUE(row);
        row->editButton()->click();
        row->editor()->setPlainText(note);
        QTest::keyClick(row->editor(), Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
        test::processEvents();
    };

    appendElsewhere(at(2026, 3, 4, 8));
    stopASession(w);
    test::processEvents();
    EXPECT_EQ(view.all().constData(), entries);
    appendElsewhere(at(2026, 3, 4, 9, 30));
    edit(first.id(), u"first, edited"_s);
    EXPECT_EQ(view.all().constData(), entries);
    edit(second.id(), u"second, edited"_s);
    EXPECT_EQ(view.all().constData(), entries);

    QStringList logged;
    for (const Session& session : w.tracker.allSessions())
        logged << session.note();
    EXPECT_EQ(logged, QStringList({ QString(), u"first, edited"_s, QString(), u"second, edited"_s, QString() }));
    EXPECT_EQ(w.visibleNotes(), (QStringList { u"second, edited"_s, u"first, edited"_s }));
    EXPECT_EQ(w.tracker.storageError(), std::nullopt);
}

// A pencil pressed on one card while another card's edit is still being written opens its editor at once, and Return
// there sends the second note at once too: the tracker names each one's line once the writes before it are made, so
// nothing waits for the first, and each saves to its own line.
TEST(LogView, APencilAndASaveWhileAnotherEditIsWrittenWaitForNothing)
{
    Window w;
    const Session first = noted(skill(0), at(2026, 3, 4, 9), 600, u"first"_s);
    const Session second = noted(skill(1), at(2026, 3, 4, 10), 600, u"second"_s);
    w.write({ first, second });
    LogView& view = w.open();

    NoteRow* row = view.list()->rowFor(second.id());
    ASSERT_TRUE(row);
    row->editButton()->click();
    row->editor()->setPlainText(u"second, edited"_s);
    HeldQueue held(w.tracker);
    QTest::keyClick(row->editor(), Qt::Key_Return);
    ASSERT_EQ(view.pendingWrites(), 1);

    row = view.list()->rowFor(first.id());
    ASSERT_TRUE(row);
    row->editButton()->click();
    EXPECT_EQ(view.editingId(), first.id());
    row = view.list()->rowFor(first.id());
    ASSERT_TRUE(row && row->isEditing());
    row->editor()->setPlainText(u"first, edited"_s);
    QTest::keyClick(row->editor(), Qt::Key_Return);
    EXPECT_EQ(view.pendingWrites(), 2);
    EXPECT_EQ(w.visibleNotes(), (QStringList { u"second, edited"_s, u"first, edited"_s }));
    held.release();
    EXPECT_FALSE(held.timedOut());

    ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
    EXPECT_EQ(w.tracker.storageError(), std::nullopt);
    const SessionHistory stored = w.tracker.allSessions();
    EXPECT_EQ(stored[0].note(), u"first, edited"_s);
    EXPECT_EQ(stored[1].note(), u"second, edited"_s);
    EXPECT_EQ(w.visibleNotes(), (QStringList { u"second, edited"_s, u"first, edited"_s }));
}

// Another program's line comes in while a card's editor is open, and the window reads the log (the tracker's notice of
// lines it took in): the card keeps its editor, its draft, the keyboard and its place on screen, wherever the line
// puts it among the cards; Return then saves the draft to the card's own line. A line that comes in while the save is
// on its way is read once it is back.
TEST(LogView, AnEditKeepsItsDraftTheKeyboardAndItsPlaceAsAnotherProgramsLineComesIn)
{
    // More cards than the window holds, the edited one in the middle: the list has room to scroll either way.
    QList<Session> sessions;
    for (int i = 0; i < 12; ++i)
        sessions.push_back(noted(skill(i % 3), at(2026, 3, 4, 8).addSecs(-3600LL * i), 600, u"note %1"_s.arg(i)));
    const Session second = noted(skill(1), at(2026, 3, 3, 20, 30), 600, u"second"_s);
    sessions.push_back(second);
    const struct {
        const char* what;
        Session line;
        bool afterReturn;
    } cases[] = {
        { "a newer line, before Return", noted(skill(1), at(2026, 3, 4, 12), 600, u"from elsewhere"_s), false },
        { "an older line, before Return", noted(skill(1), at(2026, 3, 1, 8), 600, u"from elsewhere"_s), false },
        { "a newer line, while the save is on its way", noted(skill(1), at(2026, 3, 4, 12), 600, u"from elsewhere"_s),
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        w.write(sessions);
        LogView& view = w.open();
        view.list()->scrollToEntry(second.id());
        view.list()->verticalScrollBar()->setValue(view.list()->verticalScrollBar()->value() + 60);
        test::processEvents();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        NoteRow* row = view.list()->rowFor(second.id());
        ASSERT_TRUE(row);
        row->editButton()->click();
        row = view.list()->rowFor(second.id());
        ASSERT_TRUE(row && row->isEditing());
        QTest::keyClicks(row->editor(), u" and mine"_s);
        ASSERT_TRUE(row->editor()->hasFocus());
        const int shownAt = row->y();
        std::optional<HeldQueue> held;
        if (c.afterReturn) {
            held.emplace(w.tracker);
            QTest::keyClick(row->editor(), Qt::Key_Return);
        }

        appendElsewhere(c.line);
        w.tracker.notifySessionsChanged();
        if (held) {
            test::processEvents();
            // Shown again meanwhile, it reads nothing either: the card shows the note on its way.
            view.hide();
            view.show();
            test::processEvents();
            EXPECT_EQ(view.all().size(), 13) << "read while the save was on its way";
            EXPECT_TRUE(w.visibleNotes().contains(u"second and mine"_s));
            held->release();
            ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
        }
        ASSERT_TRUE(test::waitUntil([&] { return view.all().size() == 14; }));
        if (!c.afterReturn) {
            EXPECT_EQ(view.editingId(), second.id());
            EXPECT_EQ(view.draft(), u"second and mine"_s);
            NoteRow* edited = view.list()->rowAt(*view.editingEntry());
            ASSERT_TRUE(edited);
            EXPECT_EQ(edited, row);
            EXPECT_TRUE(edited->isEditing());
            EXPECT_EQ(edited->editor()->toPlainText(), u"second and mine"_s);
            EXPECT_TRUE(edited->editor()->hasFocus());
            EXPECT_EQ(edited->y(), shownAt);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
        }
        QStringList stored;
        for (const Session& session : w.tracker.allSessions())
            stored << session.note();
        EXPECT_TRUE(stored.contains(u"second and mine"_s)) << stored.join(u", "_s).toStdString();
        EXPECT_FALSE(stored.contains(u"second"_s));
        EXPECT_TRUE(w.visibleNotes().contains(u"second and mine"_s));
        EXPECT_TRUE(w.visibleNotes().contains(u"from elsewhere"_s));
        EXPECT_EQ(w.tracker.storageError(), std::nullopt);
    }
}

// A save that fails (the disk full) after another card's editor opened leaves its draft on its own card, in place of
// the note, with why; the other editor keeps its draft and the keyboard. The card's copy button copies the draft and
// its pencil brings it back to the editor, with why, where Return saves it once the disk takes it; Escape lets it go.
TEST(LogView, ASaveThatFailsWhileAnotherCardIsEditedStaysOnItsCard)
{
    for (const bool lettingGo : { false, true }) {
        SCOPED_TRACE(lettingGo ? "let go" : "saved again");
        Window w;
        const Session first = noted(skill(0), at(2026, 3, 4, 9), 600, u"first"_s);
        const Session second = noted(skill(1), at(2026, 3, 4, 10), 600, u"second"_s);
        w.write({ first, second });
        LogView& view = w.open();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        NoteRow* row = view.list()->rowFor(second.id());
        row->editButton()->click();
        view.list()->rowFor(second.id())->editor()->setPlainText(u"mine"_s);
        {
            FileSizeLimit limit(16);
            HeldQueue held(w.tracker);
            QTest::keyClick(view.list()->rowFor(second.id())->editor(), Qt::Key_Return);
            // Another card's pencil before the failure comes back.
            view.list()->rowFor(first.id())->editButton()->click();
            QTest::keyClicks(view.list()->rowFor(first.id())->editor(), u" too"_s);
            held.release();
            ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
            test::processEvents();
        }
        ASSERT_TRUE(w.tracker.storageError());
        EXPECT_EQ(w.tracker.allSessions().last().note(), u"second"_s);
        // The other editor as it was.
        EXPECT_EQ(view.editingId(), first.id());
        EXPECT_EQ(view.draft(), u"first too"_s);
        NoteRow* editing = view.list()->rowFor(first.id());
        ASSERT_TRUE(editing && editing->isEditing());
        EXPECT_TRUE(editing->editor()->hasFocus());
        // The draft on its card, with why.
        const qsizetype entry = std::find_if(view.all().cbegin(), view.all().cend(), [&](const LogEntry& e) {
            return e.id == second.id();
        }) - view.all().cbegin();
        EXPECT_EQ(view.all().at(entry).note(), u"second"_s);
        EXPECT_EQ(view.keptDraft(entry), u"mine"_s);
        row = view.list()->rowFor(second.id());
        ASSERT_TRUE(row);
        EXPECT_FALSE(row->isEditing());
        EXPECT_EQ(row->noteText()->text(), u"mine"_s);
        EXPECT_TRUE(row->failureLabel()->isVisibleTo(row));
        EXPECT_EQ(row->failureLabel()->text(), *w.tracker.storageError());
        EXPECT_GE(row->height(), row->heightForWidth(row->width()));
        view.copyNote(entry);
        EXPECT_EQ(w.copied.last(), u"mine"_s);

        row->editButton()->click();
        row = view.list()->rowFor(second.id());
        ASSERT_TRUE(row && row->isEditing());
        EXPECT_EQ(row->editor()->toPlainText(), u"mine"_s);
        EXPECT_EQ(view.failure(), w.tracker.storageError());
        EXPECT_TRUE(row->failureLabel()->isVisibleTo(row));
        if (lettingGo) {
            QTest::keyClick(row->editor(), Qt::Key_Escape);
            EXPECT_EQ(view.keptDraft(entry), std::nullopt);
            EXPECT_EQ(view.list()->rowFor(second.id())->noteText()->text(), u"second"_s);
            EXPECT_FALSE(view.list()->rowFor(second.id())->failureLabel()->isVisibleTo(row));
            continue;
        }
        QTest::keyClick(row->editor(), Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
        EXPECT_EQ(w.tracker.allSessions().last().note(), u"mine"_s);
        EXPECT_EQ(view.keptDraft(entry), std::nullopt);
        EXPECT_EQ(view.list()->rowFor(second.id())->noteText()->text(), u"mine"_s);
    }
}

// A save that meets another program's change of its note comes back to a card the search then hides (the search found
// the draft, not their note): why shows above the list, where the user looks, with "Clear the filters", which shows
// the card with its editor and the keyboard in it.
TEST(LogView, AWarningOnACardTheSearchHidesShowsAboveTheList)
{
    Window w;
    const Session first = noted(skill(0), at(2026, 3, 4, 9), 600, u"first"_s);
    const Session second = noted(skill(1), at(2026, 3, 4, 10), 600, u"second"_s);
    w.write({ first, second });
    LogView& view = w.open();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    EXPECT_TRUE(view.hiddenFailureBar()->isHidden());
    view.list()->rowFor(second.id())->editButton()->click();
    view.list()->rowFor(second.id())->editor()->setPlainText(u"a quokka"_s);
    w.write({ first, second.withNote(u"theirs"_s) });
    {
        HeldQueue held(w.tracker);
        QTest::keyClick(view.list()->rowFor(second.id())->editor(), Qt::Key_Return);
        view.setQuery(u"quokka"_s);
        ASSERT_EQ(w.visibleNotes(), QStringList { u"a quokka"_s });
    }
    ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0 && view.editingId(); }));
    test::processEvents();
    EXPECT_EQ(view.editingId(), second.id());
    EXPECT_EQ(view.draft(), u"a quokka"_s);
    EXPECT_EQ(w.visibleNotes(), QStringList());
    EXPECT_TRUE(view.hiddenFailureBar()->isVisible());
    EXPECT_EQ(view.hiddenFailureLabel()->text(), LogView::changedElsewhereText());
    EXPECT_EQ(view.showHiddenFailureButton()->text(), u"Clear the filters"_s);
    EXPECT_GE(view.hiddenFailureLabel()->height(),
        view.hiddenFailureLabel()->heightForWidth(view.hiddenFailureLabel()->width()));

    // By keyboard too: Tab from the search reaches its button.
    view.searchField()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(view.searchField(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view.showHiddenFailureButton());

    view.showHiddenFailureButton()->click();
    EXPECT_EQ(view.query(), QString());
    EXPECT_FALSE(view.hiddenFailureBar()->isVisible());
    NoteRow* row = view.list()->rowFor(second.id());
    ASSERT_TRUE(row && row->isEditing());
    EXPECT_TRUE(row->editor()->hasFocus());
    EXPECT_EQ(row->editor()->toPlainText(), u"a quokka"_s);
    EXPECT_EQ(row->failureLabel()->text(), LogView::changedElsewhereText());
}

// Another program adds a session dated before every other while the window is open, and a read takes it in at the
// front of the history, moving every place: the window holds no history then (nothing is copied), and a pencil looks
// its card's line up, so the edit is saved to its own line; the list then shows the other program's note too.
TEST(LogView, AnEditAfterAnotherProgramMovedThePlacesSavesToItsOwnLine)
{
    Window w;
    const Session first = noted(skill(0), at(2026, 3, 4, 9), 600, u"first"_s);
    const Session second = noted(skill(1), at(2026, 3, 4, 10), 600, u"second"_s);
    w.write({ first, second });
    LogView& view = w.open();
    const Session* sessions = w.tracker.allSessions().sessions().data();
    {
        QFile log(AppPaths::sessionsFile());
        ASSERT_TRUE(log.open(QIODevice::Append));
        log.write(*TrackerJson::encode(noted(skill(2), at(2026, 3, 1, 9), 600, u"from elsewhere"_s)) + '\n');
    }
    ASSERT_EQ(w.tracker.allSessions()[0].note(), u"from elsewhere"_s);
    EXPECT_EQ(w.tracker.allSessions().sessions().data(), sessions);

    NoteRow* row = view.list()->rowFor(second.id());
    ASSERT_TRUE(row);
    row->editButton()->click();
    EXPECT_EQ(view.editingId(), second.id());
    row = view.list()->rowFor(second.id());
    ASSERT_TRUE(row && row->isEditing());
    row->editor()->setPlainText(u"second, edited"_s);
    QTest::keyClick(row->editor(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return view.pendingWrites() == 0; }));
    EXPECT_EQ(w.tracker.storageError(), std::nullopt);
    QStringList stored;
    for (const Session& s : w.tracker.allSessions())
        stored << s.note();
    EXPECT_EQ(stored, (QStringList { u"from elsewhere"_s, u"first"_s, u"second, edited"_s }));
    EXPECT_TRUE(test::waitUntil([&] { return view.all().size() == 3; }));
    EXPECT_EQ(w.visibleNotes(), (QStringList { u"second, edited"_s, u"first"_s, u"from elsewhere"_s }));
}
