#include "shell/RecoveryNoticeController.h"

#include "tracking/AppSettings.h"
#include "shell/RecoveryNoticeView.h"
#include "kit/TopRightCardSlot.h"
#include "support/TestEnvironment.h"
#include "tracking/DurationStyle.h"
#include "tracking/Session.h"
#include "tracking/Skill.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

Session interrupted(const QString& skillId, qint64 activeSeconds)
{
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    return Session(QUuid::createUuid(), skillId, start, start.addSecs(activeSeconds + 30), activeSeconds, QString(),
        Session::sourceMacApp);
}

class RecoveryNoticeControllerTest : public ::testing::Test {
protected:
    // The answers are counted as `keeps` and `discards`; each names the session last offered.
    RecoveryNoticeControllerTest()
    {
        QObject::connect(controller.get(), &RecoveryNoticeController::discardRequested, [this](const QUuid& asked) {
            EXPECT_EQ(asked, offered);
            ++discards;
        });
        QObject::connect(controller.get(), &RecoveryNoticeController::keepRequested, [this](const QUuid& asked) {
            EXPECT_EQ(asked, offered);
            ++keeps;
        });
    }
    ~RecoveryNoticeControllerTest() override
    {
        controller.reset();
        // Panels are deleted on a later turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString message() const
    {
        const auto* label = controller->panel()->findChild<QLabel*>(QStringLiteral("message"));
        return label ? label->text() : QString();
    }
    QPushButton* button(const char* name) const
    {
        return controller->panel()->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    void showOffer(const Session& session)
    {
        offered = session.id();
        controller->show(session);
    }

    const Skill skill = Skill::defaults().constFirst();
    AppSettings settings;
    TopRightCardSlot slot;
    std::unique_ptr<RecoveryNoticeController> controller = std::make_unique<RecoveryNoticeController>(settings, slot);
    int discards = 0;
    int keeps = 0;
    QUuid offered;
    const int stopCard = 0; // the identity of a stop card's controller
};

} // namespace

TEST_F(RecoveryNoticeControllerTest, NamesTheSkillAndTheActiveTime)
{
    settings.setDurationStyle(DurationStyle::clock);
    showOffer(interrupted(skill.id(), 95));
    ASSERT_TRUE(controller->isShown());

    const auto* title = controller->panel()->findChild<QLabel*>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Recover your last session?"));
    EXPECT_EQ(message(),
        QStringLiteral("Forvale didn't shut down cleanly. Keep 1:35 of ") + skill.name()
            + QStringLiteral("? Nothing is saved unless you choose Keep."));
    EXPECT_EQ(button("discard")->text(), QStringLiteral("Discard"));
    EXPECT_EQ(button("discard")->accessibleDescription(),
        QStringLiteral("Deletes the interrupted session without saving it"));
    EXPECT_EQ(button("keep")->text(), QStringLiteral("Keep"));
    EXPECT_EQ(
        button("keep")->accessibleDescription(), QStringLiteral("Saves the interrupted session to your local log"));
    EXPECT_EQ(static_cast<RecoveryNoticeView*>(controller->panel())->skillHexRGB(), skill.hexRGB());
}

TEST_F(RecoveryNoticeControllerTest, OffersLessThanAMinuteAsAMinute)
{
    struct Row {
        qint64 activeSeconds;
        DurationStyle style;
        const char* duration;
    };
    const Row rows[] = {
        { 20, DurationStyle::clock, "1:00" },
        { 0, DurationStyle::clock, "1:00" },
        { 95, DurationStyle::clock, "1:35" },
        { 20, DurationStyle::natural, "1 min" },
        { 5400, DurationStyle::natural, "1 h 30 min" },
    };
    for (const Row& row : rows) {
        settings.setDurationStyle(row.style);
        showOffer(interrupted(skill.id(), row.activeSeconds));
        EXPECT_TRUE(message().contains(QStringLiteral("Keep %1 of ").arg(QString::fromUtf8(row.duration))))
            << row.activeSeconds << " s: " << message().toStdString();
    }
}

TEST_F(RecoveryNoticeControllerTest, ShowsASkillGoneFromTheCatalogueByItsReadableName)
{
    showOffer(interrupted(QStringLiteral("deep_work_gone"), 600));
    EXPECT_TRUE(message().contains(QStringLiteral(" of Deep Work Gone?"))) << message().toStdString();
    EXPECT_EQ(static_cast<RecoveryNoticeView*>(controller->panel())->skillHexRGB(), Skill::unknownHexRGB);
}

TEST_F(RecoveryNoticeControllerTest, SitsAtTheTopRightWithoutTakingTheFocus)
{
    showOffer(interrupted(skill.id(), 600));
    QWidget* panel = controller->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(slot.isHeld());
    EXPECT_EQ(slot.holderKind(), TopRightCardSlot::Kind::recovery);

    // No tray icon tells where it is: clear of the top 32, where such a tray may sit.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QRect frame = panel->geometry();
    EXPECT_EQ(frame.x() + frame.width(), available.x() + available.width() - 12);
    EXPECT_EQ(frame.y(), available.y() + 32);
    EXPECT_EQ(frame.width(), 320 + 2 * 6);

    // An icon above the area: 10 below its top. An icon where the card would be: 10 below the icon.
    slot.setTrayIconArea([&] { return QRect(available.right() - 30, available.y() - 24, 24, 24); });
    showOffer(interrupted(skill.id(), 600));
    EXPECT_EQ(controller->panel()->geometry().y(), available.y() + 10);
    const QRect icon(available.right() - 23, available.y() + 1, 22, 22);
    slot.setTrayIconArea([&] { return icon; });
    showOffer(interrupted(skill.id(), 600));
    frame = controller->panel()->geometry();
    EXPECT_EQ(frame.y(), icon.bottom() + 1 + 10);
    EXPECT_FALSE(frame.intersects(icon));
    panel = controller->panel();

    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
}

// However many lines the sentence takes, every one of them shows whole: the duration in it must be readable.
TEST_F(RecoveryNoticeControllerTest, TheMessageShowsAllItsLines)
{
    for (const qint64 seconds : { qint64(300), qint64(4 * 3600 + 1800) }) {
        // A skill gone from the catalogue reads as its id: "Interdisciplinary Research Rx".
        showOffer(interrupted(QStringLiteral("interdisciplinary_research_rx"), seconds));
        QWidget* panel = controller->panel();
        ASSERT_NE(panel, nullptr);
        test::processEvents();
        const auto* label = panel->findChild<QLabel*>(QStringLiteral("message"));
        ASSERT_NE(label, nullptr);
        const int lines = label->heightForWidth(label->width()) / label->fontMetrics().lineSpacing();
        SCOPED_TRACE(lines);
        EXPECT_GE(lines, 3);
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "no line is cut";
        // The buttons stay below the text, inside the card.
        const QWidget* keep = button("keep");
        EXPECT_GE(keep->geometry().top(), label->geometry().bottom());
        EXPECT_LE(keep->geometry().bottom(), panel->height() - 6 - 14 + 1);
        controller->dismiss();
    }
}

// A transparent margin of 6 for the shadow, then the card's dark fill at 0.85.
TEST_F(RecoveryNoticeControllerTest, DrawsADarkCardInsideATransparentMargin)
{
    showOffer(interrupted(skill.id(), 600));
    QWidget* panel = controller->panel();
    QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    panel->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    EXPECT_EQ(image.pixelColor(2, panel->height() / 2).alpha(), 0);
    EXPECT_EQ(image.pixelColor(panel->width() - 3, 2).alpha(), 0);
    // Inside the card, left of the text: the fill alone.
    const QColor fill = image.pixelColor(6 + 5, panel->height() / 2);
    EXPECT_NEAR(fill.alpha(), 0.85 * 255, 3);
    EXPECT_NEAR(fill.red(), 0x0A, 3);
    EXPECT_NEAR(fill.blue(), 0x0F, 3);
    // The border is brighter at the top than at the bottom.
    const QColor top = image.pixelColor(panel->width() / 2, 6);
    const QColor bottom = image.pixelColor(panel->width() / 2, panel->height() - 7);
    EXPECT_GT(top.lightness(), bottom.lightness());
}

TEST_F(RecoveryNoticeControllerTest, EachAnswerHidesTheCardAndFreesTheCornerFirst)
{
    struct Row {
        const char* button;
        int expectedKeeps, expectedDiscards;
    };
    for (const Row& row : { Row { "keep", 1, 0 }, Row { "discard", 0, 1 } }) {
        int kept = 0;
        int discarded = 0;
        bool hiddenAndFreeFirst = false;
        const auto check = [&] { hiddenAndFreeFirst = !controller->isShown() && !slot.isHeld(); };
        QObject context;
        QObject::connect(controller.get(), &RecoveryNoticeController::discardRequested, &context, [&] {
            check();
            ++discarded;
        });
        QObject::connect(controller.get(), &RecoveryNoticeController::keepRequested, &context, [&] {
            check();
            ++kept;
        });
        showOffer(interrupted(skill.id(), 600));
        button(row.button)->click();
        EXPECT_EQ(kept, row.expectedKeeps) << row.button;
        EXPECT_EQ(discarded, row.expectedDiscards) << row.button;
        EXPECT_TRUE(hiddenAndFreeFirst) << row.button;
    }
}

TEST_F(RecoveryNoticeControllerTest, ReturnKeeps)
{
    showOffer(interrupted(skill.id(), 600));
    QTest::keyClick(controller->panel(), Qt::Key_Return);
    EXPECT_EQ(keeps, 1);
    EXPECT_EQ(discards, 0);
    EXPECT_FALSE(controller->isShown());

    // Also while the other button has the focus.
    showOffer(interrupted(skill.id(), 600));
    QTest::keyClick(button("discard"), Qt::Key_Enter);
    EXPECT_EQ(keeps, 2);
    EXPECT_EQ(discards, 0);
}

TEST_F(RecoveryNoticeControllerTest, WaitsForAStopCardToLeave)
{
    ASSERT_TRUE(slot.request(&stopCard, TopRightCardSlot::Kind::summary, [] {}));
    showOffer(interrupted(skill.id(), 95));
    EXPECT_FALSE(controller->isShown());

    slot.release(&stopCard);
    ASSERT_TRUE(controller->isShown());
    EXPECT_TRUE(message().contains(skill.name()));
    button("keep")->click();
    EXPECT_EQ(keeps, 1);
}

TEST_F(RecoveryNoticeControllerTest, StopCardPushesItOutAndItComesBackTheSame)
{
    showOffer(interrupted(skill.id(), 95));
    const QString before = message();
    const QPointer<QWidget> firstPanel = controller->panel();

    ASSERT_TRUE(slot.request(&stopCard, TopRightCardSlot::Kind::summary, [] {}));
    EXPECT_FALSE(controller->isShown());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstPanel.isNull());
    EXPECT_EQ(keeps + discards, 0) << "an eviction is no answer";

