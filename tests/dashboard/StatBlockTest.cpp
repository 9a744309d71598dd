/*
 * Tests the tile that shows one figure, such as today's hours against a goal. With hours, the
 * layout stacks title, value, bar and context line; with none, it stacks the title and an
 * invitation, and the accessible label makes the same choice. statBlockHeight, heightForWidth and
 * paintStatBlock are checked against that layout, along with the bar's fill width, the colours a
 * painted tile shows and how a narrow context line is cut.
 */
#include "dashboard/DashPalette.h"
#include "dashboard/DashboardCard.h"
#include "dashboard/StatBlock.h"
#include "kit/Color.h"
#include "kit/DarkUI.h"

#include <QFontMetricsF>

#include "kit/KitTestSupport.h"

#include <gtest/gtest.h>

using namespace forvale;

namespace {

// Today's tile with a fixed context, pink accent and invitation; only the hours and the fraction
// change between tests.
StatBlockState todayState(double hours, double fraction)
{
    return { QStringLiteral("Today"), hours, QStringLiteral("of 2 h goal"), fraction, DashPalette::pink,
        QStringLiteral("2 h goal · a session starts the bar"), DurationStyle::natural };
}

} // namespace

TEST(StatBlock, SpeaksTheTitleAsGivenWithTheFiguresOrTheInvitation)
{
    struct Case {
        double hours;
        DurationStyle style;
        const char* label;
    };
    // Hours above zero give the title, the hours in the chosen style and the context, with 0.5 h
    // reading as 30 min; zero or negative hours give the title and the invitation, whatever the
    // style.
    const Case cases[] = {
        { 1.5, DurationStyle::natural, "Today, 1.5 h, of 2 h goal" },
        { 0.5, DurationStyle::natural, "Today, 30 min, of 2 h goal" },
        { 1.5, DurationStyle::hoursMinutes, "Today, 1 h 30 min, of 2 h goal" },
        // No hours: no value and no unit, only the invitation.
        { 0, DurationStyle::natural, "Today, 2 h goal · a session starts the bar" },
        { -3, DurationStyle::minutes, "Today, 2 h goal · a session starts the bar" },
    };
    for (const Case& c : cases) {
        // The same label must come from the free function and from a StatBlock built on the state.
        StatBlockState state = todayState(c.hours, c.hours / 2);
        state.style = c.style;
        EXPECT_EQ(statBlockAccessibleLabel(state), QString::fromUtf8(c.label)) << c.hours;
        StatBlock tile(state);
        EXPECT_EQ(tile.accessibleName(), QString::fromUtf8(c.label)) << c.hours;
    }
}

