#include "closing/StopSummaryView.h"

#include "closing/StopSummaryParts.h"
#include "kit/Color.h"
#include "kit/TopRightCardSlot.h"
#include "support/TestEnvironment.h"
#include "tracking/Session.h"
#include "tracking/Skill.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QVariantAnimation>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

Session finished(const QString& skillId, qint64 activeSeconds)
{
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    return Session(QUuid::createUuid(), skillId, start, start.addSecs(std::max<qint64>(0, activeSeconds) + 30),
        activeSeconds, QString(), Session::sourceMacApp);
}

// One card on a private corner, recording what it reports.
struct CardRig {
    explicit CardRig(StopSummaryContent content, StopSummaryEnvironment environment = {})
    {
        TopRightCard::Options options;
        options.slot = &slot;
        options.availableArea = [] { return std::optional(QRect(0, 24, 1440, 876)); };
        card = std::make_unique<StopSummaryView>(std::move(content), environment, std::move(options));
        QObject::connect(card.get(), &StopSummaryView::interacted, [this] { ++interactions; });
        QObject::connect(
            card.get(), &StopSummaryView::doneRequested, [this](const QString& note) { done.push_back(note); });
        QObject::connect(
            card.get(), &StopSummaryView::closeRequested, [this](const QString& note) { closed.push_back(note); });
    }
    ~CardRig()
    {
        card.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString text(const char* name) const
    {
        const auto* label = card->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : u"<missing>"_s;
    }
    TabularLabel* counter() const { return card->findChild<TabularLabel*>(u"counter"_s); }

    TopRightCardSlot slot;
    int interactions = 0;
    QStringList done;
    QStringList closed;
    std::unique_ptr<StopSummaryView> card;
};

StopSummaryContent plain(qint64 activeSeconds = 1500)
{
    StopSummaryContent content;
    content.session = finished(Skill::defaults().constFirst().id(), activeSeconds);
    content.skill = Skill::defaults().constFirst();
    return content;
}

// "x" repeated, with a family emoji (several code points, one character) at `emojiAt`.
QString noteOf(qsizetype characters, qsizetype emojiAt = -1)
{
    QString note;
    for (qsizetype i = 0; i < characters; ++i)
        note += i == emojiAt ? u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s : u"x"_s;
    return note;
}

} // namespace

TEST(StopSummaryResult, FirstMatchingRuleGivesTheLine)
{
    using Kind = StopSummaryResult::Kind;
    struct Row {
        int newHours;
        int carrySeconds;
        bool isFirstSession;
        DurationStyle style;
        Kind kind;
        int dots;
        double fraction;
        const char* text;
    };
    const Row rows[] = {
        { 0, 0, false, DurationStyle::natural, Kind::added, 0, 0, "Added to your wall" },
        { 1, 0, false, DurationStyle::natural, Kind::completedHours, 1, 0, "Completed an hour on your wall" },
        // Completed hours win over carried time, which is then not shown.
        { 2, 900, false, DurationStyle::natural, Kind::completedHours, 2, 0, "Completed 2 hours on your wall" },
        { 3, 0, false, DurationStyle::natural, Kind::completedHours, 3, 0, "Completed 3 hours on your wall" },
        // Twelve dots at most; the text keeps the whole count.
        { 15, 0, false, DurationStyle::natural, Kind::completedHours, 12, 0, "Completed 15 hours on your wall" },
        { 0, 1500, false, DurationStyle::natural, Kind::carried, 0, 1500.0 / 3600, "25 min into your next dot" },
        { 0, 1, false, DurationStyle::natural, Kind::carried, 0, 1.0 / 3600, "1 sec into your next dot" },
        { 0, 3599, false, DurationStyle::clock, Kind::carried, 0, 3599.0 / 3600, "59:59 into your next dot" },
        // The first session says so, whatever the numbers.
        { 3, 1500, true, DurationStyle::natural, Kind::firstSession, 0, 0, "Your first session is on the wall." },
        { 0, 0, true, DurationStyle::natural, Kind::firstSession, 0, 0, "Your first session is on the wall." },
    };
    for (const Row& row : rows) {
        const StopSummaryResult result
            = StopSummaryResult::of(row.newHours, row.carrySeconds, row.isFirstSession, row.style);
        SCOPED_TRACE(
            testing::Message() << row.newHours << " h, " << row.carrySeconds << " s, first " << row.isFirstSession);
        EXPECT_EQ(result.kind, row.kind);
        EXPECT_EQ(result.dots, row.dots);
        EXPECT_DOUBLE_EQ(result.fraction, row.fraction);
        EXPECT_EQ(result.text, QString::fromUtf8(row.text));
        // Practice is never logged: whatever the numbers, the line says it stays off the wall.
        const StopSummaryResult practice
            = StopSummaryResult::of(row.newHours, row.carrySeconds, row.isFirstSession, row.style, true);
        EXPECT_EQ(practice.kind, Kind::practice);
        EXPECT_EQ(practice.dots, 0);
        EXPECT_EQ(practice.text, u"Practice only: not added to your wall"_s);
    }
}

