#include "AppModelRig.h"

#include "closing/StopSummaryController.h"
#include "panel/CommandCenterView.h"
#include "panel/QuietTextButton.h"
#include "shell/AppDelegate.h"
#include "shell/RecoveryNoticeController.h"
#include "support/HostileFiles.h"
#include "support/NoRoomLeft.h"
#include "tracking/KeptNotes.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

// The model with the real stop card on the rig's corner and a fixed screen; the card's automatic close is captured.
struct StopCardRig {
    StopCardRig()
    {
        rig.stopCard = &card;
        rig.launch();
    }
    ~StopCardRig()
    {
        rig.model.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void stopAfter(qint64 seconds)
    {
        rig.model->toggleForvale();
        rig.work(seconds);
        rig.model->toggleForvale();
    }
    QLineEdit* field() const { return card.panel() ? card.panel()->noteField() : nullptr; }
    // The tries of kept notes waiting to run after `delay`.
    int retries(std::chrono::milliseconds delay = AppModel::stopNoteRetryDelay) const
    {
        return int(std::count_if(
            rig.delayed.cbegin(), rig.delayed.cend(), [&](const auto& step) { return step.delay == delay; }));
    }
    // The note's write is done and its outcome is in.
    void settle()
    {
        rig.model->tracker().drainPendingIO();
        QCoreApplication::processEvents();
    }
    // The kept notes as the panel words them, oldest first.
    QStringList kept() const
    {
        QStringList texts;
        for (const AppModel::KeptNote& note : rig.model->keptNotes())
            texts.append(AppModel::keptNoteText(note));
        return texts;
    }
    QString noteOf(const QUuid& id) const
    {
        for (const Session& session : rig.logged()) {
            if (session.id() == id)
                return session.note();
        }
        return u"<missing>"_s;
    }

    test::AppModelRig rig;
    std::vector<std::function<void()>> autoCloses;
    StopSummaryController card { StopSummaryController::Services {
        rig.settings,
        rig.workspace,
        &rig.slot,
        [] { return std::optional(QRect(0, 24, 1440, 876)); },
        [this](std::chrono::milliseconds, std::function<void()> step) { autoCloses.push_back(std::move(step)); },
    } };
};

} // namespace

TEST(StopCardWiring, EachCardsNoteLandsInItsOwnSession)
{
    StopCardRig stopCard;
    stopCard.stopAfter(300);
    ASSERT_NE(stopCard.field(), nullptr);
    const QUuid first = stopCard.rig.logged().last().id();
    QTest::keyClicks(stopCard.field(), u"Sketched the importer"_s);

    // A second session stopped before the first card was closed: its card replaces the first, which keeps its note.
    stopCard.stopAfter(600);
    const QUuid second = stopCard.rig.logged().last().id();
    ASSERT_NE(first, second);
    EXPECT_EQ(stopCard.noteOf(first), u"Sketched the importer"_s);

    QTest::keyClicks(stopCard.field(), u"  Wired the parser "_s);
    QTest::keyClick(stopCard.field(), Qt::Key_Return);
    stopCard.settle();
    EXPECT_EQ(stopCard.card.panel(), nullptr);
    EXPECT_EQ(stopCard.noteOf(second), u"Wired the parser"_s);
    EXPECT_EQ(stopCard.noteOf(first), u"Sketched the importer"_s);
}

// The practice session is not in the log: its card's note goes nowhere, also when the card of a real session replaces
// it, and the real card's note still lands in its own session.
TEST(StopCardWiring, APracticeCardsNoteIsDroppedWhenARealCardReplacesIt)
{
    StopCardRig stopCard;
    stopCard.rig.model->beginPracticeSession();
    stopCard.stopAfter(90);
    ASSERT_NE(stopCard.field(), nullptr);
    EXPECT_TRUE(stopCard.rig.logged().isEmpty());
    QTest::keyClicks(stopCard.field(), u"Tried the capsule"_s);

    stopCard.rig.model->endPracticeStep();
    stopCard.stopAfter(300);
    ASSERT_EQ(stopCard.rig.logged().size(), 1);
    EXPECT_FALSE(stopCard.rig.model->lastActionNote()) << "nothing failed: the practice note was never written";
    QTest::keyClicks(stopCard.field(), u"Real work"_s);
    QTest::keyClick(stopCard.field(), Qt::Key_Return);
    EXPECT_EQ(stopCard.rig.logged().last().note(), u"Real work"_s);
}

TEST(StopCardWiring, UntouchedCardClosesByItselfAndWritesNothing)
{
    StopCardRig stopCard;
    stopCard.stopAfter(300);
    ASSERT_EQ(stopCard.autoCloses.size(), 1u);
    stopCard.autoCloses.front()();
    EXPECT_EQ(stopCard.card.panel(), nullptr);
    EXPECT_EQ(stopCard.rig.logged().last().note(), QString());
}

TEST(StopCardWiring, QuittingWithACardUpSavesWhatWasTyped)
{
    StopCardRig stopCard;
    stopCard.stopAfter(300);
    QTest::keyClicks(stopCard.field(), u"Half done"_s);
    stopCard.rig.model->quit();
    EXPECT_EQ(stopCard.rig.terminateCalls, 1);
    EXPECT_EQ(stopCard.rig.logged().last().note(), u"Half done"_s);
}

