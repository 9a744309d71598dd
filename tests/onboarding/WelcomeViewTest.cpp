/*
 * Drives the welcome window through WelcomeRig, which holds the host window, a tracker, a clock, a
 * motion timer and a calls list where the view's requests appear as strings. Each test opens the
 * view, moves it forward with walkTo, and then uses buttons, keys and tracker toggles. It asserts
 * on step(), the logged calls, host visibility and close counts. Motion is stepped by hand, by
 * advancing rig.motion in seconds or setting the step switch's time, so no test waits on real
 * time. Keyboard tests first finish the step switch and bring the host to the front, so focus and
 * the focus ring act as they would for a user.
 */
#include "onboarding/WelcomeView.h"

#include "WelcomeRig.h"
#include "kit/FocusRing.h"
#include "onboarding/WelcomeChrome.h"
#include "onboarding/WelcomeGrid.h"
#include "onboarding/WelcomeKeyboard.h"
#include "onboarding/WelcomeModes.h"
#include "support/LogCapture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainterPath>
#include <QtMath>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>

using namespace forvale;
using forvale::test::WelcomeRig;

namespace forvale::test {

// Loops until the view reaches the asked step, choosing each time how the current step moves on.
// Most steps move on with a click of the primary button. Steps 0, 2 and 3 each need their own
// input.
void WelcomeRig::walkTo(int step)
{
    while (view->step() < step) {
        switch (view->step()) {
        // Step 0 keeps its primary button disabled until a committable name is typed. "Guitar" is
        // six characters, above the two-character minimum.
        case 0: {
            auto* field = view->currentColumn()->findChild<QLineEdit*>(QStringLiteral("projectField"));
            QTest::keyClicks(field, QStringLiteral("Guitar"));
            view->primaryButton()->click();
            break;
        }
        // On step 2 the hot key starts the practice session, which moves the view to step 3 and
        // can hide the window for the ceremony. Advancing by ceremonyReturnSeconds lets the window
        // return, so later steps find the host shown.
        case 2:
            toggle();
            motion.advance(WelcomeView::ceremonyReturnSeconds);
            break;
        // On step 3 the toggle stops the session. The view then waits for the stop card, and
        // stopSummaryResolved is what moves it to step 4.
        case 3:
            toggle();
            view->stopSummaryResolved();
            break;
        default:
            view->primaryButton()->click();
            break;
        }
    }
}

} // namespace forvale::test

namespace {

// Searched only in the current column, so a skip button belonging to a leaving step is never
// returned.
QAbstractButton* skipButton(const WelcomeView& view)
{
    return view.currentColumn()->findChild<QAbstractButton*>(QStringLiteral("skipButton"));
}

QLineEdit* projectField(const WelcomeView& view)
{
    // Searched over the whole view, not just the current column.
    return view.findChild<QLineEdit*>(QStringLiteral("projectField"));
}

void paste(QLineEdit* field, const QString& text)
{
    // Goes through the clipboard so that the whole text arrives as one edit. This tests the length
    // cut on a single change rather than key by key.
    QApplication::clipboard()->setText(text);
    field->paste();
}

void pressReturn(QWidget* target)
{
    QTest::keyClick(target, Qt::Key_Return);
}

// ---- The window and its steps

TEST(WelcomeView, OpensAtTheFirstStepWithNothingSet)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    EXPECT_EQ(view.step(), 0);
    EXPECT_TRUE(view.productName().isEmpty());
    EXPECT_FALSE(view.addingCategory());
    EXPECT_FALSE(view.waitingForStopCard());
    EXPECT_FALSE(view.practiceRunning());
    EXPECT_FALSE(view.brickGlow());
    // 0xFFD60A is the colour the add-mode row starts with before any swatch is picked.
    EXPECT_EQ(view.newCategoryHex(), 0xFFD60Au);
    EXPECT_EQ(view.hostWindow(), rig.host.get());
    EXPECT_EQ(view.size(), QSize(520, 470));
    EXPECT_EQ(view.stepDots()->step(), 0);
    // Opening the welcome arms the practice session once, and does nothing else.
    EXPECT_EQ(rig.calls, QStringList { QStringLiteral("beginPracticeSession") });
}

TEST(WelcomeView, EveryStepShowsItsOwnColumnAndTitle)
{
    struct Case {
        int step;
        const char* column;
        QString heading;
    };
    const Case cases[] = {
        { 0, "pickStep", QStringLiteral("What are you working towards?") },
        { 1, "modesStep", QStringLiteral("These are your modes") },
        { 2, "pressStep", QStringLiteral("Press it now") },
        { 3, "stopStep", QStringLiteral("You're building") },
        { 4, "successStep", QStringLiteral("As easy as that") },
        { 5, "notchStep", QStringLiteral("Switch modes from the capsule") },
        { 6, "dashboardStep", QStringLiteral("Your hours, one click away") },
        { 7, "brickStep", QStringLiteral("What is behind it") },
        { 8, "wrappedStep", QStringLiteral("Your work, wrapped") },
        { 9, "doneStep", QStringLiteral("That is the whole app") },
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, so every walk starts from step 0 with nothing left over from
        // the previous case.
        WelcomeRig rig;
        rig.open();
        rig.walkTo(c.step);
        ASSERT_EQ(rig.view->step(), c.step);
        EXPECT_EQ(rig.view->currentColumn()->objectName(), QString::fromLatin1(c.column)) << c.step;
        QStringList texts;
        for (QLabel* label : rig.view->currentColumn()->findChildren<QLabel*>())
            texts.append(label->text());
        // The heading only has to be among the column's labels, so the order of labels and any
        // other text do not matter.
        EXPECT_TRUE(texts.contains(c.heading)) << c.step << ": " << texts.join(u'|').toStdString();
        EXPECT_EQ(rig.view->stepDots()->step(), c.step);
    }
}

// The tray and the capsule are called what they are here, and no step speaks of the other system.
TEST(WelcomeView, StepsNameThisSystemsTrayAndCapsule)
{
    // Collects every label on steps 0 to 9 that names the capsule or the system tray, in step
    // order. The exact list below then catches any new or changed mention.
    QStringList platformLines;
    for (int step = 0; step <= 9; ++step) {
        WelcomeRig rig;
        rig.open();
        rig.walkTo(step);
        ASSERT_EQ(rig.view->step(), step);
        for (QLabel* label : rig.view->currentColumn()->findChildren<QLabel*>()) {
            const QString text = label->text();
            EXPECT_FALSE(text.contains(QStringLiteral("menu bar"))) << step << ": " << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("Mac"))) << step << ": " << text.toStdString();
            // No screen here has a notch: the capsule is named for what it is and where it sits.
            EXPECT_FALSE(text.contains(QStringLiteral("notch"))) << step << ": " << text.toStdString();
            // Lines naming neither are not collected, so only the four expected ones are compared.
            if (text.contains(QStringLiteral("capsule")) || text.contains(QStringLiteral("system tray")))
                platformLines << text;
        }
    }
    EXPECT_EQ(platformLines,
        (QStringList { QStringLiteral("Switch modes from the capsule"),
            QStringLiteral("While a session runs, hover the capsule at the top centre of your screen. Click another "
                           "mode and the minutes so far are saved to the one you leave, then the clock keeps going."),
            QStringLiteral("The brick lives in your system tray. Click it for the panel; your wall, your "
                           "totals and your sessions are right there."),
            QStringLiteral("One press starts it, the same press ends it, and the brick in your system tray holds the "
                           "rest. Your hours stay on this computer.") }));
}

