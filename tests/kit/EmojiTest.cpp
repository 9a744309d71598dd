#include "kit/CeremonyFonts.h"
#include "kit/DarkUI.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

// How many pixels of the drawn text are neither grey nor the background: a colour emoji has many, the empty box
// drawn for a glyph no font has has none (it is drawn in the pen's white).
int colouredPixels(const QFont& font, const QString& text)
{
    QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, text);
    }
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.hsvSaturationF() > 0.4f && pixel.valueF() > 0.2f)
                ++coloured;
        }
    return coloured;
}

} // namespace

// Notes and the project's name may hold emoji; the system's colour emoji font draws them, in whichever font the
// text around them is set.
TEST(Emoji, DrawInColourInTheUIAndTitleFonts)
{
    CeremonyFonts::registerBundledFonts();
    const QString emoji = QStringLiteral("\U0001F680\U0001F525");
    for (const QFont& font : { DarkUI::font(28), DarkUI::font(28, QFont::DemiBold), CeremonyFonts::titleFont(28) }) {
        SCOPED_TRACE(font.family().toStdString());
        EXPECT_GT(colouredPixels(font, emoji), 40);
    }
}