// A note that cannot be written is never dropped: the card stays with it and why, and the panel says the note failed
// (not the hours). Saved again once the disk has room, it is written and the card closes; the panel's failure goes.
TEST(StopCardWiring, ANoteThatCannotBeWrittenStaysOnTheCardUntilItIs)
{
    StopCardRig stopCard;
    stopCard.stopAfter(300);
    const QUuid id = stopCard.rig.logged().last().id();
    QTest::keyClicks(stopCard.field(), u"Kept"_s);
    const QString told = u"The session was saved, but its note could not be added. Check available disk space and "
                         "folder permissions, then try again. (sessions.jsonl: File too large)"_s;
    {
        const test::NoRoomLeft full;
        QTest::keyClick(stopCard.field(), Qt::Key_Return);
        stopCard.settle();
    }
    ASSERT_NE(stopCard.card.panel(), nullptr);
    EXPECT_EQ(stopCard.card.panel()->note(), u"Kept"_s);
    EXPECT_EQ(stopCard.card.panel()->problem(), told);
    EXPECT_EQ(stopCard.card.panel()->privacyLine(), u"Not saved yet. Closing keeps it to add later."_s);
    EXPECT_EQ(stopCard.rig.noteText(), told);
    EXPECT_EQ(stopCard.noteOf(id), QString());

    QTest::keyClick(stopCard.field(), Qt::Key_Return);
    stopCard.settle();
    EXPECT_EQ(stopCard.card.panel(), nullptr);
    EXPECT_EQ(stopCard.noteOf(id), u"Kept"_s);
    EXPECT_FALSE(stopCard.rig.noteText());
}

