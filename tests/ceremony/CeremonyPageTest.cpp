#include "ceremony/CeremonyHostProtocol.h"
#include "ceremony/CeremonyPageConfig.h"
#include "ceremony/CeremonyPageHost.h"
#include "ceremony/CeremonyScriptBridge.h"
#include "ceremony/RippleOverlayController.h"

#include "ceremony/CeremonyFrameRenderer.h"
#include "ceremony/CeremonyLayerView.h"
#include "ceremony/CeremonyOverlayWindow.h"
#include "tracking/ForvaleCopy.h"
#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "support/FakeWorkspace.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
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

TEST(CeremonyPageConfig, AMomentAddsThePlaysStartAndSeed)
{
    const QJsonObject object = parsed(
        CeremonyPageConfig::script(CeremonyPageConfig::configuration(CeremonyShow::full(), CeremonyVariant::wall,
            0x7A78FF, std::nullopt, true, CeremonyPageConfig::Moment { 1765850000123, 4294967295u })));
    EXPECT_EQ(object.size(), 9);
    // Whole numbers a page's script reads exactly: below 2⁵³.
    EXPECT_EQ(object.value(QStringLiteral("start")).toDouble(), 1765850000123.0);
    EXPECT_EQ(object.value(QStringLiteral("seed")).toDouble(), 4294967295.0);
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

// A page host that records what it is asked; the test speaks for the pages through its callbacks.
struct FakePageHost final : CeremonyPageHost {
    struct Play {
        int generation;
        QList<QRect> frames;
        QJsonObject configuration;
        std::optional<qint64> beginBy;
    };
    std::vector<Play> plays;
    QStringList calls; // "play", "close", "kill", in order
    bool refuses = false;

    bool play(int generation, const QList<QRect>& frames, const QJsonObject& configuration,
        std::optional<qint64> beginBy) override
    {
        calls.append(QStringLiteral("play"));
        if (refuses)
            return false;
        plays.push_back({ generation, frames, configuration, beginBy });
        return true;
    }
    void close() override { calls.append(QStringLiteral("close")); }
    void kill() override { calls.append(QStringLiteral("kill")); }
    void prepare() override { ++prepares; }
    bool isPrepared() const override { return prepared; }
    bool playsHere() const override { return drawsWell; }
    void setOverlaysShowing(bool showing) override { overlaysShowing.push_back(showing); }
    int prepares = 0;
    std::vector<bool> overlaysShowing; // what the host was told, in order
    bool prepared = false;
    bool drawsWell = true;

    void post(int page, const QJsonValue& body) { onMessage(plays.back().generation, page, body); }
};

// A controller with a page host on two screens. Delayed steps run when the test moves the clock past them.
struct CeremonyPagePlay : ::testing::Test {
    FakeClock clock;
    AppSettings settings;
    FakeWorkspace workspace;
    FakePageHost host;
    std::vector<std::pair<QDateTime, std::function<void()>>> pending;
    QDateTime began = clock.now();
    std::unique_ptr<RippleOverlayController> controller;
    // The screens belong to the main thread: asked from another, they may be changing or gone.
    std::atomic<int> screensAskedElsewhere { 0 };

    CeremonyPagePlay()
    {
        workspace.composites = true;
        controller = std::make_unique<RippleOverlayController>(RippleOverlayController::Services {
            clock,
            settings,
            workspace,
            [this] {
                if (QThread::currentThread() != QCoreApplication::instance()->thread())
                    ++screensAskedElsewhere;
                return QList<QRect> { leftScreen, rightScreen };
            },
            [this](std::chrono::milliseconds delay, std::function<void()> step) {
                pending.emplace_back(clock.now().addMSecs(delay.count()), std::move(step));
            },
            &host,
            [this] { return microsecondsAt(clock.now()); },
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

    // Moves the clock on to when a full play's page is handed to the host.
    // The page goes to its host once its hand-off delay is over and the native ceremony, whose plate it draws over,
    // is on the screen.
    void handOff()
    {
        test::waitUntil([&] { return controller->isShowingOverlays(); }, 10000);
        at(began.msecsTo(clock.now()) + RippleOverlayController::pageHandOffDelay.count());
    }

    static QJsonObject message(const QString& type) { return QJsonObject { { QStringLiteral("type"), type } }; }
    // The monotonic clock the host stamps by, here the fake one.
    static qint64 microsecondsAt(const QDateTime& time) { return time.toMSecsSinceEpoch() * 1000; }
    // "started", as the host stamps it for a page that began `ms` after `began`.
    QJsonValue startedAt(qint64 ms) const
    {
        return CeremonyHostProtocol::stamped(message(QStringLiteral("started")), microsecondsAt(began.addMSecs(ms)));
    }

    QString variantOfLastPage() const
    {
        return host.plays.back().configuration.value(QStringLiteral("variant")).toString();
    }

    // The native ceremony's windows, once its preparation on its queue has come back. A second is far more than a
    // preparation takes, for the cases where none must come.
    bool waitForNativeWindows(std::size_t count, int timeoutMs = 10000)
    {
        return test::waitUntil([&] { return controller->windows().size() == count; }, timeoutMs);
    }
};

TEST_F(CeremonyPagePlay, EveryStartShowsThePageOnEveryScreenAndTheCollapseDoesNot)
{
    qint64 playedAt = 0;
    for (CeremonyShow show : { CeremonyShow::full(), CeremonyShow::quick(), CeremonyShow::milestone(2) }) {
        const std::size_t before = host.plays.size();
        playedAt = clock.now().toMSecsSinceEpoch();
        play(show);
        // A start's page waits until the native ceremony's first frames are up.
        EXPECT_EQ(host.plays.size(), before);
        handOff();
        ASSERT_EQ(host.plays.size(), before + 1);
        EXPECT_EQ(host.plays.back().generation, controller->generation());
        EXPECT_EQ(host.plays.back().frames, QList<QRect>({ leftScreen, rightScreen }));
        EXPECT_EQ(controller->webViewCount(), 2);
        EXPECT_TRUE(controller->isPageShowing());
        // The page's windows are the host's; the application's are the native ceremony's, beneath the page.
        ASSERT_EQ(controller->windows().size(), 2u);
        for (const auto& window : controller->windows())
            EXPECT_EQ(window->content()->objectName(), QStringLiteral("ceremonyLayers"));
    }
    // The configuration goes over whole, as the page reads it.
    const QJsonObject last = host.plays.back().configuration;
    EXPECT_EQ(last.value(QStringLiteral("mode")).toString(), QStringLiteral("milestone"));
    EXPECT_EQ(CeremonyPageConfig::script(last),
        CeremonyPageConfig::script(CeremonyPageConfig::configuration(CeremonyShow::milestone(2), CeremonyVariant::nova,
            0x7A78FF, QStringLiteral("Design"), true,
            CeremonyPageConfig::Moment {
                playedAt, static_cast<quint32>(last.value(QStringLiteral("seed")).toDouble()), true })));
    // The native ceremony's plate stays beneath it: the page draws none of its own.
    EXPECT_EQ(last.value(QStringLiteral("plate")), QJsonValue(false));
    // Each new play closed the page of the one before.
    EXPECT_EQ(host.calls,
        QStringList({ QStringLiteral("play"), QStringLiteral("close"), QStringLiteral("play"), QStringLiteral("close"),
            QStringLiteral("play") }));

    const std::size_t plays = host.plays.size();
    play(CeremonyShow::collapse());
    EXPECT_EQ(host.plays.size(), plays);
    EXPECT_EQ(host.calls.last(), QStringLiteral("close"));
    EXPECT_FALSE(controller->isPageShowing());
    EXPECT_EQ(controller->windows()[0]->content()->objectName(), QStringLiteral("collapseRipple"));
}

// The page is told the play's start and the seed its native ceremony drew its dots with, so it draws the same
// moment of the same dots; and the native ceremony blacks the screen out as the page does when the user asks.
// Both for a ceremony built at the play and for one built ahead of it.
TEST_F(CeremonyPagePlay, ThePageIsToldTheNativeCeremonysStartAndDots)
{
    for (const bool blackout : { false, true }) {
        SCOPED_TRACE(blackout ? "built ahead, black" : "built at the play, dimmed");
        settings.setCeremonyBlackout(blackout);
        if (blackout)
            ASSERT_TRUE(test::waitUntil([&] { return controller->isPreparedAhead(); }, 10000));
        const qint64 playedAt = clock.now().toMSecsSinceEpoch();
        play(CeremonyShow::full());
        ASSERT_TRUE(waitForNativeWindows(2));
        handOff();
        const QJsonObject configuration = host.plays.back().configuration;
        EXPECT_EQ(configuration.value(QStringLiteral("start")).toDouble(), static_cast<double>(playedAt));
        const QJsonValue seed = configuration.value(QStringLiteral("seed"));
        ASSERT_TRUE(seed.isDouble());
        const auto* layers = dynamic_cast<const CeremonyLayerView*>(controller->windows()[1]->content());
        ASSERT_NE(layers, nullptr);
        const CeremonyGridModel& native = layers->renderer().model();
        const CeremonyGridModel page = CeremonyGridModel::build(
            native.variant, rightScreen.size(), QStringLiteral("Design"), static_cast<quint32>(seed.toDouble()));
        EXPECT_EQ(page.fieldIndex, native.fieldIndex);
        EXPECT_EQ(page.fieldBorn, native.fieldBorn);
        EXPECT_EQ(page.backColor, native.backColor);
        EXPECT_EQ(layers->renderer().isBlackout(), blackout);
        // The next one is built ahead once this one is over.
        at(began.msecsTo(clock.now()) + RippleOverlayController::hardStopDelay(CeremonyShow::full()).count() + 10);
    }
}

TEST_F(CeremonyPagePlay, FullStartsNeverRepeatAVariantAndOtherStartsShowNova)
{
    QString previous;
    for (int i = 0; i < 12; ++i) {
        play(CeremonyShow::full());
        handOff();
        const QString variant = variantOfLastPage();
        EXPECT_NE(variant, previous);
        previous = variant;
        const int last = controller->lastVariantIndex();
        play(i % 2 ? CeremonyShow::quick() : CeremonyShow::milestone(1));
        handOff();
        EXPECT_EQ(variantOfLastPage(), QStringLiteral("nova"));
        EXPECT_EQ(controller->lastVariantIndex(), last);
    }
}

TEST_F(CeremonyPagePlay, ClosesWhenEveryPageIsDoneAndCountsOnePageOnce)
{
    play(CeremonyShow::full());
    handOff();
    host.post(0, message(QStringLiteral("started")));
    host.post(0, message(QStringLiteral("done")));
    // A page repeating itself must not stand in for the other screen's page.
    host.post(0, message(QStringLiteral("done")));
    EXPECT_EQ(controller->webDoneCount(), 1);
    EXPECT_TRUE(controller->isPageShowing());
    host.post(1, message(QStringLiteral("done")));
    EXPECT_FALSE(controller->isPageShowing());
    EXPECT_EQ(host.calls, QStringList({ QStringLiteral("play"), QStringLiteral("close") }));
}

TEST_F(CeremonyPagePlay, TheFirstStartedHoldsThePageOneMoreCeilingOnce)
{
    play(CeremonyShow::milestone(2)); // a 3.4 s ceiling
    handOff();
    at(500);
    host.post(0, message(QStringLiteral("started")));
    at(1000);
    host.post(1, message(QStringLiteral("started")));
    at(3899);
    EXPECT_TRUE(controller->isPageShowing()) << "held until 3.4 s after the first started";
    at(3900);
    EXPECT_FALSE(controller->isPageShowing()) << "the second started held nothing";
    EXPECT_EQ(host.calls.last(), QStringLiteral("close"));
}

TEST_F(CeremonyPagePlay, IgnoresWhatIsNotAMessageOfThisPlay)
{
    play(CeremonyShow::full());
    handOff();
    const int first = controller->generation();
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
        host.post(0, body);
        host.post(1, body);
    }
    // A page the play does not have.
    host.post(2, message(QStringLiteral("done")));
    host.post(-1, message(QStringLiteral("done")));
    EXPECT_EQ(controller->webDoneCount(), 0);
    EXPECT_FALSE(controller->didRearmHardStop());

    // A page of the earlier play speaks after a newer play began.
    play(CeremonyShow::full());
    handOff();
    host.onMessage(first, 0, message(QStringLiteral("started")));
    host.onMessage(first, 0, message(QStringLiteral("done")));
    host.onMessage(first, 1, message(QStringLiteral("done")));
    host.onFailure(first);
    EXPECT_EQ(controller->webDoneCount(), 0);
    EXPECT_FALSE(controller->didRearmHardStop());
    EXPECT_TRUE(controller->isPageShowing());

    // Nor does anything reach a controller that is gone.
    controller.reset();
    EXPECT_FALSE(host.onMessage);
    EXPECT_FALSE(host.onFailure);
    EXPECT_EQ(host.calls.last(), QStringLiteral("kill"));
}

// A full start never waits for the page: the native ceremony opens at once, whatever becomes of the page. A page
// that cannot show, or that has not begun by the take-over deadline, goes and leaves the native ceremony playing.
TEST_F(CeremonyPagePlay, AFullStartShowsTheNativeCeremonyAtOnceWhateverThePageDoes)
{
    enum class Trouble { refused, failed, late, silent };
    // A late page is closed by its host, which stays up for the next start; one that failed is gone already.
    const struct {
        Trouble trouble;
        QStringList calls;
    } cases[] = {
        { Trouble::refused, { QStringLiteral("play") } },
        { Trouble::failed, { QStringLiteral("play") } },
        { Trouble::late, { QStringLiteral("play"), QStringLiteral("close") } },
        { Trouble::silent, { QStringLiteral("play"), QStringLiteral("close") } },
    };
    qint64 now = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.trouble));
        host.calls.clear();
        host.refuses = c.trouble == Trouble::refused;
        play(CeremonyShow::full());
        ASSERT_TRUE(waitForNativeWindows(2)) << "the native ceremony waited for the page";
        EXPECT_EQ(controller->windows()[0]->content()->objectName(), QStringLiteral("ceremonyLayers"));
        handOff();
        if (c.trouble == Trouble::failed) {
            at(now + RippleOverlayController::pageHandOffDelay.count() + 100);
            host.onFailure(controller->generation());
        } else if (c.trouble == Trouble::late) {
            at(now + RippleOverlayController::pageTakeOverDeadline.count() - 1);
            EXPECT_TRUE(controller->isPageShowing());
            at(now + RippleOverlayController::pageTakeOverDeadline.count());
            // Its host says it began only now: too late to take over.
            host.post(
                0, CeremonyHostProtocol::stamped(message(QStringLiteral("started")), microsecondsAt(clock.now())));
            EXPECT_FALSE(controller->didRearmHardStop());
        } else if (c.trouble == Trouble::silent) {
            at(now + RippleOverlayController::pageTakeOverDeadline.count());
            EXPECT_TRUE(controller->isPageShowing()) << "its word may be on its way";
            at(now + RippleOverlayController::pageTakeOverDeadline.count() + CeremonyHandOver::verdictWait.count());
            host.post(0, message(QStringLiteral("started")));
            EXPECT_FALSE(controller->didRearmHardStop());
        }
        EXPECT_FALSE(controller->isPageShowing());
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(controller->windows().size(), 2u) << "the native ceremony plays on";
        // Its time is the play's: the capsule's flash after the ceremony does not wait for a late page.
        at(now + RippleOverlayController::hardStopDelay(CeremonyShow::full()).count());
        test::processEvents();
        EXPECT_TRUE(controller->windows().empty());
        now += 5000;
        at(now);
    }
}