TEST(StopSummaryResult, CardShowsTheLineWithItsDots)
{
    StopSummaryContent content = plain();
    content.newHours = 15;
    CardRig rig(content);
    const auto* dots = rig.card->findChild<DotRow*>();
    // The skill's dot in the header and the row of hour dots.
    const QList<DotRow*> rows = rig.card->findChildren<DotRow*>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]->count(), 12);
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(rig.card->findChild<QWidget*>(u"result"_s)->accessibleName(), u"Completed 15 hours on your wall"_s);

    StopSummaryContent carried = plain();
    carried.carrySeconds = 1500;
    CardRig carriedRig(carried);
    const auto* partial = carriedRig.card->findChild<PartialDot*>();
    ASSERT_NE(partial, nullptr);
    EXPECT_DOUBLE_EQ(partial->fraction(), 1500.0 / 3600);
}

// The wedge starts at 12 o'clock and runs clockwise: a quarter-past dot covers the top right only.
TEST(PartialDot, WedgeRunsClockwiseFromTwelve)
{
    struct Row {
        double fraction;
        double degreesFromTwelve; // clockwise, where the pixel is probed
        bool filled;
    };
    const Row rows[] = {
        { 1500.0 / 3600, 75, true }, // 150° of wedge
        { 1500.0 / 3600, 145, true }, { 1500.0 / 3600, 155, false },
        { 1500.0 / 3600, 300, false }, // counter-clockwise of twelve
        { 0.25, 45, true }, { 0.25, 315, false }, { 0, 10, false }, { -0.5, 10, false },
        { 1.7, 350, true }, // a full dot, not more
    };
    const QColor red(255, 0, 0);
    for (const Row& row : rows) {
        QImage image(110, 110, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            paintPartialDot(painter, QRectF(0, 0, 110, 110), row.fraction, red);
        }
        const double angle = row.degreesFromTwelve * std::numbers::pi / 180;
        const QPoint probe(static_cast<int>(55 + 40 * std::sin(angle)), static_cast<int>(55 - 40 * std::cos(angle)));
        const QColor seen = image.pixelColor(probe);
        SCOPED_TRACE(testing::Message() << row.fraction << " at " << row.degreesFromTwelve << "°");
        if (row.filled) {
            EXPECT_GT(seen.red(), 200);
        } else {
            EXPECT_LT(seen.red(), 60); // the faint white track only
        }
    }
}

