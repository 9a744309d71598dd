#include "kit/Entrance.h"

#include "support/FakeMotionClock.h"

#include "kit/KitTestSupport.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <memory>

using namespace forvale;
using test::FakeMotionClock;

namespace {

struct Made {
    std::unique_ptr<QWidget> content;
    Entrance* entrance;
};

using Make = std::function<Entrance*(QWidget*, MotionClock&)>;

Made make(const Make& attach, MotionClock& clock)
{
    auto content = std::make_unique<QWidget>();
    content->resize(100, 40);
    Entrance* entrance = attach(content.get(), clock);
    return { std::move(content), entrance };
}

} // namespace

TEST(Entrance, StartsAfterItsStaggeredDelayAndSettlesInPlace)
{
    struct Case {
        const char* name;
        Make attach;
        double delay;
    };
    const Case cases[] = {
        { "cascade(0)", [](QWidget* w, MotionClock& c) { return cascade(w, 0, c); }, 0.05 },
        { "cascade(4)", [](QWidget* w, MotionClock& c) { return cascade(w, 4, c); }, 0.35 },
        { "cascade(5, slam)", [](QWidget* w, MotionClock& c) { return cascade(w, 5, c, true); }, 0.425 },
        { "cascade(10)", [](QWidget* w, MotionClock& c) { return cascade(w, 10, c); }, 0.8 },
        { "popIn(2, after 0.3)", [](QWidget* w, MotionClock& c) { return popIn(w, 2, 0.3, 0.5, c); }, 0.44 },
        { "popIn(0, after 0.55)", [](QWidget* w, MotionClock& c) { return popIn(w, 0, 0.55, 0.3, c); }, 0.55 },
        { "growIn(5, after 0.2)", [](QWidget* w, MotionClock& c) { return growIn(w, 5, GrowAxis::vertical, 0.2, c); },
            0.5 },
        { "growIn(4, after 0.45)",
            [](QWidget* w, MotionClock& c) { return growIn(w, 4, GrowAxis::horizontal, 0.45, c); }, 0.69 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMotionClock clock;
        Made made = make(c.attach, clock);
        Entrance& entrance = *made.entrance;
        EXPECT_DOUBLE_EQ(entrance.delay(), c.delay);
        const EntranceLook hidden = entrance.lookAt(0);
        // Hidden from creation, and still hidden while the widget is not on screen.
        clock.advance(5);
        EXPECT_FALSE(entrance.isShown());
        EXPECT_EQ(entrance.look(), hidden);

        made.content->show();
        EXPECT_TRUE(entrance.isShown());
        clock.advanceInFrames(c.delay - 0.004);
        EXPECT_EQ(entrance.look(), hidden);
        clock.advanceInFrames(0.05);
        EXPECT_GT(entrance.progress(), 0);
        EXPECT_FALSE(entrance.isSettled());

        clock.advanceInFrames(entrance.spring().settlingDuration());
        EXPECT_TRUE(entrance.isSettled());
        EXPECT_TRUE(entrance.look().isFinal());
        // Settled content draws itself plainly, and nothing keeps ticking.
        EXPECT_EQ(made.content->graphicsEffect(), nullptr);
        EXPECT_EQ(clock.activeTimers(), 0);
    }
}

TEST(Entrance, HiddenLooksAndSprings)
{
    FakeMotionClock clock;
    QWidget host;
    const EntranceLook plain = cascade(new QWidget(&host), 0, clock)->lookAt(0);
    EXPECT_EQ(plain, (EntranceLook { 0, 1, 1, { 0.5, 0.5 }, 12 })); // rises 12, never scales
    const EntranceLook slam = cascade(new QWidget(&host), 0, clock, true)->lookAt(0);
    EXPECT_EQ(slam, (EntranceLook { 0, 1.12, 1.12, { 0.5, 0.5 }, 0 })); // shrinks from 1.12, never moves
    const EntranceLook pop = popIn(new QWidget(&host), 0, 0, 0.3, clock)->lookAt(0);
    EXPECT_EQ(pop, (EntranceLook { 0, 0.3, 0.3, { 0.5, 0.5 }, 0 }));
    // Grow-ins never fade and never reach zero size: from the leading edge, or from the base.
    const EntranceLook across = growIn(new QWidget(&host), 0, GrowAxis::horizontal, 0, clock)->lookAt(0);
    EXPECT_EQ(across, (EntranceLook { 1, 0.001, 1, { 0, 0.5 }, 0 }));
    const EntranceLook up = growIn(new QWidget(&host), 0, GrowAxis::vertical, 0, clock)->lookAt(0);
    EXPECT_EQ(up, (EntranceLook { 1, 1, 0.001, { 0.5, 1 }, 0 }));

    EXPECT_EQ(CascadeIn::springFor(false), Spring::fromResponse(0.42, 0.8));
    EXPECT_EQ(CascadeIn::springFor(true), Spring::fromResponse(0.32, 0.72));
    EXPECT_EQ(PopIn::entranceSpring(), Spring::fromPhysics(1, 380, 16));
    EXPECT_EQ(GrowIn::entranceSpring(), Spring::fromResponse(0.5, 0.8));

    // A spring that overshoots still never shows more than full opacity.
    const PopIn* popped = popIn(new QWidget(&host), 0, 0, 0.3, clock);
    EXPECT_DOUBLE_EQ(popped->lookAt(1.2).opacity, 1);
    EXPECT_GT(popped->lookAt(1.2).scaleX, 1);
}

TEST(Entrance, ReduceMotionShowsEveryPieceInPlaceAtOnce)
{
    FakeMotionClock clock;
    clock.reducesMotion = true;
    QWidget page;
    QList<Entrance*> entrances;
    for (int order = 0; order < 6; ++order) {
        entrances.append(cascade(new QWidget(&page), order, clock, order % 2 == 1));
        entrances.append(popIn(new QWidget(&page), order, 0.5, 0.3, clock));
        entrances.append(growIn(new QWidget(&page), order, GrowAxis::vertical, 0.2, clock));
    }
    page.show();
    for (const Entrance* entrance : entrances) {
        EXPECT_TRUE(entrance->isSettled());
        EXPECT_TRUE(entrance->look().isFinal());
    }
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(Entrance, PlaysOnceAndLeavesNoTimerBehindItsWidget)
{
    FakeMotionClock clock;
    {
        Made made = make([](QWidget* w, MotionClock& c) { return cascade(w, 3, c); }, clock);
        made.content->show();
        EXPECT_EQ(clock.activeTimers(), 1); // the delayed start
        clock.advanceInFrames(0.3);
        EXPECT_EQ(clock.activeTimers(), 1); // now the frames
    }
    // The page went away mid-entrance: its timers went with it.
    EXPECT_EQ(clock.activeTimers(), 0);
    clock.advance(2);

    Made made = make([](QWidget* w, MotionClock& c) { return popIn(w, 0, 0.1, 0.5, c); }, clock);
    made.content->show();
    clock.advanceInFrames(2);
    ASSERT_TRUE(made.entrance->isSettled());
    made.content->hide();
    made.content->show();
    EXPECT_TRUE(made.entrance->look().isFinal());
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(Entrance, DrawsTheContentThroughItsLook)
{
    // A white block growing rightwards from its leading edge: half-way, its right part is not drawn yet.
    FakeMotionClock clock;
    QWidget page;
    page.resize(200, 60);
    auto* block = new QWidget(&page);
    block->setGeometry(20, 10, 160, 40);
    block->setAutoFillBackground(true);
    QPalette pal = block->palette();
    pal.setColor(QPalette::Window, Qt::white);
    block->setPalette(pal);
    GrowIn* grow = growIn(block, 0, GrowAxis::horizontal, 0, clock);
    page.show();
    const auto shot = [&] {
        QImage image(page.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        page.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    EXPECT_TRUE(test::pixelNear(shot(), 22, 30, Qt::black)); // 0.001 wide: nothing to see
    while (grow->progress() < 0.5)
        clock.advance(MotionClock::frameInterval);
    const qreal drawnTo = 20 + 160 * grow->look().scaleX;
    const QImage halfway = shot();
    EXPECT_TRUE(test::pixelNear(halfway, 22, 30, Qt::white));
    EXPECT_TRUE(test::pixelNear(halfway, int(drawnTo) - 3, 30, Qt::white));
    EXPECT_TRUE(test::pixelNear(halfway, int(drawnTo) + 3, 30, Qt::black));
    clock.advanceInFrames(2);
    EXPECT_TRUE(test::pixelNear(shot(), 177, 30, Qt::white));
}

namespace {

// A picture drawn once into a surface, as the recap's are, counting how often it draws.
class SurfacePiece final : public QWidget {
public:
    SurfacePiece() { resize(120, 70); }
    QPixmap surface;
    int paints = 0;

    void paintSurface(qreal ratio)
    {
        surface = QPixmap((QSizeF(size()) * ratio).toSize());
        surface.setDevicePixelRatio(ratio);
        surface.fill(Qt::transparent);
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(0, 0, 120, 70);
        fill.setColorAt(0, QColor(230, 90, 70, 220));
        fill.setColorAt(1, QColor(70, 150, 230, 160));
        painter.setBrush(fill);
        painter.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
        painter.drawRoundedRect(QRectF(3.5, 4.25, 112, 61.5), 13, 13);
        painter.drawEllipse(QPointF(40.3, 35.1), 17.4, 17.4);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        if (surface.isNull() || surface.devicePixelRatio() != devicePixelRatioF())
            paintSurface(devicePixelRatioF());
        QPainter painter(this);
        const qreal ratio = devicePixelRatioF();
        for (const QRect& area : event->region())
            painter.drawPixmap(
                QRectF(area), surface, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
    }
};

} // namespace

// Given its content's surface ready ahead, an entrance composes it at each frame instead of having the content draw
// itself again: the same pixels at every moment, no drawing of the content until it settles. A surface ready at
// another resolution is not taken.
TEST(Entrance, ComposesTheContentsReadySurfaceAsItWouldDrawTheContent)
{
    struct Twin {
        QWidget page;
        SurfacePiece* piece = nullptr;
        PopIn* entrance = nullptr;
    };
    FakeMotionClock clock;
    const qreal ratio = qApp->devicePixelRatio();
    const auto make = [&](std::optional<qreal> readyAt) {
        auto twin = std::make_unique<Twin>();
        twin->page.resize(200, 120);
        twin->piece = new SurfacePiece;
        twin->piece->setParent(&twin->page);
        twin->piece->move(40, 25);
        twin->entrance = popIn(twin->piece, 0, 0.1, 0.7, clock);
        if (readyAt) {
            SurfacePiece* piece = twin->piece;
            piece->paintSurface(*readyAt);
            twin->entrance->setReadyDrawing([piece](qreal) { return piece->surface; });
        }
        twin->page.show();
        return twin;
    };
    const auto shot = [ratio](QWidget& page) {
        QImage image((QSizeF(page.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(QColor(20, 20, 30));
        page.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const auto drawn = make(std::nullopt);
    const auto ready = make(ratio);
    const auto elsewhere = make(ratio + 0.5);
    const Spring spring = drawn->entrance->spring();
    int moments = 0;
    // From hidden, through the spring's overshoot past full size, to settled.
    for (double at = 0; at < 0.1 + spring.settlingDuration() + 0.1; at += MotionClock::frameInterval * 3) {
        SCOPED_TRACE(at);
        const QImage want = shot(drawn->page);
        EXPECT_EQ(shot(ready->page), want);
        EXPECT_EQ(shot(elsewhere->page), want);
        if (!ready->entrance->isSettled())
            EXPECT_EQ(ready->piece->paints, 0);
        moments += drawn->entrance->progress() > 0 && !drawn->entrance->isSettled();
        clock.advance(MotionClock::frameInterval * 3);
    }
    EXPECT_GE(moments, 5);
    EXPECT_TRUE(ready->entrance->isSettled());
    EXPECT_GT(elsewhere->piece->paints, 0);
    EXPECT_EQ(elsewhere->piece->surface.devicePixelRatio(), ratio) << "drawn again at the display's resolution";
}
