#include "ceremony/RippleOverlayController.h"
#include "ceremony/CeremonyHostProcess.h"
#include "ceremony/CeremonyPageConfig.h"
#include "ceremony/web/CeremonyHost.h"
#include "ceremony/web/CeremonyWebPage.h"

#include "ceremony/CeremonyFrameRenderer.h"
#include "ceremony/CeremonyGridModel.h"
#include "ceremony/CeremonyOverlayWindow.h"
#include "kit/CeremonyFonts.h"
#include "platform/Clock.h"
#include "tracking/AppSettings.h"
#include "support/FakeWorkspace.h"
#include "Wait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QJsonObject>
#include <QJsonValue>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace forvale;

namespace {

using test::waitUntil;

QVariant evaluate(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool answered = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        answered = true;
    });
    waitUntil([&] { return answered; }, 10000);
    return result;
}

// What a page posts, dropped.
class SilentPort final : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void postMessage(const QJsonValue&) { }
};

// What a page posts, kept in order.
class RecordingPort final : public QObject {
    Q_OBJECT
public:
    explicit RecordingPort(QList<QJsonValue>& heard)
        : m_heard(heard)
    {
    }
    Q_INVOKABLE void postMessage(const QJsonValue& body) { m_heard.append(body); }

private:
    QList<QJsonValue>& m_heard;
};

// A page on its own, loaded.
std::unique_ptr<QWidget> loadedPage(
    const QString& script = QStringLiteral("window.__CEREMONY = {};"), QObject* port = new SilentPort)
{
    std::unique_ptr<QWidget> view(CeremonyWebPage::createView(QRect(0, 0, 320, 240), script, port));
    bool loaded = false;
    // Cut once loaded: a later navigation must not write to this function's finished frame.
    const QMetaObject::Connection connection = QObject::connect(
        qobject_cast<QWebEngineView*>(view.get()), &QWebEngineView::loadFinished, view.get(), [&] { loaded = true; });
    EXPECT_TRUE(waitUntil([&] { return loaded; }, 60000));
    QObject::disconnect(connection);
    return view;
}

// The real time, ten minutes ahead.
class AheadClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc().addSecs(600); }
};

// The threads of a process, by name.
QStringList threadNames(qint64 pid)
{
    QStringList names;
    for (const QString& task :
        QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/%1/task/%2/comm").arg(pid).arg(task));
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromLatin1(comm.readAll().trimmed()));
    }
    return names;
}

qint64 parentOf(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // After the name in parentheses, which may hold anything: the state, then the parent.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

// Whether a renderer of the web engine runs for the process `pid`: its children are the engine's zygotes, and the
// renderers are what they fork.
bool runsARenderer(qint64 pid)
{
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const qint64 parent = entry.toLongLong() > 0 ? parentOf(entry) : 0;
        if (parent > 0 && parentOf(QString::number(parent)) == pid)
            return true;
    }
    return false;
}

// The real page in the real web engine, in the real host process, handed over once the native ceremony is up: the
// page says "started" (which holds the overlay past its first hard stop) and then "done" (which closes it), and the
// host stays once it is closed, ready for the next start (it leaves once unused for its time).
TEST(CeremonyPage, PlaysInItsHostAndReportsStartedAndDone)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // The instrumented host brings the engine's GPU thread up so slowly that even a host brought up first gave about
    // one play in fifteen a renderer whose page never reached the display, and so never took over, as it should not.
    // The plain tree plays it; the host's own tests still run here.
    GTEST_SKIP() << "the web engine's renderer may outrun the instrumented host's GPU thread";