// A page that begins in time takes over: it comes up over the native ceremony, whose figure fades out beneath it while
// its plate stays until the play closes, so that the screen has one plate at every moment. The page goes to its host
// only once the native ceremony is on the screen.
TEST_F(CeremonyPagePlay, APageThatBeginsInTimeTakesOverFromTheNativeCeremony)
{
    play(CeremonyShow::full());
    ASSERT_TRUE(waitForNativeWindows(2));
    const auto layers
        = [&](std::size_t i) { return dynamic_cast<const CeremonyLayerView*>(controller->windows()[i]->content()); };
    ASSERT_NE(layers(0), nullptr);
    const qint64 begins = RippleOverlayController::pageTakeOverDeadline.count() - 1;
    const qint64 fade = RippleOverlayController::handOverFade.count();
    at(begins);
    // The right screen's page shows first: the native figure goes beneath it, and only there.
    host.post(1, message(QStringLiteral("started")));
    EXPECT_TRUE(controller->didRearmHardStop());
    at(begins + fade / 2);
    for (std::size_t i = 0; i < 2; ++i)
        const_cast<CeremonyLayerView*>(layers(i))->step();
    EXPECT_NEAR(layers(1)->layers().figure, 0.5, 0.05) << "fading out under the page";
    EXPECT_EQ(layers(1)->layers().opacity, 1);
    EXPECT_EQ(layers(0)->layers().figure, 1) << "gone where the page had not shown yet";
    // The left screen's page a moment later.
    host.post(0, message(QStringLiteral("started")));
    at(begins + fade / 2 + fade);
    const double t = (begins + fade / 2 + fade) / 1000.0;
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const_cast<CeremonyLayerView*>(layers(i))->step();
        EXPECT_TRUE(layers(i)->isRunning()) << "the plate went with the figure";
        EXPECT_EQ(layers(i)->layers().figure, 0);
        EXPECT_EQ(layers(i)->layers().titleOpacity, 0);
        // The plate alone, at its level then.
        const CeremonyFrameRenderer& renderer = layers(i)->renderer();
        ASSERT_GT(renderer.plateAlpha(t), 0.5);
        const quint32 plate = quint32(CeremonyFrameRenderer::fullPlateCoverage(renderer.isBlackout())) << 24;
        int others = 0;
        for (int y = 0; y < renderer.bufferHeight(); ++y) {
            for (int x = 0; x < renderer.bufferWidth(); ++x)
                others += renderer.pixel(x, y) != plate ? 1 : 0;
        }
        EXPECT_EQ(others, 0) << "pixels other than the plate's";
    }
    EXPECT_EQ(controller->windows().size(), 2u);
    EXPECT_TRUE(controller->isPageShowing());
    // The page has a whole ceiling from its start; the native plate stays until the play closes.
    at(begins + RippleOverlayController::hardStopDelay(CeremonyShow::full()).count() - 1);
    EXPECT_TRUE(controller->isPageShowing());
    EXPECT_EQ(controller->windows().size(), 2u);
    at(begins + RippleOverlayController::hardStopDelay(CeremonyShow::full()).count());
    EXPECT_FALSE(controller->isPageShowing());
    EXPECT_TRUE(controller->windows().empty());

    // A play right after another, before the next one was built ahead: its native ceremony is built at the play, and
    // the page waits for it, past its hand-off delay.
    at(10000);
    play(CeremonyShow::full());
    play(CeremonyShow::full());
    const std::size_t handed = host.plays.size();
    at(began.msecsTo(clock.now()) + RippleOverlayController::pageHandOffDelay.count());
    EXPECT_EQ(host.plays.size(), handed) << "handed before the native ceremony was on the screen";
    ASSERT_TRUE(waitForNativeWindows(2));
    EXPECT_EQ(host.plays.size(), handed + 1);
    EXPECT_EQ(host.plays.back().generation, controller->generation());
}

