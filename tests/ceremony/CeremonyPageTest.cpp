#include "ceremony/CeremonyPageConfig.h"
#include "ceremony/CeremonyScriptBridge.h"
#include "ceremony/RippleOverlayController.h"

#include "ceremony/CeremonyOverlayWindow.h"
#include "tracking/ForvaleCopy.h"
#include "platform/Preferences.h"
#include "support/FakeClock.h"
#include "support/FakeWorkspace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace forvale;
using forvale::test::FakeClock;
using forvale::test::FakeWorkspace;

namespace {

QJsonObject parsed(const QString& script)
{
    const QString prefix = QStringLiteral("window.__CEREMONY = ");
    EXPECT_TRUE(script.startsWith(prefix) && script.endsWith(QLatin1Char(';'))) << script.toStdString();
    return QJsonDocument::fromJson(script.mid(prefix.size()).chopped(1).toUtf8()).object();
}

TEST(CeremonyPageConfig, NamesTheShowTheColourAndTheTitle)
{
    const struct {
        CeremonyShow show;
        CeremonyVariant variant;
        quint32 hexRGB;
        std::optional<QString> skill;
        bool blackout;
        QString mode;
        int milestone;
        QString accent;
        QString title;
    } cases[] = {
        { CeremonyShow::full(), CeremonyVariant::spiral, 0x7A78FF, QStringLiteral("Design"), true,
            QStringLiteral("full"), 0, QStringLiteral("#7A78FF"), QStringLiteral("You are in Design mode") },
        { CeremonyShow::quick(), CeremonyVariant::nova, 0x00FF00, QStringLiteral("Deep mode"), false,
            QStringLiteral("quick"), 0, QStringLiteral("#00FF00"), QStringLiteral("You are in Deep mode") },
        // Bits above the 24 of the colour are dropped; the digits keep their leading zeros.
        { CeremonyShow::full(), CeremonyVariant::wall, 0xFF0000FF, std::nullopt, true, QStringLiteral("full"), 0,
            QStringLiteral("#0000FF"), QStringLiteral("You are in Forvale") },
        { CeremonyShow::milestone(0), CeremonyVariant::nova, 0xABCDEF, QStringLiteral("build"), true,
            QStringLiteral("milestone"), 1, QStringLiteral("#ABCDEF"), QStringLiteral("You are in Forvale") },
        { CeremonyShow::milestone(10), CeremonyVariant::nova, 0x000001, QString(), true, QStringLiteral("milestone"),
            10, QStringLiteral("#000001"), QStringLiteral("You are in Forvale") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " " + c.mode.toStdString());
        const QJsonObject object = parsed(CeremonyPageConfig::script(
            CeremonyPageConfig::configuration(c.show, c.variant, c.hexRGB, c.skill, c.blackout)));
        EXPECT_EQ(object.size(), 7);
        EXPECT_EQ(object.value(QStringLiteral("variant")).toString(), CeremonyVariants::configurationText(c.variant));
        EXPECT_EQ(object.value(QStringLiteral("accent")).toString(), c.accent);
        EXPECT_EQ(object.value(QStringLiteral("reduced")), QJsonValue(false));
        EXPECT_EQ(object.value(QStringLiteral("mode")).toString(), c.mode);
        EXPECT_EQ(object.value(QStringLiteral("milestone")), QJsonValue(c.milestone));
        EXPECT_EQ(object.value(QStringLiteral("title")).toString(), c.title);
        EXPECT_EQ(object.value(QStringLiteral("blackout")), QJsonValue(c.blackout));
    }
}

TEST(CeremonyPageConfig, ATitleCannotBreakOutOfTheScript)
{
    const QString hostile = QStringLiteral("\"};alert(1);//\u2028</script>");
    const QString script = CeremonyPageConfig::script(
        CeremonyPageConfig::configuration(CeremonyShow::full(), CeremonyVariant::nova, 0, hostile, true));
    EXPECT_EQ(parsed(script).value(QStringLiteral("title")).toString(), ForvaleCopy::ceremonyTitle(hostile));
}

TEST(CeremonyPageConfig, BytesThatAreNotUtf8GiveTheFallbackObject)
{
    for (const QByteArray& json : { QByteArray("{\"title\":\"\xff\xfe\"}"), QByteArray() }) {
        EXPECT_EQ(CeremonyPageConfig::script(json),
            QStringLiteral("window.__CEREMONY = {\"title\":\"You are in Forvale\"};"));
    }
}

const QRect leftScreen(0, 0, 800, 600);
const QRect rightScreen(800, 0, 640, 480);

// A controller with a page host on two screens; the pages are plain widgets, their messages posted by the test
// through the bridges the host was handed. Delayed steps run when the test moves the clock past them.
struct CeremonyPagePlay : ::testing::Test {
    FakeClock clock;
    Preferences preferences;
    FakeWorkspace workspace;
    std::vector<std::pair<QDateTime, std::function<void()>>> pending;
    QDateTime began = clock.now();
    QStringList scripts;
    std::vector<QPointer<CeremonyScriptBridge>> bridges;
    std::unique_ptr<RippleOverlayController> controller;