TEST(WelcomeView, StepDotsMarkTheCurrentAndThePassedSteps)
{
    struct Case {
        int index;
        int step;
        qreal width;
        QColor fill;
    };
    const QColor accent = QColor(0x7A, 0x78, 0xFF);
    QColor passed = accent;
    // Passed dots keep the accent's rgb at alpha 0.42.
    passed.setAlphaF(0.42f);
    // The current dot is 16 wide in the accent, later dots are 5 wide in white at alpha 0.16, and
    // earlier dots are 5 wide in the passed colour. So index 0 at step 9 is passed, and index 9 at
    // step 9 is current.
    const Case cases[] = {
        { 0, 0, 16, accent },
        { 1, 0, 5, QColor::fromRgbF(1, 1, 1, 0.16f) },
        { 9, 0, 5, QColor::fromRgbF(1, 1, 1, 0.16f) },
        { 0, 9, 5, passed },
        { 8, 9, 5, passed },
        { 9, 9, 16, accent },
    };
    for (const Case& c : cases) {
        const StepDotLook look = stepDotLook(c.index, c.step);
        EXPECT_EQ(look.width, c.width) << c.index << " at " << c.step;
        // Alpha is compared within 0.01 and rgb separately, because QColor::rgb() reports alpha as
        // opaque and the float alpha need not round-trip exactly.
        EXPECT_NEAR(look.fill.alphaF(), c.fill.alphaF(), 0.01) << c.index << " at " << c.step;
        EXPECT_EQ(look.fill.rgb(), c.fill.rgb()) << c.index << " at " << c.step;
    }
}

TEST(WelcomeView, ADisabledPrimaryButtonIgnoresClicksAndReturn)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    WelcomePrimaryButton* proceed = view.primaryButton();
    ASSERT_NE(proceed, nullptr);
    EXPECT_FALSE(proceed->isEnabled());
    // A disabled button draws its text at half alpha.
    EXPECT_NEAR(welcomePrimaryLook(false).text.alphaF(), 0.5, 0.001);
    // Both the mouse and Return are tried on step 0 with no name. The step stays at 0 and no call
    // follows the opening one.
    QTest::mouseClick(proceed, Qt::LeftButton);
    pressReturn(projectField(view));
    EXPECT_EQ(view.step(), 0);
    EXPECT_EQ(rig.calls, QStringList { QStringLiteral("beginPracticeSession") });
}

// ---- Naming the project

struct PickCase {
    QString typed;
    bool commits;
    QString stored;
};

TEST(WelcomeView, CommitsATrimmedNameOfTwoCharactersOrMore)
{
    // One character made of two UTF-16 units, so two of them make a committable name.
    const QString guitar = QStringLiteral("\U0001F3B8");
    // The last row traces as 38 'g' plus 5 spaces, cut to 40 giving 38 'g' plus 2 spaces, then
    // trimmed to 38 'g' when stored.
    const PickCase cases[] = {
        { QStringLiteral("  ab  "), true, QStringLiteral("ab") },
        { QStringLiteral("  a  "), false, {} },
        { guitar + guitar, true, guitar + guitar },
        { QString(38, QLatin1Char('g')) + QStringLiteral("     "), true, QString(38, QLatin1Char('g')) },
    };
    for (const PickCase& c : cases) {
        WelcomeRig rig;
        WelcomeView& view = rig.open();
        paste(projectField(view), c.typed);
        EXPECT_EQ(view.primaryButton()->isEnabled(), c.commits) << c.typed.toStdString();
        // Return in the field commits as "Continue" does.
        pressReturn(projectField(view));
        EXPECT_EQ(view.step(), c.commits ? 1 : 0) << c.typed.toStdString();
        // storedProjectName is optional, and rows that do not commit expect it unset, which
        // compares here as an empty string.
        EXPECT_EQ(rig.storedProjectName.value_or(QString()), c.stored) << c.typed.toStdString();
    }
}

TEST(WelcomeView, CutsTheProjectNameToFortyCharactersWhileTyping)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    // 60 'x' pasted at once is cut to 40 in both the field and productName.
    paste(projectField(view), QString(60, QLatin1Char('x')));
    EXPECT_EQ(projectField(view)->text(), QString(40, QLatin1Char('x')));
    EXPECT_EQ(view.productName(), QString(40, QLatin1Char('x')));

    // Eight UTF-16 units but one character: 39 'y' plus one family makes 40 characters, so the
    // second family is dropped whole.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // Cleared first so the paste does not land after the 40 characters already in the field.
    projectField(view)->clear();
    paste(projectField(view), QString(39, QLatin1Char('y')) + family + family);
    EXPECT_EQ(view.productName(), QString(39, QLatin1Char('y')) + family);
}

TEST(WelcomeView, CommittingSelectsTheBuildModeOnlyWhenItExists)
{
    for (bool hasBuilding : { true, false }) {
        WelcomeRig rig;
        // Removes the first default mode, the one with id "building".
        if (!hasBuilding)
            rig.skills.removeFirst();
        WelcomeView& view = rig.open();
        QTest::keyClicks(projectField(view), QStringLiteral("Guitar"));
        view.primaryButton()->click();
        EXPECT_EQ(view.step(), 1);
        EXPECT_EQ(rig.storedProjectName, QStringLiteral("Guitar"));
        // Committing asks to select "building" only when that mode exists. Otherwise no select
        // call is made and the rig's selection stays as it was, here product_design.
        EXPECT_EQ(rig.calls.contains(QStringLiteral("selectSkill(building)")), hasBuilding);
        EXPECT_EQ(rig.selectedSkillId, hasBuilding ? QStringLiteral("building") : QStringLiteral("product_design"));
    }
}

TEST(WelcomeView, ProjectLabelPrefersTheTypedNameThenTheStoredOne)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    // With nothing typed and nothing stored, the label falls back to "your work". A stored name
    // comes next, and trimmed typed text wins over both.
    EXPECT_EQ(view.projectLabel(), QStringLiteral("your work"));
    rig.storedProjectName = QStringLiteral("Thesis");
    EXPECT_EQ(view.projectLabel(), QStringLiteral("Thesis"));
    QTest::keyClicks(projectField(view), QStringLiteral("  Guitar "));
    EXPECT_EQ(view.projectLabel(), QStringLiteral("Guitar"));
}

TEST(WelcomeView, SkippingBeforeCommittingStoresNoName)
{
    WelcomeRig rig;
    rig.storedProjectName = QStringLiteral("Earlier");
    WelcomeView& view = rig.open();
    QTest::keyClicks(projectField(view), QStringLiteral("Guitar"));
    // Skip on step 0 ends the welcome without committing what was typed: the stored name stays
    // "Earlier" and the host closes once.
    skipButton(view)->click();
    EXPECT_EQ(rig.storedProjectName, QStringLiteral("Earlier"));
    EXPECT_TRUE(rig.welcomeDone);
    EXPECT_EQ(rig.host->closes, 1);
}