    slot.release(&stopCard);
    ASSERT_TRUE(controller->isShown());
    EXPECT_EQ(message(), before);
    button("discard")->click();
    EXPECT_EQ(discards, 1);
}

TEST_F(RecoveryNoticeControllerTest, ShowingAgainReplacesTheCard)
{
    showOffer(interrupted(skill.id(), 95));
    const QPointer<QWidget> first = controller->panel();
    const Skill other = Skill::defaults().constLast();
    showOffer(interrupted(other.id(), 95));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(controller->isShown());
    EXPECT_TRUE(message().contains(other.name()));
    EXPECT_EQ(slot.holderId(), controller.get());
}

TEST_F(RecoveryNoticeControllerTest, DismissHidesWithoutAnAnswer)
{
    showOffer(interrupted(skill.id(), 95));
    controller->dismiss();
    EXPECT_FALSE(controller->isShown());
    EXPECT_FALSE(slot.isHeld());
    EXPECT_EQ(keeps + discards, 0);
}

TEST_F(RecoveryNoticeControllerTest, AControllerThatIsGoneLeavesNothingWaiting)
{
    ASSERT_TRUE(slot.request(&stopCard, TopRightCardSlot::Kind::summary, [] {}));
    showOffer(interrupted(skill.id(), 95));
    EXPECT_TRUE(slot.hasQueued());
    controller.reset();
    EXPECT_FALSE(slot.hasQueued());
    slot.release(&stopCard);
    EXPECT_FALSE(slot.isHeld());
}

