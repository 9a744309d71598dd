#include "ceremony/web/CeremonyHost.h"

#include "ceremony/CeremonyHostProtocol.h"
#include "ceremony/CeremonyOverlayWindow.h"
#include "Wait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QPalette>
#include <QRegion>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <sys/stat.h>

using namespace forvale;
using test::waitUntil;

namespace {

const QRect leftScreen(0, 0, 1440, 900);
const QRect rightScreen(1440, 0, 1280, 1024);

// A host over two screens whose pages are plain widgets: what it opens, and how many of its pages live at once.
struct HostRig {
    QList<QByteArray> written;
    int leaves = 0;
    int pagesMade = 0;
    int pagesAlive = 0;
    int mostAlive = 0;
    int aliveWhenMade = 0; // the most pages alive as a new one was made
    // The ports of the pages made, by which the test speaks for them.
    std::vector<QPointer<QObject>> ports;
    qint64 monotonicNow = 0;
    // The wall clock the page counts the play by, milliseconds since the epoch.
    qint64 epochNow = 0;
    // The marker of the frame a page's window holds on the display, and how often it was read.
    std::optional<CeremonyHost::Marker> shownMarker;
    int markerReads = 0;
    // The scripts run in the pages, in order.
    QStringList told;
    std::unique_ptr<CeremonyHost> host;

    explicit HostRig(std::chrono::milliseconds linger = CeremonyHost::defaultLinger,
        std::chrono::milliseconds firstPlayWait = CeremonyHost::defaultFirstPlayWait,
        std::chrono::milliseconds rewarmDelay = CeremonyHost::defaultRewarmDelay)
    {
        host = std::make_unique<CeremonyHost>(CeremonyHost::Services {
            [this](const QByteArray& line) { written.append(line); },
            [this] { ++leaves; },
            [] {
                return QList<QRect> { leftScreen, rightScreen };
            },
            [this](const QRect&, const QString&, QObject* port) {
                aliveWhenMade = std::max(aliveWhenMade, pagesAlive);
                auto* page = new QWidget;
                port->setParent(page);
                ports.emplace_back(port);
                ++pagesMade;
                mostAlive = std::max(mostAlive, ++pagesAlive);
                QObject::connect(page, &QObject::destroyed, [this] { --pagesAlive; });
                return page;
            },
            linger,
            firstPlayWait,
            [this] { return monotonicNow; },
            rewarmDelay,
            [this](const QWidget&) {
                ++markerReads;
                return shownMarker;
            },
            [this] { return epochNow; },
            [this](QWidget&, const QString& script) { told.append(script); },
        });
    }

    QList<QRect> windowFrames() const
    {
        QList<QRect> frames;
        for (const auto& window : host->windows())
            frames.append(window ? window->geometry() : QRect());
        return frames;
    }
};

// Frames as large as the parser lets through, more of them than screens: one page a screen, none beyond it.
TEST(CeremonyHost, OpensOnePageAScreenWithinTheScreen)
{
    HostRig rig;
    const QRect huge(0, 0, 32767, 32767);
    rig.host->receive(CeremonyHostProtocol::playLine(
        1, { huge, QRect(0, 0, 7680, 4320), QRect(0, 0, 7680, 4320), QRect(1440, 0, 16384, 16384) }, {}));
    EXPECT_EQ(rig.windowFrames(), QList<QRect>({ leftScreen, rightScreen }));
    EXPECT_EQ(rig.pagesMade, 2);
}

// What a page posts goes to the application as posted, its "started" with the moment the host heard it, as the page
// began: the application judges the page by that, not by when the line gets through.
TEST(CeremonyHost, StampsWhenAPageBegan)
{
    HostRig rig;
    rig.host->receive(CeremonyHostProtocol::playLine(4, { leftScreen, rightScreen }, {}));
    ASSERT_EQ(rig.ports.size(), 2u);
    const auto post = [&](std::size_t page, const QString& type) {
        ASSERT_TRUE(rig.ports[page]);
        const QJsonValue body = QJsonObject { { QStringLiteral("type"), type } };
        QMetaObject::invokeMethod(rig.ports[page], "postMessage", Q_ARG(QJsonValue, body));
    };
    rig.monotonicNow = 123456789;
    post(1, QStringLiteral("started"));
    rig.monotonicNow += 2000000;
    post(1, QStringLiteral("done"));
    ASSERT_EQ(rig.written.size(), 2);
    const auto started = CeremonyHostProtocol::parse(rig.written[0].chopped(1));
    ASSERT_TRUE(started);
    EXPECT_EQ(started->generation, 4);
    EXPECT_EQ(started->page, 1);
    EXPECT_EQ(CeremonyHostProtocol::stamp(started->message), 123456789);
    const auto done = CeremonyHostProtocol::parse(rig.written[1].chopped(1));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->message, QJsonValue(QJsonObject { { QStringLiteral("type"), QStringLiteral("done") } }));