// ---- The practice session and the window's comings and goings

TEST(WelcomeView, UpToThePracticeStepEveryStartIsPractice)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    EXPECT_EQ(rig.calls.count(QStringLiteral("beginPracticeSession")), 1) << "armed as the welcome opens";
    // The hot key on the first step: practice, and the step stays.
    rig.toggle();
    EXPECT_EQ(view.step(), 0);
    EXPECT_TRUE(view.practiceRunning());
    rig.toggle();
    EXPECT_FALSE(view.practiceRunning());
    // Stopping that session arms a new practice session for the next start.
    EXPECT_EQ(rig.calls.count(QStringLiteral("beginPracticeSession")), 2) << "armed again for the next start";
    rig.walkTo(2);
    EXPECT_FALSE(rig.calls.contains(QStringLiteral("endPracticeStep")));
    // Leaving the practice step, here by the start of the practice session, ends it: later starts are real.
    rig.walkTo(3);
    EXPECT_EQ(rig.calls.count(QStringLiteral("endPracticeStep")), 1);
    EXPECT_EQ(rig.calls.last(), QStringLiteral("endPracticeStep"));
    rig.toggle();
    rig.view->stopSummaryResolved();
    EXPECT_EQ(view.step(), 4);
    // Past step 4 no start or stop arms a practice session, so the count stays where it was.
    const qsizetype armed = rig.calls.count(QStringLiteral("beginPracticeSession"));
    rig.toggle();
    rig.toggle();
    EXPECT_EQ(rig.calls.count(QStringLiteral("beginPracticeSession")), armed);
}

// A session started on the first steps is the practice session: closing the window while it runs discards it, as
// closing during the practice step does. One that ran before the welcome opened is left alone.
TEST(WelcomeView, ClosingWhileAFirstStepSessionRunsDiscardsIt)
{
    // A session started on step 0 or 1 is still practice even after a pause and resume. Closing
    // the host discards it and leaves the tracker idle.
    for (const int step : { 0, 1 }) {
        SCOPED_TRACE(step);
        WelcomeRig rig;
        WelcomeView& view = rig.open();
        rig.walkTo(step);
        rig.toggle();
        rig.tracker.pause(rig.clock.now());
        rig.tracker.resume();
        ASSERT_EQ(view.step(), step);
        rig.host->close();
        EXPECT_TRUE(rig.calls.contains(QStringLiteral("discardPracticeSession")));
        EXPECT_EQ(rig.tracker.state(), TrackerState::idle);
    }
}

TEST(WelcomeView, BowsOutForTheCeremonyAndReturnsWhileTheSessionRuns)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(2);
    rig.toggle();
    EXPECT_EQ(view.step(), 3);
    EXPECT_TRUE(view.practiceRunning());
    EXPECT_FALSE(rig.hostVisible());
    EXPECT_TRUE(view.isReturnCheckPending());

    // 3.5 s is not enough for the return but 3.6 s is, so the return check fires between the two.
    rig.motion.advance(3.5);
    EXPECT_FALSE(rig.hostVisible());
    rig.motion.advance(0.1);
    EXPECT_TRUE(rig.hostVisible());
    EXPECT_EQ(view.step(), 3);
    // The window comes back on the same step and is never closed in between.
    EXPECT_EQ(rig.host->closes, 0);
}

TEST(WelcomeView, StaysOnScreenWhenNoCeremonyCoversIt)
{
    WelcomeRig rig;
    // With no ceremony the window is never hidden, so no return check is scheduled.
    rig.ceremonyPlays = false;
    WelcomeView& view = rig.open();
    rig.walkTo(2);
    rig.toggle();
    EXPECT_EQ(view.step(), 3);
    EXPECT_TRUE(rig.hostVisible());
    EXPECT_FALSE(view.isReturnCheckPending());
}

TEST(WelcomeView, AStopDuringTheCeremonyWaitsForTheStopCard)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(2);
    rig.toggle();
    // The stop comes 1 s into the ceremony, while the window is still hidden.
    rig.motion.advance(1);
    rig.toggle();
    EXPECT_TRUE(view.waitingForStopCard());
    EXPECT_FALSE(view.practiceRunning());

    // However long the card stays, the window stays hidden.
    rig.motion.advance(60);
    EXPECT_FALSE(rig.hostVisible());
    EXPECT_EQ(view.step(), 3);

    // Only the stop card's resolution moves the view to step 4 and shows the window again.
    rig.view->stopSummaryResolved();
    EXPECT_EQ(view.step(), 4);
    EXPECT_FALSE(view.waitingForStopCard());
    EXPECT_TRUE(rig.hostVisible());
}

TEST(WelcomeView, StoppingAfterTheReturnHidesUntilTheStopCardCloses)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(3);
    ASSERT_TRUE(rig.hostVisible());
    // After the return, stopping hides the window again until the card resolves.
    rig.toggle();
    EXPECT_FALSE(rig.hostVisible());
    EXPECT_TRUE(view.waitingForStopCard());
    rig.view->stopSummaryResolved();
    EXPECT_EQ(view.step(), 4);
    EXPECT_TRUE(rig.hostVisible());
}

TEST(WelcomeView, APauseAndResumeDuringThePracticeChangeNothing)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(3);
    // Two minutes of running, then a pause and resume. The practice stays running on step 3 and no
    // stop card is awaited.
    rig.clock.advance(120);
    rig.tracker.pause(rig.clock.now());
    rig.tracker.resume();
    EXPECT_EQ(view.step(), 3);
    EXPECT_FALSE(view.waitingForStopCard());
    EXPECT_TRUE(view.practiceRunning());
    EXPECT_TRUE(rig.hostVisible());
}

TEST(WelcomeView, ASessionRunningBeforehandMovesOnlyThePracticeStep)
{
    WelcomeRig rig;
    rig.toggle();
    WelcomeView& view = rig.open();
    EXPECT_EQ(view.step(), 0);
    rig.walkTo(2);
    // A session already running when the welcome opened does not move step 0 or 1, and step 2 is
    // reached by clicks alone.
    EXPECT_EQ(view.step(), 2);
    // Its pause for inactivity is the first state other than idle that the step sees.
    rig.tracker.pause(rig.clock.now());
    EXPECT_EQ(view.step(), 3);
    EXPECT_TRUE(view.practiceRunning());
}

TEST(WelcomeView, AStopCardNobodyWaitsForChangesNothing)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(3);
    // With no stop pending, a resolved stop card leaves the step and the window as they are.
    rig.view->stopSummaryResolved();
    EXPECT_EQ(view.step(), 3);
    EXPECT_TRUE(rig.hostVisible());
}

TEST(WelcomeView, TheReturnIsSkippedOnceTheWelcomeIsDone)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(2);
    rig.toggle();
    // The return check reads the welcome's done flag when it fires, and skips the return if it is
    // set.
    rig.welcomeDone = true; // finished elsewhere, say from Settings
    rig.motion.advance(WelcomeView::ceremonyReturnSeconds);
    EXPECT_FALSE(rig.hostVisible());
    EXPECT_EQ(view.step(), 3);
}

