#include "kit/ElidedLabel.h"
#include "kit/TabularText.h"

#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

const QString ellipsis(QChar(0x2026));

// The width of the beginning `length` long with the ellipsis, measured as `fittedText` measures.
qreal widthOf(const QFont& font, const QString& text, qsizetype length, bool tabular)
{
    const QString shown = text.left(length) + ellipsis;
    return tabular ? TabularText::advance(font, shown) : QFontMetricsF(font).horizontalAdvance(shown);
}

} // namespace

TEST(FittedText, KeepsTheLongestBeginningThatFitsWithTheEllipsis)
{
    const QFont font;
    struct Case {
        const char* name;
        QString text;
        qsizetype kept; // the beginning the width is made for
        bool tabular;
    };
    const Case cases[] = {
        { "a word cut early", QStringLiteral("Woodworking and joinery"), 3, false },
        { "a sentence cut late", QStringLiteral("Practising scales on the old piano"), 30, false },
        { "one character kept", QStringLiteral("Reading"), 1, false },
        { "digits measured as equal", QStringLiteral("12:41:07 logged today"), 9, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly the kept beginning's width, and a hair under the next one's.
        const qreal exact = widthOf(font, c.text, c.kept, c.tabular);
        EXPECT_EQ(fittedText(font, c.text, exact, 0, 0, c.tabular), c.text.left(c.kept) + ellipsis);
        const qreal below = widthOf(font, c.text, c.kept + 1, c.tabular) - 0.01;
        EXPECT_EQ(fittedText(font, c.text, below, 0, 0, c.tabular), c.text.left(c.kept) + ellipsis);
    }
}

TEST(FittedText, GivesTheTextWhenItFitsAndNothingWhenNotEvenTheEllipsisDoes)
{
    const QFont font;
    const QString text = QStringLiteral("Sketching");
    EXPECT_EQ(fittedText(font, text, QFontMetricsF(font).horizontalAdvance(text)), text);
    EXPECT_EQ(fittedText(font, text, 10'000), text);
    // A label not laid out yet is as narrow as nothing.
    EXPECT_EQ(fittedText(font, text, 0), QString());
    EXPECT_EQ(fittedText(font, text, widthOf(font, text, 1, false) - 0.01), QString());
}

TEST(FittedText, ShortensTheSpanFirstWhileTheRestFits)
{
    const QFont font;
    const QString text = QStringLiteral("Start Calligraphy now");
    const qsizetype start = 6;
    const qsizetype length = 11; // "Calligraphy"
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(text) - metrics.horizontalAdvance(QStringLiteral("graphy"));
    const QString fitted = fittedText(font, text, width, start, length);
    EXPECT_TRUE(fitted.startsWith(QStringLiteral("Start C"))) << fitted.toStdString();
    EXPECT_TRUE(fitted.endsWith(ellipsis + QStringLiteral(" now"))) << fitted.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(fitted), width);
}