    // A page that begins by its play's time comes up; one that begins at it or later is kept off the screen, and says
    // so all the same, for the application to close.
    const auto visibleWindows = [&] {
        int count = 0;
        for (const auto& window : rig.host->windows())
            count += window && window->isVisible() ? 1 : 0;
        return count;
    };
    for (const qint64 begins : { 999, 1000 }) {
        SCOPED_TRACE(begins);
        rig.ports.clear();
        rig.written.clear();
        rig.monotonicNow = 0;
        rig.host->receive(CeremonyHostProtocol::playLine(5 + int(begins), { leftScreen, rightScreen }, {}, 1000));
        ASSERT_EQ(rig.ports.size(), 2u);
        EXPECT_EQ(visibleWindows(), 2);
        rig.monotonicNow = begins;
        post(0, QStringLiteral("started"));
        EXPECT_EQ(visibleWindows(), begins < 1000 ? 2 : 0);
        ASSERT_EQ(rig.written.size(), 1);
        EXPECT_EQ(CeremonyHostProtocol::stamp(CeremonyHostProtocol::parse(rig.written[0].chopped(1))->message), begins);
    }
}

// The marker a page draws in its corner: both pixels opaque, each channel one 4-bit part of a number up to 4095.
TEST(CeremonyHost, ReadsThePagesMarker)
{
    using Marker = CeremonyHost::Marker;
    const struct {
        const char* name;
        quint32 drawnAt, lead;
        std::optional<Marker> read;
    } cases[] = {
        { "two numbers", 0xFF0A0B0C, 0xFF000102, Marker { 0xABC, 0x012 } },
        { "the smallest and largest", 0xFF000000, 0xFF0F0F0F, Marker { 0, 4095 } },
        { "nothing drawn yet", 0x00000000, 0x00000000, std::nullopt },
        { "translucent", 0xFE0A0B0C, 0xFF000102, std::nullopt },
        { "not a marker's colour", 0xFF0A0B0C, 0xFF001002, std::nullopt },
        { "a bright pixel", 0xFFFFFFFF, 0xFF000000, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CeremonyHost::readMarker(c.drawnAt, c.lead), c.read);
    }
}

