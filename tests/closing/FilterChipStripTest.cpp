#include "closing/FilterChipStrip.h"

#include "closing/FilterChip.h"
#include "closing/LogView.h"
#include "kit/Color.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"
#include "tracking/AppPaths.h"
#include "tracking/AppSettings.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/TrackerCore.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace chip_strip_test {

// One turn of the wheel over `strip`, as it reaches the strip from the chip under the pointer, which lets it go: a
// mouse's in steps of 120, a touchpad's in pixels too. Whether the strip took it; one it lets go, Qt passes on to
// the list around it.
bool turnWheel(QScrollArea& strip, QPoint angle, QPoint pixels = {})
{
    const QPointF at = QRectF(strip.viewport()->rect()).center();
    QWheelEvent wheel(
        at, strip.viewport()->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip.viewport(), &wheel);
    return wheel.isAccepted();
}

// Nine chips in a strip 300 wide, as the list places it over a narrow window.
struct StripRig {
    QWidget list;
    FilterChipStrip* strip = new FilterChipStrip(&list);
    QWidget* row = new QWidget;

    explicit StripRig(int chips = 9)
    {
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 1, 0, 1);
        layout->setSpacing(7);
        for (int i = 0; i < chips; ++i)
            layout->addWidget(new FilterChip(u"Skill number %1"_s.arg(i), Qt::red, true, false, {}, row));
        row->adjustSize();
        strip->setWidget(row);
        strip->setGeometry(0, 0, 300, row->height());
        list.resize(300, 200);
        list.show();
    }
    int offset() const { return strip->horizontalScrollBar()->value(); }
    int end() const { return strip->horizontalScrollBar()->maximum(); }
};

} // namespace chip_strip_test

using namespace chip_strip_test;

