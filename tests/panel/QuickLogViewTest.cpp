/*
 * Checks the quick-log form at two levels: the pure rules in QuickLogRules, through tables of
 * typed texts and expected results, and the QuickLogView widget, driven by clicks, key presses,
 * pastes and focus changes. The Form fixture builds a view whose actions record each quickLog
 * call, answer with a result and storage error the test sets, and count closeRequested signals.
 * The rule tables also explain the widget tests: filtering, parsing, the 1 min to 16 h range,
 * settling, stepping and the note limit the view shows are the same ones. Tests that depend on
 * real keyboard focus or popup menus first make the form the active window.
 */
#include "kit/Color.h"
#include "kit/DarkButton.h"
#include "kit/DarkMenuPicker.h"
#include "kit/ElidedLabel.h"
#include "kit/FocusRing.h"
#include "kit/StepChip.h"
#include "panel/PanelStyle.h"
#include "panel/QuickLogRules.h"
#include "panel/QuickLogView.h"
#include "support/RingPixels.h"
#include "support/TestEnvironment.h"
#include "tracking/Skill.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainterPath>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace forvale;
namespace Rules = forvale::QuickLogRules;

namespace {

using Field = QuickLogView::InputField;

// Three skills in a fixed order. The first is the fallback when the last-used id is missing or
// unknown, and the third has an ampersand in its name to test menu escaping.
QList<Skill> catalogue()
{
    return { Skill(QStringLiteral("building"), QStringLiteral("Build"), 0x7A78FF),
        Skill(QStringLiteral("writing"), QStringLiteral("Writing"), 0xFF9F0A),
        Skill(QStringLiteral("rd"), QStringLiteral("R&D"), 0x30D158) };
}

// One recorded call of the quickLog action, kept with its arguments as they arrived.
struct Logged {
    QString skillId;
    int minutes = 0;
    QString note;
};

// A form with a recording store whose answer and storage error a test sets.
struct Form {
    // Appended on every quickLog call, including calls whose store fails, so a failed save still
    // shows up here.
    QList<Logged> logged;
    // The value quickLog returns. False makes the view keep the form open and show an error
    // instead of closing.
    bool storeSucceeds = true;
    // Read only when the view asks for it after a failure, so a test may set it after
    // construction. An empty value makes the view fall back to its own generic message.
    QString storageError;
    // Counts closeRequested emissions. The view itself stays alive, so a test can go on using it
    // after a close.
    int closed = 0;
    // Declared last so it is destroyed first, before the members its lambdas write to. Because the
    // lambdas capture this, a Form must stay where it was built.
    std::unique_ptr<QuickLogView> view;

    // Defaults to the second catalogue skill, so a fresh form's choice is distinguishable from the
    // fallback to the first.
    explicit Form(const QString& lastUsed = QStringLiteral("writing"))
    {
        QuickLogActions actions;
        // Records the call and then answers with the current storeSucceeds, so a test can flip the
        // outcome between calls.
        actions.quickLog = [this](const QString& skillId, int minutes, const QString& note) {
            logged.append({ skillId, minutes, note });
            return storeSucceeds;
        };
        actions.storageError = [this] { return storageError; };
        view = std::make_unique<QuickLogView>(catalogue(), lastUsed, actions);
        QObject::connect(view.get(), &QuickLogView::closeRequested, [this] { ++closed; });
    }

    // Puts exact texts into both fields without typing, hours first, so a test can reach states
    // such as 16 h 1 min in one step.
    void setTexts(const QString& hours, const QString& minutes)
    {
        view->hoursField()->setText(hours);
        view->minutesField()->setText(minutes);
    }
    // Reads back through the view's own accessors, as a pair that compares directly with hm().
    std::pair<QString, QString> texts() const { return { view->hoursText(), view->minutesText() }; }

    // Shows the form as its own active window so keyboard focus behaves as on screen.
    bool showActive()
    {
        // Focus and Return-key behaviour need a real active window. The wait returns false on
        // timeout, which is why callers assert it.
        view->show();
        view->activateWindow();
        return QTest::qWaitForWindowActive(view.get());
    }
};

// Builds an expected hours and minutes pair from literals.
std::pair<QString, QString> hm(const char* hours, const char* minutes)
{
    return { QString::fromUtf8(hours), QString::fromUtf8(minutes) };
}

} // namespace