TEST(WelcomeView, ClosingTheHiddenWindowCancelsItsReturn)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(2);
    rig.toggle();
    ASSERT_TRUE(view.isReturnCheckPending());
    // Closed while hidden (the application closes its windows, say) while "onboard.done" is cleared again.
    rig.host->close();
    // Cleared only after the close, so what keeps the window hidden is the cancelled return check
    // and not the done flag.
    rig.welcomeDone = false;
    EXPECT_FALSE(view.isReturnCheckPending());
    rig.motion.advance(10);
    EXPECT_FALSE(rig.hostVisible());
}

TEST(WelcomeView, ClosingDuringThePracticeDiscardsIt)
{
    WelcomeRig rig;
    rig.open();
    rig.walkTo(3);
    rig.host->close();
    EXPECT_TRUE(rig.welcomeDone);
    EXPECT_EQ(rig.tracker.state(), TrackerState::idle);
    // Closing during practice marks the welcome done, turns the highlight off, then discards the
    // session, in that order. The list is taken from markWelcomeDone onward to skip the calls made
    // before it.
    const QStringList expected { QStringLiteral("markWelcomeDone"), QStringLiteral("highlight(off)"),
        QStringLiteral("discardPracticeSession") };
    EXPECT_EQ(rig.calls.mid(rig.calls.indexOf(QStringLiteral("markWelcomeDone"))), expected);
}

TEST(WelcomeView, ClosingWithoutAPracticeSessionLeavesTheTrackerAlone)
{
    WelcomeRig rig;
    rig.toggle(); // a real session, running before the welcome opened
    rig.open();
    rig.walkTo(1);
    rig.host->close();
    EXPECT_TRUE(rig.welcomeDone);
    EXPECT_FALSE(rig.calls.contains(QStringLiteral("discardPracticeSession")));
    EXPECT_EQ(rig.tracker.state(), TrackerState::running);
}

TEST(WelcomeView, TheMenuBarItemIsHighlightedExactlyWhileStepSixShows)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    // Step 5 is reached without the highlight. The next click enters step 6 and turns it on, and
    // leaving step 6 turns it off.
    rig.walkTo(5);
    EXPECT_FALSE(rig.calls.contains(QStringLiteral("highlight(on)")));
    view.primaryButton()->click();
    EXPECT_EQ(rig.calls.last(), QStringLiteral("highlight(on)"));
    EXPECT_TRUE(view.brickGlow());
    view.primaryButton()->click();
    EXPECT_EQ(rig.calls.last(), QStringLiteral("highlight(off)"));
    EXPECT_FALSE(view.brickGlow());

    WelcomeRig closing;
    closing.open();
    closing.walkTo(6);
    // Closing the host on step 6 also turns the highlight off.
    closing.host->close();
    EXPECT_EQ(closing.calls.last(), QStringLiteral("highlight(off)"));
    EXPECT_FALSE(closing.view->brickGlow());
}

TEST(WelcomeView, WithoutAHighlightTheTourStillRuns)
{
    WelcomeRig rig;
    // When the rig offers no highlight, the view still glows the brick and step 6 still moves on.
    rig.withHighlight = false;
    WelcomeView& view = rig.open();
    rig.walkTo(6);
    EXPECT_TRUE(view.brickGlow());
    view.primaryButton()->click();
    EXPECT_EQ(view.step(), 7);
}

TEST(WelcomeView, EveryStepCanEndTheWelcome)
{
    for (int step = 0; step <= 9; ++step) {
        WelcomeRig rig;
        WelcomeView& view = rig.open();
        rig.walkTo(step);
        ASSERT_EQ(view.step(), step);
        // Calls are cleared so that the first call after the end button is the one checked.
        rig.calls.clear();
        // Step 9 has no skip and ends through its primary button, labelled "Start building". Every
        // other step ends through skip.
        QAbstractButton* end = step == 9 ? view.primaryButton() : skipButton(view);
        ASSERT_NE(end, nullptr) << step;
        if (step == 9) {
            EXPECT_EQ(end->text(), QStringLiteral("Start building"));
        }
        end->click();
        EXPECT_TRUE(rig.welcomeDone) << step;
        EXPECT_EQ(rig.host->closes, 1) << step;
        EXPECT_FALSE(rig.hostVisible()) << step;
        EXPECT_EQ(rig.calls.first(), QStringLiteral("markWelcomeDone")) << step;
    }
}

TEST(WelcomeView, ReturnPressesTheStepsPrimaryButton)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(4);
    // Return moves steps 4 to 9 one at a time. On step 9 it ends the welcome and closes the host
    // once.
    for (int expected = 5; expected <= 9; ++expected) {
        pressReturn(&view);
        EXPECT_EQ(view.step(), expected);
        EXPECT_FALSE(rig.welcomeDone);
    }
    pressReturn(&view);
    EXPECT_TRUE(rig.welcomeDone);
    EXPECT_EQ(rig.host->closes, 1);
}

// The tour's sample cards spring in while their step fades in: drawn frame by frame through both, Qt has nothing
// to say about its painters (nested graphics effects made it print hundreds of lines).
TEST(WelcomeView, TheTourDrawsWithoutAPainterWarning)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(4);
    const QList<QVariantAnimation*> animations = view.findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly);
    // The step switch is the view's only direct child animation. This test and the ones below find
    // it that way.
    ASSERT_EQ(animations.size(), 1);
    QVariantAnimation* stepSwitch = animations.first();
    int framesDrawn = 0;
    const test::LogCapture capture { QString() }; // every category
    for (int step = 5; step <= 9; ++step) {
        view.primaryButton()->click();
        ASSERT_EQ(view.step(), step);
        // The switch's own timing, stepped by hand in frames along with the cards' motion.
        for (int ms = 0; ms <= stepSwitch->duration() + 500; ms += 16) {
            // After the switch ends, frames go on for another 500 ms so the cards' motion finishes
            // too.
            if (ms <= stepSwitch->duration())
                stepSwitch->setCurrentTime(ms);
            rig.motion.advance(0.016);
            // grab() paints the whole host, so every painter used in the frame runs.
            const QImage frame = rig.host->grab().toImage();
            ASSERT_FALSE(frame.isNull());
            ++framesDrawn;
        }
    }
    // Each step adds about duration / 16 + 32 frames, so five steps clear 100 easily.
    EXPECT_GT(framesDrawn, 100);
    QStringList painterLines;
    for (const test::LogCapture::Message& message : capture.messages()) {
        // Only painter-related messages count, so other logging does not fail the test.
        if (message.text.contains(QStringLiteral("Paint")) || message.text.contains(QStringLiteral("paint"))
            || message.text.contains(QStringLiteral("save/restore")))
            painterLines << message.text;
    }
    EXPECT_TRUE(painterLines.isEmpty()) << painterLines.size()
                                        << " lines, the first: " << painterLines.value(0).toStdString();
}

// ---- The modes

WelcomeModeChip* chipNamed(const WelcomeView& view, const QString& name)
{
    // Matched by display name within the current column, returning null when no chip there has
    // that name.
    for (auto* chip : view.currentColumn()->findChildren<WelcomeModeChip*>()) {
        if (chip->skill().name() == name)
            return chip;
    }
    return nullptr;
}

QLineEdit* newCategoryField(const WelcomeView& view)
{
    return view.findChild<QLineEdit*>(QStringLiteral("newCategoryField"));
}