// A quick or milestone start is drawn natively at once too, whatever becomes of its page; the page takes over when it
// begins before its deadline (the quick one's native title comes sooner, and so does its deadline) and goes when later.
TEST_F(CeremonyPagePlay, AQuickOrMilestoneStartShowsTheNativeCeremonyAndThePageTakesOverInTime)
{
    EXPECT_LT(RippleOverlayController::takeOverDeadline(CeremonyShow::quick()),
        RippleOverlayController::takeOverDeadline(CeremonyShow::milestone(1)));
    EXPECT_EQ(RippleOverlayController::takeOverDeadline(CeremonyShow::milestone(1)),
        RippleOverlayController::pageTakeOverDeadline);
    qint64 now = 0;
    for (CeremonyShow show : { CeremonyShow::quick(), CeremonyShow::milestone(1) }) {
        SCOPED_TRACE(static_cast<int>(show.kind()));
        const qint64 ceiling = RippleOverlayController::hardStopDelay(show).count();
        const qint64 deadline = RippleOverlayController::takeOverDeadline(show).count();
        // In time: the native figure fades out under the page, which has a whole ceiling from its start; the native
        // plate stays beneath it until then.
        play(show);
        ASSERT_TRUE(waitForNativeWindows(2)) << "nothing stood in for the page";
        handOff();
        at(now + deadline - 1);
        EXPECT_TRUE(controller->isPageShowing());
        host.post(0, message(QStringLiteral("started")));
        at(now + deadline - 1 + RippleOverlayController::handOverFade.count());
        test::processEvents();
        EXPECT_EQ(controller->windows().size(), 2u);
        at(now + deadline - 2 + ceiling);
        EXPECT_TRUE(controller->isPageShowing()) << "held a whole ceiling from its start";
        at(now + deadline - 1 + ceiling);
        EXPECT_FALSE(controller->isPageShowing());
        test::processEvents();
        EXPECT_TRUE(controller->windows().empty());
        now += 10000;
        at(now);

        // Late: the page not heard of by the deadline and the wait for its word after it is closed, its host kept,
        // and the native ceremony plays on to the hard stop.
        host.calls.clear();
        play(show);
        ASSERT_TRUE(waitForNativeWindows(2));
        at(now + deadline + CeremonyHandOver::verdictWait.count());
        EXPECT_FALSE(controller->isPageShowing());
        EXPECT_EQ(host.calls, QStringList({ QStringLiteral("play"), QStringLiteral("close") }));
        host.post(0, message(QStringLiteral("started")));
        EXPECT_FALSE(controller->didRearmHardStop());
        EXPECT_EQ(controller->windows().size(), 2u);
        at(now + ceiling - 1);
        EXPECT_EQ(controller->windows().size(), 2u);
        at(now + ceiling);
        test::processEvents();
        EXPECT_TRUE(controller->windows().empty());
        now += 10000;
        at(now);

        // Nor does a host that fails or refuses leave the screen empty.
        play(show);
        handOff();
        host.onFailure(controller->generation());
        EXPECT_TRUE(waitForNativeWindows(2));
        now += 10000;
        at(now);
        host.refuses = true;
        play(show);
        handOff();
        host.refuses = false;
        EXPECT_TRUE(waitForNativeWindows(2));
        now += 10000;
        at(now);
    }
}