// A page that takes over from the native ceremony (it knows the play's start) comes up unseen, and shows, and is told
// of to the application (which then fades the native figure beneath it), only once the moment its window holds on
// the display has caught up with the play's clock: shown as soon as it began, its older frame made the figure step
// back. Until then the host asks it to draw as far ahead as its frames take to come, never less than before; what it
// says meanwhile follows in order, "started" stamped with when it began.
TEST(CeremonyHost, APageShowsAndIsToldOfOnceTheMomentItShowsHasCaughtUp)
{
    using Marker = CeremonyHost::Marker;
    const qint64 start = 1765850000000;
    const auto post = [](HostRig& rig, const QString& type) {
        ASSERT_TRUE(rig.ports[0]);
        const QJsonValue body = QJsonObject { { QStringLiteral("type"), type } };
        QMetaObject::invokeMethod(rig.ports[0], "postMessage", Q_ARG(QJsonValue, body));
    };
    const auto typeOf = [](const HostRig& rig, int line) {
        const auto parsed = CeremonyHostProtocol::parse(rig.written[line].chopped(1));
        return parsed ? parsed->message.toObject().value(QStringLiteral("type")).toString() : QString();
    };
    // Waits until the host has looked at the window with what is set now, twice.
    const auto looked = [](HostRig& rig) {
        const int reads = rig.markerReads;
        return waitUntil([&] { return rig.markerReads >= reads + 2; }, 10000);
    };
    const auto opacity = [](const HostRig& rig) {
        return rig.host->windows().empty() || !rig.host->windows()[0] ? -1.0 : rig.host->windows()[0]->windowOpacity();
    };
    const QString lead = QStringLiteral("ceremonyHandOver.lead(%1)");
    const QString shown = QStringLiteral("ceremonyHandOver.shown()");

    // What the window shows as the play's clock goes on, and what the host does about it.
    const struct {
        qint64 nowMs; // on the play's clock
        std::optional<Marker> marker;
        QStringList told; // what the page is told, beyond what it was told before
        bool caughtUp;
    } steps[] = {
        { 420, std::nullopt, {}, false }, // no frame on the display yet
        // Its first frame, 120 ms old: drawn 120 ms (and a margin) ahead, its frames would come in time.
        { 500, Marker { 380, 0 }, { lead.arg(500 - 380 + CeremonyHost::leadMargin.count()) }, false },
        // The same frame still: only older now than when it came.
        { 510, Marker { 380, 0 }, {}, false },
        // Drawn ahead, but its frames now take longer still: further ahead.
        { 700, Marker { 520, 144 }, { lead.arg(700 - 520 + CeremonyHost::leadMargin.count()) }, false },
        // Frames that came sooner: asked nothing less.
        { 705, Marker { 560, 144 }, {}, false },
        { 800, Marker { 620, 187 }, {}, false }, // just short of the play's clock and the margin
        // Caught up: it shows, and its marker goes.
        { 800, Marker { 620, 188 }, { shown }, true },
    };
    HostRig rig;
    const QJsonObject configuration { { QStringLiteral("start"), double(start) }, { QStringLiteral("plate"), false } };
    rig.host->receive(CeremonyHostProtocol::playLine(3, { leftScreen }, configuration, 1000000));
    ASSERT_EQ(rig.ports.size(), 1u);
    EXPECT_EQ(opacity(rig), 0.0) << "shown before it began";
    rig.monotonicNow = 400000;
    rig.epochNow = start + 400;
    post(rig, QStringLiteral("started"));
    rig.monotonicNow = 600000;
    post(rig, QStringLiteral("done"));
    QStringList told;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.nowMs);
        rig.epochNow = start + step.nowMs;
        rig.shownMarker = step.marker;
        // Once caught up it is looked at no more.
        ASSERT_TRUE(step.caughtUp ? waitUntil([&] { return rig.written.size() == 2; }, 10000) : looked(rig));
        told += step.told;
        EXPECT_EQ(rig.told, told);
        EXPECT_EQ(opacity(rig), step.caughtUp ? 1.0 : 0.0);
        EXPECT_EQ(rig.written.size(), step.caughtUp ? 2 : 0);
        // Unseen, the whole window reaches the display, its marker too; shown, the marker's cells are cut out of it.
        EXPECT_EQ(rig.host->windows()[0]->mask(),
            step.caughtUp ? QRegion(QRect(QPoint(), leftScreen.size())) - CeremonyHost::markerArea : QRegion());
        if (step.caughtUp)
            break;
    }
    ASSERT_EQ(rig.written.size(), 2);
    EXPECT_EQ(typeOf(rig, 0), QStringLiteral("started"));
    EXPECT_EQ(CeremonyHostProtocol::stamp(CeremonyHostProtocol::parse(rig.written[0].chopped(1))->message), 400000);
    EXPECT_EQ(typeOf(rig, 1), QStringLiteral("done"));
    // Seen through, it is looked at no more: the window's check has ended.
    const QList<QTimer*> timers = rig.host->windows()[0]->findChildren<QTimer*>();
    EXPECT_TRUE(std::none_of(timers.begin(), timers.end(), [](const QTimer* timer) { return timer->isActive(); }));
    post(rig, QStringLiteral("done"));
    EXPECT_EQ(rig.written.size(), 3) << "what it says once shown goes on at once";
    // Its cells stay cut out while the window lives: nothing of them can be read through the cut, so a marker
    // that seems gone tells nothing (and the window is no longer looked at).
    rig.shownMarker.reset();
    EXPECT_EQ(rig.host->windows()[0]->mask(), QRegion(QRect(QPoint(), leftScreen.size())) - CeremonyHost::markerArea);
    rig.host->receive(CeremonyHostProtocol::closeLine(3));

    // The next play's page starts three quarters as far ahead as the last one caught up at, before any frame of it is
    // seen, and is asked further ahead from there only.
    rig.told.clear();
    rig.ports.clear();
    rig.shownMarker.reset();
    rig.host->receive(CeremonyHostProtocol::playLine(4, { leftScreen }, configuration, 1000000));
    rig.epochNow = start + 400;
    post(rig, QStringLiteral("started"));
    EXPECT_EQ(rig.told, QStringList { lead.arg(188 * 3 / 4) });
    rig.epochNow = start + 560;
    rig.shownMarker = Marker { 460, 0 }; // its frames come sooner than the last page's did
    ASSERT_TRUE(looked(rig));
    EXPECT_EQ(rig.told, QStringList { lead.arg(188 * 3 / 4) }) << "asked less far ahead";
    rig.shownMarker = Marker { 420, 141 };
    ASSERT_TRUE(looked(rig));
    EXPECT_EQ(rig.told, QStringList({ lead.arg(188 * 3 / 4), lead.arg(560 - 420 + CeremonyHost::leadMargin.count()) }));
}