TEST(StopSummaryView, ShowsTheSkillDurationAndTexts)
{
    const Skill skill = Skill::defaults().constFirst();
    StopSummaryContent content = plain(5400);
    CardRig rig(content);
    EXPECT_EQ(rig.text("skillName"), skill.name().toUpper());
    EXPECT_EQ(rig.text("duration"), u"1 h 30 min"_s);
    EXPECT_EQ(rig.card->findChild<QLabel*>(u"duration"_s)->accessibleName(), u"1 h 30 min of "_s + skill.name());
    EXPECT_EQ(rig.text("privacy"), u"Saved privately with this session."_s);
    EXPECT_EQ(rig.text("hint"), u"Press Return to save"_s);
    EXPECT_EQ(rig.card->findChild<QLabel*>(u"onboardingLine"_s), nullptr);
    EXPECT_EQ(rig.card->noteField()->placeholderText(), u"What did you work on? Optional"_s);
    EXPECT_EQ(rig.card->noteField()->accessibleName(), u"What did you work on?"_s);
    EXPECT_EQ(rig.card->doneButton()->text(), u"Done"_s);
    const auto* close = rig.card->findChild<QPushButton*>(u"close"_s);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), u"Close"_s);
    EXPECT_EQ(close->accessibleName(), u"Close and save note"_s);
    EXPECT_EQ(rig.card->width(), 380 + 2 * 6);
}

TEST(StopSummaryView, DurationAndHintFollowTheirSettings)
{
    StopSummaryContent content = plain(-40);
    content.showHotkeyHint = true;
    CardRig rig(content, StopSummaryEnvironment { DurationStyle::clock, false });
    // A negative duration counts as nothing.
    EXPECT_EQ(rig.text("duration"), u"0:00"_s);
    EXPECT_EQ(rig.text("hint"), u"Next time: press Alt+Super+B to start and stop from anywhere."_s);
}

TEST(StopSummaryView, SkillGoneFromTheCatalogueShowsItsReadableName)
{
    StopSummaryContent content = plain();
    content.session = finished(u"deep_work_gone"_s, 600);
    content.skill = Skill::display(content.session.skillId(), Skill::defaults());
    CardRig rig(content);
    EXPECT_EQ(rig.text("skillName"), u"DEEP WORK GONE"_s);
    EXPECT_EQ(rig.card->skillColor(), colorFromHexRGB(Skill::unknownHexRGB));
}

TEST(StopSummaryView, EveryChangeOfTheNoteIsAnInteraction)
{
    CardRig rig(plain());
    QTest::keyClicks(rig.card->noteField(), u"ab"_s);
    EXPECT_EQ(rig.interactions, 2);
    EXPECT_EQ(rig.card->doneButton()->text(), u"Save note"_s);
    EXPECT_TRUE(rig.card->clearAction()->isVisible());

    rig.card->clearAction()->trigger();
    EXPECT_EQ(rig.card->note(), QString());
    EXPECT_EQ(rig.interactions, 3);
    EXPECT_FALSE(rig.card->clearAction()->isVisible());
    EXPECT_EQ(rig.card->doneButton()->text(), u"Done"_s);
}

TEST(StopSummaryView, WhiteSpaceCanBeClearedButSavesNothing)
{
    CardRig rig(plain());
    rig.card->noteField()->setText(u"   "_s);
    EXPECT_TRUE(rig.card->clearAction()->isVisible());
    EXPECT_EQ(rig.card->doneButton()->text(), u"Done"_s);
}

TEST(StopSummaryView, CounterShowsFromFourHundredCharacters)
{
    struct Row {
        QString note;
        const char* counter; // empty: hidden
    };
    const Row rows[] = {
        { noteOf(399), "" },
        { noteOf(400), "400/500" },
        // An emoji of several code points is one character.
        { noteOf(400, 10), "400/500" },
        { noteOf(399, 10), "" },
        { noteOf(500), "500/500" },
    };
    CardRig rig(plain());
    for (const Row& row : rows) {
        rig.card->noteField()->setText(row.note);
        const bool shown = row.counter[0] != '\0';
        SCOPED_TRACE(row.counter);
        EXPECT_EQ(rig.counter()->isVisibleTo(rig.card.get()), shown);
        if (shown) {
            EXPECT_EQ(rig.counter()->text(), QString::fromLatin1(row.counter));
        }
    }
}