// A page is judged by when its host says it began, not by when its word gets through: a message held up past the
// deadline still takes over when the page began in time, and a page that began late is closed, never its host killed.
TEST_F(CeremonyPagePlay, APageIsJudgedByWhenItBeganNotByWhenItIsHeard)
{
    const qint64 deadline = RippleOverlayController::pageTakeOverDeadline.count();
    const qint64 wait = CeremonyHandOver::verdictWait.count();
    const struct {
        const char* name;
        std::optional<qint64> beganMs; // by its host's stamp; none: not stamped
        qint64 heardMs;
        bool takesOver;
    } cases[] = {
        { "began at 760 ms, heard at 1.2 s", 760, 1200, true },
        { "began at 990 ms, heard just before the wait ends", 990, deadline + wait - 1, true },
        { "began at 760 ms, heard after the wait", 760, deadline + wait + 100, false },
        { "began after the deadline", deadline + 10, deadline + 50, false },
        { "not stamped, heard after the deadline", std::nullopt, deadline + 50, false },
        { "not stamped, heard in time", std::nullopt, deadline - 10, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.calls.clear();
        began = clock.now();
        play(CeremonyShow::full());
        ASSERT_TRUE(waitForNativeWindows(2));
        handOff();
        at(c.heardMs);
        host.post(1, c.beganMs ? startedAt(*c.beganMs) : QJsonValue(message(QStringLiteral("started"))));
        EXPECT_EQ(controller->didRearmHardStop(), c.takesOver);
        EXPECT_EQ(controller->isPageShowing(), c.takesOver);
        at(c.heardMs + RippleOverlayController::handOverFade.count());
        test::processEvents();
        // Its plate stays either way; its figure went under the page, or plays on.
        ASSERT_EQ(controller->windows().size(), 2u);
        auto* layers = dynamic_cast<CeremonyLayerView*>(controller->windows()[1]->content());
        ASSERT_NE(layers, nullptr);
        layers->step();
        EXPECT_EQ(layers->layers().figure, c.takesOver ? 0 : 1) << "the native figure went, or played on";
        EXPECT_EQ(host.calls,
            c.takesOver ? QStringList({ QStringLiteral("play") })
                        : QStringList({ QStringLiteral("play"), QStringLiteral("close") }));
        EXPECT_FALSE(host.calls.contains(QStringLiteral("kill")));
        at(10000);
        // A page in time after each late one, so that the page is tried at every start here.
        if (!c.takesOver) {
            began = clock.now();
            play(CeremonyShow::full());
            handOff();
            host.post(0, startedAt(200));
            at(5000);
        }
    }
}

// A machine whose pages keep coming late, or whose host keeps failing, stops starting a host for every start: it tries
// again now and then, and once a page begins in time every start has its page again.
TEST_F(CeremonyPagePlay, PagesThatKeepComingLateAreTriedOnlyNowAndThen)
{
    qint64 now = 0;
    const auto plays = [&] { return host.calls.count(QStringLiteral("play")); };
    const auto start = [&](CeremonyShow show) {
        play(show);
        handOff();
    };
    const auto next = [&] {
        now += 5000;
        at(now);
    };
    for (int i = 0; i < RippleOverlayController::latePagesBeforeRest; ++i) {
        start(i % 2 ? CeremonyShow::quick() : CeremonyShow::full());
        if (i == 0)
            host.onFailure(controller->generation());
        next();
    }
    EXPECT_EQ(plays(), RippleOverlayController::latePagesBeforeRest);
    EXPECT_EQ(controller->latePagesInARow(), RippleOverlayController::latePagesBeforeRest);

    host.calls.clear();
    for (int i = 1; i < RippleOverlayController::pageRetryEvery; ++i) {
        start(CeremonyShow::full());
        EXPECT_FALSE(controller->isPageShowing());
        next();
    }
    EXPECT_EQ(plays(), 0) << "a host was started for a page that would come late";
    EXPECT_EQ(controller->windows().size(), 0u);

    // Now and then one tries; its page begins in time, and from then on every start has its page.
    start(CeremonyShow::full());
    EXPECT_EQ(plays(), 1);
    host.post(0, message(QStringLiteral("started")));
    EXPECT_EQ(controller->latePagesInARow(), 0);
    next();
    start(CeremonyShow::milestone(2));
    EXPECT_EQ(plays(), 2);
}

// Built ahead, the native ceremony opens within the play itself, in the variant the page is given, in windows already
// made on the display; a title built for another skill never shows, the play's own follows. The next one is built
// once the play is over, never while its first frames are drawn.
TEST_F(CeremonyPagePlay, TheNativeCeremonyBuiltAheadOpensWithinThePlay)
{
    qint64 now = RippleOverlayController::prepareAheadDelay.count();
    at(now);
    ASSERT_TRUE(test::waitUntil([&] { return controller->isPreparedAhead(); }, 10000));
    const auto title = [](const QString& skill) {
        return CeremonyGridModel::renderTitle(
            ForvaleCopy::ceremonyTitle(skill), CeremonyGridModel::titleFontSize(leftScreen.width()));
    };
    const auto renderer = [&]() -> const CeremonyFrameRenderer& {
        return dynamic_cast<const CeremonyLayerView*>(controller->windows()[0]->content())->renderer();
    };
    QString previous;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(controller->isPreparedAhead());
        const std::vector<const CeremonyOverlayWindow*> ahead = controller->windowsAhead();
        ASSERT_EQ(ahead.size(), 2u);
        for (const CeremonyOverlayWindow* window : ahead) {
            EXPECT_TRUE(window->testAttribute(Qt::WA_WState_Created)) << "made on the display";
            EXPECT_FALSE(window->isVisible());
        }
        EXPECT_EQ(ahead[0]->geometry(), leftScreen);
        EXPECT_EQ(ahead[1]->geometry(), rightScreen);

        play(CeremonyShow::full());
        ASSERT_EQ(controller->windows().size(), 2u) << "it waited for the queue";
        for (std::size_t w = 0; w < 2; ++w) {
            EXPECT_EQ(controller->windows()[w].data(), ahead[w]) << "a window of its own was made at the play";
            EXPECT_TRUE(controller->windows()[w]->isVisible());
        }
        handOff();
        const QString variant = CeremonyVariants::configurationText(renderer().model().variant);
        EXPECT_EQ(variantOfLastPage(), variant);
        EXPECT_NE(variant, previous);
        previous = variant;
        // The first was built for no skill; the later ones for this play's.
        EXPECT_EQ(renderer().hasTitle(), i > 0);
        ASSERT_TRUE(test::waitUntil([&] { return renderer().hasTitle(); }, 10000));
        EXPECT_EQ(renderer().model().titleImage, title(QStringLiteral("Design")).image);

        EXPECT_FALSE(test::waitUntil([&] { return controller->isPreparedAhead(); }, 300))
            << "the next one was built while this one played";
        now += RippleOverlayController::hardStopDelay(CeremonyShow::full()).count()
            + RippleOverlayController::windowsAheadGap.count();
        at(now);
        ASSERT_TRUE(test::waitUntil([&] { return controller->isPreparedAhead(); }, 10000));
        now += 2000;
        at(now);
    }
    EXPECT_EQ(screensAskedElsewhere.load(), 0) << "the preparation's thread asked for the screens";
}