// One pixel as the X server holds it (A << 24 | R << 16 | G << 8 | B), at `x`, `y` in the display's pixels of
// `drawable`: a window, or the root for what the screen shows.
std::optional<quint32> serverPixel(xcb_drawable_t drawable, int x, int y)
{
    xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<int16_t>(x),
                static_cast<int16_t>(y), 1, 1, ~0u),
            nullptr),
        &std::free);
    if (!reply || xcb_get_image_data_length(reply.get()) < int(sizeof(quint32)))
        return std::nullopt;
    quint32 pixel = 0;
    std::memcpy(&pixel, xcb_get_image_data(reply.get()), sizeof pixel);
    return pixel;
}

// The frames on their way to the display when a page is shown still carry its marker: the marker's cells are cut out
// of the window from the reveal on, at the display's pixels (the cells the host reads there at any scale), and not
// before, while the marker is still read; each screen's window at its own reveal, in its own corner. Here the X server
// draws the screen itself (no compositing manager), so the screen shows what is beneath the cut, the root, where the
// page is opaque everywhere else.
TEST(CeremonyHost, AtTheRevealTheMarkersCellsAreCutOutOfTheWindowAtEveryScale)
{
    const qint64 start = 1765850000000;
    const QRgb page = qRgb(0x33, 0x66, 0xCC);
    HostRig rig;
    const QJsonObject configuration { { QStringLiteral("start"), double(start) }, { QStringLiteral("plate"), false } };
    rig.host->receive(CeremonyHostProtocol::playLine(3, { leftScreen, rightScreen }, configuration, 1000000));
    ASSERT_EQ(rig.host->windows().size(), 2u);
    CeremonyOverlayWindow* window = rig.host->windows()[0];
    ASSERT_TRUE(window && window->content());
    window->content()->setAutoFillBackground(true);
    window->content()->setPalette(QPalette(QColor(page)));
    window->content()->update();
    // The marker's cells in the display's pixels.
    const qreal ratio = window->devicePixelRatioF();
    const QRect cut(
        0, 0, qRound(CeremonyHost::markerArea.width() * ratio), qRound(CeremonyHost::markerArea.height() * ratio));
    const auto windowId = static_cast<xcb_drawable_t>(window->winId());
    xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const xcb_drawable_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Unseen: the window holds the page's pixels at the marker's cells, where the host reads them.
    const int cell = cut.height();
    const QList<QPoint> readAt { QPoint(cell / 2, cell / 2), QPoint(cell + cell / 2, cell / 2) };
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QPoint& at : readAt) {
                if (serverPixel(windowId, at.x(), at.y()) != (0xFF000000u | page))
                    return false;
            }
            return true;
        },
        10000));
    EXPECT_EQ(window->mask(), QRegion());

    const QJsonValue started = QJsonObject { { QStringLiteral("type"), QStringLiteral("started") } };
    rig.monotonicNow = 400000;
    rig.epochNow = start + 400;
    QMetaObject::invokeMethod(rig.ports[0], "postMessage", Q_ARG(QJsonValue, started));
    rig.shownMarker = CeremonyHost::Marker { 300, 200 };
    ASSERT_TRUE(waitUntil([&] { return rig.written.size() == 1; }, 10000));
    EXPECT_EQ(window->windowOpacity(), 1.0);
    EXPECT_EQ(window->mask(), QRegion(window->rect()) - CeremonyHost::markerArea);
    // The other screen's page, not yet begun, is still unseen and whole; its own corner is cut once it shows.
    CeremonyOverlayWindow* other = rig.host->windows()[1];
    ASSERT_TRUE(other);
    EXPECT_EQ(other->mask(), QRegion());
    QMetaObject::invokeMethod(rig.ports[1], "postMessage", Q_ARG(QJsonValue, started));
    ASSERT_TRUE(waitUntil([&] { return rig.written.size() == 2; }, 10000));
    EXPECT_EQ(other->mask(), QRegion(QRect(QPoint(), rightScreen.size())) - CeremonyHost::markerArea);
    // What the screen shows: not the page anywhere in the cells (their corners and where the host reads), the page
    // right beside them.
    const auto onScreen = [&](const QPoint& at) { return serverPixel(root, at.x(), at.y()).value_or(0) & 0xFFFFFFu; };
    for (const QPoint& at :
        readAt + QList<QPoint> { cut.topLeft(), cut.topRight(), cut.bottomLeft(), cut.bottomRight() }) {
        SCOPED_TRACE(at.x());
        SCOPED_TRACE(at.y());
        EXPECT_NE(onScreen(at), page & 0xFFFFFFu);
    }
    for (const QPoint& at :
        { QPoint(cut.right() + 1, 0), QPoint(0, cut.bottom() + 1), cut.bottomRight() + QPoint(1, 1) }) {
        SCOPED_TRACE(at.x());
        SCOPED_TRACE(at.y());
        EXPECT_EQ(onScreen(at), page & 0xFFFFFFu);
    }
}