QAbstractButton* addChip(const WelcomeView& view)
{
    return view.currentColumn()->findChild<QAbstractButton*>(QStringLiteral("addModeChip"));
}

TEST(WelcomeView, OneModeOffersNoRemoval)
{
    WelcomeRig rig;
    rig.skills = { Skill::defaults().first() };
    WelcomeView& view = rig.open();
    rig.walkTo(1);
    // Lets posted work run before the chip is searched.
    QCoreApplication::processEvents();
    WelcomeModeChip* chip = chipNamed(view, QStringLiteral("Build"));
    ASSERT_NE(chip, nullptr);
    // With one mode there is no remove button, Delete and Backspace remove nothing, and the menu
    // offers only Rename.
    EXPECT_EQ(chip->removeButton(), nullptr);
    QTest::keyClick(chip, Qt::Key_Delete);
    QTest::keyClick(chip, Qt::Key_Backspace);
    EXPECT_FALSE(rig.calls.join(u' ').contains(QStringLiteral("deleteSkill")));
    // The menu is built with no parent, so the unique_ptr is its only owner.
    std::unique_ptr<QMenu> menu(chip->buildMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Rename\u2026"));
}

TEST(WelcomeView, RemovingAModeAsksTheModel)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(1);
    WelcomeModeChip* chip = chipNamed(view, QStringLiteral("Marketing"));
    ASSERT_NE(chip, nullptr);
    ASSERT_NE(chip->removeButton(), nullptr);
    EXPECT_EQ(chip->removeButton()->toolTip(), QStringLiteral("Remove Marketing"));
    chip->removeButton()->click();
    QCoreApplication::processEvents();
    // The call uses the mode's id, not its display name, and the chip is gone once events run.
    EXPECT_EQ(rig.calls.last(), QStringLiteral("deleteSkill(marketing)"));
    EXPECT_EQ(chipNamed(view, QStringLiteral("Marketing")), nullptr);

    // "Design" has id product_design, and its menu's second action deletes it.
    std::unique_ptr<QMenu> menu(chipNamed(view, QStringLiteral("Design"))->buildMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("Delete Design"));
    menu->actions().at(1)->trigger();
    EXPECT_EQ(rig.calls.last(), QStringLiteral("deleteSkill(product_design)"));
}

TEST(WelcomeView, TheAddChipShowsOnlyBelowEightModes)
{
    WelcomeRig rig;
    // Five defaults plus three extras make eight modes, which hides the add chip. Removing one
    // leaves seven and brings the chip back.
    QList<Skill> eight = Skill::defaults().first(5);
    for (int i = 0; i < 3; ++i)
        eight.append(Skill(QStringLiteral("extra%1").arg(i), QStringLiteral("Extra %1").arg(i), 0x30D158));
    rig.skills = eight;
    WelcomeView& view = rig.open();
    rig.walkTo(1);
    EXPECT_EQ(addChip(view), nullptr);
    chipNamed(view, QStringLiteral("Extra 2"))->removeButton()->click();
    QCoreApplication::processEvents();
    EXPECT_NE(addChip(view), nullptr);
}

TEST(WelcomeView, AddingAModeClosesTheRowAndKeepsItsColour)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(1);
    addChip(view)->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.addingCategory());
    ASSERT_NE(newCategoryField(view), nullptr);

    // The green swatch.
    for (auto* swatch : view.findChildren<WelcomeSwatch*>()) {
        if (swatch->hex() == 0x30D158)
            swatch->click();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(view.newCategoryHex(), 0x30D158u);

    QTest::keyClicks(newCategoryField(view), QStringLiteral("Investors"));
    // Return adds the mode and leaves the step where it is.
    pressReturn(newCategoryField(view));
    QCoreApplication::processEvents();
    // The colour appears in the call as six lowercase hex digits.
    EXPECT_EQ(rig.calls.last(), QStringLiteral("addSkill(Investors,30d158)"));
    EXPECT_EQ(view.step(), 1);
    EXPECT_FALSE(view.addingCategory());
    // A successful add closes the row and empties the name.
    EXPECT_TRUE(view.newCategoryName().isEmpty());
    EXPECT_NE(chipNamed(view, QStringLiteral("Investors")), nullptr);

    // Reopening the row keeps the last colour. Exactly one swatch is selected, the green one,
    // scaled to 1.2 and described as selected.
    addChip(view)->click();
    QCoreApplication::processEvents();
    int selected = 0;
    for (auto* swatch : view.findChildren<WelcomeSwatch*>()) {
        if (swatch->isSelected()) {
            ++selected;
            EXPECT_EQ(swatch->hex(), 0x30D158u);
            EXPECT_EQ(swatch->scale(), 1.2);
            EXPECT_EQ(swatch->accessibleDescription(), QStringLiteral("Selected"));
        } else {
            EXPECT_EQ(swatch->accessibleDescription(), QStringLiteral("Not selected"));
        }
    }
    EXPECT_EQ(selected, 1);
}

TEST(WelcomeView, TheAddRowCutsLongNamesAndRefusesShortOnes)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(1);
    addChip(view)->click();
    QCoreApplication::processEvents();
    QTest::keyClicks(newCategoryField(view), QString(25, QLatin1Char('q')));
    // Mode names are cut at 20 characters, so 25 'q' typed leave 20.
    EXPECT_EQ(newCategoryField(view)->text(), QString(20, QLatin1Char('q')));
    EXPECT_EQ(view.newCategoryName(), QString(20, QLatin1Char('q')));

    newCategoryField(view)->clear();
    // " z " trims to one character, which cannot be added. The Add button is disabled and drawn
    // faded, and Return leaves the row open with no addSkill call.
    QTest::keyClicks(newCategoryField(view), QStringLiteral(" z "));
    auto* add = view.findChild<WelcomeAddButton*>(QStringLiteral("addModeButton"));
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(add->fillOpacity(), 0.2);
    EXPECT_EQ(add->textOpacity(), 0.5);
    pressReturn(newCategoryField(view));
    EXPECT_TRUE(view.addingCategory());
    EXPECT_FALSE(rig.calls.last().startsWith(QStringLiteral("addSkill")));
}

TEST(WelcomeView, ADuplicateNameStillClosesTheRow)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(1);
    const qsizetype chipsBefore = view.currentColumn()->findChildren<WelcomeModeChip*>().size();
    // The model refuses it, as it does a name differing from a mode only in case.
    rig.refuseAdds = true;
    addChip(view)->click();
    QCoreApplication::processEvents();
    QTest::keyClicks(newCategoryField(view), QStringLiteral("design"));
    view.findChild<WelcomeAddButton*>(QStringLiteral("addModeButton"))->click();
    QCoreApplication::processEvents();
    // Even when the model refuses the name, the row closes, the name empties and no chip is added.
    EXPECT_FALSE(view.addingCategory());
    EXPECT_TRUE(view.newCategoryName().isEmpty());
    EXPECT_EQ(view.currentColumn()->findChildren<WelcomeModeChip*>().size(), chipsBefore);
}

struct RenameCase {
    QString typed;
    bool save;
    QString expected; // empty: no update
};