TEST(StopSummaryView, PastingPastTheLimitKeepsTheFirstFiveHundredWholeCharacters)
{
    CardRig rig(plain());
    // The 500th character is an emoji of five code points: it stays whole.
    const QString pasted = noteOf(600, 499);
    rig.card->noteField()->setText(pasted);
    EXPECT_EQ(rig.card->note(), noteOf(500, 499));
    EXPECT_EQ(graphemeCount(rig.card->note()), 500);
    EXPECT_EQ(rig.counter()->text(), u"500/500"_s);
    EXPECT_GE(rig.interactions, 1);
}

// Saving (Return, the footer button) and closing (the close button) each hand back the note as typed; while the
// note is being written neither does anything.
TEST(StopSummaryView, EachWayOfClosingHandsBackTheNoteAsTyped)
{
    const struct {
        const char* name;
        std::function<void(StopSummaryView&)> close;
        bool isSave;
    } ways[] = {
        { "Return in the field", [](StopSummaryView& card) { QTest::keyClick(card.noteField(), Qt::Key_Return); },
            true },
        { "Enter on the card", [](StopSummaryView& card) { QTest::keyClick(&card, Qt::Key_Enter); }, true },
        { "footer button", [](StopSummaryView& card) { card.doneButton()->click(); }, true },
        { "close button", [](StopSummaryView& card) { card.findChild<QPushButton*>(u"close"_s)->click(); }, false },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        CardRig rig(plain());
        rig.card->noteField()->setText(u"  Shipped it\n"_s);
        way.close(*rig.card);
        // Untrimmed: the controller trims.
        EXPECT_EQ(way.isSave ? rig.done : rig.closed, QStringList { u"  Shipped it\n"_s });
        EXPECT_TRUE((way.isSave ? rig.closed : rig.done).isEmpty());

        rig.card->setSaving(true);
        way.close(*rig.card);
        EXPECT_EQ(rig.done.size() + rig.closed.size(), 1);
    }
}

// A note not saved shows why under it, and the line under the field stops saying it is saved; both go back once the
// problem is taken away.
TEST(StopSummaryView, ANoteNotSavedNeverReadsAsSaved)
{
    for (const bool spotlight : { false, true }) {
        SCOPED_TRACE(spotlight ? "spotlighted" : "plain");
        StopSummaryContent content = plain();
        content.spotlightNote = spotlight;
        CardRig rig(content);
        const QString saved = spotlight ? u"Notes save privately with each session, after this one."_s
                                        : u"Saved privately with this session."_s;
        EXPECT_EQ(rig.card->privacyLine(), saved);
        rig.card->setProblem(u"The disk is full."_s, u"Not saved yet."_s);
        EXPECT_EQ(rig.text("privacy"), u"Not saved yet."_s);
        EXPECT_EQ(rig.card->problem(), u"The disk is full."_s);
        EXPECT_TRUE(rig.card->problemLabel()->isVisibleTo(rig.card.get()));
        rig.card->setProblem(QString(), u"Not saved yet."_s);
        EXPECT_EQ(rig.text("privacy"), saved);
        EXPECT_FALSE(rig.card->problemLabel()->isVisibleTo(rig.card.get()));
    }
}

// The card grows under its note to say why it was not saved, and shrinks when that goes, from its top right place:
// also when Qt holds its window elsewhere (a window manager's report of its frame's origin, not yet heard by the card),
// where the grown card used to go to the top left corner.
TEST(StopSummaryView, ANoteNotSavedGrowsTheCardInItsPlace)
{
    CardRig rig(plain());
    ASSERT_TRUE(rig.card->present());
    test::processEvents();
    const QRect shown = rig.card->geometry();
    for (const QString& problem : { u"The disk is full, so your note could not be saved."_s, QString() }) {
        SCOPED_TRACE(problem.isEmpty() ? "taken away" : "shown");
        rig.card->windowHandle()->setPosition(0, 0);
        rig.card->setProblem(problem, u"Not saved yet."_s);
        test::processEvents();
        const QRect frame = rig.card->geometry();
        EXPECT_EQ(frame.topRight(), shown.topRight());
        EXPECT_EQ(frame.height(), rig.card->heightForWidth(frame.width()));
        EXPECT_EQ(rig.card->windowHandle()->geometry(), frame);
        if (!problem.isEmpty())
            EXPECT_GT(frame.height(), shown.height());
    }
    EXPECT_EQ(rig.card->geometry(), shown);
}

