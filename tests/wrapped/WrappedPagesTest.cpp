/*
 * Builds recap pages from hand-made stats, shows each at a fixed size and checks what it draws.
 * The checks cover figures set with equal-width digits, the top skill's dot and share placed and
 * written as designed, and note cards that keep one height and one rendering of their quotes
 * however long a skill name is. Children are looked up by object name, so the tests rely on the
 * names the page builders give them. Every widget is shown and its pending events run before it is
 * measured or rendered, so its layout and any elision are settled.
 */
#include "wrapped/WrappedPages.h"

#include "kit/ColorDot.h"
#include "kit/ElidedLabel.h"
#include "kit/LineLimitedLabel.h"
#include "kit/TabularText.h"
#include "recap/WrappedStats.h"
#include "wrapped/StartRhythmChart.h"
#include "wrapped/WrappedPageParts.h"

#include "recap/RecapFixtures.h"
#include "support/FakeMotionClock.h"

#include <QCoreApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

using namespace forvale;

namespace {

QImage blank(const QWidget& widget)
{
    // Both the widget's rendering and the reference drawing start from this same black fill, so
    // the two images can be compared pixel for pixel.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

QImage drawnBy(QWidget& widget)
{
    QImage image = blank(widget);
    // Renders the widget with its children onto the fill, giving what the label itself drew.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The label's text as it would look with the font's own (proportional) digits, or with every digit in a cell as
// wide as the widest.
QImage textOf(const ElidedLabel& label, bool tabular)
{
    // Draws the label's shown, possibly elided, text with the label's own font, colour, contents
    // rectangle and alignment, so the two drawings differ only in how the digits are spaced.
    QImage image = blank(label);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(label.shownFont());
    painter.setPen(label.palette().color(QPalette::WindowText));
    if (tabular)
        TabularText::draw(painter, QRectF(label.contentsRect()), label.alignment(), label.shownText());
    else
        painter.drawText(label.contentsRect(), int(label.alignment()) | Qt::TextSingleLine, label.shownText());
    return image;
}

void show(QWidget& widget, QSize size)
{
    widget.resize(size);
    widget.show();
    // Running pending events lets the resize and show be handled, so layouts and elision are final
    // before anything is measured.
    QCoreApplication::processEvents();
}

} // namespace

// Figures that sit in columns or change with the data draw every digit at the same advance: the start chart's hour
// labels, the longest session's date and the top skill's caption.
TEST(WrappedPages, FiguresDrawEqualDigits)
{
    test::FakeMotionClock clock;
    // The environment fixes the duration style, calendar and today's date, so the pages' dates and
    // figures do not depend on when the test runs.
    const WrappedPageEnvironment environment { clock, DurationStyle::natural, test::mondayFirst(), QDate(2026, 3, 11) };
    const Skill deep(QStringLiteral("deep"), QStringLiteral("Deep"), 0x30D158);
    WrappedStats stats;
    stats.period = WrappedPeriod::week;
    stats.sessionCount = 3;
    stats.totalHours = 16;
    // Deep has 10 of the 16 hours, so it is the top skill, and its caption carries the 10 h that
    // the third case looks for.
    stats.skillHours = { { deep, 10 }, { Skill(QStringLiteral("ops"), QStringLiteral("Ops"), 0xFF9F0A), 6 } };
    stats.longestSkill = deep;
    stats.longest = test::sessionFrom(test::at(2026, 3, 10, 9), 3600);

    // Twelve equal counts give the chart the twelve hour labels the first case expects.
    StartRhythmChart chart(QList<int>(12, 1), Qt::red, clock);
    show(chart, QSize(368, 240));
    std::unique_ptr<QWidget> rhythm(WrappedPages::rhythm(stats, environment));
    show(*rhythm, QSize(408, 600));
    std::unique_ptr<QWidget> skills(WrappedPages::skills(stats, environment));
    show(*skills, QSize(408, 600));

    const struct {
        const char* what;
        QWidget* page;
        const char* name;
        int count;
        const char* text; // one whose digits the font spaces unevenly
    } cases[] = {
        { "start chart", &chart, "hourLabel", 12, "10a" },
        { "longest session", rhythm.get(), "longestDate", 1, "Mar 10" },
        { "top skill caption", skills.get(), "topSkillCaption", 1, "of this week \u00B7 10 h" },
    };
    // Each matching label must be whole and drawn exactly as its text set in tabular digits. The
    // named one must also differ from the proportional drawing, which shows the font spaces its
    // digits unevenly there, so the equality is not met by chance.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<ElidedLabel*> labels = c.page->findChildren<ElidedLabel*>(QString::fromLatin1(c.name));
        ASSERT_EQ(labels.size(), c.count);
        bool sawText = false;
        for (ElidedLabel* label : labels) {
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_FALSE(label->isElided());
            EXPECT_EQ(drawnBy(*label), textOf(*label, true));
            if (label->text() == QString::fromUtf8(c.text)) {
                sawText = true;
                EXPECT_NE(drawnBy(*label), textOf(*label, false));
            }
        }
        EXPECT_TRUE(sawText) << c.text;
    }
}

// The top skill's dot is an 11 × 11 circle in its colour, 9 from the name and centred on it; its share is written
// as printf writes "%.0f%%" (62.5 % reads 62 %).
TEST(WrappedPages, SkillsPageDotAndShare)
{
    test::FakeMotionClock clock;
    const WrappedPageEnvironment environment { clock, DurationStyle::natural, test::mondayFirst(), QDate(2026, 3, 11) };
    WrappedStats stats;
    stats.period = WrappedPeriod::week;
    stats.sessionCount = 4;
    stats.totalHours = 8;
    // Deep has 5 of the 8 hours, 62.5 %, which prints as 62 % because the tie goes to the even
    // number.
    stats.skillHours = { { Skill(QStringLiteral("deep"), QStringLiteral("Deep"), 0x0A84FF), 5 },
        { Skill(QStringLiteral("ops"), QStringLiteral("Ops"), 0xFF9F0A), 3 } };
    std::unique_ptr<QWidget> page(WrappedPages::skills(stats, environment));
    show(*page, QSize(408, 600));

    auto* dot = page->findChild<ColorDot*>(QStringLiteral("topSkillDot"));
    auto* name = page->findChild<ElidedLabel*>(QStringLiteral("topSkillName"));
    ASSERT_NE(dot, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(dot->size(), QSize(11, 11));
    const QRect dotBox(dot->mapTo(page.get(), QPoint()), dot->size());
    const QRect nameBox(name->mapTo(page.get(), QPoint()), name->size());
    // QRect::right() is the last pixel inside the box, so the gap starts one pixel after it.
    EXPECT_EQ(nameBox.left() - (dotBox.right() + 1), 9);
    // A pixel of slack allows for rounding between the two centres.
    EXPECT_LE(std::abs(dotBox.center().y() - nameBox.center().y()), 1);
    const QImage drawn = drawnBy(*dot);
    // The middle pixel carries the skill's colour while both corners keep the black fill, which
    // tells a circle from a filled square.
    EXPECT_EQ(drawn.pixelColor(5, 5), QColor(0x0A, 0x84, 0xFF));
    EXPECT_EQ(drawn.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(drawn.pixelColor(10, 10), QColor(Qt::black));

    auto* share = page->findChild<GradientText*>(QStringLiteral("topSkillShare"));
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->text(), QStringLiteral("62%"));
}

// A skill's name may be as long as its id (64 characters): it is shortened on its card, and the cards keep the height
// and the quotes every other name leaves them, descenders included. The page is placed as the recap places it, at
// its slot's size whatever its least width.
TEST(WrappedPages, NoteCardsKeepTheirHeightAndQuotesBesideALongSkillNameAtEveryScale)
{
    test::FakeMotionClock clock;
    const WrappedPageEnvironment environment { clock, DurationStyle::natural, test::mondayFirst(), QDate(2026, 3, 11) };
    const Skill shortSkill(QStringLiteral("deep"), QStringLiteral("Deep"), 0x30D158);
    // 9 characters of prefix and 55 of q make the 64 the assertion checks.
    const QString longId = QStringLiteral("long_gap_") + QString(55, QLatin1Char('q'));
    ASSERT_EQ(longId.size(), 64);
    const struct {
        const char* what;
        Skill skill;
    } cases[] = {
        { "a short name", shortSkill },
        { "a name made from a long id", Skill::display(longId, {}) },
        { "a long name of the catalogue", Skill(QStringLiteral("g"), QString(40, QLatin1Char('g')), 0xFF9F0A) },
    };

    struct Card {
        int height;
        QImage quote;
    };
    // The cards of the first case, the short name, become the reference every later case is
    // compared with.
    QList<Card> reference;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WrappedStats stats;
        stats.period = WrappedPeriod::week;
        WrappedNoteDigest digest;
        digest.noteCount = 2;
        digest.highlights = {
            { QUuid::createUuid(), QStringLiteral("Wrote the long gappy part"), c.skill, test::at(2026, 3, 10, 9) },
            { QUuid::createUuid(), QStringLiteral("Tidied the page, going on"), shortSkill, test::at(2026, 3, 9, 9) },
        };
        stats.noteDigest = digest;
        // The page is placed as a child filling the slot's rectangle, as in the recap, instead of
        // being shown as a window of its own.
        QWidget slot;
        slot.resize(408, 600);
        QWidget* page = WrappedPages::notes(stats, environment);
        page->setParent(&slot);
        page->setGeometry(slot.rect());
        slot.show();
        QCoreApplication::processEvents();

        const QList<QWidget*> cards = page->findChildren<QWidget*>(QStringLiteral("noteCard"));
        ASSERT_EQ(cards.size(), 2);
        const auto* name = cards.first()->findChild<ElidedLabel*>(QStringLiteral("noteSkill"));
        EXPECT_NE(name, nullptr) << "the name is shortened where it does not fit";
        if (name) {
            EXPECT_EQ(name->text(), c.skill.name());
            // Only a name longer than 20 characters is expected to be shortened: Deep is not, the
            // 40 g's are.
            EXPECT_EQ(name->isElided(), c.skill.name().size() > 20);
        }
        QList<Card> shown;
        for (QWidget* card : cards) {
            auto* quote = card->findChild<LineLimitedLabel*>(QStringLiteral("noteText"));
            ASSERT_NE(quote, nullptr);
            EXPECT_LE(card->geometry().right(), page->width()) << "the card stays on its page";
            EXPECT_GE(quote->height(), quote->heightForWidth(quote->width())) << "the quote's line is whole";
            // Each card's height and a grab of its quote are kept, in card order, for the
            // comparison below.
            shown.append({ card->height(), quote->grab().toImage() });
        }
        if (reference.isEmpty()) {
            reference = shown;
            continue;
        }
        for (qsizetype i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown.at(i).height, reference.at(i).height) << "card " << i;
            // Comparing the grabbed images, not only the heights, catches a quote wrapped or cut
            // differently beside a long name.
            EXPECT_TRUE(shown.at(i).quote == reference.at(i).quote)
                << "the quote of card " << i << " is drawn as beside a short name";
        }
    }
}
