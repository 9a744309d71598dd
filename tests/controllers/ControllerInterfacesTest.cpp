#include "automode/AbstractAutoSkillMonitor.h"
#include "controllers/AbstractNotchStatusController.h"
#include "controllers/AbstractRetagToastController.h"
#include "controllers/AbstractRippleOverlayController.h"
#include "controllers/AbstractStopSummaryController.h"
#include "controllers/AbstractTagPromptController.h"
#include "support/FakeControllers.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

using namespace forvale;

namespace {

// Builds a logged session that ends at a fixed instant and starts `seconds` before it. For
// example, 1800 gives 09:30 to 10:00 UTC. Each call gets a fresh id, so two sessions built alike
// can still be told apart.
Session loggedSession(const QString& skillId, qint64 seconds)
{
    // A fixed UTC end keeps the logged times free of the machine's clock and time zone.
    const QDateTime end(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());
    return Session(QUuid::createUuid(), skillId, end.addSecs(-seconds), end, seconds, QString(), Session::sourceMacApp);
}

} // namespace

// The end of a session as the application model drives it, seen through one shared log; the fakes answer as the
// cards would.
TEST(FakeControllers, RecordEveryCallInOrderInOneLog)
{
    test::FakeControllers fakes;
    const Skill build(QStringLiteral("building"), QStringLiteral("Build"), 0x7A78FF, true);
    const Skill writing(QStringLiteral("writing"), QStringLiteral("Writing"), 0xFF9F0A);

    fakes.autoSkill.clearSessionOverrides();
    fakes.notch.hide();
    fakes.ripple.play(CeremonyShow::collapse(), QColor(0x7A, 0x78, 0xFF), build.hexRGB(), std::nullopt);
    // The spy is attached before the card is shown, so it catches the `closed` emission that comes
    // later.
    QSignalSpy notes(&fakes.stopSummary, &AbstractStopSummaryController::closed);
    const Session ended = loggedSession(build.id(), 1800);
    fakes.stopSummary.show(ended, build, 1, 1200, false, true, false);
    fakes.retagToast.show(build.name(), QColor(0x7A, 0x78, 0xFF), 95);
    fakes.autoSkill.setRule(QStringLiteral("org.example.editor"), writing.id());
    // Assigning `frontmostApp` directly writes nothing to the log, and neither does `grantsSlot`
    // below. Only method calls appear in `expected`.
    fakes.autoSkill.frontmostApp
        = AbstractAutoSkillMonitor::App { QStringLiteral("org.example.editor"), QStringLiteral("Editor") };
    EXPECT_EQ(fakes.autoSkill.frontmostAppForCorrection()->name, QStringLiteral("Editor"));
    EXPECT_EQ(fakes.autoSkill.ruling(QStringLiteral("org.example.editor")), writing.id());
    // With no slot granted, `showCorrection` returns false, and the fake keeps nothing to answer
    // later.
    fakes.tagPrompt.grantsSlot = false;
    QSignalSpy corrections(&fakes.tagPrompt, &AbstractTagPromptController::correctionAnswered);
    EXPECT_FALSE(fakes.tagPrompt.showCorrection(QStringLiteral("org.example.editor"), QStringLiteral("Editor"), build));

    // The entries record what each fake chose to format: colours as lowercase hex, durations in
    // seconds, and skills by id. The correction entry records the app's name rather than its
    // bundle id.
    const test::CallLog expected {
        QStringLiteral("autoSkill.clearSessionOverrides()"),
        QStringLiteral("notch.hide()"),
        QStringLiteral("ripple.play(collapse, accent=#7a78ff, hexRGB=7a78ff, skillName=none)"),
        QStringLiteral("stopSummary.show(building, 1800s, newHours=1, carrySeconds=1200, isFirstSession=false, "
                       "showHotkeyHint=true, spotlightNote=false)"),
        QStringLiteral("retagToast.show(Build, #7a78ff, 95s)"),
        QStringLiteral("autoSkill.setRule(org.example.editor, writing)"),
        QStringLiteral("autoSkill.frontmostAppForCorrection()"),
        QStringLiteral("autoSkill.ruling(org.example.editor)"),
        QStringLiteral("tagPrompt.showCorrection(Editor, building)"),
    };
    // The whole list is compared, so a call that is missing, extra or out of order fails the test.
    EXPECT_EQ(fakes.log, expected);

    fakes.stopSummary.close(QStringLiteral("Shipped the parser"));
    // A second close on the same card must not emit again. That is why the spy holds exactly one
    // entry.
    fakes.stopSummary.close(std::nullopt);
    ASSERT_EQ(notes.size(), 1) << "a card closes once";
    EXPECT_EQ(notes.front().at(0).value<Session>().id(), ended.id());
    EXPECT_EQ(notes.front().at(1).value<std::optional<QString>>(), QStringLiteral("Shipped the parser"));
    fakes.tagPrompt.resolveCorrection(true); // refused card: nothing kept to answer
    EXPECT_TRUE(corrections.isEmpty());
}

// Until the real subsystems land the model holds these; a card they cannot show must count as refused, so the
// model lets Auto mode ask again later instead of waiting for an answer that never comes.
TEST(NullControllers, RefuseEveryCard)
{
    const Skill build(QStringLiteral("building"), QStringLiteral("Build"), 0x7A78FF, true);
    // The controller is held through the abstract type, so `show` and `showCorrection` are reached
    // through the interface.
    std::unique_ptr<AbstractTagPromptController> tagPrompt = std::make_unique<NullTagPromptController>();
    QSignalSpy answers(tagPrompt.get(), &AbstractTagPromptController::answered);
    QSignalSpy corrections(tagPrompt.get(), &AbstractTagPromptController::correctionAnswered);
    EXPECT_FALSE(
        tagPrompt->show(QStringLiteral("org.example.editor"), QStringLiteral("Editor"), { build }, true, false));
    EXPECT_FALSE(tagPrompt->showCorrection(QStringLiteral("org.example.editor"), QStringLiteral("Editor"), build));
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(corrections.isEmpty());

    // Pins the value of the shared ignore ruling that rules compare against.
    EXPECT_EQ(AbstractAutoSkillMonitor::ignoreRuling, QStringLiteral("ignore"));
}