// A page that has not caught up by a little after the play's time to begin stays unseen and says nothing more: its
// word would take over from the native ceremony too late, and its "done" close it. One closed before it caught up says
// nothing more either. A page that does not know the play's clock (no native ceremony to take over from) is told
// of as it begins.
TEST(CeremonyHost, APageThatDoesNotCatchUpInTimeStaysUnseenAndSilent)
{
    const qint64 start = 1765850000000;
    const QJsonObject configuration { { QStringLiteral("start"), double(start) }, { QStringLiteral("plate"), false } };
    const auto post = [](HostRig& rig, const QString& type) {
        ASSERT_TRUE(rig.ports[0]);
        const QJsonValue body = QJsonObject { { QStringLiteral("type"), type } };
        QMetaObject::invokeMethod(rig.ports[0], "postMessage", Q_ARG(QJsonValue, body));
    };
    const qint64 beginBy = 1000000;
    const qint64 graceUs = std::chrono::microseconds(CeremonyHost::revealGrace).count();
    {
        HostRig rig;
        rig.host->receive(CeremonyHostProtocol::playLine(4, { leftScreen }, configuration, beginBy));
        rig.monotonicNow = 900000;
        rig.epochNow = start + 900;
        post(rig, QStringLiteral("started"));
        rig.shownMarker = CeremonyHost::Marker { 700, 0 };
        ASSERT_TRUE(waitUntil([&] { return !rig.told.isEmpty(); }, 10000));
        // Past its time: even a frame that has caught up no longer shows it.
        rig.monotonicNow = beginBy + graceUs;
        rig.shownMarker = CeremonyHost::Marker { 900, 100 };
        const int reads = rig.markerReads;
        // The host stops looking once it gives up: the window's check ends.
        ASSERT_TRUE(waitUntil(
            [&] {
                const QList<QTimer*> timers = rig.host->windows()[0]->findChildren<QTimer*>();
                return std::none_of(
                    timers.begin(), timers.end(), [](const QTimer* timer) { return timer->isActive(); });
            },
            10000));
        EXPECT_EQ(rig.markerReads, reads) << "looked at after its time";
        post(rig, QStringLiteral("done"));
        EXPECT_TRUE(rig.written.isEmpty());
        EXPECT_EQ(rig.host->windows()[0]->windowOpacity(), 0.0);
    }
    {
        HostRig rig;
        rig.host->receive(CeremonyHostProtocol::playLine(5, { leftScreen }, configuration, beginBy));
        rig.monotonicNow = 400000;
        rig.epochNow = start + 400;
        post(rig, QStringLiteral("started"));
        rig.host->receive(CeremonyHostProtocol::closeLine(5));
        // Its window, and the checks it owns, went with the close.
        EXPECT_TRUE(rig.host->windows().empty());
        EXPECT_EQ(rig.written, QList<QByteArray> { CeremonyHostProtocol::closedLine(5) });
    }
    {
        HostRig rig;
        rig.host->receive(CeremonyHostProtocol::playLine(6, { leftScreen }, {}, beginBy));
        EXPECT_EQ(rig.host->windows()[0]->windowOpacity(), 1.0);
        rig.monotonicNow = 400000;
        post(rig, QStringLiteral("started"));
        EXPECT_EQ(rig.written.size(), 1);
        EXPECT_EQ(rig.markerReads, 0);
    }
}

