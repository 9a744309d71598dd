/*
 * Tests for the data section of the settings window. Export makes sure the session log exists
 * (created empty and owner-only when missing) and asks the rig's fake workspace to reveal it;
 * feedback appears only once the workspace answers. When no file manager can show the log, the
 * section shows the log's path and offers a copy through the fake save panel, and the copy runs on
 * the tracker's IO queue. Erase needs a confirmation row and calls the rig's erase callback, whose
 * result sets the status text and colour.
 */
#include "settings/DataSection.h"

#include "automode/AutoSkillMonitor.h"
#include "kit/Color.h"
#include "kit/ElidedLabel.h"
#include "tracking/DailyGoal.h"
#include "kit/DarkButton.h"
#include "kit/DarkUI.h"
#include "settings/AutoModeSection.h"
#include "settings/CeremonySection.h"
#include "settings/FocusSection.h"
#include "settings/GeneralSection.h"
#include "settings/PlainButton.h"
#include "settings/SelectableText.h"
#include "settings/SettingsRig.h"
#include "tracking/AppPaths.h"
#include "tracking/IdleMonitor.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <future>

#include <gtest/gtest.h>

using namespace forvale;
using forvale::test::SettingsRig;

namespace {

// The data section of the open view; the tests call it after rig.open(), and again after a view
// reset only when the window is open.
DataSection& data(SettingsRig& rig)
{
    return *rig.view->dataSection();
}

// WindowText is the palette role the feedback and status labels are compared on for success grey,
// danger or the erase colour.
QColor textColor(const QWidget* label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

TEST(DataSection, ExportCreatesAMissingLogEmptyAndSaysSoOnlyOnceItIsShown)
{
    SettingsRig rig;
    rig.open();
    DataSection& section = data(rig);
    const QString log = AppPaths::sessionsFile();
    ASSERT_FALSE(QFileInfo::exists(log));

    section.exportButton()->click();
    const QFileInfo created(log);
    ASSERT_TRUE(created.exists());
    EXPECT_EQ(created.size(), 0);
    // Qt reports the User bits for the current user, who owns the file here, so both pairs appear
    // and nothing else.
    EXPECT_EQ(created.permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(rig.workspace.revealedPaths, QStringList { log });
    EXPECT_FALSE(section.exportFeedback().has_value()) << "nothing is said before the file manager answered";

    // answerReveal() with no text answers success; the feedback then appears in the 0.6 white used
    // for non-failures.
    rig.workspace.answerReveal();
    EXPECT_EQ(section.exportFeedback(), QStringLiteral("Revealed in the file manager"));
    EXPECT_FALSE(section.exportFailed());
    EXPECT_FALSE(section.exportFeedbackLabel()->isHidden());
    EXPECT_EQ(textColor(section.exportFeedbackLabel()), DarkUI::white(0.6));
}

TEST(DataSection, ExportNeverTouchesAnExistingLogAndReportsAFailedReveal)
{
    SettingsRig rig;
    const QString log = AppPaths::sessionsFile();
    // writeProtected() returns nullopt on success, hence ASSERT_FALSE on has_value().
    ASSERT_FALSE(AppPaths::writeProtected("{\"id\":1}\n", log).has_value());
    // The modification time is kept to prove that export neither rewrites nor touches an existing
    // log.
    const QDateTime modified = QFileInfo(log).lastModified();
    rig.open();
    DataSection& section = data(rig);

    section.exportButton()->click();
    // Answering with text is a failed reveal; the section prefixes it with "Couldn't export: " and
    // uses the danger colour.
    rig.workspace.answerReveal(QStringLiteral("no file manager could show sessions.jsonl"));
    EXPECT_EQ(section.exportFeedback(), QStringLiteral("Couldn't export: no file manager could show sessions.jsonl"));
    EXPECT_TRUE(section.exportFailed());
    EXPECT_EQ(textColor(section.exportFeedbackLabel()), DarkUI::danger());

    // A later try that works replaces the failure and its colour.
    section.exportButton()->click();
    rig.workspace.answerReveal();
    EXPECT_EQ(section.exportFeedback(), QStringLiteral("Revealed in the file manager"));
    EXPECT_EQ(textColor(section.exportFeedbackLabel()), DarkUI::white(0.6));

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{\"id\":1}\n"));
    EXPECT_EQ(QFileInfo(log).lastModified(), modified);
}

// Where no file manager shows the log, the card says so in full, shows where the log is (selectable, so it can be
// copied) and saves a copy where the user chooses; a reveal that works later takes the way out away again.
TEST(DataSection, WithoutAFileManagerTheLogIsShownWhereItIsAndACopyCanBeSaved)
{
    SettingsRig rig;
    const QString log = AppPaths::sessionsFile();
    const QByteArray lines("{\"id\":1}\n{\"id\":2}\n");
    ASSERT_FALSE(AppPaths::writeProtected(lines, log).has_value());
    SettingsView& view = rig.open();
    view.resize(480, 620);
    view.show();
    DataSection& section = data(rig);
    // The log's place stays hidden until a reveal has failed.
    EXPECT_TRUE(section.logPlace()->isHidden());

    section.exportButton()->click();
    rig.workspace.answerReveal(Workspace::noFileManagerText(log));
    test::processEvents();
    const QString failure = QStringLiteral("Couldn't export: no file manager could show sessions.jsonl");
    EXPECT_EQ(section.exportFeedback(), failure);
    // One line beside the button; too long, it gives up the middle of the file's name, never the words that
    // explain, and its tool tip holds it whole.
    ElidedLabel* feedback = section.exportFeedbackLabel();
    EXPECT_EQ(feedback->text(), failure);
    EXPECT_LE(feedback->geometry().right(), section.width());
    EXPECT_LT(feedback->height(), 2 * QFontMetrics(feedback->font()).height());
    const int exportWidth = feedback->width();
    const QFontMetrics metrics(feedback->font());
    // Sizes the label to the kept text plus "se…nl", which is too narrow for the whole file name,
    // so elision has to cut the middle of the name.
    const auto narrowTo = [&](const QString& kept) {
        feedback->resize(metrics.horizontalAdvance(kept + QStringLiteral("se\u2026nl")), feedback->height());
    };
    const QString explanation = QStringLiteral("Couldn't export: no file manager could show ");
    narrowTo(explanation);
    ASSERT_TRUE(feedback->isElided());
    EXPECT_TRUE(feedback->shownText().startsWith(explanation)) << feedback->shownText().toStdString();
    EXPECT_TRUE(feedback->shownText().contains(QChar(0x2026)));
    EXPECT_EQ(feedback->toolTip(), failure);
    // Restored so the next checks start from the width the layout gave.
    feedback->resize(exportWidth, feedback->height());

    ASSERT_TRUE(section.logPlace()->isVisible());
    SelectableText* path = section.logPathText();
    EXPECT_EQ(path->text(), QFileInfo(log).absoluteFilePath());
    EXPECT_TRUE(path->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(path->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    // Narrower than the path: it breaks inside it and grows, and every character stays in view.
    path->resize(120, path->heightForWidth(120));
    EXPECT_GT(path->heightForWidth(120), path->heightForWidth(1000));
    EXPECT_LE(path->document()->size().width(), 120);
    // The copied text is the bare absolute path, with no break characters from the wrapping.
    path->selectAll();
    path->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QFileInfo(log).absoluteFilePath());

    // The copy: asked for in the documents folder, written whole and owner-only, the log untouched.
    section.saveCopyButton()->click();
    ASSERT_EQ(rig.savePanel.requests.size(), 1);
    const SavePanel::Request& request = rig.savePanel.requests.constFirst();
    EXPECT_EQ(request.suggestedName, QStringLiteral("sessions.jsonl"));
    EXPECT_EQ(request.suffix, QStringLiteral("jsonl"));
    EXPECT_EQ(request.place, SavePanel::Place::documents);
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath(QStringLiteral("my-hours.jsonl"));
    rig.savePanel.answer(copy);
    // The copy runs on the tracker's IO queue, so the test drains it and then processes events to
    // deliver the outcome.
    rig.tracker.drainPendingIO();
    test::processEvents();
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), lines);
    EXPECT_EQ(QFileInfo(copy).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(section.exportFeedback(), QStringLiteral("Saved a copy to ") + copy);
    EXPECT_FALSE(section.exportFailed());
    // A long path gives up its middle: what happened and the file's name stay.
    narrowTo(QStringLiteral("Saved a copy to ") + QStringLiteral("my-hours.jsonl"));
    ASSERT_TRUE(feedback->isElided());
    EXPECT_TRUE(feedback->shownText().startsWith(QStringLiteral("Saved a copy to /")))
        << feedback->shownText().toStdString();
    EXPECT_TRUE(feedback->shownText().endsWith(QStringLiteral(".jsonl"))) << feedback->shownText().toStdString();
    feedback->resize(exportWidth, feedback->height());

    // A place that cannot be written says why; a cancel says nothing new.
    section.saveCopyButton()->click();
    // The test relies on /proc rejecting a new file, so the save fails and its reason follows
    // "Couldn't save a copy: ".
    rig.savePanel.answer(QStringLiteral("/proc/forvale-copy.jsonl"));
    rig.tracker.drainPendingIO();
    test::processEvents();
    EXPECT_TRUE(section.exportFailed());
    EXPECT_TRUE(section.exportFeedback()->startsWith(QStringLiteral("Couldn't save a copy: ")));
    const std::optional<QString> before = section.exportFeedback();
    section.saveCopyButton()->click();
    // A nullopt answer is a cancel: the earlier feedback stays as it was.
    rig.savePanel.answer(std::nullopt);
    EXPECT_EQ(section.exportFeedback(), before);

    section.exportButton()->click();
    // A reveal that works hides the log's place again.
    rig.workspace.answerReveal();
    EXPECT_TRUE(section.logPlace()->isHidden());
}

// The copy reads and writes the whole log on the log's own queue, in turn with its writes: the window answers
// meanwhile, the outcome shows once the copy is done, and a window closed meanwhile is no harm.
TEST(DataSection, ACopyIsMadeOnTheLogsQueueAndToldWhenItIsDone)
{
    SettingsRig rig;
    // One logged session gives the log a line containing "first" for the copy to carry.
    ASSERT_TRUE(rig.tracker.logManual(QStringLiteral("building"), 30, QStringLiteral("first")));
    QTemporaryDir elsewhere;
    for (const bool closesMeanwhile : { false, true }) {
        SCOPED_TRACE(closesMeanwhile ? "closed meanwhile" : "open");
        rig.open();
        DataSection& section = data(rig);
        // Different file names per pass, so the second pass cannot see the first pass's copy.
        const QString copy
            = elsewhere.filePath(closesMeanwhile ? QStringLiteral("b.jsonl") : QStringLiteral("a.jsonl"));

        // The log's queue is busy (a long write, say) when the place is chosen.
        std::promise<void> release;
        // This task blocks the IO queue until release is set, so the copy queued behind it cannot
        // run yet.
        rig.tracker.ioQueue().async([held = release.get_future().share()] { held.wait(); });
        section.saveCopy();
        rig.savePanel.answer(copy);
        test::processEvents();
        EXPECT_FALSE(QFileInfo::exists(copy)) << "the copy waits its turn on the log's queue";
        EXPECT_FALSE(section.exportFeedback().has_value()) << "nothing said before the copy is done";
        // Destroying the view while the copy is queued; the copy must still finish and nothing may
        // reach the gone window.
        if (closesMeanwhile)
            rig.view.reset();
        release.set_value();
        // Releasing the queue, then draining it, runs the waiting copy before the file is read.
        rig.tracker.drainPendingIO();
        test::processEvents();

        const std::optional<QByteArray> copied = AppPaths::readWhole(copy);
        ASSERT_TRUE(copied.has_value());
        EXPECT_TRUE(copied->contains("first"));
        if (!closesMeanwhile) {
            EXPECT_EQ(data(rig).exportFeedback(), QStringLiteral("Saved a copy to ") + copy);
            EXPECT_FALSE(data(rig).exportFailed());
        }
    }
}

TEST(DataSection, ExportThatCannotCreateTheLogSaysWhyAndShowsNothing)
{
    SettingsRig rig;
    rig.open();
    // A file where the data folder belongs: the folder cannot be made.
    const QString folder = QFileInfo(AppPaths::sessionsFile()).absolutePath();
    // Removing the folder and putting a plain file at its path means the log's folder cannot be
    // made.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    data(rig).exportButton()->click();
    ASSERT_TRUE(data(rig).exportFeedback().has_value());
    EXPECT_TRUE(data(rig).exportFeedback()->startsWith(QStringLiteral("Couldn't export: ")));
    EXPECT_GT(data(rig).exportFeedback()->size(), QStringLiteral("Couldn't export: ").size());
    EXPECT_TRUE(data(rig).exportFailed());
    // A failed create must not ask the workspace to reveal anything.
    EXPECT_TRUE(rig.workspace.revealedPaths.isEmpty());
}

TEST(DataSection, CancellingTheConfirmationErasesNothing)
{
    SettingsRig rig;
    int erases = 0;
    // A counting stub that answers success (nullopt), so any call would show in erases.
    rig.erase = [&erases] {
        ++erases;
        return std::optional<QString>();
    };
    rig.open();
    DataSection& section = data(rig);
    rig.view->show();
    // The window must be active for the Escape key below to reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.view.get()));

    section.eraseButton()->click();
    EXPECT_TRUE(section.isConfirmingErase());
    EXPECT_TRUE(section.eraseButton()->isHidden());
    EXPECT_FALSE(section.confirmationRow()->isHidden());
    section.cancelButton()->click();
    EXPECT_FALSE(section.isConfirmingErase());
    EXPECT_FALSE(section.eraseButton()->isHidden());

    // Escape answers as "Cancel" does.
    section.eraseButton()->click();
    QTest::keyClick(rig.view.get(), Qt::Key_Escape);
    EXPECT_FALSE(section.isConfirmingErase());
    EXPECT_EQ(erases, 0);
    EXPECT_FALSE(section.eraseStatus().has_value());
}

TEST(DataSection, ASuccessfulEraseShowsTheValuesAsTheyNowRead)
{
    SettingsRig rig;
    rig.store([&](AppSettings& s) { s.setIdleThresholdSeconds(600); });
    rig.store([&](AppSettings& s) { s.setDailyGoalHours(6); });
    rig.store([&](AppSettings& s) { s.setCeremonyDisabled(true); });
    rig.store([&](AppSettings& s) { s.setCeremonyBlackout(false); });
    rig.store([&](AppSettings& s) { s.setAutoModeEnabled(false); });
    rig.store([&](AppSettings& s) { s.setAutoStartEnabled(true); });
    rig.store([&](AppSettings& s) { s.setDurationStyle(DurationStyle::clock); });
    // The application's erase: every preference goes.
    rig.erase = [&rig] {
        rig.settings.store().removeAll();
        rig.writes.clear();
        return std::optional<QString>();
    };
    rig.open();
    DataSection& section = data(rig);

    section.eraseButton()->click();
    section.confirmButton()->click();
    EXPECT_FALSE(section.isConfirmingErase());
    EXPECT_EQ(section.eraseStatus(), QStringLiteral("Erased all local Forvale data."));
    EXPECT_EQ(textColor(section.eraseStatusLabel()), colorFromHexRGB(0x30D158));

    SettingsView& view = *rig.view;
    // After the erase each section reads the defaults an empty store gives: 3 idle minutes, a
    // 2-hour goal, ripple and blackout on, Auto mode on, auto-start off.
    EXPECT_EQ(view.focusSection()->idleMinutes(), 3);
    EXPECT_EQ(view.focusSection()->dailyGoalHours(), 2.0);
    EXPECT_TRUE(view.ceremonySection()->isRippleOn());
    EXPECT_TRUE(view.ceremonySection()->isBlackout());
    EXPECT_TRUE(view.autoModeSection()->isAutoModeOn());
    EXPECT_FALSE(view.autoModeSection()->isAutoStartOn());
    // Shown, never stored again: nothing the window held comes back after the erase.
    EXPECT_TRUE(rig.writes.isEmpty()) << rig.writes.join(QStringLiteral(", ")).toStdString();
    // Synced, then read back through a second AppSettings on the same file, so the disk copy is
    // checked as well as memory.
    rig.settings.sync();
    const AppSettings onDisk(rig.settings.store().filePath());
    for (const char* key : { "idle.thresholdSeconds", "goal.dailyHours", "ripple.disabled", "ceremony.blackout",
             "auto.enabled", "auto.autostart" }) {
        EXPECT_FALSE(rig.settings.store().contains(QString::fromLatin1(key))) << key;
        EXPECT_FALSE(onDisk.store().contains(QString::fromLatin1(key))) << key;
    }
    // The duration style is not read again until the window reopens.
    EXPECT_EQ(view.generalSection()->durationStyle(), DurationStyle::clock);
}

TEST(DataSection, AFailedEraseShowsItsTextAndKeepsTheValues)
{
    SettingsRig rig;
    rig.store([&](AppSettings& s) { s.setDailyGoalHours(6); });
    const QString failure = QStringLiteral("Some local data could not be erased: sessions.jsonl: Permission denied");
    // Returns the failure text, which the section shows as the status.
    rig.erase = [failure] { return std::optional<QString>(failure); };
    rig.open();
    DataSection& section = data(rig);
    section.eraseButton()->click();
    section.confirmButton()->click();
    EXPECT_EQ(section.eraseStatus(), failure);
    EXPECT_EQ(textColor(section.eraseStatusLabel()), DarkUI::danger());
    // A failed erase leaves the shown values as they were, here the 6-hour goal, and stores
    // nothing.
    EXPECT_EQ(rig.view->focusSection()->dailyGoalHours(), 6.0);
    EXPECT_TRUE(rig.writes.isEmpty());

    // A new confirmation leaves the earlier outcome in place.
    section.eraseButton()->click();
    EXPECT_EQ(section.eraseStatus(), failure);
}