// The user may let a note that cannot be written go: cleared, the card closes and nothing is written.
TEST(StopCardWiring, ANoteForASessionGoneFromTheLogCanBeLetGo)
{
    StopCardRig stopCard;
    stopCard.stopAfter(300);
    QTest::keyClicks(stopCard.field(), u"Lost?"_s);
    QFile::remove(AppPaths::sessionsFile());
    stopCard.card.panel()->doneButton()->click();
    stopCard.settle();
    ASSERT_NE(stopCard.card.panel(), nullptr);
    EXPECT_EQ(stopCard.card.panel()->problem(), AppModel::sessionGoneText());
    EXPECT_EQ(stopCard.card.panel()->privacyLine(), u"Not saved."_s);
    EXPECT_EQ(stopCard.rig.noteText(), AppModel::sessionGoneText());

    stopCard.field()->clear();
    stopCard.card.panel()->doneButton()->click();
    stopCard.settle();
    EXPECT_EQ(stopCard.card.panel(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(AppPaths::sessionsFile()));
}

// With room for a stop's line but none for a copy of the log, a note saved on the card fails and the card stays.
// Stopping the next session replaces that card: the note, which cannot be written either, is kept and the panel says
// so. It is written once the log takes it: at the next write that goes through, or by the try made later; then the
// panel's failure goes.
TEST(StopCardWiring, AReplacedCardsNoteThatCannotBeWrittenIsKeptUntilTheLogTakesIt)
{
    for (const bool byRetry : { false, true }) {
        SCOPED_TRACE(byRetry ? "by the try made later" : "by a later start and stop");
        StopCardRig stopCard;
        stopCard.stopAfter(300);
        const QUuid first = stopCard.rig.logged().last().id();
        const qint64 oneLine = QFileInfo(AppPaths::sessionsFile()).size();
        QTest::keyClicks(stopCard.field(), u"Kept for later"_s);
        {
            const test::NoRoomLeft full;
            QTest::keyClick(stopCard.field(), Qt::Key_Return);
            stopCard.settle();
        }
        ASSERT_NE(stopCard.card.panel(), nullptr);
        EXPECT_FALSE(stopCard.card.panel()->problem().isEmpty());
        {
            const test::NoRoomLeft nearlyFull(rlim_t(2 * oneLine + 1));
            stopCard.stopAfter(300);
            ASSERT_EQ(QFileInfo(AppPaths::sessionsFile()).size(), 2 * oneLine) << "the stop's line went in";
            stopCard.settle();
        }
        ASSERT_NE(stopCard.card.panel(), nullptr);
        EXPECT_EQ(stopCard.card.panel()->note(), QString()) << "the second session's card";
        EXPECT_EQ(stopCard.noteOf(first), QString());
        const QString told = TrackerCore::storageErrorText(FileError { EFBIG, u"sessions.jsonl: File too large"_s },
                                 TrackerCore::StorageTask::note)
            + u' ' + AppModel::noteKeptText();
        EXPECT_EQ(stopCard.rig.noteText(), told);

        if (byRetry) {
            EXPECT_EQ(stopCard.retries(), 1);
            {
                // Still no room: kept, the panel as it was, told no more, and the next try waits twice as long.
                const test::NoRoomLeft full;
                QSignalSpy toldOutOfSight(stopCard.rig.model.get(), &AppModel::failedOutOfSight);
                stopCard.rig.runDelayed();
                stopCard.settle();
                EXPECT_TRUE(toldOutOfSight.isEmpty());
            }
            EXPECT_EQ(stopCard.noteOf(first), QString());
            EXPECT_EQ(stopCard.rig.noteText(), told);
            EXPECT_EQ(stopCard.retries(2 * AppModel::stopNoteRetryDelay), 1);
            stopCard.rig.runDelayed();
        } else {
            stopCard.stopAfter(300);
        }
        stopCard.settle();
        EXPECT_EQ(stopCard.noteOf(first), u"Kept for later"_s);
        EXPECT_FALSE(stopCard.rig.noteText());
        EXPECT_FALSE(stopCard.rig.tracker().storageError());
    }
}

// A card replaced before its note was saved never writes that note over one another program gave the session
// meanwhile: the panel shows the note kept, and the other one stays.
TEST(StopCardWiring, AReplacedCardsNoteNeverGoesOverANoteWrittenElsewhere)
{
    StopCardRig stopCard;
    stopCard.stopAfter(300);
    const Session logged = stopCard.rig.logged().last();
    QTest::keyClicks(stopCard.field(), u"Mine"_s);
    {
        QFile file(AppPaths::sessionsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(*TrackerJson::encode(logged.withNote(u"From the other machine"_s)) + '\n');
    }
    stopCard.stopAfter(300);
    stopCard.settle();
    EXPECT_EQ(stopCard.noteOf(logged.id()), u"From the other machine"_s);
    EXPECT_EQ(stopCard.kept(), QStringList { AppModel::noteNotWrittenOverText(u"Mine"_s) });
    EXPECT_FALSE(stopCard.rig.noteText());
    EXPECT_EQ(stopCard.retries(), 0);
}

// On a card whose note cannot be written, the close button closes the card and the panel says what became of the
// note: kept while something other than a file stands in the log's place, and written once the file is back (the
// panel's failure going with it); or, its line taken out of the log by another program, kept and shown in the panel
// with why.
TEST(StopCardWiring, TheCloseButtonClosesACardWhoseNoteCannotBeWrittenAndSaysWhatBecameOfIt)
{
    const QString log = AppPaths::sessionsFile();
    const QString aside = log + u".aside"_s;
    const struct {
        const char* what;
        std::function<void()> spoil;
        std::function<void()> mend; // none: the note has nowhere to go
        QString why;
        QString line;
        QString told;
        std::optional<QString> header;
        QString kept;
    } cases[] = {
        { "a pipe in the log's place",
            [&] {
                ASSERT_TRUE(QFile::rename(log, aside));
                ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
            },
            [&] {
                ASSERT_TRUE(QFile::remove(log));
                ASSERT_TRUE(QFile::rename(aside, log));
            },
            TrackerCore::storageErrorText(FileError::notRegularFile(log, false), TrackerCore::StorageTask::note),
            u"Not saved yet. Closing keeps it to add later."_s,
            TrackerCore::storageErrorText(FileError::notRegularFile(log, false), TrackerCore::StorageTask::note) + u' '
                + AppModel::noteKeptText(),
            TrackerCore::storageErrorText(FileError::notRegularFile(log, false), TrackerCore::StorageTask::note) + u' '
                + AppModel::noteKeptText(),
            u"Kept until the log can take it: “Tidied the parser”."_s },
        { "its line taken out by another program",
            [&] {
                QFile file(log);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            },
            {}, AppModel::sessionGoneText(), u"Not saved."_s,
            u"Your note wasn’t added because its session is no longer in the log: “Tidied the parser”."_s, std::nullopt,
            u"Your note wasn’t added because its session is no longer in the log: “Tidied the parser”."_s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StopCardRig stopCard;
        stopCard.stopAfter(300);
        const QUuid id = stopCard.rig.logged().last().id();
        QTest::keyClicks(stopCard.field(), u"Tidied the parser "_s);
        c.spoil();
        QTest::keyClick(stopCard.field(), Qt::Key_Return);
        stopCard.settle();
        StopSummaryView* view = stopCard.card.panel();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->problem(), c.why);
        EXPECT_EQ(view->privacyLine(), c.line);

        QSignalSpy toldOutOfSight(stopCard.rig.model.get(), &AppModel::failedOutOfSight);
        view->findChild<QPushButton*>(u"close"_s)->click();
        stopCard.settle();
        EXPECT_EQ(stopCard.card.panel(), nullptr);
        EXPECT_EQ(stopCard.rig.noteText(), c.header);
        EXPECT_EQ(stopCard.kept(), QStringList { c.kept });
        ASSERT_EQ(toldOutOfSight.size(), 1) << "nothing of ours need be in sight";
        EXPECT_EQ(toldOutOfSight.at(0).at(0).toString(), c.told);
        if (!c.mend) {
            EXPECT_EQ(stopCard.retries(), 0) << "nothing is tried again";
            continue;
        }
        c.mend();
        stopCard.rig.runDelayed();
        stopCard.settle();
        EXPECT_EQ(stopCard.noteOf(id), u"Tidied the parser"_s);
        EXPECT_FALSE(stopCard.rig.noteText());
        EXPECT_TRUE(stopCard.kept().isEmpty());
        EXPECT_FALSE(stopCard.rig.tracker().storageError());
    }
}

// A note let go (cleared, then the card closed) after it failed leaves the failure in the panel only until a write goes
// through once the log's place is mended: here a note edited as "Your notes" does.
TEST(StopCardWiring, TheFailureOfANoteLetGoLeavesThePanelOnceAWriteGoesThrough)
{
    StopCardRig stopCard;
    stopCard.stopAfter(300);
    const QUuid id = stopCard.rig.logged().last().id();
    const QString log = AppPaths::sessionsFile();
    const QString aside = log + u".aside"_s;
    QTest::keyClicks(stopCard.field(), u"Not this one"_s);
    ASSERT_TRUE(QFile::rename(log, aside));
    ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
    QTest::keyClick(stopCard.field(), Qt::Key_Return);
    stopCard.settle();
    const QString why
        = TrackerCore::storageErrorText(FileError::notRegularFile(log, false), TrackerCore::StorageTask::note);
    ASSERT_EQ(stopCard.rig.noteText(), why);
    stopCard.field()->clear();
    stopCard.card.panel()->doneButton()->click();
    stopCard.settle();
    EXPECT_EQ(stopCard.card.panel(), nullptr);
    EXPECT_EQ(stopCard.rig.noteText(), why);

    ASSERT_TRUE(QFile::remove(log));
    ASSERT_TRUE(QFile::rename(aside, log));
    EXPECT_EQ(stopCard.rig.noteText(), why) << "nothing was written yet";
    ASSERT_TRUE(stopCard.rig.tracker().updateNote(id, u"Written in the notes"_s));
    stopCard.settle();
    EXPECT_FALSE(stopCard.rig.noteText());
    EXPECT_FALSE(stopCard.rig.tracker().storageError());
}

// Return on the card hands the note to the tracker's queue and comes back at once: here the queue is held up by
// earlier work, which a window waiting for the write would never let finish in time. The card waits, taking no more
// input, and closes once the note is written.
TEST(StopCardWiring, TheNoteIsWrittenWithoutHoldingUpTheCard)
{
    StopCardRig stopCard;
    stopCard.stopAfter(300);
    const QUuid id = stopCard.rig.logged().last().id();
    std::promise<void> release;
    std::future<void> released = release.get_future();
    std::atomic<bool> heldTooLong = false;
    stopCard.rig.model->tracker().ioQueue().async(
        [&] { heldTooLong = released.wait_for(std::chrono::seconds(5)) == std::future_status::timeout; });
    QTest::keyClicks(stopCard.field(), u"Written later"_s);
    QTest::keyClick(stopCard.field(), Qt::Key_Return);
    ASSERT_NE(stopCard.card.panel(), nullptr);
    EXPECT_TRUE(stopCard.card.panel()->isSaving());
    release.set_value();
    stopCard.settle();
    EXPECT_FALSE(heldTooLong) << "the window waited for the write";
    EXPECT_EQ(stopCard.card.panel(), nullptr);
    EXPECT_EQ(stopCard.noteOf(id), u"Written later"_s);
    EXPECT_FALSE(stopCard.rig.noteText());
}

// Another program changed the session's line after it was logged. The user's fresh note still lands in it unless
// that change was to the note itself: then the card keeps the typed note and says so, and saving it again writes it
// over the other note. Whatever else the other program changed stays.
TEST(StopCardWiring, ANoteGoesToItsLineChangedElsewhereUnlessItsNoteChanged)
{
    const struct {
        const char* what;
        std::function<Session(const Session&)> change;
        bool isRefused;
    } cases[] = {
        { "its skill changed",
            [](const Session& s) {
                return Session(
                    s.id(), u"writing"_s, s.startedAt(), s.endedAt(), s.activeSeconds(), s.note(), s.source());
            },
            false },
        { "its note written elsewhere", [](const Session& s) { return s.withNote(u"From the other machine"_s); },
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StopCardRig stopCard;
        stopCard.stopAfter(300);
        const Session logged = stopCard.rig.logged().last();
        const Session elsewhere = c.change(logged);
        QFile file(AppPaths::sessionsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(*TrackerJson::encode(elsewhere) + '\n');
        file.close();
        QTest::keyClicks(stopCard.field(), u"Mine"_s);
        QTest::keyClick(stopCard.field(), Qt::Key_Return);
        stopCard.settle();
        if (c.isRefused) {
            ASSERT_NE(stopCard.card.panel(), nullptr);
            EXPECT_EQ(stopCard.noteOf(logged.id()), u"From the other machine"_s);
            EXPECT_EQ(stopCard.card.panel()->note(), u"Mine"_s);
            EXPECT_EQ(stopCard.card.panel()->problem(), AppModel::noteChangedElsewhereText());
            QTest::keyClick(stopCard.field(), Qt::Key_Return);
            stopCard.settle();
        }
        EXPECT_EQ(stopCard.card.panel(), nullptr);
        ASSERT_EQ(stopCard.rig.logged().size(), 1);
        EXPECT_EQ(stopCard.rig.logged().last(), elsewhere.withNote(u"Mine"_s));
        EXPECT_FALSE(stopCard.rig.noteText());
    }
}

namespace {

// Room for the kept notes' small file but not for a copy of a log of more lines than `fillLog` puts before the rig's
// own: a disk nearly full, on which a note's rewrite fails.
constexpr rlim_t roomForKeptNotes = 2048;

// Sessions of another day ahead of what the rig logs, as another program appends them.
void fillLog(int lines)
{
    QByteArray bytes;
    const QDateTime end(QDate(2020, 6, 1), QTime(10, 0), QTimeZone::utc());
    for (int i = 0; i < lines; ++i) {
        bytes += *TrackerJson::encode(Session(QUuid::createUuid(), u"building"_s, end.addSecs(i * 3600 - 1800),
                     end.addSecs(i * 3600), 1800, u"earlier "_s + QString::number(i), Session::sourceManual))
            + '\n';
    }
    QFile log(AppPaths::sessionsFile());
    ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Append));
    ASSERT_EQ(log.write(bytes), bytes.size());
}

// How many lines of the log carry this note.
int linesWithNote(const QString& note)
{
    QFile log(AppPaths::sessionsFile());
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const std::optional<Session> session = TrackerJson::decodeSession(line);
        count += session && session->note() == note;
    }
    return count;
}

std::optional<QList<KeptNotes::Note>> keptOnDisk()
{
    QFile file(AppPaths::keptNotesFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return KeptNotes::decode(file.readAll());
}

// The kept notes' texts in the file, or "<no file>".
QStringList keptTextsOnDisk()
{
    const std::optional<QList<KeptNotes::Note>> kept = keptOnDisk();
    if (!kept)
        return { u"<no file>"_s };
    QStringList texts;
    for (const KeptNotes::Note& note : *kept)
        texts.append(note.text);
    return texts;
}

// Rewrites the log as another program would: each line as `change` gives it back, none where it gives nothing.
void rewriteLogElsewhere(const std::function<std::optional<Session>(const Session&)>& change)
{
    QFile log(AppPaths::sessionsFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QByteArray bytes;
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (const std::optional<Session> session = TrackerJson::decodeSession(line)) {
            if (const std::optional<Session> changed = change(*session))
                bytes += *TrackerJson::encode(*changed) + '\n';
        }
    }
    log.close();
    ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(log.write(bytes), bytes.size());
}

// The panel as the application shows the model, its kept notes' buttons bound to the model's operations.
struct PanelOnModel {
    PanelOnModel(AppModel& model, AppSettings& settings)
        : model(model)
        , settings(settings)
        , view([&model] {
            CommandCenterActions actions;
            actions.replaceWithKeptNote = [&model](quint64 key) { model.replaceWithKeptNote(key); };
            actions.letKeptNoteGo = [&model](quint64 key) { model.letKeptNoteGo(key); };
            return actions;
        }())
    {
        refresh();
    }
    void refresh() { view.setState(AppDelegate::commandCenterState(model, settings)); }
    // The kept notes' texts on the panel, top to bottom.
    QStringList shown() const
    {
        QStringList texts;
        for (const QLabel* label : view.findChildren<QLabel*>(u"keptNoteText"_s)) {
            if (label->isVisibleTo(&view))
                texts.append(label->text());
        }
        return texts;
    }
    // The first kept note's button of that name; none when it offers none.
    QuietTextButton* button(const QString& name) const
    {
        for (QuietTextButton* button : view.findChildren<QuietTextButton*>(name)) {
            if (button->isVisibleTo(&view))
                return button;
        }
        return nullptr;
    }

    AppModel& model;
    AppSettings& settings;
    CommandCenterView view;
};

} // namespace

// A closed card's note that the log cannot take is on disk at once, so neither a quit nor the process killed loses
// it, and a card up at quit whose note the log cannot take leaves it there too: the next launch writes it into its
// session, once, and lets the kept notes' file go.
TEST(StopCardWiring, AKeptNoteOutlivesTheApplicationAndGoesInOnceAtTheNextLaunch)
{
    enum class End { quit, killed, quitWithTheCardUp };
    for (const End end : { End::quit, End::killed, End::quitWithTheCardUp }) {
        SCOPED_TRACE(end == End::quit ? "quit" : end == End::killed ? "killed" : "quit with the card up");
        const bool quits = end != End::killed;
        StopCardRig stopCard;
        fillLog(16);
        stopCard.stopAfter(300);
        const QUuid id = stopCard.rig.logged().last().id();
        ASSERT_GT(QFileInfo(AppPaths::sessionsFile()).size(), qint64(roomForKeptNotes));
        QTest::keyClicks(stopCard.field(), u"Kept across launches"_s);
        {
            const test::NoRoomLeft nearlyFull(roomForKeptNotes);
            if (end != End::quitWithTheCardUp) {
                stopCard.card.closeSavingNote();
                stopCard.settle();
                EXPECT_EQ(stopCard.noteOf(id), QString());
                const std::optional<QList<KeptNotes::Note>> kept = keptOnDisk();
                ASSERT_TRUE(kept);
                ASSERT_EQ(kept->size(), 1);
                EXPECT_EQ(kept->first().line, TrackerCore::loggedLine(stopCard.rig.logged().last()));
                EXPECT_EQ(kept->first().text, u"Kept across launches"_s);
            }
            if (quits) {
                QSignalSpy lost(stopCard.rig.model.get(), &AppModel::notesLostAtQuit);
                stopCard.rig.model->quit();
                EXPECT_EQ(stopCard.rig.terminateCalls, 1);
                EXPECT_TRUE(lost.isEmpty());
                ASSERT_TRUE(keptOnDisk());
                EXPECT_EQ(keptOnDisk()->size(), 1);
            }
            stopCard.rig.model.reset();
        }

        stopCard.rig.launch();
        stopCard.settle();
        EXPECT_EQ(stopCard.noteOf(id), u"Kept across launches"_s);
        EXPECT_EQ(linesWithNote(u"Kept across launches"_s), 1);
        EXPECT_FALSE(QFileInfo::exists(AppPaths::keptNotesFile()));
        EXPECT_FALSE(stopCard.rig.noteText());
    }
}

// Where the note cannot be kept for later either, the user is told at quit, with the note itself and why in the words
// the log's same failure gets, while it can still be read.
TEST(StopCardWiring, ANoteThatCannotBeKeptForLaterEitherIsToldAtQuitWithWhy)
{
    const struct {
        const char* what;
        bool isFolderInTheWay; // else no room at all
        QString told;
    } cases[] = {
        { "no room at all", false,
            u"Your note couldn’t be added to its session or kept for later. Check available disk space and folder "
            "permissions, then try again. (kept-notes.json: File too large) Once Forvale quits, it is lost: "
            "“Nowhere to go”."_s },
        { "a folder in the kept notes' place", true,
            u"Your note couldn’t be added to its session or kept for later because something other than a file "
            "stands at kept-notes.json; move it out of the way, then try again. Once Forvale quits, it is lost: "
            "“Nowhere to go”."_s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StopCardRig stopCard;
        fillLog(16);
        stopCard.stopAfter(300);
        QTest::keyClicks(stopCard.field(), u"Nowhere to go"_s);
        if (c.isFolderInTheWay)
            ASSERT_TRUE(QDir().mkpath(AppPaths::keptNotesFile() + u"/inside"_s));
        {
            const test::NoRoomLeft full(c.isFolderInTheWay ? roomForKeptNotes : 0);
            stopCard.card.closeSavingNote();
            stopCard.settle();
            EXPECT_FALSE(QFileInfo(AppPaths::keptNotesFile()).isFile());
            QSignalSpy lost(stopCard.rig.model.get(), &AppModel::notesLostAtQuit);
            stopCard.rig.model->quit();
            EXPECT_EQ(stopCard.rig.terminateCalls, 1);
            ASSERT_EQ(lost.size(), 1);
            EXPECT_EQ(lost[0][0].toString(), c.told);
        }
        QDir(AppPaths::keptNotesFile()).removeRecursively();
    }

    // Several are told together.
    EXPECT_EQ(AppModel::notesLostAtQuitText(
                  FileError::fromErrno(EFBIG, AppPaths::keptNotesFile()), { u"First"_s, u"Second"_s }),
        u"Your notes couldn’t be added to their sessions or kept for later. Check available disk space and folder "
        "permissions, then try again. (kept-notes.json: File too large) Once Forvale quits, they are lost: “First” "
        "“Second”."_s);
}

// Kept running where a quit could keep no note, everything is as after a stop: the session the quit logged is in the
// log, the idle card is back, the note is kept and shown, and the next quit asks again while the note still cannot be
// kept.
TEST(StopCardWiring, KeptRunningAtQuitTheApplicationIsAsAfterAStop)
{
    StopCardRig stopCard;
    QStringList asked;
    stopCard.rig.model->confirmQuitLosingNotes = [&asked](const QString& text, qsizetype) {
        asked.append(text);
        return false;
    };
    stopCard.stopAfter(300);
    const qint64 oneLine = QFileInfo(AppPaths::sessionsFile()).size();
    // Longer than a line: with room for one more line, a copy of the log with the note in it does not fit.
    const QString note = QString(u"A note longer than a line of the log. "_s).repeated(8).trimmed();
    stopCard.field()->setText(note);
    ASSERT_TRUE(QDir().mkpath(AppPaths::keptNotesFile() + u"/inside"_s));
    {
        const test::NoRoomLeft nearlyFull(rlim_t(2 * oneLine + 16));
        stopCard.card.closeSavingNote();
        stopCard.settle();
        stopCard.rig.model->toggleForvale();
        stopCard.rig.work(120);
        stopCard.rig.clearLog();
        stopCard.rig.model->quit();
        stopCard.settle();
        EXPECT_EQ(stopCard.rig.terminateCalls, 0);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(stopCard.rig.logged().size(), 2) << "the running session is logged";
        EXPECT_EQ(stopCard.rig.tracker().state(), TrackerState::idle);
        ASSERT_FALSE(stopCard.rig.logOf(u"notch."_s).isEmpty());
        EXPECT_TRUE(stopCard.rig.logOf(u"notch."_s).last().startsWith(u"notch.showIdlePrompt("_s));
        EXPECT_EQ(stopCard.kept(), QStringList { AppModel::keptNoteText({ 0, note, AppModel::KeptNoteHold::log }) });

        stopCard.rig.model->quit();
        EXPECT_EQ(asked.size(), 2);
        EXPECT_EQ(stopCard.rig.terminateCalls, 0);
    }
    ASSERT_TRUE(QDir(AppPaths::keptNotesFile()).removeRecursively());
    stopCard.rig.model->quit();
    EXPECT_EQ(asked.size(), 2) << "the note went in";
    EXPECT_EQ(stopCard.rig.terminateCalls, 1);
    EXPECT_EQ(linesWithNote(note), 1);
}

// A closed card's note whose write is still on its way when everything is erased goes with its session: its failure,
// answered after the erase, keeps no note for later and tells nothing.
TEST(StopCardWiring, ANoteOnItsWayWhenEverythingIsErasedIsNotKept)
{
    StopCardRig stopCard;
    fillLog(16);
    stopCard.stopAfter(300);
    QTest::keyClicks(stopCard.field(), u"Erased with its session"_s);
    QSignalSpy told(stopCard.rig.model.get(), &AppModel::failedOutOfSight);
    {
        const test::NoRoomLeft nearlyFull(roomForKeptNotes);
        stopCard.card.closeSavingNote();
        (void)stopCard.rig.model->eraseEverything();
        stopCard.settle();
    }
    stopCard.settle();
    EXPECT_FALSE(QFileInfo::exists(AppPaths::keptNotesFile()));
    EXPECT_FALSE(QFileInfo::exists(AppPaths::sessionsFile()));
    EXPECT_TRUE(told.isEmpty());
    stopCard.rig.model.reset();
    stopCard.rig.launch();
    stopCard.settle();
    EXPECT_TRUE(stopCard.rig.logged().isEmpty());
    EXPECT_FALSE(stopCard.rig.noteText());
}

// A kept note goes with everything else at an erase, from the panel's rows too, and one kept after it is told again.
TEST(StopCardWiring, AnEraseTakesTheKeptNotesFromThePanel)
{
    StopCardRig stopCard;
    fillLog(16);
    QSignalSpy announced(stopCard.rig.model.get(), &AppModel::keptNotesChanged);
    for (const QString& note : { u"Kept before the erase"_s, u"Kept before the erase"_s }) {
        stopCard.stopAfter(300);
        QTest::keyClicks(stopCard.field(), note);
        {
            const test::NoRoomLeft nearlyFull(roomForKeptNotes);
            stopCard.card.closeSavingNote();
            stopCard.settle();
        }
        ASSERT_EQ(stopCard.rig.model->keptNotes().size(), 1);
        const qsizetype told = announced.size();
        (void)stopCard.rig.model->eraseEverything();
        stopCard.settle();
        EXPECT_TRUE(stopCard.rig.model->keptNotes().isEmpty());
        EXPECT_EQ(announced.size(), told + 1) << "the panel's rows go with the erase";
        fillLog(16);
    }
}

// Kept notes found at launch go in as a closed card's note does: not over a note the session was given elsewhere
// meanwhile, not into a session gone from the log (both stay kept, shown in the panel with why), and without a word
// where the note is in already (written just before the end, with the file not yet updated). A file that cannot be
// read is set aside whole and said.
TEST(StopCardWiring, KeptNotesFoundAtLaunchGoInAsAClosedCardsNoteDoes)
{
    const QString mine = u"Mine, kept"_s;
    const struct Case {
        const char* name;
        std::optional<QString> noteInLog; // none: the session is gone from the log
        bool isDamaged;
        QString noteAfter;
        std::function<QString()> told;
        QStringList kept;
    } cases[] = {
        { "the session as it was", QString(), false, mine, [] { return QString(); }, {} },
        { "the note in already", mine, false, mine, [] { return QString(); }, {} },
        { "a note given elsewhere", u"From the other machine"_s, false, u"From the other machine"_s,
            [] { return QString(); }, { AppModel::noteNotWrittenOverText(mine) } },
        { "the session gone", std::nullopt, false, u"<missing>"_s, [] { return QString(); },
            { AppModel::noteOfGoneSessionText(mine) } },
        { "a damaged file", QString(), true, QString(),
            [] {
                const QStringList aside = QDir(AppPaths::supportDir()).entryList({ u"kept-notes.json.unreadable-*"_s });
                return AppModel::keptNotesUnreadableText(
                    u"kept-notes.json: The file is damaged"_s, aside.isEmpty() ? u"<none>"_s : aside.first());
            },
            {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StopCardRig stopCard;
        stopCard.stopAfter(300);
        const Session logged = stopCard.rig.logged().last();
        stopCard.card.closeSavingNote();
        stopCard.rig.model.reset();

        const QList<KeptNotes::Note> kept { { TrackerCore::loggedLine(logged), mine, stopCard.rig.clock.now() } };
        const QByteArray bytes = c.isDamaged ? KeptNotes::encode(kept).chopped(1) : KeptNotes::encode(kept);
        {
            QFile file(AppPaths::keptNotesFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(bytes), bytes.size());
            QFile log(AppPaths::sessionsFile());
            ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (c.noteInLog)
                log.write(*TrackerJson::encode(logged.withNote(*c.noteInLog)) + '\n');
        }

        stopCard.rig.launch();
        stopCard.settle();
        EXPECT_EQ(stopCard.noteOf(logged.id()), c.noteAfter);
        const QString told = c.told();
        EXPECT_EQ(stopCard.rig.noteText().value_or(QString()), told);
        EXPECT_EQ(stopCard.kept(), c.kept);
        if (c.kept.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(AppPaths::keptNotesFile()));
        } else {
            ASSERT_TRUE(keptOnDisk());
            EXPECT_EQ(keptOnDisk()->size(), 1);
            EXPECT_EQ(keptOnDisk()->first().text, mine);
        }
        if (c.isDamaged) {
            QFile aside(AppPaths::supportDir() + u'/'
                + QDir(AppPaths::supportDir()).entryList({ u"kept-notes.json.unreadable-*"_s }).value(0));
            ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
            EXPECT_EQ(aside.readAll(), bytes) << "kept whole";
        }
    }
}

// A closed card's note that cannot be written stays kept, in the kept notes' file and in the panel with why, through
// the tries made later and the next launch, until the user decides: it may be copied, and only letting it go takes
// it away, from the panel and the file, for good.
TEST(StopCardWiring, AKeptNoteThatCannotBeWrittenStaysKeptAndShownUntilTheUserDecides)
{
    const QString mine = u"Kept until I decide"_s;
    const QString log = AppPaths::sessionsFile();
    const QString aside = log + u".aside"_s;
    const struct {
        const char* what;
        std::function<void(const Session& logged)> meanwhile; // what another program does before the next try
        QString shown;
        bool canReplace;
        QString noteAfter; // the session's note once the user let it go
    } cases[] = {
        { "its session's note changed elsewhere",
            [](const Session& logged) {
                rewriteLogElsewhere([&](const Session& line) {
                    return line.id() == logged.id() ? line.withNote(u"From the other machine"_s) : line;
                });
            },
            u"Your note wasn’t added because its session’s note was changed elsewhere: “Kept until I decide”."_s, true,
            u"From the other machine"_s },
        { "its session gone from the log",
            [](const Session& logged) {
                rewriteLogElsewhere(
                    [&](const Session& line) { return line.id() == logged.id() ? std::nullopt : std::optional(line); });
            },
            u"Your note wasn’t added because its session is no longer in the log: “Kept until I decide”."_s, false,
            u"<missing>"_s },
        { "the log still unable to take it",
            [&](const Session&) {
                ASSERT_TRUE(QFile::rename(log, aside));
                ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
            },
            u"Kept until the log can take it: “Kept until I decide”."_s, false, QString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StopCardRig stopCard;
        fillLog(16);
        stopCard.stopAfter(300);
        const Session logged = stopCard.rig.logged().last();
        QTest::keyClicks(stopCard.field(), mine);
        {
            const test::NoRoomLeft nearlyFull(roomForKeptNotes);
            stopCard.card.closeSavingNote();
            stopCard.settle();
        }
        ASSERT_EQ(keptTextsOnDisk(), QStringList { mine });
        const test::HangGuard guard;
        c.meanwhile(logged);
        stopCard.rig.runDelayed();
        stopCard.settle();

        for (const char* when : { "after the try made later", "at the next launch" }) {
            SCOPED_TRACE(when);
            if (std::string_view(when) == "at the next launch") {
                stopCard.rig.model.reset();
                stopCard.rig.launch();
                stopCard.settle();
            }
            EXPECT_EQ(keptTextsOnDisk(), QStringList { mine });
            EXPECT_EQ(stopCard.kept(), QStringList { c.shown });
            const PanelOnModel panel(*stopCard.rig.model, stopCard.rig.settings);
            EXPECT_EQ(panel.shown(), QStringList { c.shown });
            EXPECT_EQ(panel.button(u"replaceKeptNote"_s) != nullptr, c.canReplace);
        }

        PanelOnModel panel(*stopCard.rig.model, stopCard.rig.settings);
        QGuiApplication::clipboard()->clear();
        ASSERT_NE(panel.button(u"copyKeptNote"_s), nullptr);
        panel.button(u"copyKeptNote"_s)->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), mine);
        EXPECT_EQ(stopCard.kept(), QStringList { c.shown }) << "copied, still kept";

        ASSERT_NE(panel.button(u"letKeptNoteGo"_s), nullptr);
        panel.button(u"letKeptNoteGo"_s)->click();
        panel.refresh();
        EXPECT_TRUE(panel.shown().isEmpty());
        EXPECT_TRUE(stopCard.kept().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(AppPaths::keptNotesFile()));

        if (QFileInfo::exists(aside)) {
            ASSERT_TRUE(QFile::remove(log));
            ASSERT_TRUE(QFile::rename(aside, log));
        }
        stopCard.rig.model.reset();
        stopCard.rig.launch();
        stopCard.settle();
        EXPECT_TRUE(stopCard.kept().isEmpty());
        EXPECT_EQ(stopCard.noteOf(logged.id()), c.noteAfter);
        EXPECT_EQ(linesWithNote(mine), 0);
    }
}

// The try made later of a note kept while a pipe stood in the log's place finds the log a file again, but the
// session's note changed elsewhere or the session gone: that try read the whole log, so the panel's header no longer
// tells the user to move something out of the way; the note stays kept, with why, in its row.
TEST(StopCardWiring, AKeptNotesTryThatFindsItsSessionChangedTakesTheMendedLogsFailureFromTheHeader)
{
    const QString mine = u"Kept through the pipe"_s;
    const QString log = AppPaths::sessionsFile();
    const QString aside = log + u".aside"_s;
    const struct {
        const char* what;
        std::function<std::optional<Session>(const Session& line)> elsewhere;
        QString kept;
    } cases[] = {
        { "its note changed elsewhere",
            [](const Session& line) { return std::optional(line.withNote(u"From the other machine"_s)); },
            AppModel::noteNotWrittenOverText(mine) },
        { "its session gone from the log", [](const Session&) { return std::optional<Session>(); },
            AppModel::noteOfGoneSessionText(mine) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StopCardRig stopCard;
        stopCard.stopAfter(300);
        const Session logged = stopCard.rig.logged().last();
        QTest::keyClicks(stopCard.field(), mine);
        ASSERT_TRUE(QFile::rename(log, aside));
        ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
        stopCard.card.closeSavingNote();
        stopCard.settle();
        const QString failure
            = TrackerCore::storageErrorText(FileError::notRegularFile(log, false), TrackerCore::StorageTask::note);
        const auto header = [&] {
            const PanelOnModel panel(*stopCard.rig.model, stopCard.rig.settings);
            return panel.view.findChild<QLabel*>(u"headerSubtitle"_s)->text().toStdString();
        };
        ASSERT_EQ(header(), (failure + u' ' + AppModel::noteKeptText()).toStdString());

        ASSERT_TRUE(QFile::remove(log));
        ASSERT_TRUE(QFile::rename(aside, log));
        rewriteLogElsewhere([&](const Session& line) { return line.id() == logged.id() ? c.elsewhere(line) : line; });
        stopCard.rig.runDelayed();
        stopCard.settle();
        EXPECT_EQ(stopCard.kept(), QStringList { c.kept });
        EXPECT_EQ(header(), "Choose where your effort should go.");
        EXPECT_FALSE(stopCard.rig.tracker().storageError());
        EXPECT_EQ(linesWithNote(mine), 0);
    }
}

// A kept note goes over the note its session was given elsewhere only when the user says so, and only over the note
// the panel told of: one changed there again since is not written over, and the panel says so again.
TEST(StopCardWiring, AKeptNoteGoesOverANoteGivenElsewhereOnlyWhenTheUserSaysSo)
{
    const QString mine = u"Mine over theirs"_s;
    for (const bool changedAgain : { false, true }) {
        SCOPED_TRACE(changedAgain ? "changed there again since" : "as the panel told of it");
        StopCardRig stopCard;
        fillLog(16);
        stopCard.stopAfter(300);
        const Session logged = stopCard.rig.logged().last();
        QTest::keyClicks(stopCard.field(), mine);
        {
            const test::NoRoomLeft nearlyFull(roomForKeptNotes);
            stopCard.card.closeSavingNote();
            stopCard.settle();
        }
        const auto noteElsewhere = [&](const QString& note) {
            rewriteLogElsewhere([&](const Session& line) {
                // Its skill changed there too: a change the note's write keeps.
                return line.id() == logged.id() ? Session(line.id(), u"writing"_s, line.startedAt(), line.endedAt(),
                           line.activeSeconds(), note, line.source())
                                                : line;
            });
        };
        noteElsewhere(u"From the other machine"_s);
        stopCard.rig.runDelayed();
        stopCard.settle();
        stopCard.rig.model.reset();
        stopCard.rig.launch();
        stopCard.settle();
        PanelOnModel panel(*stopCard.rig.model, stopCard.rig.settings);
        ASSERT_NE(panel.button(u"replaceKeptNote"_s), nullptr);
        if (changedAgain)
            noteElsewhere(u"Changed there again"_s);

        panel.button(u"replaceKeptNote"_s)->click();
        stopCard.settle();
        const QString theirs = changedAgain ? u"Changed there again"_s : u"From the other machine"_s;
        EXPECT_EQ(stopCard.noteOf(logged.id()), changedAgain ? theirs : mine);
        const Session after = [&] {
            for (const Session& line : stopCard.rig.logged()) {
                if (line.id() == logged.id())
                    return line;
            }
            return Session();
        }();
        EXPECT_EQ(after.skillId(), u"writing"_s);
        if (changedAgain) {
            EXPECT_EQ(stopCard.kept(), QStringList { AppModel::noteNotWrittenOverText(mine) });
            EXPECT_EQ(keptTextsOnDisk(), QStringList { mine });
        } else {
            EXPECT_TRUE(stopCard.kept().isEmpty());
            EXPECT_FALSE(QFileInfo::exists(AppPaths::keptNotesFile()));
        }
    }
}

TEST(StopCardWiring, TheRecoveryCardStepsOutForTheStopCardAndComesBack)
{
    StopCardRig stopCard;
    RecoveryNoticeController& recovery = stopCard.rig.model->recovery();
    const QDateTime start = stopCard.rig.clock.now().addSecs(-4000);
    recovery.show(Session(QUuid::createUuid(), stopCard.rig.model->catalogue().skills().constFirst().id(), start,
        start.addSecs(900), 900, QString(), Session::sourceMacApp));
    ASSERT_TRUE(recovery.isShown());

    stopCard.stopAfter(300);
    EXPECT_FALSE(recovery.isShown());
    EXPECT_EQ(stopCard.rig.slot.holderKind(), TopRightCardSlot::Kind::summary);

    stopCard.card.panel()->doneButton()->click();
    EXPECT_TRUE(recovery.isShown());
    EXPECT_EQ(stopCard.rig.slot.holderKind(), TopRightCardSlot::Kind::recovery);
}