// The wheel moves the row along while it can, whichever way the wheel turns; at an end, or where the row fits, it
// goes on to the list.
TEST(FilterChipStrip, TheWheelMovesTheRowAlongAndAtItsEndsGoesOnToTheList)
{
    struct Case {
        const char* name;
        int chips;
        bool startAtEnd;
        QPoint angle;
        QPoint pixels;
        int moves; // +1 towards the row's end, -1 towards its start, 0 for the list
    };
    const Case cases[] = {
        { "a mouse's wheel down", 9, false, QPoint(0, -120), {}, +1 },
        { "a mouse's wheel up at the start", 9, false, QPoint(0, 120), {}, 0 },
        { "a mouse's wheel up further on", 9, true, QPoint(0, 120), {}, -1 },
        { "a mouse's wheel down at the end", 9, true, QPoint(0, -120), {}, 0 },
        { "a wheel turned sideways", 9, false, QPoint(-120, 0), {}, +1 },
        { "a touchpad's swipe", 9, false, QPoint(-40, -5), QPoint(-25, -3), +1 },
        { "a row that fits", 2, false, QPoint(0, -120), {}, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StripRig rig(c.chips);
        if (c.startAtEnd)
            rig.strip->horizontalScrollBar()->setValue(rig.end());
        const int before = rig.offset();
        EXPECT_EQ(turnWheel(*rig.strip, c.angle, c.pixels), c.moves != 0);
        if (c.moves > 0)
            EXPECT_GT(rig.offset(), before);
        else if (c.moves < 0)
            EXPECT_LT(rig.offset(), before);
        else
            EXPECT_EQ(rig.offset(), before);
    }

    // A fine wheel's part turns add up: four quarter turns move the row as far as one whole turn.
    StripRig whole;
    turnWheel(*whole.strip, QPoint(0, -120));
    StripRig quarters;
    for (int i = 0; i < 4; ++i)
        turnWheel(*quarters.strip, QPoint(0, -30));
    EXPECT_GT(whole.offset(), 0);
    EXPECT_NEAR(quarters.offset(), whole.offset(), 1);
}

namespace chip_strip_test {

// "Your notes" over notes of eight skills with long names, at the narrowest the window allows.
struct NotesWindow {
    test::FakeClock clock { QDateTime(QDate(2026, 3, 4), QTime(18, 0), QTimeZone("Europe/Berlin")) };
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
    SkillCatalogue catalogue;
    std::unique_ptr<LogView> view;

    NotesWindow()
    {
        const QStringList names = { u"Reading Papers Daily"_s, u"Deep Learning Study"_s, u"Customer Research"_s,
            u"Marketing Campaigns"_s, u"Long Form Writing"_s, u"Founder Operations"_s, u"Product Design Work"_s,
            u"Building The Product"_s };
        QByteArray skills = "[";
        QByteArray log;
        for (qsizetype i = 0; i < names.size(); ++i) {
            skills += (i ? "," : "")
                + u"{\"builtin\":false,\"hexRGB\":%1,\"id\":\"k%2\",\"name\":\"%3\"}"_s.arg(Skill::palette().at(i))
                      .arg(i)
                      .arg(names.at(i))
                      .toUtf8();
            const QDateTime start = clock.now().addSecs(-3600 * (i + 2));
            log += *TrackerJson::encode(Session(QUuid::createUuid(), u"k%1"_s.arg(i), start, start.addSecs(1800), 1800,
                       u"A note of %1"_s.arg(names.at(i)), Session::sourceMacApp))
                + '\n';
        }
        QDir().mkpath(AppPaths::supportDir());
        EXPECT_FALSE(AppPaths::writeProtected(skills + "]", AppPaths::skillsFile()));
        EXPECT_FALSE(AppPaths::writeProtected(log, AppPaths::sessionsFile()));
        catalogue.load(tracker);
        LogView::Services services { tracker, settings, clock, catalogue, [](const QString&) {},
            QTimeZone("Europe/Berlin"), QLocale(QLocale::English, QLocale::UnitedStates) };
        view = std::make_unique<LogView>(std::move(services));
        view->resize(LogView::minimumWidth, LogView::idealHeight);
        view->show();
        test::processEvents();
    }
};

} // namespace chip_strip_test

// The row of nine chips runs past a narrow window's edge: the wheel over it brings each chip into view, the last one
// whole and drawn there, while the list stays where it is; once the row's end is in view the wheel goes on to it.
TEST(FilterChipStrip, EveryChipOfTheNotesWindowComesIntoViewByTheWheelAtEveryScale)
{
    NotesWindow w;
    LogView& view = *w.view;
    ASSERT_EQ(view.chips().size(), 9);
    auto* strip = qobject_cast<QScrollArea*>(view.chipsRow());
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->isVisible());
    FilterChip* last = view.chips().last();
    const auto inView = [&](const FilterChip* chip) {
        const QRect shown(chip->mapTo(strip->viewport(), QPoint(0, 0)), chip->size());
        return strip->viewport()->rect().contains(shown);
    };
    ASSERT_FALSE(inView(last)) << "the row is wider than the window";
    QScrollBar* list = view.list()->verticalScrollBar();
    ASSERT_GT(list->maximum(), 0);
    list->setValue(0);

    for (int turns = 0; turns < 40 && !inView(last); ++turns)
        turnWheel(*strip, QPoint(0, -120));
    ASSERT_TRUE(inView(last));
    EXPECT_EQ(list->value(), 0) << "the list held still while the row moved";

    // The last chip's dot, in its skill's colour, where the chip now stands in the window.
    test::processEvents();
    const QImage drawn = view.grab().toImage();
    const qreal ratio = drawn.devicePixelRatio();
    const QPointF dot = QPointF(last->mapTo(&view, QPoint(0, 0)))
        + QPointF(FilterChip::horizontalPadding + FilterChip::dotDiameter / 2, last->height() / 2.0);
    const QColor shown = drawn.pixelColor((dot * ratio).toPoint());
    const QColor tint = last->tint();
    EXPECT_LE(std::abs(shown.red() - tint.red()) + std::abs(shown.green() - tint.green())
            + std::abs(shown.blue() - tint.blue()),
        40)
        << qPrintable(shown.name()) << " for " << qPrintable(tint.name());

    EXPECT_FALSE(turnWheel(*strip, QPoint(0, -120))) << "at the row's end the wheel goes on to the list";
}