#endif
#endif
    // The play begins ten minutes from now by the wall clock too, which the page runs its own clock by. Told of a
    // start so far off, the page plays the whole ceremony from its own first frame; told of the real start, a page
    // whose first frame a loaded machine holds back past the ceremony's length has nothing left to draw and is done
    // at once, and its host waits for a frame that never comes (until the take-over deadline, not wanted here,
    // closes it).
    AheadClock clock;
    AppSettings settings;
    test::FakeWorkspace workspace;
    workspace.composites = true;
    CeremonyHostProcess host(QStringLiteral(FORVALE_CEREMONY_HOST_PATH), CeremonyHostProcess::RendererCheck::skip);
    RippleOverlayController controller(RippleOverlayController::Services {
        clock,
        settings,
        workspace,
        [] { return QList<QRect> { QRect(0, 0, 640, 480) }; },
        // Only the page's hand-off to the host comes due (at once, to a host that is up); no hard stop or deadline
        // ever does: on a loaded machine they could close the page before it is drawn, and here only the page may
        // close it.
        [](std::chrono::milliseconds delay, std::function<void()> step) {
            if (delay == RippleOverlayController::pageHandOffDelay || delay == std::chrono::milliseconds(0))
                QTimer::singleShot(delay, std::move(step));
        },
        &host,
        // Nor is the page ever late: the play's clock stands still ten minutes ahead of the host's.
        [standing = CeremonyHostProtocol::monotonicMicroseconds() + 600'000'000] { return standing; },
    });

    // Started ahead, as the application starts it, and up: a renderer that asks for its drawing context while the
    // host is still bringing the engine's GPU thread up may draw a page that never reaches the display, which the
    // host then never lets take over from the native ceremony. A web engine coming up beside a busy machine's other
    // work takes its time: waited for generously, as the page's first frame below.
    host.prepare();
    ASSERT_TRUE(waitUntil(
        [&] {
            const QStringList threads = threadNames(host.processId());
            return threads.contains(QStringLiteral("Chrome_InProcGp"))
                && threads.contains(QStringLiteral("VizCompositorTh")) && runsARenderer(host.processId());
        },
        120000))
        << "the host never brought its warm page up";
    controller.play(CeremonyShow::full(), QColor(0x00, 0xFF, 0x00), 0x00FF00, QStringLiteral("Design"));
    EXPECT_FALSE(controller.isPageShowing()) << "the page is handed over once the native ceremony is up";
    ASSERT_TRUE(waitUntil([&] { return controller.isPageShowing(); }, 10000));
    ASSERT_TRUE(host.isRunning());

    const qint64 pid = host.processId();
    ASSERT_TRUE(waitUntil([&] { return controller.didRearmHardStop() || !host.isRunning(); }, 120000));
    EXPECT_TRUE(controller.didRearmHardStop()) << "the page never said it started";
    ASSERT_TRUE(waitUntil([&] { return !controller.isPageShowing(); }, 60000)) << "the page never said it was done";
    EXPECT_EQ(controller.webDoneCount(), 1);
    EXPECT_FALSE(waitUntil([&] { return !host.isRunning(); }, 300)) << "the host left right after its play";
    EXPECT_EQ(host.processId(), pid);
}

// The configuration the host is given reaches the page as the page reads it, beside the bridge's shim.
TEST(CeremonyPage, ReadsItsConfigurationBeforeItsOwnScripts)
{
    const QString script = CeremonyPageConfig::script(CeremonyPageConfig::configuration(
        CeremonyShow::full(), CeremonyVariant::rain, 0x00FF00, QStringLiteral("Design"), true));
    const std::unique_ptr<QWidget> owner = loadedPage(script);
    auto* view = qobject_cast<QWebEngineView*>(owner.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(
        evaluate(view->page(), QStringLiteral("window.__CEREMONY.accent + ' ' + window.__CEREMONY.title")).toString(),
        QStringLiteral("#00FF00 You are in Design mode"));
    EXPECT_EQ(
        evaluate(view->page(), QStringLiteral("typeof window.webkit.messageHandlers.ceremony.postMessage")).toString(),
        QStringLiteral("function"));
}

// What the page posts reaches its port as posted, in order; a line on the page's console that looks like the bridge's
// but comes from elsewhere, or a body that is no JSON, does not.
TEST(CeremonyPage, CarriesWhatThePagePostsAndNothingElse)
{
    QList<QJsonValue> heard;
    const std::unique_ptr<QWidget> owner
        = loadedPage(QStringLiteral("window.__CEREMONY = { mode: 'none' };"), new RecordingPort(heard));
    auto* view = qobject_cast<QWebEngineView*>(owner.get());
    ASSERT_NE(view, nullptr);
    evaluate(view->page(),
        QStringLiteral("console.info('forvale-ceremony:{\"type\":\"done\"}');"
                       "var post = window.webkit.messageHandlers.ceremony.postMessage;"
                       "post({ type: 'started', note: 'a \"quoted\" line\\nand another' });"
                       "post('plain');"
                       "post(undefined);"
                       "var loop = {}; loop.self = loop; post(loop);"
                       "post({ type: 'done' }); 1"));
    ASSERT_TRUE(waitUntil([&] { return heard.size() >= 3; }, 10000));
    EXPECT_EQ(heard,
        QList<QJsonValue>({
            QJsonObject { { QStringLiteral("type"), QStringLiteral("started") },
                { QStringLiteral("note"), QStringLiteral("a \"quoted\" line\nand another") } },
            QJsonValue(QStringLiteral("plain")),
            QJsonObject { { QStringLiteral("type"), QStringLiteral("done") } },
        }));
}

TEST(CeremonyPage, RefusesEveryOtherAddress)
{
    const std::unique_ptr<QWidget> owner = loadedPage();
    auto* view = qobject_cast<QWebEngineView*>(owner.get());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->url(), CeremonyWebPage::pageUrl());

    evaluate(view->page(), QStringLiteral("window.location.href = 'https://example.invalid/'; 1"));
    view->load(QUrl(QStringLiteral("file:///etc/passwd")));
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(view->url(), CeremonyWebPage::pageUrl());
    EXPECT_EQ(evaluate(view->page(), QStringLiteral("document.getElementById('field') !== null")).toBool(), true);
}