// The Command Center opening at the same corner would hide the card's buttons.
TEST_F(RecoveryNoticeControllerTest, StepsLeftOfTheCommandCenterWhileItIsOpen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect commandCenter(available.right() + 1 - 12 - 376, available.y() + 8, 376, 420);
    // The tray tells where its icon is, in a bar above the area.
    slot.setTrayIconArea([&] { return QRect(available.right() - 30, available.y() - 24, 24, 24); });
    const auto expectUsualPlace = [&](const char* when) {
        const QRect frame = controller->panel()->geometry();
        EXPECT_EQ(frame.right() + 1, available.right() + 1 - 12) << when;
        EXPECT_EQ(frame.y(), available.y() + 10) << when;
    };
    const auto expectBesidePanel = [&](const QRect& panel, const char* when) {
        const QRect frame = controller->panel()->geometry();
        EXPECT_EQ(panel.x() - (frame.right() + 1), 12) << when;
        EXPECT_EQ(frame.y(), available.y() + 10) << when;
        EXPECT_FALSE(frame.intersects(panel)) << when;
    };

    showOffer(interrupted(skill.id(), 600));
    ASSERT_TRUE(controller->isShown());
    expectUsualPlace("before the panel opens");

    slot.setObstacle(commandCenter);
    expectBesidePanel(commandCenter, "the panel opened over it");
    // The panel grows leftwards or is moved: the card follows.
    const QRect moved = commandCenter.translated(-20, 0);
    slot.setObstacle(moved);
    expectBesidePanel(moved, "the panel moved");

    slot.setObstacle(std::nullopt);
    expectUsualPlace("the panel closed");

    // A card that comes up while the panel is open goes straight to the side.
    slot.setObstacle(commandCenter);
    showOffer(interrupted(skill.id(), 600));
    expectBesidePanel(commandCenter, "shown while the panel is open");
    EXPECT_TRUE(controller->panel()->isVisible());
    button("keep")->click();
    EXPECT_EQ(keeps, 1);

    // Neither a hidden card nor a controller that is gone is touched.
    slot.setObstacle(std::nullopt);
    EXPECT_FALSE(controller->isShown());
    controller.reset();
    slot.setObstacle(commandCenter);
}