// The host gets ready when a start may come, and a minute after the launch; never where the start would show no page.
TEST_F(CeremonyPagePlay, ThePageHostGetsReadyAheadOnlyWhereAStartWouldShowThePage)
{
    controller->preparePage();
    EXPECT_EQ(host.prepares, 1);
    const struct {
        const char* name;
        std::function<void(bool)> set;
    } withoutPage[] = {
        { "the ceremony off", [&](bool on) { settings.setCeremonyDisabled(on); } },
        { "Reduce Motion", [&](bool on) { workspace.reducesMotion = on; } },
        { "no compositing manager", [&](bool on) { workspace.composites = !on; } },
    };
    for (const auto& c : withoutPage) {
        SCOPED_TRACE(c.name);
        c.set(true);
        controller->preparePage();
        at(RippleOverlayController::preparePageDelay.count());
        EXPECT_EQ(host.prepares, 1);
        c.set(false);
    }
    began = clock.now();
    EXPECT_TRUE(host.calls.isEmpty()) << "getting ready handed a play";

    // Pages that keep coming late: the machine is too slow for them, and nothing is started ahead for nothing.
    qint64 now = 0;
    for (int i = 0; i < RippleOverlayController::latePagesBeforeRest; ++i) {
        play(CeremonyShow::full());
        handOff();
        now += 5000;
        at(now);
    }
    ASSERT_EQ(controller->latePagesInARow(), RippleOverlayController::latePagesBeforeRest);
    controller->preparePage();
    EXPECT_EQ(host.prepares, 1);
}

