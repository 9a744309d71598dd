#include "kit/DarkUI.h"
#include "kit/LineLimitedLabel.h"
#include "kit/TabularText.h"

#include "KitTestSupport.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

// The columns from the left edge to the last inked one, in white text on black.
int inkRight(const QImage& image)
{
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) > 96)
                return x;
        }
    }
    return -1;
}

QImage drawn(const QFont& font, const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    return test::render(200, 30, Qt::black, [&](QPainter& painter) {
        painter.setFont(font);
        painter.setPen(Qt::white);
        TabularText::draw(painter, QRectF(10, 0, 180, 30), alignment, text);
    });
}

} // namespace

// A count that changes each second must not move what follows it: "Stop · 11:11" and "Stop · 48:08" are as wide,
// and their last digit ends in the same column, whatever the font's own digit widths.
TEST(TabularText, DigitsTakeEqualRoomSoCountsDoNotShift)
{
    const QFont font = DarkUI::font(15, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const qreal cell = TabularText::digitCell(font);
    for (char digit = '0'; digit <= '9'; ++digit)
        EXPECT_LE(metrics.horizontalAdvance(QLatin1Char(digit)), cell);

    const struct {
        const char* a;
        const char* b;
    } pairs[] = {
        { "Stop \u00b7 11:11", "Stop \u00b7 48:08" },
        { "1m", "8m" },
        { "Stop \u00b7 1 h 11 min", "Stop \u00b7 9 h 50 min" },
    };
    for (const auto& pair : pairs) {
        const QString a = QString::fromUtf8(pair.a);
        const QString b = QString::fromUtf8(pair.b);
        SCOPED_TRACE(pair.a);
        EXPECT_DOUBLE_EQ(TabularText::advance(font, a), TabularText::advance(font, b));
        EXPECT_EQ(inkRight(drawn(font, a + QStringLiteral("x"))), inkRight(drawn(font, b + QStringLiteral("x"))));
    }
    // Letters keep their own advances.
    EXPECT_DOUBLE_EQ(TabularText::advance(font, u"Stop"), metrics.horizontalAdvance(QStringLiteral("Stop")));
    EXPECT_DOUBLE_EQ(TabularText::advance(font, u"12"), 2 * cell);
}

TEST(TabularText, AlignsWithinTheRect)
{
    const QFont font = DarkUI::font(12);
    const QString text = QStringLiteral("+5");
    const int width = static_cast<int>(TabularText::advance(font, text));
    const int right = inkRight(drawn(font, text, Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_NEAR(right, 190, 2);
    const int centred = inkRight(drawn(font, text, Qt::AlignCenter));
    EXPECT_NEAR(centred, 100 + width / 2, 2);
}

// Cut into lines for equal digits, every line fits as drawn, at the breaks the text allows; a run too long for a line
// of its own is broken inside, one character a line at the least; only what is left past the last line is lost.
TEST(TabularText, LinesCutForEqualDigitsFitAsDrawn)
{
    const QFont font = DarkUI::font(12, QFont::Medium);
    const qreal cell = TabularText::digitCell(font);
    const struct {
        const char* name;
        QString text;
        qreal width;
        int maxLines;
        QStringList lines; // when empty: cut at the last line, which ends in "…"
    } cases[] = {
        { "breaks between words", QStringLiteral("111 111 111"), 7 * cell, 3,
            { QStringLiteral("111 111"), QStringLiteral("111") } },
        { "a run longer than a line", QStringLiteral("1111111111"), 4.5 * cell, 3,
            { QStringLiteral("1111"), QStringLiteral("1111"), QStringLiteral("11") } },
        { "narrower than a digit", QStringLiteral("12 3"), cell / 2, 4,
            { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") } },
        { "more than the lines allowed", QStringLiteral("111 111 111 111"), 7 * cell, 1, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = linesCutTo(c.text, font, c.width, c.maxLines, true);
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(lines, c.lines);
        } else {
            ASSERT_EQ(lines.size(), c.maxLines);
            EXPECT_TRUE(lines.last().endsWith(QStringLiteral("\u2026"))) << lines.last().toStdString();
        }
        for (const QString& line : lines) {
            if (line.size() > 1)
                EXPECT_LE(TabularText::advance(font, line), c.width) << line.toStdString();
        }
    }
}