// Plays in a row never pile up: of what arrives at once only the last opens, and each play's pages are gone
// before the next one's are made.
TEST(CeremonyHost, PlaysDoNotPileUp)
{
    HostRig rig;
    QByteArray burst;
    for (int generation = 1; generation <= 200; ++generation)
        burst += CeremonyHostProtocol::playLine(generation, { leftScreen, rightScreen }, {});
    rig.host->receive(burst);
    EXPECT_EQ(rig.pagesMade, 2);
    EXPECT_EQ(rig.pagesAlive, 2);

    for (int generation = 201; generation <= 220; ++generation) {
        rig.host->receive(CeremonyHostProtocol::playLine(generation, { leftScreen, rightScreen }, {}));
        if (generation % 2)
            rig.host->receive(CeremonyHostProtocol::closeLine(generation));
    }
    EXPECT_EQ(rig.mostAlive, 2);
    EXPECT_EQ(rig.aliveWhenMade, 1) << "a play's second page is made beside its first, never beside an old one";
    EXPECT_EQ(rig.windowFrames().size(), 2);

    // A play closed in the same breath as it came opens nothing, and says it is closed.
    rig.host->receive(CeremonyHostProtocol::playLine(221, { leftScreen }, {}) + CeremonyHostProtocol::closeLine(221));
    EXPECT_EQ(rig.pagesAlive, 0);
    EXPECT_EQ(rig.written.last(), CeremonyHostProtocol::closedLine(221));

    rig.host->receive(CeremonyHostProtocol::playLine(222, { leftScreen }, {}));
    rig.host->inputEnded();
    EXPECT_EQ(rig.pagesAlive, 0);
    EXPECT_EQ(rig.leaves, 1);
}

// Started ahead, the host brings a page up that is never shown, once; it goes as the first play's own pages open. A
// host whose play came first has nothing to bring up.
TEST(CeremonyHost, AHostStartedAheadWarmsUpWithAPageNeverShown)
{
    HostRig rig;
    rig.host->warmUp();
    rig.host->warmUp();
    EXPECT_EQ(rig.pagesMade, 1);
    EXPECT_TRUE(rig.host->isWarm());
    EXPECT_TRUE(rig.host->windows().empty());
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible()) << "something of the warm-up shows";

    rig.host->receive(CeremonyHostProtocol::playLine(1, { leftScreen, rightScreen }, {}));
    EXPECT_EQ(rig.pagesMade, 3);
    EXPECT_EQ(rig.pagesAlive, 3);
    EXPECT_TRUE(rig.host->isWarm()) << "the warm page went as the play's pages loaded";
    rig.host->receive(CeremonyHostProtocol::closeLine(1));
    EXPECT_EQ(rig.pagesAlive, 1);
    rig.host->warmUp();
    EXPECT_EQ(rig.pagesMade, 3) << "a host that played warmed up again";

    HostRig played;
    played.host->receive(CeremonyHostProtocol::playLine(1, { leftScreen }, {}));
    played.host->warmUp();
    EXPECT_EQ(played.pagesMade, 1);
    EXPECT_FALSE(played.host->isWarm());
}