// A host already up gets the play as soon as the native ceremony is on the screen; one that would start cold only
// once the native ceremony's first frames are up.
TEST_F(CeremonyPagePlay, AHostAlreadyUpGetsThePlayAtOnce)
{
    qint64 now = 0;
    for (const bool prepared : { false, true }) {
        SCOPED_TRACE(prepared);
        host.prepared = prepared;
        const std::size_t before = host.plays.size();
        play(CeremonyShow::full());
        ASSERT_TRUE(waitForNativeWindows(2));
        at(now + 1);
        EXPECT_EQ(host.plays.size(), before + (prepared ? 1 : 0));
        at(now + RippleOverlayController::pageHandOffDelay.count());
        EXPECT_EQ(host.plays.size(), before + 1);
        host.post(0, message(QStringLiteral("started")));
        now += 10000;
        at(now);
    }
}

TEST_F(CeremonyPagePlay, AMinuteAfterTheLaunchThePageHostGetsReady)
{
    at(RippleOverlayController::preparePageDelay.count() - 1);
    EXPECT_EQ(host.prepares, 0);
    at(RippleOverlayController::preparePageDelay.count());
    EXPECT_EQ(host.prepares, 1);
    EXPECT_TRUE(host.calls.isEmpty());
}

// The host hears when a play's first overlay goes up and when its last has gone, whatever the show and however it
// ends (its own close, a page that took over closing it), so that its own work can wait for a quiet moment.
TEST_F(CeremonyPagePlay, ThePageHostHearsWhenOverlaysShowAndWhenTheyHaveGone)
{
    host.drawsWell = false;
    play(CeremonyShow::collapse());
    EXPECT_EQ(host.overlaysShowing, std::vector<bool>({ true }));
    at(RippleOverlayController::rippleCloseDelay.count());
    EXPECT_EQ(host.overlaysShowing, std::vector<bool>({ true, false }));
    EXPECT_FALSE(controller->isShowingOverlays());

    qint64 now = 10000;
    at(now);
    play(CeremonyShow::full());
    ASSERT_TRUE(waitForNativeWindows(2));
    EXPECT_EQ(host.overlaysShowing, std::vector<bool>({ true, false, true })) << "told once for both screens";
    at(now + RippleOverlayController::hardStopDelay(CeremonyShow::full()).count());
    EXPECT_EQ(host.overlaysShowing, std::vector<bool>({ true, false, true, false }));

    host.drawsWell = true;
    host.prepared = true;
    now += 10000;
    at(now);
    play(CeremonyShow::full());
    ASSERT_TRUE(waitForNativeWindows(2));
    at(now + 100);
    host.post(0, message(QStringLiteral("started")));
    ASSERT_TRUE(controller->didRearmHardStop());
    EXPECT_EQ(host.overlaysShowing.back(), true);
    // The native plate stays beneath the page until the play closes.
    at(now + 100 + RippleOverlayController::handOverFade.count());
    EXPECT_EQ(host.overlaysShowing, std::vector<bool>({ true, false, true, false, true }));
    at(now + 100 + RippleOverlayController::hardStopDelay(CeremonyShow::full()).count());
    EXPECT_EQ(host.overlaysShowing, std::vector<bool>({ true, false, true, false, true, false }));
}