    CeremonyPagePlay()
    {
        workspace.composites = true;
        controller = std::make_unique<RippleOverlayController>(RippleOverlayController::Services {
            clock,
            preferences,
            workspace,
            [] {
                return QList<QRect> { leftScreen, rightScreen };
            },
            [this](std::chrono::milliseconds delay, std::function<void()> step) {
                pending.emplace_back(clock.now().addMSecs(delay.count()), std::move(step));
            },
            [this](const QRect&, const QString& script, CeremonyScriptBridge* bridge) {
                auto* page = new QWidget;
                page->setObjectName(QStringLiteral("ceremonyPage"));
                bridge->setParent(page);
                scripts.append(script);
                bridges.emplace_back(bridge);
                return page;
            },
        });
    }

    void play(CeremonyShow show) { controller->play(show, QColor(0x7A78FF), 0x7A78FF, QStringLiteral("Design")); }

    void at(qint64 ms)
    {
        const QDateTime target = began.addMSecs(ms);
        for (;;) {
            auto next = std::min_element(
                pending.begin(), pending.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            if (next == pending.end() || next->first > target)
                break;
            clock.set(next->first);
            std::function<void()> step = std::move(next->second);
            pending.erase(next);
            step();
        }
        clock.set(target);
    }

    static void post(CeremonyScriptBridge* bridge, const QJsonValue& body)
    {
        ASSERT_NE(bridge, nullptr);
        bridge->postMessage(body);
    }
    static QJsonObject message(const QString& type) { return QJsonObject { { QStringLiteral("type"), type } }; }

    QString variantOfLastPage() const { return parsed(scripts.last()).value(QStringLiteral("variant")).toString(); }
};

TEST_F(CeremonyPagePlay, EveryStartShowsThePageOnEveryScreenAndTheCollapseDoesNot)
{
    for (CeremonyShow show : { CeremonyShow::full(), CeremonyShow::quick(), CeremonyShow::milestone(2) }) {
        play(show);
        ASSERT_EQ(controller->windows().size(), 2u);
        EXPECT_EQ(controller->windows()[0]->content()->objectName(), QStringLiteral("ceremonyPage"));
        EXPECT_EQ(controller->windows()[1]->geometry(), rightScreen);
        EXPECT_EQ(controller->webViewCount(), 2);
    }
    // Both screens of one play get the same configuration.
    EXPECT_EQ(scripts[scripts.size() - 1], scripts[scripts.size() - 2]);
    EXPECT_EQ(parsed(scripts.last()).value(QStringLiteral("mode")).toString(), QStringLiteral("milestone"));

    const qsizetype pages = scripts.size();
    play(CeremonyShow::collapse());
    EXPECT_EQ(scripts.size(), pages);
    EXPECT_EQ(controller->windows()[0]->content()->objectName(), QStringLiteral("collapseRipple"));
}

TEST_F(CeremonyPagePlay, FullStartsNeverRepeatAVariantAndOtherStartsShowNova)
{
    QString previous;
    for (int i = 0; i < 12; ++i) {
        play(CeremonyShow::full());
        const QString variant = variantOfLastPage();
        EXPECT_NE(variant, previous);
        previous = variant;
        const int last = controller->lastVariantIndex();
        play(i % 2 ? CeremonyShow::quick() : CeremonyShow::milestone(1));
        EXPECT_EQ(variantOfLastPage(), QStringLiteral("nova"));
        EXPECT_EQ(controller->lastVariantIndex(), last);
    }
}

TEST_F(CeremonyPagePlay, ClosesWhenEveryPageIsDoneAndCountsOnePageOnce)
{
    play(CeremonyShow::full());
    post(bridges[0], message(QStringLiteral("done")));
    // A page repeating itself must not stand in for the other screen's page.
    post(bridges[0], message(QStringLiteral("done")));
    EXPECT_EQ(controller->webDoneCount(), 1);
    EXPECT_EQ(controller->windows().size(), 2u);
    post(bridges[1], message(QStringLiteral("done")));
    EXPECT_TRUE(controller->windows().empty());
}

TEST_F(CeremonyPagePlay, TheFirstStartedHoldsTheOverlayOneMoreCeilingOnce)
{
    play(CeremonyShow::quick()); // a 1.5 s ceiling
    at(1000);
    post(bridges[0], message(QStringLiteral("started")));
    at(2000);
    post(bridges[1], message(QStringLiteral("started")));
    at(2499);
    EXPECT_EQ(controller->windows().size(), 2u) << "held until 1.5 s after the first started";
    at(2500);
    EXPECT_TRUE(controller->windows().empty()) << "the second started held nothing";
}

TEST_F(CeremonyPagePlay, IgnoresWhatIsNotAMessageOfThisPlay)
{
    play(CeremonyShow::full());
    const QPointer<CeremonyScriptBridge> old = bridges[0];
    const QJsonValue ignored[] = {
        QJsonValue(QStringLiteral("done")),
        QJsonValue(QJsonArray { QStringLiteral("done") }),
        QJsonValue(),
        QJsonObject {},
        QJsonObject { { QStringLiteral("type"), 1 } },
        message(QStringLiteral("finished")),
        message(QStringLiteral("DONE")),
    };
    for (const QJsonValue& body : ignored) {
        post(bridges[0], body);
        post(bridges[1], body);
    }
    EXPECT_EQ(controller->webDoneCount(), 0);
    EXPECT_FALSE(controller->didRearmHardStop());

    // A page of the earlier play speaks after a newer play began: the bridge outlives its closing window until
    // the event loop takes it apart.
    play(CeremonyShow::full());
    ASSERT_NE(old, nullptr);
    old->postMessage(message(QStringLiteral("started")));
    old->postMessage(message(QStringLiteral("done")));
    EXPECT_EQ(controller->webDoneCount(), 0);
    EXPECT_FALSE(controller->didRearmHardStop());
    EXPECT_EQ(controller->windows().size(), 2u);

    // And one that outlives its controller changes nothing.
    const QPointer<CeremonyScriptBridge> current = bridges.back();
    controller.reset();
    if (current)
        current->postMessage(message(QStringLiteral("done")));
}

TEST_F(CeremonyPagePlay, AHostThatMakesNoViewLeavesThatScreenOut)
{
    controller
        = std::make_unique<RippleOverlayController>(RippleOverlayController::Services { clock, preferences, workspace,
            [] {
                return QList<QRect> { leftScreen, rightScreen };
            },
            [this](std::chrono::milliseconds delay, std::function<void()> step) {
                pending.emplace_back(clock.now().addMSecs(delay.count()), std::move(step));
            },
            [this](const QRect& frame, const QString&, CeremonyScriptBridge* bridge) -> QWidget* {
                if (frame == leftScreen)
                    return nullptr;
                auto* page = new QWidget;
                bridge->setParent(page);
                bridges.emplace_back(bridge);
                return page;
            } });
    play(CeremonyShow::full());
    EXPECT_EQ(controller->webViewCount(), 1);
    post(bridges[0], message(QStringLiteral("done")));
    EXPECT_TRUE(controller->windows().empty());
}

} // namespace