// Non-number characters, signs and spaces are dropped, then the rest is cut to the length. For
// example "1a2b3" at 2 becomes "12", and "1.5" keeps "15". The length counts characters, not
// UTF-16 units: in the last case the two characters above U+FFFF take four units, yet both are
// kept and only the trailing 9 is cut.
TEST(QuickLogRules, NumberFieldsKeepOnlyNumbersUpToTheirLength)
{
    struct Case {
        QString typed;
        qsizetype length;
        QString kept;
    };
    const QList<Case> cases = {
        { QStringLiteral("1a2b3"), 2, QStringLiteral("12") },
        { QStringLiteral("1234"), 3, QStringLiteral("123") },
        { QStringLiteral("-5"), 3, QStringLiteral("5") },
        { QStringLiteral("+7"), 2, QStringLiteral("7") },
        { QStringLiteral(" 4 5 "), 3, QStringLiteral("45") },
        { QStringLiteral("1.5"), 3, QStringLiteral("15") },
        { QStringLiteral("abc"), 3, QString() },
        { QString(), 2, QString() },
        // Digits of other scripts and other numeric characters are numbers too.
        { QStringLiteral("\u0663\u0664"), 2, QStringLiteral("\u0663\u0664") },
        { QStringLiteral("\u00BDx"), 2, QStringLiteral("\u00BD") },
        { QStringLiteral("\U0001D7D9\U0001D7DA9"), 2, QStringLiteral("\U0001D7D9\U0001D7DA") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rules::filteredNumber(c.typed, c.length), c.kept) << c.typed.toStdString();
}

// Only ASCII decimal text with an optional leading sign parses. Anything else, including the
// non-ASCII digit that filteredNumber keeps, reads as 0. Values outside qint64 also read as 0
// rather than being clamped, as the 2^63 case shows.
TEST(QuickLogRules, FieldsReadAsPlainDecimalIntegers)
{
    const QList<std::pair<QString, qint64>> cases = {
        { QString(), 0 },
        { QStringLiteral("0"), 0 },
        { QStringLiteral("07"), 7 },
        { QStringLiteral("+12"), 12 },
        { QStringLiteral("-5"), -5 },
        { QStringLiteral("-"), 0 },
        { QStringLiteral("1a"), 0 },
        { QStringLiteral("\u0663"), 0 },
        { QStringLiteral("9223372036854775807"), std::numeric_limits<qint64>::max() },
        { QStringLiteral("9223372036854775808"), 0 },
        { QStringLiteral("-9223372036854775808"), std::numeric_limits<qint64>::min() },
        { QStringLiteral("-9223372036854775809"), 0 },
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(Rules::wholeNumber(text), value) << text.toStdString();
}

// Valid means hours × 60 + minutes lies in 1..960, with empty or unparsable text counting as 0. So
// "1","x" gives 60 and "-1","90" gives −60 + 90 = 30. The huge hours value times 60 passes
// qint64's maximum, and that overflow yields nullopt.
TEST(QuickLogRules, ValidDurationsLieFromOneMinuteToSixteenHours)
{
    struct Case {
        const char* hours;
        const char* minutes;
        std::optional<int> valid;
    };
    const QList<Case> cases = {
        { "0", "30", 30 }, { "0", "1", 1 }, { "16", "0", 960 }, { "16", "1", std::nullopt }, { "0", "0", std::nullopt },
        { "", "", std::nullopt }, { "", "45", 45 }, { "1", "", 60 }, { "99", "", std::nullopt },
        { "0", "999", std::nullopt }, { "1", "x", 60 }, { "-1", "90", 30 },
        { "153722867280912931", "0", std::nullopt }, // hours × 60 cannot be represented
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rules::validMinutes(QString::fromUtf8(c.hours), QString::fromUtf8(c.minutes)), c.valid)
            << c.hours << " h " << c.minutes << " min";
}

// The total is clamped to 1..960 and then split. For example 605 gives 10 h 5 min, −20 and 0 both
// become 1 min, and 1000 becomes 16 h 0 min.
TEST(QuickLogRules, DurationsShowAsClampedHoursAndMinutes)
{
    const QList<std::pair<qint64, Rules::DurationTexts>> cases = {
        { 90, { QStringLiteral("1"), QStringLiteral("30") } },
        { 960, { QStringLiteral("16"), QStringLiteral("0") } },
        { 0, { QStringLiteral("0"), QStringLiteral("1") } },
        { 1000, { QStringLiteral("16"), QStringLiteral("0") } },
        { -20, { QStringLiteral("0"), QStringLiteral("1") } },
        { 55, { QStringLiteral("0"), QStringLiteral("55") } },
        { 605, { QStringLiteral("10"), QStringLiteral("5") } },
    };
    for (const auto& [minutes, texts] : cases)
        EXPECT_EQ(Rules::durationTexts(minutes), texts) << minutes;
}

// A positive total is clamped to at most 960 and rewritten without leading zeros, so "16","1"
// gives 961 and settles to 16 h 0 min, and "02","005" gives 2 h 5 min. A total of zero or less
// gives nullopt and the texts stay as typed. That is why "-1","30" (−30) is left alone even though
// "-1","90" counts as valid.
TEST(QuickLogRules, NormalisingSettlesTotalsAndLeavesNothingAlone)
{
    struct Case {
        const char* hours;
        const char* minutes;
        std::optional<std::pair<const char*, const char*>> settled;
    };
    const QList<Case> cases = {
        { "0", "90", std::pair { "1", "30" } },
        { "20", "0", std::pair { "16", "0" } },
        { "16", "1", std::pair { "16", "0" } },
        { "99", "", std::pair { "16", "0" } },
        { "0", "30", std::pair { "0", "30" } },
        { "02", "005", std::pair { "2", "5" } },
        { "0", "0", std::nullopt },
        { "", "", std::nullopt },
        { "-1", "30", std::nullopt },
    };
    for (const Case& c : cases) {
        const auto settled = Rules::normalizedTexts(QString::fromUtf8(c.hours), QString::fromUtf8(c.minutes));
        // Stops this case before c.settled or settled is dereferenced when only one of them holds
        // a value.
        ASSERT_EQ(settled.has_value(), c.settled.has_value()) << c.hours << " h " << c.minutes << " min";
        if (settled) {
            EXPECT_EQ(settled->hours, QString::fromUtf8(c.settled->first));
            EXPECT_EQ(settled->minutes, QString::fromUtf8(c.settled->second));
        }
    }
}

// With no valid duration, steps start from 30, giving 25 down and 35 up. Otherwise a step moves by
// 5 and clamps to the range: 4 steps down to 1, not −1, and 958 steps up to 960. Stepping is
// offered down only above 1 and up only below 960.
TEST(QuickLogRules, StepChipsStepFiveMinutesAndStartFromThirtyWhenInvalid)
{
    struct Case {
        std::optional<int> valid;
        bool down;
        bool up;
        std::pair<const char*, const char*> afterDown;
        std::pair<const char*, const char*> afterUp;
    };
    const QList<Case> cases = {
        { std::nullopt, true, true, { "0", "25" }, { "0", "35" } },
        { 60, true, true, { "0", "55" }, { "1", "5" } },
        { 4, true, true, { "0", "1" }, { "0", "9" } },
        { 1, false, true, { "0", "1" }, { "0", "6" } },
        { 958, true, true, { "15", "53" }, { "16", "0" } },
        { 960, true, false, { "15", "55" }, { "16", "0" } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rules::canStepDown(c.valid), c.down) << c.valid.value_or(-1);
        EXPECT_EQ(Rules::canStepUp(c.valid), c.up) << c.valid.value_or(-1);
        // Targets go through durationTexts, which clamps again, so the expectations are in
        // displayed texts.
        const Rules::DurationTexts down = Rules::durationTexts(Rules::stepDownTarget(c.valid));
        const Rules::DurationTexts up = Rules::durationTexts(Rules::stepUpTarget(c.valid));
        EXPECT_EQ(std::pair(down.hours, down.minutes), hm(c.afterDown.first, c.afterDown.second));
        EXPECT_EQ(std::pair(up.hours, up.minutes), hm(c.afterUp.first, c.afterUp.second));
    }
}

// The limit counts what the user sees as characters: 501 flags are cut to 500 even though that is
// 2000 UTF-16 units. The counter is absent below 400 and reads "count/500" from 400 up.
TEST(QuickLogRules, NoteIsCutAtFiveHundredWithACounterFromFourHundred)
{
    EXPECT_EQ(Rules::limitedNote(QString(600, u'x')), QString(500, u'x'));
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7"); // one character, four UTF-16 units
    EXPECT_EQ(Rules::limitedNote(flag.repeated(501)), flag.repeated(500));
    EXPECT_EQ(Rules::limitedNote(flag.repeated(200)), flag.repeated(200));
    EXPECT_EQ(Rules::noteCounter(QString(399, u'x')), std::nullopt);
    EXPECT_EQ(Rules::noteCounter(QString(400, u'x')), QStringLiteral("400/500"));
    EXPECT_EQ(Rules::noteCounter(flag.repeated(412)), QStringLiteral("412/500"));
    EXPECT_EQ(Rules::noteCounter(QString(500, u'x')), QStringLiteral("500/500"));
}

// A fresh form shows 0 h 30 min and the last-used skill with everything enabled. One Add click
// logs exactly that, with an empty note, and requests one close.
TEST(QuickLogView, AFreshFormLogsThirtyMinutesOfTheLastUsedSkill)
{
    Form form;
    EXPECT_EQ(form.texts(), hm("0", "30"));
    EXPECT_EQ(form.view->skillId(), QStringLiteral("writing"));
    EXPECT_EQ(form.view->skillMenu()->title(), QStringLiteral("Writing"));
    EXPECT_EQ(form.view->skillMenu()->accessibleName(), QStringLiteral("Skill"));
    EXPECT_TRUE(form.view->addButton()->isEnabled());
    EXPECT_TRUE(form.view->stepDownChip()->isEnabled());
    EXPECT_TRUE(form.view->stepUpChip()->isEnabled());
    EXPECT_FALSE(form.view->errorMessage().has_value());
    // The view is never shown here, so isVisibleTo is used. A plain isVisible would be false
    // whatever the label's own state.
    EXPECT_FALSE(form.view->noteCounterLabel()->isVisibleTo(form.view.get()));

    form.view->addButton()->click();
    ASSERT_EQ(form.logged.size(), 1);
    EXPECT_EQ(form.logged[0].skillId, QStringLiteral("writing"));
    EXPECT_EQ(form.logged[0].minutes, 30);
    EXPECT_EQ(form.logged[0].note, QString());
    EXPECT_EQ(form.closed, 1);
}

TEST(QuickLogView, ShowsTheFormsTexts)
{
    Form form;
    // Collects every label's text in the form. Only membership is checked, not order or position.
    const auto labelTexts = [&form] {
        QStringList texts;
        for (const QLabel* label : form.view->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    }();
    for (const char* text :
        { "Add time manually", "For focused work you already completed. Manual entries stay private on this computer.",
            "Skill", "How long did you work?", "1 min to 16 h", "hours", "minutes", "What did you work on?",
            "Optional. Helps you remember what moved forward." })
        EXPECT_TRUE(labelTexts.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(form.view->hoursField()->placeholderText(), QStringLiteral("0"));
    EXPECT_EQ(form.view->minutesField()->placeholderText(), QStringLiteral("30"));
    EXPECT_EQ(form.view->hoursField()->accessibleName(), QStringLiteral("Hours worked"));
    EXPECT_EQ(form.view->hoursField()->accessibleDescription(), QStringLiteral("Enter a number from 0 to 16"));
    EXPECT_EQ(form.view->minutesField()->accessibleName(), QStringLiteral("Minutes worked"));
    EXPECT_EQ(form.view->minutesField()->accessibleDescription(), QStringLiteral("Enter a number of minutes"));
    EXPECT_EQ(form.view->noteField()->placeholderText(), QStringLiteral("e.g. Drafted the landing page"));
    EXPECT_EQ(form.view->noteField()->accessibleName(), QStringLiteral("Work note"));
    EXPECT_EQ(form.view->noteField()->accessibleDescription(),
        QStringLiteral("Optional description saved with this manual entry"));
    // The down chip's label uses the Unicode minus sign U+2212, not a hyphen.
    EXPECT_EQ(form.view->stepDownChip()->text(), QStringLiteral("\u22125"));
    EXPECT_EQ(form.view->stepDownChip()->toolTip(), QStringLiteral("5 minutes less"));
    EXPECT_EQ(form.view->stepUpChip()->text(), QStringLiteral("+5"));
    EXPECT_EQ(form.view->stepUpChip()->toolTip(), QStringLiteral("5 minutes more"));
    EXPECT_EQ(form.view->cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(form.view->addButton()->text(), QStringLiteral("Add to history"));
    EXPECT_EQ(form.view->width(), 390);
}

// Both an empty id and an id absent from the catalogue select the first skill, building.
TEST(QuickLogView, AMissingOrUnknownLastSkillFallsBackToTheFirst)
{
    for (const QString& lastUsed : { QString(), QStringLiteral("deleted_long_ago") }) {
        Form form(lastUsed);
        EXPECT_EQ(form.view->skillId(), QStringLiteral("building"));
        EXPECT_EQ(form.view->skillMenu()->title(), QStringLiteral("Build"));
    }
}

TEST(QuickLogView, TheSkillMenuListsTheCatalogueAsPlainText)
{
    Form form;
    const QList<QAction*> items = form.view->skillMenu()->itemMenu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Build"));
    // A menu action would read a single ampersand as a mnemonic marker, so its text is doubled.
    // The menu title, checked next, keeps the raw name.
    EXPECT_EQ(items[2]->text(), QStringLiteral("R&&D")) << "the ampersand is shown, not a mnemonic";
    items[2]->trigger();
    EXPECT_EQ(form.view->skillId(), QStringLiteral("rd"));
    EXPECT_EQ(form.view->skillMenu()->title(), QStringLiteral("R&D"));

    // Replacing the catalogue keeps the selected id while it still exists and retitles the menu
    // with that skill's new name. The next log uses the kept id.
    form.view->setSkills({ Skill(QStringLiteral("rd"), QStringLiteral("Research"), 0x30D158) });
    EXPECT_EQ(form.view->skillMenu()->title(), QStringLiteral("Research"));
    EXPECT_EQ(form.view->skillMenu()->itemMenu()->actions().size(), 1);

    form.view->addButton()->click();
    ASSERT_EQ(form.logged.size(), 1);
    EXPECT_EQ(form.logged[0].skillId, QStringLiteral("rd"));
}

// Both typed keys and pastes pass through the number filter. The kept lengths show hours take at
// most 2 characters ("1a2b3" becomes "12") and minutes 3 ("1234" becomes "123").
TEST(QuickLogView, TypingAndPastingAreFiltered)
{
    Form form;
    form.view->hoursField()->clear();
    QTest::keyClicks(form.view->hoursField(), QStringLiteral("1a2b3"));
    EXPECT_EQ(form.view->hoursText(), QStringLiteral("12"));
    form.view->minutesField()->clear();
    QTest::keyClicks(form.view->minutesField(), QStringLiteral("1234"));
    EXPECT_EQ(form.view->minutesText(), QStringLiteral("123"));
    form.view->minutesField()->clear();
    QApplication::clipboard()->setText(QStringLiteral("-5"));
    form.view->minutesField()->paste();
    EXPECT_EQ(form.view->minutesText(), QStringLiteral("5"));
}

// Both a zero and an empty duration disable Add, but the chips still work, starting from 30. The
// texts are reset before stepping down because stepping up has already changed them.
TEST(QuickLogView, NothingToLogDisablesAddButNotTheStepChips)
{
    for (const auto& [hours, minutes] : { hm("0", "0"), hm("", "") }) {
        Form form;
        form.setTexts(hours, minutes);
        EXPECT_FALSE(form.view->addButton()->isEnabled());
        EXPECT_TRUE(form.view->stepDownChip()->isEnabled());
        EXPECT_TRUE(form.view->stepUpChip()->isEnabled());
        form.view->stepUpChip()->click();
        EXPECT_EQ(form.texts(), hm("0", "35"));
        form.setTexts(hours, minutes);
        form.view->stepDownChip()->click();
        EXPECT_EQ(form.texts(), hm("0", "25"));
        EXPECT_TRUE(form.view->addButton()->isEnabled());
    }
}

// Stepping crosses hour boundaries (1 h 0 goes to 0 h 55). At each end it clamps and disables the
// chip that would go further: 0 h 4 steps down to 1 min, and 15 h 58 steps up to 16 h.
TEST(QuickLogView, StepChipsClampAndDisableAtTheEnds)
{
    Form form;
    form.setTexts(QStringLiteral("1"), QStringLiteral("0"));
    form.view->stepDownChip()->click();
    EXPECT_EQ(form.texts(), hm("0", "55"));

    form.setTexts(QStringLiteral("0"), QStringLiteral("4"));
    form.view->stepDownChip()->click();
    EXPECT_EQ(form.texts(), hm("0", "1"));
    EXPECT_FALSE(form.view->stepDownChip()->isEnabled());

    form.setTexts(QStringLiteral("15"), QStringLiteral("58"));
    form.view->stepUpChip()->click();
    EXPECT_EQ(form.texts(), hm("16", "0"));
    EXPECT_FALSE(form.view->stepUpChip()->isEnabled());
    EXPECT_TRUE(form.view->stepDownChip()->isEnabled());
}

// Settling runs when focus leaves the hours and minutes pair, to the note or to nothing, and not
// when it moves between the two. Moving from minutes to hours leaves 0 h 90 unchanged until focus
// goes elsewhere.
TEST(QuickLogView, LeavingTheDurationNormalisesItButMovingBetweenItsFieldsDoesNot)
{
    Form form;
    ASSERT_TRUE(form.showActive());
    EXPECT_EQ(form.view->focusedInput(), std::nullopt) << "the form opens with no field focused";

    form.setTexts(QStringLiteral("16"), QStringLiteral("1"));
    EXPECT_FALSE(form.view->addButton()->isEnabled());
    form.view->setFocusedInput(Field::minutes);
    form.view->setFocusedInput(Field::note);
    EXPECT_EQ(form.texts(), hm("16", "0"));
    EXPECT_TRUE(form.view->addButton()->isEnabled());

    form.setTexts(QStringLiteral("0"), QStringLiteral("90"));
    form.view->setFocusedInput(Field::minutes);
    form.view->setFocusedInput(Field::hours);
    EXPECT_EQ(form.texts(), hm("0", "90")) << "hours and minutes are one duration";
    form.view->setFocusedInput(std::nullopt);
    EXPECT_EQ(form.texts(), hm("1", "30"));

    form.setTexts(QStringLiteral("99"), QString());
    form.view->setFocusedInput(Field::hours);
    form.view->setFocusedInput(Field::note);
    EXPECT_EQ(form.texts(), hm("16", "0"));

    form.setTexts(QStringLiteral("0"), QStringLiteral("0"));
    form.view->setFocusedInput(Field::minutes);
    form.view->setFocusedInput(Field::note);
    EXPECT_EQ(form.texts(), hm("0", "0")) << "nothing to settle";
}

// Return moves hours to minutes and minutes to note, settling the duration on the way out (90
// minutes becomes 1 h 30). Only Return in the note logs, with the note kept exactly as typed.
TEST(QuickLogView, ReturnWalksTheFieldsAndLogsFromTheNote)
{
    Form form;
    ASSERT_TRUE(form.showActive());
    form.view->setFocusedInput(Field::hours);
    QTest::keyClick(form.view->hoursField(), Qt::Key_Return);
    EXPECT_EQ(form.view->focusedInput(), Field::minutes);

    form.view->minutesField()->setText(QStringLiteral("90"));
    QTest::keyClick(form.view->minutesField(), Qt::Key_Return);
    EXPECT_EQ(form.texts(), hm("1", "30"));
    EXPECT_EQ(form.view->focusedInput(), Field::note);
    EXPECT_TRUE(form.logged.isEmpty()) << "Return in a duration field does not log";

    QTest::keyClicks(form.view->noteField(), QStringLiteral("  Drafted the pitch  "));
    QTest::keyClick(form.view->noteField(), Qt::Key_Return);
    ASSERT_EQ(form.logged.size(), 1) << "the field's Return and the default action log once";
    EXPECT_EQ(form.logged[0].minutes, 90);
    EXPECT_EQ(form.logged[0].note, QStringLiteral("  Drafted the pitch  ")) << "stored exactly as typed";
    EXPECT_EQ(form.closed, 1);
}

// While the duration is invalid, Return in minutes does not advance the focus.
TEST(QuickLogView, ReturnInMinutesKeepsTheFocusWhileNothingIsValid)
{
    Form form;
    ASSERT_TRUE(form.showActive());
    form.setTexts(QStringLiteral("0"), QStringLiteral("0"));
    form.view->setFocusedInput(Field::minutes);
    QTest::keyClick(form.view->minutesField(), Qt::Key_Return);
    EXPECT_EQ(form.view->focusedInput(), Field::minutes);
}

// Trying to log nothing from the note calls no action, shows the range message in both the model
// and the label, and sends focus to minutes so the user can correct it.
TEST(QuickLogView, LoggingNothingExplainsAndFocusesTheMinutes)
{
    Form form;
    ASSERT_TRUE(form.showActive());
    form.setTexts(QStringLiteral("0"), QStringLiteral("0"));
    form.view->setFocusedInput(Field::note);
    QTest::keyClick(form.view->noteField(), Qt::Key_Return);
    EXPECT_TRUE(form.logged.isEmpty());
    EXPECT_EQ(form.view->errorMessage(), QStringLiteral("Enter a time between 1 minute and 16 hours."));
    EXPECT_EQ(form.view->errorLabel()->text(), QStringLiteral("Enter a time between 1 minute and 16 hours."));
    EXPECT_TRUE(form.view->errorLine()->isVisible());
    EXPECT_EQ(form.view->focusedInput(), Field::minutes);
    EXPECT_EQ(form.closed, 0);
}

// quickLog is still called (2 h 15 is passed as 135 minutes), but its false result keeps the form
// open with its texts and note intact. The message shown is the storage error, or a generic one
// when that error is empty.
TEST(QuickLogView, AFailedStoreKeepsTheFormAndExplains)
{
    struct Case {
        QString storageError;
        QString shown;
    };
    const QString diskFull = QStringLiteral(
        "Couldn’t save your hours. Check available disk space and folder permissions, then try again. (No space)");
    for (const Case& c :
        { Case { QString(), QStringLiteral("Couldn’t save that entry.") }, Case { diskFull, diskFull } }) {
        Form form;
        form.storeSucceeds = false;
        form.storageError = c.storageError;
        form.setTexts(QStringLiteral("2"), QStringLiteral("15"));
        QTest::keyClicks(form.view->noteField(), QStringLiteral("Shipped"));
        form.view->addButton()->click();
        ASSERT_EQ(form.logged.size(), 1);
        EXPECT_EQ(form.logged[0].minutes, 135);
        EXPECT_EQ(form.view->errorMessage(), c.shown);
        EXPECT_EQ(form.closed, 0);
        EXPECT_EQ(form.texts(), hm("2", "15"));
        EXPECT_EQ(form.view->note(), QStringLiteral("Shipped"));

        // Editing the note keeps the error; editing the duration clears it.
        QTest::keyClicks(form.view->noteField(), QStringLiteral("!"));
        EXPECT_EQ(form.view->errorMessage(), c.shown);
        // Typing into minutes counts as a duration edit, which clears the error and hides its
        // line.
        QTest::keyClicks(form.view->minutesField(), QStringLiteral("0"));
        EXPECT_FALSE(form.view->errorMessage().has_value());
        EXPECT_FALSE(form.view->errorLine()->isVisibleTo(form.view.get()));
    }
}

// Pasting 600 characters keeps the first 500 and shows the counter at 500/500. Setting 399 hides
// it, and 400 shows it again.
TEST(QuickLogView, TheNoteIsCutAtFiveHundredAndCountsFromFourHundred)
{
    Form form;
    QApplication::clipboard()->setText(QString(600, u'n'));
    form.view->noteField()->paste();
    EXPECT_EQ(form.view->note(), QString(500, u'n'));
    EXPECT_EQ(form.view->noteCounterLabel()->text(), QStringLiteral("500/500"));
    EXPECT_TRUE(form.view->noteCounterLabel()->isVisibleTo(form.view.get()));
    form.view->noteField()->setText(QString(399, u'n'));
    EXPECT_FALSE(form.view->noteCounterLabel()->isVisibleTo(form.view.get()));
    form.view->noteField()->setText(QString(400, u'n'));
    EXPECT_EQ(form.view->noteCounterLabel()->text(), QStringLiteral("400/500"));

    // The counter is set in the form's own face, with digits of equal width so it does not jitter as it counts.
    const QLabel* counter = form.view->noteCounterLabel();
    // The counter uses the form's proportional face, so equal digit widths must come from its
    // digit style rather than a monospaced font. The width check below compares 400/500 with
    // 411/500.
    EXPECT_EQ(counter->font().family(), PanelStyle::font(10.5).family());
    EXPECT_FALSE(QFontInfo(counter->font()).fixedPitch());
    const int width400 = counter->sizeHint().width();
    form.view->noteField()->setText(QString(411, u'n'));
    EXPECT_EQ(counter->text(), QStringLiteral("411/500"));
    EXPECT_EQ(counter->sizeHint().width(), width400);
}

// The footer is one line: where it is short of room the hint gives way, and the count is always read whole.
TEST(QuickLogView, TheCounterIsNeverCutTheHintGivesWay)
{
    // A note of 470 characters makes the counter appear in the footer beside the hint. The form is
    // shown at its size hint so the layout assigns real widths before the edges are compared.
    Form form;
    form.view->noteField()->setText(QString(470, u'n'));
    form.view->resize(form.view->sizeHint());
    form.view->show();
    QCoreApplication::processEvents();
    // The counter must be an ElidedLabel for shownText to be read. The assert stops the test if
    // the view returns a plain label.
    const auto* counter = qobject_cast<const ElidedLabel*>(form.view->noteCounterLabel());
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->shownText(), QStringLiteral("470/500"));
    EXPECT_LE(counter->mapTo(form.view.get(), QPoint(counter->width(), 0)).x(), form.view->width());

    const ElidedLabel* hint = nullptr;
    for (const ElidedLabel* label : form.view->findChildren<const ElidedLabel*>())
        if (label->text() == QStringLiteral("Optional. Helps you remember what moved forward."))
            hint = label;
    ASSERT_NE(hint, nullptr);
    EXPECT_LE(
        hint->mapTo(form.view.get(), QPoint(hint->width(), 0)).x(), counter->mapTo(form.view.get(), QPoint(0, 0)).x());
    // The hint may be cut to fit, and then its full text has to be readable from the tooltip.
    if (hint->isElided())
        EXPECT_EQ(hint->toolTip(), hint->text());
}

// Escape from the note closes the form without calling quickLog.
TEST(QuickLogView, EscapeCancels)
{
    Form form;
    ASSERT_TRUE(form.showActive());
    form.view->setFocusedInput(Field::note);
    QTest::keyClick(form.view->noteField(), Qt::Key_Escape);
    EXPECT_EQ(form.closed, 1);
    EXPECT_TRUE(form.logged.isEmpty());
}

// logEntry on a zero duration puts the error line on screen, so the render below contains the
// warning symbol and a disabled Add button.
TEST(QuickLogView, RendersTheFormOnTheDarkGlass)
{
    Form form;
    form.view->minutesField()->setText(QStringLiteral("0"));
    form.view->hoursField()->setText(QStringLiteral("0"));
    form.view->logEntry();
    form.view->resize(form.view->sizeHint());
    form.view->show();
    QCoreApplication::processEvents();
    const QImage image = form.view->grab().toImage();
    // grab renders at the screen's device pixel ratio, so the fixed 390 logical pixels scale by
    // that factor.
    EXPECT_EQ(image.width(), 390 * int(image.devicePixelRatio()));

    // The backdrop is the dark base colour, not the platform's grey.
    const QColor corner = image.pixelColor(image.width() - 3, image.height() - 3);
    EXPECT_LT(corner.red(), 30);
    EXPECT_LT(corner.blue(), 35);
    // The error line's warning symbol is drawn in the danger colour.
    const QWidget* error = form.view->errorLine();
    ASSERT_TRUE(error->isVisible());
    bool dangerFound = false;
    const QPoint origin = error->mapTo(form.view.get(), QPoint(0, 0));
    // Scans only the first 16 columns of the error line, where the symbol sits, with a small
    // tolerance per channel, and stops at the first matching pixel.
    for (int x = origin.x(); x < origin.x() + 16 && !dangerFound; ++x) {
        for (int y = origin.y(); y < origin.y() + error->height() && !dangerFound; ++y) {
            const QColor c = image.pixelColor(x, y);
            dangerFound
                = std::abs(c.red() - 0xFF) <= 6 && std::abs(c.green() - 0x64) <= 10 && std::abs(c.blue() - 0x82) <= 10;
        }
    }
    EXPECT_TRUE(dangerFound);
    // "Add to history" is dimmed while nothing can be logged: its accent fill is far from opaque.
    const DarkButton* add = form.view->addButton();
    // Samples a pixel 4 px inside Add's left edge, at half its height, which is within the
    // button's fill.
    const QColor addFill = image.pixelColor(add->mapTo(form.view.get(), QPoint(4, add->height() / 2)));
    EXPECT_LT(addFill.blue(), 0x7A) << "dim accent over the dark glass";
}

namespace {

// How many of 24 points along the ring are drawn in the accent colour in a render of the form.
int accentPointsOnRing(QuickLogView& view)
{
    // Passes the ring widget, its outline path and the view to the shared test helper that renders
    // and samples the 24 points. The tab test requires at least 18 of them to be accent.
    return test::accentPointsAlong(*view.focusRing(), view.focusRing()->ringPath(), view);
}

} // namespace

// Every control takes Tab, in reading order: the skill menu, the duration, its step chips, the note, the buttons.
// The buttons show it by the ring, the fields by their wells; Shift+Tab goes back.
TEST(QuickLogView, TabReachesEveryControlInReadingOrderWithTheRing)
{
    // The form opens with no focus, so the first Tab lands on the skill menu. Text fields show
    // focus through their own wells, so the ring has no target then, while every other control
    // gets the ring drawn around it.
    Form form;
    ASSERT_TRUE(form.showActive());
    QuickLogView& view = *form.view;
    const QList<QWidget*> expected { view.skillMenu(), view.hoursField(), view.minutesField(), view.stepDownChip(),
        view.stepUpChip(), view.noteField(), view.cancelButton(), view.addButton() };
    QList<QWidget*> reached;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* control = QApplication::focusWidget();
        reached << control;
        SCOPED_TRACE(control->objectName().toStdString());
        const bool isField = qobject_cast<QLineEdit*>(control) != nullptr;
        EXPECT_EQ(view.focusRing()->target(), isField ? nullptr : control);
        if (!isField)
            EXPECT_GE(accentPointsOnRing(view), 18);
    }
    EXPECT_EQ(reached, expected);
    // Tab from Add wraps to the skill menu, and Shift+Tab from there wraps back to Add.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view.skillMenu());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), view.addButton());
}

// A button with the keyboard takes Space and Return for itself; the skill menu opens on the skill shown, so the
// arrows move from it.
TEST(QuickLogView, ItsButtonsAnswerSpaceAndReturn)
{
    // With focus on a chip, both Return and Space step it: 30 goes to 35, to 40, then back to 35
    // with the down chip. None of these keys logs.
    Form form;
    ASSERT_TRUE(form.showActive());
    QuickLogView& view = *form.view;
    view.stepUpChip()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view.stepUpChip(), Qt::Key_Return);
    EXPECT_EQ(form.texts(), hm("0", "35"));
    QTest::keyClick(view.stepUpChip(), Qt::Key_Space);
    EXPECT_EQ(form.texts(), hm("0", "40"));
    view.stepDownChip()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view.stepDownChip(), Qt::Key_Space);
    EXPECT_EQ(form.texts(), hm("0", "35"));
    EXPECT_TRUE(form.logged.isEmpty());

    for (const int key : { Qt::Key_Space, Qt::Key_Return }) {
        SCOPED_TRACE(key);
        view.skillMenu()->setFocus(Qt::TabFocusReason);
        QString highlighted;
        // The timer is queued before the key that opens the menu, so it fires after the popup is
        // up. It records the highlighted item and then picks its neighbour. With Space the menu
        // opens on Writing and Down picks rd; with Return it opens on the now-current R&&D and Up
        // picks Writing again.
        QTimer::singleShot(0, view.skillMenu(), [&] {
            QMenu* menu = view.skillMenu()->itemMenu();
            highlighted = menu->activeAction() ? menu->activeAction()->text() : QString();
            QTest::keyClick(menu, key == Qt::Key_Space ? Qt::Key_Down : Qt::Key_Up);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::keyClick(view.skillMenu(), Qt::Key(key));
        // Closing the popup can leave the view inactive, so the wait reactivates it until it is
        // the active window again, before the next key clicks are sent.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            if (QApplication::activeWindow() != &view)
                view.activateWindow();
            return QApplication::activeWindow() == &view;
        }));
        if (key == Qt::Key_Space) {
            EXPECT_EQ(highlighted, QStringLiteral("Writing"));
            EXPECT_EQ(view.skillId(), QStringLiteral("rd"));
        } else {
            EXPECT_EQ(highlighted, QStringLiteral("R&&D"));
            EXPECT_EQ(view.skillId(), QStringLiteral("writing"));
        }
    }
    EXPECT_TRUE(form.logged.isEmpty());

    // Return on Cancel requests a close without logging. The view stays usable, so Space on Add
    // then logs writing at 35 minutes.
    view.cancelButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view.cancelButton(), Qt::Key_Return);
    EXPECT_EQ(form.closed, 1);
    EXPECT_TRUE(form.logged.isEmpty());

    view.addButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view.addButton(), Qt::Key_Space);
    ASSERT_EQ(form.logged.size(), 1);
    EXPECT_EQ(form.logged[0].skillId, QStringLiteral("writing"));
    EXPECT_EQ(form.logged[0].minutes, 35);
}