TEST(WelcomeView, RenamesThroughTheDialog)
{
    // 30 'r' are cut to 20 and surrounding spaces are trimmed. A blank name or Cancel sends no
    // update. Marketing keeps its colour ff375f in the call.
    const RenameCase cases[] = {
        { QString(30, QLatin1Char('r')), true,
            QStringLiteral("updateSkill(marketing,%1,ff375f)").arg(QString(20, QLatin1Char('r'))) },
        { QStringLiteral("  Sales  "), true, QStringLiteral("updateSkill(marketing,Sales,ff375f)") },
        { QStringLiteral("   "), true, {} },
        { QStringLiteral("Sales"), false, {} },
    };
    for (const RenameCase& c : cases) {
        WelcomeRig rig;
        WelcomeView& view = rig.open();
        rig.walkTo(1);
        view.beginRename(chipNamed(view, QStringLiteral("Marketing"))->skill());
        WelcomeRenameDialog* dialog = view.renameDialog();
        ASSERT_NE(dialog, nullptr);
        // The dialog opens filled with the current name and titled after it.
        EXPECT_EQ(dialog->field()->text(), QStringLiteral("Marketing"));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Rename Marketing"));
        dialog->field()->setText(c.typed);
        (c.save ? dialog->saveButton() : dialog->cancelButton())->click();
        QCoreApplication::processEvents();
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(rig.calls.last().startsWith(QStringLiteral("updateSkill"))) << c.typed.toStdString();
        } else {
            EXPECT_EQ(rig.calls.last(), c.expected);
        }
    }
}

TEST(WelcomeView, RenameDoesNothingBeforeTheWindowIsKnown)
{
    WelcomeRig rig;
    // Built directly rather than through rig.open, so the view has no host window. beginRename
    // then opens no dialog.
    auto view = std::make_unique<WelcomeView>(WelcomeServices { rig.tracker, rig.motion }, rig.model(), [] {});
    view->beginRename(Skill::defaults().first());
    EXPECT_EQ(view->renameDialog(), nullptr);
}

TEST(WelcomeView, ContinueLeavesATypedModeUnadded)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(1);
    addChip(view)->click();
    QCoreApplication::processEvents();
    QTest::keyClicks(newCategoryField(view), QStringLiteral("Support"));
    // Continue leaves the add row's typed name unsaved and moves to step 2 with no addSkill call.
    view.primaryButton()->click();
    EXPECT_EQ(view.step(), 2);
    for (const QString& call : rig.calls)
        EXPECT_FALSE(call.startsWith(QStringLiteral("addSkill")));
}

TEST(WelcomeView, SwatchesAnnounceTheirColour)
{
    // Labels use six uppercase hex digits, leading zeros kept.
    EXPECT_EQ(WelcomeSwatch::accessibleLabel(0xFFD60A), QStringLiteral("Color FFD60A"));
    EXPECT_EQ(WelcomeSwatch::accessibleLabel(0x00A0B0), QStringLiteral("Color 00A0B0"));
}

// ---- By keyboard alone

void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Keys go to whichever widget holds focus. The ASSERT returns only from this helper, so the
    // calling test goes on.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key(key), modifiers);
    // Twice: what a key's work leaves for the next turn may leave more for the one after.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The welcome's window in front, as the router shows it, so that keys reach the control with the keyboard.
void bringToFront(WelcomeRig& rig)
{
    // Both calls are made, and activation is then checked so that a test fails here rather than on
    // a missed key.
    rig.host->activateWindow();
    QApplication::setActiveWindow(rig.host.get());
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), rig.host.get());
}

// The step has come in: its switch's spring is run to its end at once.
void finishStepSwitch(WelcomeView& view)
{
    // Jumps each running direct-child animation to its end, so the step is settled at once.
    for (QVariantAnimation* animation : view.findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly)) {
        if (animation->state() == QAbstractAnimation::Running)
            animation->setCurrentTime(animation->duration());
    }
    QCoreApplication::processEvents();
    // Widgets of the leaving step that were queued for deletion are deleted now, so they no longer
    // turn up in child searches or take focus.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// How many of 24 points along the ring are drawn in the accent colour in a render of the window.
int accentPointsOnRing(const WelcomeRig& rig)
{
    // An empty ring path means no control is ringed, so nothing is sampled.
    const FocusRing* ring = rig.view->keyboard()->ring();
    const QPainterPath path = ring->ringPath();
    if (path.isEmpty())
        return 0;
    const QImage drawnImage = rig.host->grab().toImage();
    // The accent 0x7A78FF passes: red 122 > 70, blue 255 > 170, and |122 − 120| < 40. Grey and
    // white pixels fail on blue or red.
    const auto isAccent = [](const QColor& pixel) {
        return pixel.blue() > 170 && pixel.red() > 70 && std::abs(pixel.red() - pixel.green()) < 40;
    };
    int accent = 0;
    for (int i = 0; i < 24; ++i) {
        // Points are spaced evenly along the path, then mapped from ring coordinates into the
        // host's image.
        const QPointF point = path.pointAtPercent(i / 24.0);
        const QPoint at = ring->mapTo(rig.host.get(), QPoint(qFloor(point.x()), qFloor(point.y())));
        // The pixel under the ring's line, or one beside it where the line falls between two.
        bool drawn = false;
        // Checks a 3×3 neighbourhood around each point, stopping at the first accent pixel.
        for (int dx = -1; dx <= 1 && !drawn; ++dx) {
            for (int dy = -1; dy <= 1 && !drawn; ++dy)
                drawn = drawnImage.rect().contains(at + QPoint(dx, dy))
                    && isAccent(drawnImage.pixelColor(at + QPoint(dx, dy)));
        }
        accent += drawn ? 1 : 0;
    }
    return accent;
}

// What Tab reaches, named: a mode's chip by its name, its remove button as "x", the others by object name.
QString nameOf(QWidget* control)
{
    // Chips are checked first, so a chip is named by its mode name even if it has an object name.
    // A null control yields "nothing".
    if (auto* chip = qobject_cast<WelcomeModeChip*>(control))
        return chip->skill().name();
    if (control && control->objectName() == QStringLiteral("removeModeButton"))
        return QStringLiteral("x");
    if (auto* field = qobject_cast<QLineEdit*>(control))
        return field->objectName();
    return control ? control->objectName() : QStringLiteral("nothing");
}