TEST(StopSummaryView, EscapeAndOtherKeysDoNotClose)
{
    CardRig rig(plain());
    QTest::keyClick(rig.card.get(), Qt::Key_Escape);
    QTest::keyClick(rig.card->noteField(), Qt::Key_Escape);
    QTest::keyClick(rig.card.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(rig.done.isEmpty());
}

// A plain card leaves the keyboard with whatever the user was typing into: it shows without taking it, and only a
// click into its field lets it take the keyboard (and counts as a touch, which keeps it from closing by itself). It
// does not glow.
TEST(StopSummaryView, PlainCardLeavesTheKeyboardUntilItsFieldIsClickedAndDoesNotGlow)
{
    CardRig rig(plain());
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == &elsewhere; }));
    rig.card->present();
    test::processEvents();
    EXPECT_FALSE(rig.card->isNoteFocused());
    EXPECT_NE(QApplication::focusWidget(), rig.card->noteField());
    EXPECT_EQ(rig.interactions, 0);
    EXPECT_FALSE(rig.card->glowLevel().has_value());
    EXPECT_EQ(rig.card->glowAnimation(), nullptr);

    // A click into the field makes the card able to take the keyboard, and is a touch.
    EXPECT_TRUE(rig.card->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QTest::mouseClick(rig.card->noteField(), Qt::LeftButton);
    EXPECT_TRUE(rig.card->isNoteFocused());
    EXPECT_FALSE(rig.card->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_GE(rig.interactions, 1);
}

TEST(StopSummaryView, SpotlightFocusesTheFieldOnTheNextTurnAndGlows)
{
    StopSummaryContent content = plain();
    content.spotlightNote = true;
    CardRig rig(content);
    EXPECT_EQ(rig.text("privacy"), u"Notes save privately with each session, after this one."_s);
    EXPECT_EQ(rig.text("onboardingLine"),
        u"Try the note: one line about what you just did. This first one is just practice."_s);
    // The practice session is not on the wall, and the card does not claim it is.
    EXPECT_EQ(rig.card->findChild<QWidget*>(u"result"_s)->accessibleName(), u"Practice only: not added to your wall"_s);

    rig.card->present();
    // Not while it is being shown.
    EXPECT_FALSE(rig.card->isNoteFocused());
    test::processEvents();
    EXPECT_TRUE(rig.card->isNoteFocused());
    EXPECT_EQ(rig.interactions, 1);
    ASSERT_NE(rig.card->glowAnimation(), nullptr);
    EXPECT_EQ(rig.card->glowAnimation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(rig.card->glowAnimation()->loopCount(), -1);
}

TEST(StopSummaryView, SpotlightUnderReduceMotionGlowsSteadyAndStrong)
{
    StopSummaryContent content = plain();
    content.spotlightNote = true;
    CardRig rig(content, StopSummaryEnvironment { DurationStyle::natural, true });
    rig.card->present();
    test::processEvents();
    EXPECT_EQ(rig.card->glowAnimation(), nullptr);
    EXPECT_EQ(rig.card->glowLevel(), 1.0);
    const CardGlow strong = StopSummaryView::glowAt(Qt::red, 1);
    EXPECT_DOUBLE_EQ(strong.strokeOpacity, 0.95);
    EXPECT_DOUBLE_EQ(strong.shadowOpacity, 0.85);
    EXPECT_DOUBLE_EQ(strong.shadowRadius, 18);
    const CardGlow faint = StopSummaryView::glowAt(Qt::red, 0);
    EXPECT_DOUBLE_EQ(faint.strokeOpacity, 0.55);
    EXPECT_DOUBLE_EQ(faint.shadowOpacity, 0.45);
    EXPECT_DOUBLE_EQ(faint.shadowRadius, 9);
}