TEST(StatBlock, BarFillIsAtLeastFourWideAndNeverPastTheTrack)
{
    struct Case {
        double fraction;
        qreal fill;
    };
    // The fill is the fraction times the 200 track, held between 0 and 200; any positive fraction
    // draws at least 4, so 0.001, which would be 0.2, shows 4.
    const Case cases[] = {
        { -0.5, 0 },
        { 0, 0 },
        { 0.001, 4 },
        { 0.25, 50 },
        { 0.999, 199.8 },
        { 1, 200 },
        { 1.5, 200 },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(statBarFillWidth(c.fraction, 200), c.fill) << c.fraction;
}

TEST(StatBlock, InvitationIsAtLeastFiftySixHighAndGrowsInsteadOfTruncating)
{
    StatBlockState state = todayState(0, 0);
    // At 160 wide the short invitation fits in the minimum height, and without hours the bar rect
    // is null.
    const StatBlockLayout shortInvitation = statBlockLayout(state, 160);
    EXPECT_TRUE(shortInvitation.bar.isNull());
    EXPECT_DOUBLE_EQ(shortInvitation.invitation.height(), statInvitationMinimumHeight);
    EXPECT_DOUBLE_EQ(shortInvitation.invitation.top(), shortInvitation.title.bottom() + statBlockSpacing);

    state.invitation = QString(QStringLiteral("Many words to say that a session starts the bar. ")).repeated(6);
    const StatBlockLayout longInvitation = statBlockLayout(state, 160);
    EXPECT_GT(longInvitation.invitation.height(), statInvitationMinimumHeight);
    StatBlock tile(state);
    // A narrower tile wraps the long invitation onto more lines, so it is taller.
    EXPECT_GT(tile.heightForWidth(184), tile.heightForWidth(400));
    // The tile's height is the layout's height for its content width, rounded up, plus padding
    // above and below; 184 wide must match the layout at 160.
    EXPECT_EQ(tile.heightForWidth(184), int(std::ceil(longInvitation.height)) + 2 * DashboardCard::padding);
}

TEST(StatBlock, FiguresStackTitleValueBarAndContextSixApart)
{
    const StatBlockLayout layout = statBlockLayout(todayState(1.5, 0.75), 160);
    EXPECT_TRUE(layout.invitation.isNull());
    EXPECT_DOUBLE_EQ(layout.value.top(), layout.title.bottom() + statBlockSpacing);
    EXPECT_DOUBLE_EQ(layout.bar.top(), layout.value.bottom() + statBlockSpacing);
    EXPECT_DOUBLE_EQ(layout.bar.height(), statBarHeight);
    EXPECT_DOUBLE_EQ(layout.bar.width(), 160);
    EXPECT_DOUBLE_EQ(layout.context.top(), layout.bar.bottom() + statBlockSpacing);
    // A long context stays on one line.
    StatBlockState longContext = todayState(1.5, 0.75);
    longContext.context = QString(QStringLiteral("next milestone 10 h ")).repeated(8);
    // The context is cut rather than wrapped, so a long one leaves the height unchanged.
    EXPECT_DOUBLE_EQ(statBlockLayout(longContext, 160).height, layout.height);
}

TEST(StatBlock, RendersTheAccentFillOverTheTrackOnlyWhileThereAreHours)
{
    const int width = 224; // content 200 wide
    const auto draw = [&](const StatBlockState& state) {
        // The image is as tall as the tile needs for this state at this width.
        const int height = int(std::ceil(statBlockHeight(state, width)));
        return test::render(
            width, height, Qt::black, [&](QPainter& p) { paintStatBlock(p, QRectF(0, 0, width, height), state); });
    };
    const StatBlockState quarter = todayState(0.5, 0.25);
    const QImage image = draw(quarter);
    // The content starts 12 in from the tile's edge, half of the 24 left out of the layout width.
    const StatBlockLayout layout = statBlockLayout(quarter, width - 24);
    const int barY = int(12 + layout.bar.center().y());
    const QColor fill = test::over(DarkUI::card(), Qt::black);
    // A quarter of 200 fills 50, so x = 25 in the content is fill and x = 150 is bare track, whose
    // colour is white at 8 % over the card colour over black.
    EXPECT_TRUE(test::pixelNear(image, 12 + 25, barY, DashPalette::pink, 3)); // inside the quarter
    EXPECT_TRUE(test::pixelNear(image, 12 + 150, barY, test::over(DarkUI::white(0.08), fill), 3)); // bare track

    // Without hours there is no bar where it would be: the invitation takes the place.
    const QImage invitation = draw(todayState(0, 0.25));
    // In the first 60 pixels of the row where the bar would be, no pixel comes near pink.
    for (int x = 12; x < 12 + 60; ++x)
        EXPECT_FALSE(test::sameColor(invitation.pixelColor(x, barY), DashPalette::pink, 30)) << x;
}

// A tile too narrow for its context line gives up the words before the figure, never the figure.
TEST(StatBlock, ANarrowContextLineKeepsItsFigure)
{
    const QFont font = DarkUI::font(11);
    const QFontMetricsF metrics(font);
    struct Case {
        const char* context;
        const char* kept; // what the shown line ends with
    };
    // Each context ends with its figure; the narrow width is what the kept tail needs plus one
    // more letter and an ellipsis.
    const Case cases[] = {
        { "next milestone 1000 h", " 1000 h" },
        { "next milestone 10 h", " 10 h" },
        { "of your 14 h goal", " 14 h goal" },
    };
    for (const Case& c : cases) {
        const QString context = QString::fromUtf8(c.context);
        const QString kept = QString::fromUtf8(c.kept);
        // Given one pixel more than its own width, a context is shown whole.
        EXPECT_EQ(statContextShown(context, metrics.horizontalAdvance(context) + 1), context);
        const qreal narrow = metrics.horizontalAdvance(kept + QStringLiteral("n\u2026"));
        const QString shown = statContextShown(context, narrow);
        EXPECT_TRUE(shown.endsWith(kept)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(shown), narrow);
    }
    // A line without a figure is cut at its end, as any line.
    EXPECT_TRUE(statContextShown(QStringLiteral("no figure in this line at all"), 60).endsWith(QChar(0x2026)));
}