// Tab walks every control of the step once, each ringed and drawn so; "skip the welcome" comes last.
TEST(WelcomeView, TabWalksEachStepsOwnControlsBeforeTheSkipAndRingsEach)
{
    const struct {
        int step;
        QStringList order;
    } cases[] = {
        { 1,
            { QStringLiteral("Build"), QStringLiteral("Design"), QStringLiteral("Marketing"),
                QStringLiteral("Distribution"), QStringLiteral("Founder Ops"), QStringLiteral("addModeChip"),
                QStringLiteral("primaryButton"), QStringLiteral("skipButton") } },
        { 2, { QStringLiteral("quietCentered"), QStringLiteral("skipButton") } },
        { 4, { QStringLiteral("primaryButton"), QStringLiteral("skipButton") } },
        { 6, { QStringLiteral("primaryButton"), QStringLiteral("skipButton") } },
        { 9, { QStringLiteral("primaryButton") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        WelcomeRig rig;
        WelcomeView& view = rig.open();
        rig.walkTo(c.step);
        finishStepSwitch(view);
        bringToFront(rig);
        // A new step focuses the view itself and draws no ring.
        EXPECT_EQ(QApplication::focusWidget(), &view) << "a new step starts with no control aimed at";
        EXPECT_TRUE(view.keyboard()->ring()->ringPath().isEmpty());
        QStringList order;
        QImage before = rig.host->grab().toImage();
        for (qsizetype i = 0; i < c.order.size(); ++i) {
            pressKey(Qt::Key_Tab);
            QWidget* control = QApplication::focusWidget();
            order << nameOf(control);
            EXPECT_EQ(view.keyboard()->ring()->target(), control) << nameOf(control).toStdString();
            // At least 18 of 24 points, three quarters of the ring, must show the accent.
            EXPECT_GE(accentPointsOnRing(rig), 18) << nameOf(control).toStdString();
            const QImage after = rig.host->grab().toImage();
            // Each Tab must change the rendered image, so the ring's move is visible and not just
            // recorded.
            EXPECT_NE(after, before) << "each Tab shows on screen: " << nameOf(control).toStdString();
            before = after;
        }
        EXPECT_EQ(order.join(u',').toStdString(), c.order.join(u',').toStdString());
        // Round again from the first; Shift+Tab goes back.
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(nameOf(QApplication::focusWidget()).toStdString(), c.order.first().toStdString());
        pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(nameOf(QApplication::focusWidget()).toStdString(), c.order.last().toStdString());
        EXPECT_FALSE(rig.welcomeDone);
    }
}

// Pressing through a step by keys (Tab and Space, Shift+Tab back) acts on the step's own controls, and never
// ends the welcome or removes a mode: "skip the welcome" is a link, which Space does not press, and a mode is one
// stop whose remove button is the pointer's.
TEST(WelcomeView, PressingThroughAStepNeverEndsTheWelcomeNorRemovesAMode)
{
    // Every one to three Tabs or Backtabs is followed by a Space, so Space lands on each early
    // control in both directions.
    const QList<QList<int>> presses {
        { Qt::Key_Tab, Qt::Key_Space },
        { Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space },
        { Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space },
        { Qt::Key_Backtab, Qt::Key_Space },
        { Qt::Key_Backtab, Qt::Key_Backtab, Qt::Key_Space },
    };
    const struct {
        int step;
        bool named; // step 0 with a name typed, so "Continue" is enabled
    } cases[] = { { 0, false }, { 0, true }, { 1, false }, { 2, false }, { 4, false }, { 5, false }, { 6, false },
        { 7, false }, { 8, false } };
    for (const auto& c : cases) {
        for (const QList<int>& keys : presses) {
            SCOPED_TRACE(testing::Message() << "step " << c.step << (c.named ? " named" : "") << ", " << keys.size()
                                            << " keys, first " << keys.first());
            WelcomeRig rig;
            WelcomeView& view = rig.open();
            rig.walkTo(c.step);
            finishStepSwitch(view);
            bringToFront(rig);
            // Step 0 starts with focus in the project field, so Tab moves on from there.
            if (c.step == 0) {
                projectField(view)->setFocus();
                if (c.named)
                    QTest::keyClicks(projectField(view), QStringLiteral("Guitar"));
            }
            QStringList reached;
            for (const int key : keys) {
                pressKey(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                reached << nameOf(QApplication::focusWidget());
                // A mode's menu opened by Space goes away with Escape, as a user would close it.
                if (QWidget* popup = QApplication::activePopupWidget())
                    QTest::keyClick(popup, Qt::Key_Escape);
            }
            // Whatever was reached, the welcome stays open, nothing closes, all five modes remain
            // and no delete call appears.
            EXPECT_FALSE(rig.welcomeDone) << reached.join(u',').toStdString();
            EXPECT_EQ(rig.host->closes, 0);
            EXPECT_EQ(rig.skills.size(), 5);
            EXPECT_FALSE(rig.calls.join(u' ').contains(QStringLiteral("deleteSkill")));
        }
    }
}

// "skip the welcome" reads as a link and answers the keys as one: Return ends the welcome, Space does nothing.
// Return on any other control still presses the step's primary button.
TEST(WelcomeView, TheSkipLinkAnswersReturnAndNotSpace)
{
    for (const int step : { 0, 1, 4 }) {
        SCOPED_TRACE(step);
        WelcomeRig rig;
        WelcomeView& view = rig.open();
        rig.walkTo(step);
        finishStepSwitch(view);
        bringToFront(rig);
        // Focus is given with the reason a Tab would give, as if the user had tabbed to the link.
        skipButton(view)->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Space);
        EXPECT_FALSE(rig.welcomeDone);
        EXPECT_EQ(view.step(), step) << "Space on the link presses nothing else either";
        pressKey(Qt::Key_Return);
        EXPECT_TRUE(rig.welcomeDone);
        EXPECT_EQ(rig.host->closes, 1);
    }
}

// Add, rename and remove, each by keys alone; Return anywhere but in a field presses the step's primary button.
TEST(WelcomeView, ModesAreAddedRenamedAndRemovedByKeysAlone)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    bringToFront(rig);
    rig.walkTo(1);
    // Tabs up to 40 times until the named control has focus, then asserts it got there.
    const auto tabTo = [](const QString& name) {
        for (int i = 0; i < 40 && nameOf(QApplication::focusWidget()) != name; ++i)
            pressKey(Qt::Key_Tab);
        ASSERT_EQ(nameOf(QApplication::focusWidget()), name);
    };

    // Rename: Space on the mode opens its menu, Return takes "Rename…", the dialog takes the new name.
    tabTo(QStringLiteral("Marketing"));
    pressKey(Qt::Key_Space);
    // Space on a mode chip opens its menu with Rename already active, so Return takes it.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->activeAction(), nullptr);
    EXPECT_EQ(menu->activeAction()->text(), QStringLiteral("Rename\u2026"));
    QTest::keyClick(menu, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_NE(view.renameDialog(), nullptr);
    ASSERT_EQ(QApplication::focusWidget(), view.renameDialog()->field());
    // Ctrl+A selects the field's text, so "Sales" replaces "Marketing" rather than adding to it.
    pressKey(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Sales"));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(rig.calls.last(), QStringLiteral("updateSkill(marketing,Sales,ff375f)"));

    // Add: Space on "Add your own" opens the row with its field; a colour by Tab and Space; Return in the field adds.
    bringToFront(rig);
    tabTo(QStringLiteral("addModeChip"));
    pressKey(Qt::Key_Space);
    EXPECT_TRUE(view.addingCategory());
    EXPECT_EQ(QApplication::focusWidget(), newCategoryField(view));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Investors"));
    pressKey(Qt::Key_Tab); // "Add"
    EXPECT_EQ(nameOf(QApplication::focusWidget()), QStringLiteral("addModeButton"));
    for (int i = 0; i < 4; ++i) // past the first three swatches to the fourth, 0x30D158
        pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Space);
    EXPECT_EQ(view.newCategoryHex(), 0x30D158u);
    auto* swatch = qobject_cast<WelcomeSwatch*>(QApplication::focusWidget());
    ASSERT_NE(swatch, nullptr) << "the keyboard stays on the colour chosen";
    EXPECT_EQ(swatch->hex(), 0x30D158u);
    EXPECT_TRUE(swatch->isSelected());
    // Tabs on, wrapping round, back to the name field, so that Return there adds the mode.
    tabTo(QStringLiteral("newCategoryField"));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(rig.calls.last(), QStringLiteral("addSkill(Investors,30d158)"));
    EXPECT_FALSE(view.addingCategory());
    EXPECT_EQ(view.step(), 1) << "Return in the field adds, and nothing else";
    // After adding, focus returns to the add chip.
    EXPECT_EQ(nameOf(QApplication::focusWidget()), QStringLiteral("addModeChip"));

    // Remove: Delete or Backspace on a mode, as in a tag field; the keyboard goes to the mode in its place.
    tabTo(QStringLiteral("Distribution"));
    pressKey(Qt::Key_Delete);
    EXPECT_EQ(rig.calls.last(), QStringLiteral("deleteSkill(distribution)"));
    // Delete removes the focused mode and moves focus to the mode that takes its place, keeping
    // the ring shown. Backspace then removes that one.
    EXPECT_EQ(nameOf(QApplication::focusWidget()), QStringLiteral("Founder Ops"));
    EXPECT_TRUE(view.keyboard()->ring()->isShown());
    pressKey(Qt::Key_Backspace);
    EXPECT_EQ(rig.calls.last(), QStringLiteral("deleteSkill(founder_ops)"));

    // Return on any control presses "Continue".
    EXPECT_FALSE(rig.welcomeDone);
    // Return on a chip presses Continue, moving to step 2 without ending the welcome.
    pressKey(Qt::Key_Return);
    EXPECT_EQ(view.step(), 2);
    EXPECT_FALSE(rig.welcomeDone);
}

// A click is the pointer's, as in Settings: the ring goes and the keyboard goes back to the window.
TEST(WelcomeView, AClickHidesTheRing)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(5);
    finishStepSwitch(view);
    bringToFront(rig);
    pressKey(Qt::Key_Tab);
    ASSERT_TRUE(view.keyboard()->ring()->isShown());
    // A click inside the current column hides the ring and gives focus back to the view.
    QTest::mouseClick(view.currentColumn(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(view.keyboard()->ring()->isShown());
    EXPECT_EQ(QApplication::focusWidget(), &view);
}

TEST(WelcomeGrid, FitsColumnsOfTheLeastWidth)
{
    // The boundaries fit n columns needing n·112 + (n−1)·7 pixels: 231 is the first width for two
    // and 469 the first for four.
    const WelcomeGrid grid(112, 7, 7);
    struct Case {
        qreal width;
        int columns;
    };
    for (const Case c :
        { Case { 100, 1 }, Case { 230, 1 }, Case { 231, 2 }, Case { 464, 3 }, Case { 468, 3 }, Case { 469, 4 } })
        EXPECT_EQ(grid.columnCount(c.width), c.columns) << c.width;
}

} // namespace

TEST(WelcomeView, TheProjectFieldShowsItsExampleWhileFocusedAndEmpty)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    QApplication::setActiveWindow(rig.host.get());
    QCoreApplication::processEvents();
    QLineEdit* field = projectField(view);
    ASSERT_NE(field, nullptr);
    // On opening, the project field holds focus and centres its text.
    ASSERT_TRUE(field->hasFocus());
    EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The example text's ink spreads over most of the field, where a bare cursor is one line in its middle.
    const auto inkSpan = [field] {
        QImage image(field->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        field->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).lightness() > 50) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return right - left;
    };
    const int width = QFontMetrics(field->font()).horizontalAdvance(field->placeholderText());
    // The example text must cover more than three quarters of its own advance. After "ab" is typed
    // the ink must fall below a third of it.
    EXPECT_GT(inkSpan(), width * 3 / 4);
    QTest::keyClicks(field, QStringLiteral("ab"));
    EXPECT_LT(inkSpan(), width / 3);
}