// Once a play closed, the host brings an unseen page up again a while later, so that the next play finds the web
// engine's processes up; a play that comes first needs none.
TEST(CeremonyHost, WarmsUpAgainAfterAPlayCloses)
{
    using std::chrono::milliseconds;
    HostRig rig(CeremonyHost::defaultLinger, CeremonyHost::defaultFirstPlayWait, milliseconds(20));
    rig.host->receive(CeremonyHostProtocol::playLine(1, { leftScreen, rightScreen }, {}));
    rig.host->receive(CeremonyHostProtocol::closeLine(1));
    EXPECT_FALSE(rig.host->isWarm()) << "warmed up with the close, beside what may still play";
    ASSERT_TRUE(waitUntil([&] { return rig.host->isWarm(); }, 10000));
    EXPECT_EQ(rig.pagesAlive, 1);
    EXPECT_TRUE(rig.host->windows().empty());
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible()) << "something of the warm-up shows";

    rig.host->receive(CeremonyHostProtocol::playLine(2, { leftScreen }, {}));
    rig.host->receive(CeremonyHostProtocol::closeLine(2));
    EXPECT_EQ(rig.pagesMade, 4) << "one warm page is enough";

    HostRig busy(CeremonyHost::defaultLinger, CeremonyHost::defaultFirstPlayWait, milliseconds(20));
    busy.host->receive(CeremonyHostProtocol::playLine(1, { leftScreen }, {}));
    busy.host->receive(CeremonyHostProtocol::closeLine(1));
    busy.host->receive(CeremonyHostProtocol::playLine(2, { leftScreen }, {}));
    EXPECT_FALSE(waitUntil([&] { return busy.host->isWarm(); }, 200)) << "a play under way was warmed up beside";
    EXPECT_EQ(busy.pagesAlive, 1);
}

// A host nobody uses leaves by itself: one that no first play came to, and one whose play closed with no other
// following. A play that comes meanwhile keeps it; the application going takes it and its warm page at once.
TEST(CeremonyHost, LeavesOnceUnusedForItsTime)
{
    using std::chrono::milliseconds;
    {
        HostRig rig(milliseconds(20), milliseconds(40));
        rig.host->warmUp();
        EXPECT_TRUE(waitUntil([&] { return rig.leaves == 1; }, 10000));
    }
    {
        HostRig rig(milliseconds(40), milliseconds(20));
        rig.host->receive(CeremonyHostProtocol::playLine(1, { leftScreen }, {}));
        // A play under way is never cut short, however long it takes.
        EXPECT_FALSE(waitUntil([&] { return rig.leaves > 0; }, 100));
        rig.host->receive(CeremonyHostProtocol::closeLine(1));
        rig.host->receive(CeremonyHostProtocol::playLine(2, { leftScreen }, {}));
        EXPECT_FALSE(waitUntil([&] { return rig.leaves > 0; }, 100)) << "it left with a play under way";
        rig.host->receive(CeremonyHostProtocol::closeLine(2));
        EXPECT_TRUE(waitUntil([&] { return rig.leaves == 1; }, 10000));
        EXPECT_EQ(rig.pagesAlive, 0);
    }
    {
        HostRig rig;
        rig.host->warmUp();
        rig.host->inputEnded();
        EXPECT_EQ(rig.leaves, 1);
        EXPECT_EQ(rig.pagesAlive, 0);
        EXPECT_FALSE(rig.host->isWarm());
    }
}

// Gone, or ended and not yet reaped by whoever inherited it.
bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end < 0 || text.mid(end + 2, 1) == "Z";
}

// How many threads the process runs; 0 once it is gone.
int threadCount(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The names of the process's threads.
QStringList threadNames(qint64 pid)
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll()).trimmed());
    }
    return names;
}

// What the host's pages log as errors, while it lives.
class PageErrors {
public:
    PageErrors()
    {
        s_errors = &m_errors;
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (s_errors && qstrcmp(context.category, "forvale.ceremony.web") == 0
                && text.startsWith(QStringLiteral("ceremony page")))
                s_errors->append(text);
            if (s_previous)
                s_previous(type, context, text);
        });
        s_previous = m_previous;
    }
    ~PageErrors()
    {
        qInstallMessageHandler(m_previous);
        s_errors = nullptr;
        s_previous = nullptr;
    }
    const QStringList& errors() const { return m_errors; }

private:
    static inline QStringList* s_errors = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QStringList m_errors;
    QtMessageHandler m_previous = nullptr;
};