// The page and the native ceremony draw the same picture at the same moment of a play: the same buffer (plate,
// dots, their shapes, sizes and colours, the variant's effect, the glows), the same title card in the same font,
// the same caption, on the same timeline. Given the play's seed, even the same dots: a take-over changes nothing.
TEST(CeremonyPage, DrawsWhatTheNativeCeremonyDrawsAtTheSameMoment)
{
    CeremonyFonts::registerBundledFonts();
    const QSize screen(320, 240);
    const quint32 seed = 0x5EED1234;
    struct Case {
        CeremonyVariant variant;
        double t;
        bool blackout;
        // Over the native ceremony's plate: the page draws the figure alone, which over that plate is the same frame.
        bool plateBeneath = false;
    };
    const Case cases[] = {
        { CeremonyVariant::wall, 0.9, false }, // the wall half built, its mortar line rising
        { CeremonyVariant::wall, 1.8, true }, // built, on black
        { CeremonyVariant::nova, 0.3, true }, // charging up
        { CeremonyVariant::nova, 0.62, false }, // rings and sparks
        { CeremonyVariant::rain, 1.0, false }, { CeremonyVariant::scan, 1.0, true },
        { CeremonyVariant::spiral, 1.2, false },
        { CeremonyVariant::scan, 2.9, false }, // dots dying, the title glow and the exit beam
        { CeremonyVariant::wall, 0.9, false, true }, { CeremonyVariant::nova, 0.62, true, true },
        { CeremonyVariant::rain, 0.2, false, true }, // the plate still rising
        { CeremonyVariant::scan, 2.3, false, true }, // the plate fading
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2 s%3%4")
                         .arg(CeremonyVariants::configurationText(c.variant))
                         .arg(c.t)
                         .arg(c.blackout ? QStringLiteral(", black") : QString())
                         .arg(c.plateBeneath ? QStringLiteral(", over the native plate") : QString())
                         .toStdString());
        // No start the page could count from: it draws the asked moment only.
        const QJsonObject configuration = CeremonyPageConfig::configuration(CeremonyShow::full(), c.variant, 0x7A78FF,
            QStringLiteral("Design"), c.blackout, CeremonyPageConfig::Moment { 0, seed, c.plateBeneath });
        const std::unique_ptr<QWidget> owner = loadedPage(CeremonyPageConfig::script(configuration));
        auto* view = qobject_cast<QWebEngineView*>(owner.get());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(waitUntil(
            [&] {
                return evaluate(view->page(), QStringLiteral("typeof window.ceremonyProbe")).toString() == u"object";
            },
            10000));

        CeremonyFrameRenderer native(
            CeremonyGridModel::build(c.variant, QSizeF(screen), QStringLiteral("Design"), seed));
        native.setBlackout(c.blackout);
        native.fillField(c.t);

        const QVariantMap layers = evaluate(view->page(), QStringLiteral("ceremonyProbe.layers(%1)").arg(c.t)).toMap();
        ASSERT_EQ(layers.value(QStringLiteral("bufferWidth")).toInt(), native.bufferWidth());
        ASSERT_EQ(layers.value(QStringLiteral("bufferHeight")).toInt(), native.bufferHeight());
        EXPECT_DOUBLE_EQ(layers.value(QStringLiteral("bufferScale")).toDouble(), native.bufferScale());
        EXPECT_DOUBLE_EQ(layers.value(QStringLiteral("plate")).toDouble(), native.plateAlpha(c.t));
        EXPECT_DOUBLE_EQ(layers.value(QStringLiteral("titleOpacity")).toDouble(), native.titleOpacity(c.t));
        EXPECT_DOUBLE_EQ(layers.value(QStringLiteral("titleRise")).toDouble(), native.titleRise(c.t));
        EXPECT_DOUBLE_EQ(layers.value(QStringLiteral("captionOpacity")).toDouble(), native.captionOpacity(c.t));
        // The same text in the same fonts; the engines may round a glyph's advance apart by a point.
        const QSizeF title = native.model().titleSize;
        EXPECT_NEAR(layers.value(QStringLiteral("titleWidth")).toDouble(), title.width(), 2);
        EXPECT_NEAR(layers.value(QStringLiteral("titleHeight")).toDouble(), title.height(), 2);
        EXPECT_NEAR(layers.value(QStringLiteral("captionWidth")).toDouble(), native.model().captionSize.width(), 3);

        const QByteArray page = QByteArray::fromBase64(
            evaluate(view->page(), QStringLiteral("ceremonyProbe.frame(%1)").arg(c.t)).toString().toLatin1());
        const qsizetype count = qsizetype(native.bufferWidth()) * native.bufferHeight() * 4;
        ASSERT_EQ(page.size(), count);
        // Over the plate beneath: the page's pixels over black at the plate's coverage then, as the compositing
        // manager puts them (the colour stays, the coverage adds up).
        QByteArray mine = page;
        const int plateCoverage = int(std::floor(std::clamp(native.plateAlpha(c.t), 0.0, 1.0) * 255));
        // With a plate of its own, no pixel of the page would be lighter than the plate.
        int lightest = 255;
        for (qsizetype i = 0; c.plateBeneath && i < count; i += 4) {
            const int alpha = quint8(mine[i + 3]);
            lightest = std::min(lightest, alpha);
            mine[i + 3] = char(alpha + (plateCoverage * (255 - alpha) + 127) / 255);
        }
        if (c.plateBeneath)
            EXPECT_LT(lightest, plateCoverage / 2) << "the page drew a plate of its own";
        const auto* bytes = reinterpret_cast<const quint8*>(mine.constData());
        qsizetype differing = 0;
        int worst = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const int difference = std::abs(int(bytes[i]) - int(native.fieldBytes()[i]));
            differing += difference > 0 ? 1 : 0;
            worst = std::max(worst, difference);
        }
        // Both blend in integers from the same numbers; only a last bit of the engines' sines may differ, and the
        // plate put beneath afterwards rounds apart from one drawn first by a step.
        EXPECT_LE(differing, c.plateBeneath ? count / 4 : count / 1000) << "bytes that differ";
        EXPECT_LE(worst, c.plateBeneath ? 3 : 2);
    }
}