TEST(WelcomeView, TheModesGridStandsFourApartFromTheSentenceOnTopOfTheSpacing)
{
    WelcomeRig rig;
    rig.open();
    rig.walkTo(1);
    QWidget* column = rig.view->currentColumn();
    const QWidget* scroll = column->findChild<QWidget*>(QStringLiteral("modesScroll"));
    ASSERT_NE(scroll, nullptr);
    const QLabel* sentence = nullptr;
    for (const QLabel* label : column->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Your hours sort into these.")))
            sentence = label;
    }
    ASSERT_NE(sentence, nullptr);
    // QRect::bottom() is top + height − 1, so the + 1 gives the true gap, which must be 18.
    EXPECT_EQ(scroll->geometry().top() - (sentence->geometry().bottom() + 1), 14 + 4);
}

// How many pixels of a render are the window colour (pure magenta here, which nothing in the welcome draws), also
// where something fades it.
int magentaPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Pure magenta (255, 0, 255) passes, as does magenta faded toward grey, while red and
            // blue each stay 100 above green.
            if (c.red() > c.green() + 100 && c.blue() > c.green() + 100 && std::abs(c.red() - c.blue()) < 40)
                ++count;
        }
    }
    return count;
}

// The step that leaves slides away as a picture of what it draws, over the window's glass: no box of the window's
// background colour behind it, after one advance or after a second one while the first still moves (the sample
// card steps too, whose cards draw their own entrance).
TEST(WelcomeView, TheLeavingStepIsDrawnWithoutABoxBehindIt)
{
    struct Case {
        int from;
        bool twice; // advance again a moment into the switch
    };
    const Case cases[] = { { 4, false }, { 5, false }, { 6, false }, { 7, false }, { 4, true }, { 5, true },
        { 6, true }, { 7, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from step " << c.from << (c.twice ? ", twice" : ", once"));
        WelcomeRig rig;
        WelcomeView& view = rig.open();
        QPalette palette = rig.host->palette();
        // The host's window colour is set to magenta, so any box painted in the window's
        // background colour shows up in the count.
        palette.setColor(QPalette::Window, QColor(0xff00ff));
        rig.host->setPalette(palette);
        rig.walkTo(c.from);
        auto* stepSwitch = view.findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly).first();
        // Settles the switch and the cards before checking a still step.
        stepSwitch->setCurrentTime(stepSwitch->duration());
        rig.motion.advance(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(magentaPixels(rig.host->grab().toImage()), 0) << "a still step";

        pressReturn(&view);
        if (c.twice) {
            // One tenth into the first switch, a second Return starts another while the first
            // still moves.
            stepSwitch->setCurrentTime(stepSwitch->duration() / 10);
            rig.motion.advance(0.05);
            pressReturn(&view);
        }
        ASSERT_EQ(view.step(), c.from + (c.twice ? 2 : 1));
        // The first frame of the switch, where the leaving picture is wholly drawn.
        stepSwitch->setCurrentTime(0);
        EXPECT_EQ(magentaPixels(rig.host->grab().toImage()), 0);
        // The leaving pictures are direct QLabel children of stepArea, and exactly one may show,
        // even after two quick advances.
        const auto pictures
            = view.findChild<QWidget*>(QStringLiteral("stepArea"))->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        const auto shown = std::count_if(pictures.begin(), pictures.end(), [](QLabel* p) { return p->isVisible(); });
        EXPECT_EQ(shown, 1) << "one leaving picture";
    }
}