// Where the page would draw in software (or that is not known yet), every start is the native ceremony's alone: no
// play goes to the host, nothing waits for a page, no page counts as late; the host is still asked to get ready, as
// that is how it learns who draws.
TEST_F(CeremonyPagePlay, WhereThePageDoesNotPlayEveryStartIsTheNativeCeremonysAlone)
{
    host.drawsWell = false;
    qint64 now = 0;
    for (const CeremonyShow show : { CeremonyShow::full(), CeremonyShow::quick(), CeremonyShow::milestone(10) }) {
        SCOPED_TRACE(static_cast<int>(show.kind()));
        play(show);
        ASSERT_TRUE(waitForNativeWindows(2));
        at(now + RippleOverlayController::pageTakeOverDeadline.count() + CeremonyHandOver::verdictWait.count());
        EXPECT_TRUE(host.calls.isEmpty());
        EXPECT_FALSE(controller->isPageShowing());
        EXPECT_EQ(controller->latePagesInARow(), 0);
        now += 5000;
        at(now);
    }
    controller->preparePage();
    EXPECT_EQ(host.prepares, 1);
}

TEST_F(CeremonyPagePlay, WithoutACompositingManagerThePageIsNotAsked)
{
    workspace.composites = false;
    play(CeremonyShow::full());
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_FALSE(controller->isPageShowing());
}

} // namespace