// The real page in one host, played again and again as the application plays it (a warm page beside, every page in
// the one renderer process, quick plays back to back): each play's page says "started" and "done" once, for its own
// play, and the page logs no error however many plays came before.
TEST(CeremonyHost, ThePageSpeaksOnceAPlayHoweverManyPlaysCameBefore)
{
    PageErrors errors;
    QList<QByteArray> written;
    CeremonyHost host(CeremonyHost::Services {
        [&](const QByteArray& line) { written.append(line); },
        [] {},
        [] { return QList<QRect> { QRect(0, 0, 320, 240) }; },
        {},
        CeremonyHost::defaultLinger,
        CeremonyHost::defaultFirstPlayWait,
        {},
        std::chrono::milliseconds(0),
    });
    host.warmUp();
    const auto said = [&](int play, const QString& type) {
        int count = 0;
        for (const QByteArray& text : written) {
            const std::optional<CeremonyHostProtocol::Line> line = CeremonyHostProtocol::parse(text);
            if (line && line->kind == CeremonyHostProtocol::Line::Kind::message && line->generation == play
                && line->message.toObject().value(QStringLiteral("type")).toString() == type)
                ++count;
        }
        return count;
    };
    const QJsonObject quick { { QStringLiteral("mode"), QStringLiteral("quick") },
        { QStringLiteral("title"), QStringLiteral("You are in Forvale") } };
    constexpr int plays = 6;
    for (int play = 1; play <= plays; ++play) {
        SCOPED_TRACE(play);
        host.receive(CeremonyHostProtocol::playLine(play, { QRect(0, 0, 320, 240) }, quick));
        ASSERT_TRUE(waitUntil([&] { return said(play, QStringLiteral("done")) > 0; }, 60000));
        host.receive(CeremonyHostProtocol::closeLine(play));
        // The next play opens as the warm page comes back.
        waitUntil([&] { return host.isWarm(); }, 1000);
    }
    for (int play = 1; play <= plays; ++play) {
        EXPECT_EQ(said(play, QStringLiteral("started")), 1) << "play " << play;
        EXPECT_EQ(said(play, QStringLiteral("done")), 1) << "play " << play;
    }
    EXPECT_TRUE(errors.errors().isEmpty()) << errors.errors().join(u'\n').toStdString();
}

// The real host leaves soon after its input closes, even while it is busy bringing up the web engine for a play.
TEST(CeremonyHostProcess, LeavesWithinHalfASecondOfItsInputClosingEvenWhileBusy)
{
    QProcess host;
    host.setProgram(QStringLiteral(FORVALE_CEREMONY_HOST_PATH));
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start();
    ASSERT_TRUE(host.waitForStarted(10000));
    host.write(CeremonyHostProtocol::playLine(1, { QRect(0, 0, 640, 480) }, {}));
    ASSERT_TRUE(host.waitForBytesWritten(5000));
    // Well into the engine's start.
    waitUntil([] { return false; }, 300);
    // Its input's reader is named, as the application's threads are (a loaded machine may still be loading the
    // host's libraries after 300 ms, before any thread is started).
    EXPECT_TRUE(
        waitUntil([&] { return threadNames(host.processId()).contains(QStringLiteral("ceremony-input")); }, 5000))
        << threadNames(host.processId()).join(u' ').toStdString();
    QElapsedTimer timer;
    timer.start();
    host.closeWriteChannel();
    ASSERT_TRUE(host.waitForFinished(10000));
    // Half a second is what it allows itself; a loaded machine adds to that (2.4 s seen at a load of 29 on 8
    // cores), while a host that waits for its engine was still running 10 s later.
    EXPECT_LT(timer.elapsed(), 5000);
}

// A host whose application died leaves too, even when its input stays open (here a pipe it holds itself).
TEST(CeremonyHostProcess, DiesWithItsParent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("input"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess parent;
    parent.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), QStringLiteral("\"$0\" 0<>\"$1\" & echo $!; exec sleep 30"),
            QStringLiteral(FORVALE_CEREMONY_HOST_PATH), fifo });
    ASSERT_TRUE(waitUntil([&] { return parent.canReadLine(); }, 10000));
    const qint64 pid = parent.readLine().trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    // Past the start of its main: the reading thread, which starts once the host has asked to die with its parent,
    // is running. A parent gone before that is seen only by a host that the application itself started.
    ASSERT_TRUE(waitUntil([&] { return threadCount(pid) >= 2; }, 20000));
    ASSERT_FALSE(processGone(pid)) << "the host left by itself";
    parent.kill();
    ASSERT_TRUE(parent.waitForFinished(5000));
    const bool gone = waitUntil([&] { return processGone(pid); }, 10000);
    if (!gone)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    EXPECT_TRUE(gone);
}

} // namespace
