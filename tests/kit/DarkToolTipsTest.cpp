#include "kit/DarkToolTips.h"

#include "kit/DarkUI.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QStyleFactory>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

// The application's style, tips' palette and font as they were, for the tests after this one.
class KeptLook {
public:
    KeptLook()
        : m_style(QApplication::style()->name())
        , m_palette(QToolTip::palette())
        , m_font(QToolTip::font())
    {
    }
    ~KeptLook()
    {
        QToolTip::hideText();
        QApplication::setStyle(QStyleFactory::create(m_style));
        QToolTip::setPalette(m_palette);
        QToolTip::setFont(m_font);
    }

private:
    QString m_style;
    QPalette m_palette;
    QFont m_font;
};

QWidget* shownTip()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

// A cut name's tool tip is a dark rounded card with light text in the kit's font, not Qt's light box, and the
// application's other drawing is the style it had.
TEST(DarkToolTips, ATipIsADarkRoundedCardWithLightText)
{
    const KeptLook kept;
    const QString before = QApplication::style()->name();
    useDarkToolTips(*qApp);
    const auto* style = qobject_cast<const QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name(), before) << "the rest of the style is the one the application had";

    QWidget owner;
    owner.resize(200, 80);
    owner.show();
    QToolTip::showText(
        owner.mapToGlobal(QPoint(20, 20)), QStringLiteral("A session name too long for its row"), &owner);
    QWidget* tip = shownTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(tip->font().family(), DarkUI::font(11).family());

    QImage image(tip->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    tip->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // Inside, left of the text: the dark fill.
    EXPECT_LT(image.pixelColor(3, tip->height() / 2).lightness(), 30);
    // The very corner lies outside the rounded card: what is beneath shows.
    EXPECT_GT(image.pixelColor(0, 0).lightness(), 200);
    // The text is light on it.
    int lightest = 0;
    for (int x = 0; x < image.width(); ++x)
        lightest = std::max(lightest, image.pixelColor(x, tip->height() / 2).lightness());
    EXPECT_GT(lightest, 180);
}