// Each frame the page draws marks in its corner when it was drawn by the play's clock and how far ahead of it, as its
// host reads the marker back; asked, it draws further ahead, never less far; seen, it marks nothing more.
TEST(CeremonyPage, MarksEachFrameWithItsMomentForItsHost)
{
    // A page of a play that began `sinceStart` ago by the wall clock the page counts it by, shown so that it gets
    // frames, and the marker's two pixels as the X server would give them (A << 24 | R << 16 | G << 8 | B).
    struct MarkedPage {
        std::unique_ptr<QWidget> owner;
        QWebEngineView* view = nullptr;

        explicit MarkedPage(qint64 start)
        {
            const QJsonObject configuration
                = CeremonyPageConfig::configuration(CeremonyShow::full(), CeremonyVariant::scan, 0x7A78FF,
                    QStringLiteral("Design"), false, CeremonyPageConfig::Moment { start, 7, true });
            owner = loadedPage(CeremonyPageConfig::script(configuration));
            view = qobject_cast<QWebEngineView*>(owner.get());
            if (view)
                view->show();
        }
        std::optional<CeremonyHost::Marker> marker() const
        {
            const QVariantList bytes = evaluate(view->page(),
                QStringLiteral("(function () { var c = document.querySelector('canvas:not([id])');"
                               "return c ? Array.from(c.getContext('2d').getImageData(0, 0, 2, 1).data) : []; })()"))
                                           .toList();
            if (bytes.size() != 8)
                return std::nullopt;
            const auto pixel = [&](int at) {
                return quint32(bytes[at + 3].toInt()) << 24 | quint32(bytes[at].toInt()) << 16
                    | quint32(bytes[at + 1].toInt()) << 8 | quint32(bytes[at + 2].toInt());
            };
            return CeremonyHost::readMarker(pixel(0), pixel(4));
        }
    };

    // Its first frame marked with the play's moment: a play that began 400 ms ago.
    {
        const qint64 start = QDateTime::currentMSecsSinceEpoch() - 400;
        const MarkedPage page(start);
        ASSERT_NE(page.view, nullptr);
        std::optional<CeremonyHost::Marker> first;
        ASSERT_TRUE(waitUntil([&] { return (first = page.marker()).has_value(); }, 20000));
        const qint64 drawnAt = QDateTime::currentMSecsSinceEpoch() - start;
        // A page loaded more than ten seconds after the play's start (a loaded machine) counts from its first frame.
        if (drawnAt < 10000)
            EXPECT_GE(first->drawnAtMs, 400);
        EXPECT_LE(first->drawnAtMs, drawnAt);
        EXPECT_EQ(first->leadMs, 0);
    }

    // Its lead, on a page that counts the play from its own first frame (its start known only as long past), so that
    // however slowly it loaded it still has the play's seconds of frames to show the lead in.
    const MarkedPage page(QDateTime::currentMSecsSinceEpoch() - 60000);
    ASSERT_NE(page.view, nullptr);
    std::optional<CeremonyHost::Marker> first;
    ASSERT_TRUE(waitUntil([&] { return (first = page.marker()).has_value(); }, 20000));
    // Asked to draw further ahead, it does; asked less far right after, it stays as far ahead.
    evaluate(page.view->page(), QStringLiteral("ceremonyHandOver.lead(300); ceremonyHandOver.lead(120); 1"));
    // The frame marked now may have been drawn before the call: one drawn after it is marked later.
    const std::optional<CeremonyHost::Marker> asked = page.marker();
    ASSERT_TRUE(asked);
    std::optional<CeremonyHost::Marker> later;
    ASSERT_TRUE(waitUntil([&] { return (later = page.marker()) && later->drawnAtMs > asked->drawnAtMs; }, 20000));
    EXPECT_EQ(later->leadMs, 300);

    evaluate(page.view->page(), QStringLiteral("ceremonyHandOver.shown(); 1"));
    EXPECT_FALSE(page.marker()) << "marked once seen";
    EXPECT_EQ(evaluate(page.view->page(),
                  QStringLiteral("document.querySelector('canvas:not([id])').getContext('2d')"
                                 ".getImageData(0, 0, 2, 1).data.every(function (v) { return v === 0; })"))
                  .toBool(),
        true);
}

// The web engine does not see the fonts the application registers: the page loads the title font itself, from the
// host's resources, and draws its title card in it.
TEST(CeremonyPage, DrawsItsTitleInTheBundledTitleFont)
{
    if (!CeremonyFonts::hasBundledTitleFont())
        GTEST_SKIP() << "this build has no title font";
    const std::unique_ptr<QWidget> owner = loadedPage();
    auto* view = qobject_cast<QWebEngineView*>(owner.get());
    ASSERT_NE(view, nullptr);
    const QString loaded = QStringLiteral("Array.from(document.fonts).some(function (f) { return f.status === 'loaded' "
                                          "&& f.family.replace(/\"/g, '') === 'Jersey 25'; })");
    EXPECT_TRUE(waitUntil([&] { return evaluate(view->page(), loaded).toBool(); }, 10000));
    EXPECT_TRUE(evaluate(view->page(), QStringLiteral("document.fonts.check('40px \"Jersey 25\"')")).toBool());
    // The card is measured in the font it is drawn in: the title font's width, not the fallback's.
    CeremonyFonts::registerBundledFonts();
    const double expected
        = CeremonyGridModel::renderTitle(QStringLiteral("You are in Forvale"), CeremonyGridModel::titleFontSize(320))
              .size.width();
    EXPECT_TRUE(waitUntil(
        [&] {
            const double width
                = evaluate(view->page(), QStringLiteral("ceremonyProbe.layers(0).titleWidth")).toDouble();
            return std::abs(width - expected) <= 2;
        },
        5000))
        << "the card is " << evaluate(view->page(), QStringLiteral("ceremonyProbe.layers(0).titleWidth")).toDouble()
        << " points wide, the title font's " << expected;
}

} // namespace

#include "CeremonyPageTest.moc"
