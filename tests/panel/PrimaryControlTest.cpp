#include "panel/PrimaryControl.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"

#include <gtest/gtest.h>

using namespace forvale;

// The Return glyph reads on every skill colour, light ones included: at least 3:1 against the fill under it (the
// middle of its gradient over the panel's base), as a symbol needs, with the ink the texts take there. Where half
// strength reads already, it stays at half strength.
TEST(PrimaryControl, TheReturnGlyphReadsOnEverySkillColour)
{
    struct Case {
        quint32 hexRGB;
        bool active;
    };
    const Case cases[] = {
        { 0xFFD60A, false }, // yellow
        { 0xF2F2F7, false }, // nearly white
        { 0x64D2FF, false }, // light blue
        { 0x30D158, false }, // green
        { 0x5E5CE6, false }, // indigo
        { 0x1C1C1E, false }, // nearly black
        { 0xFFD60A, true }, // glass while a session runs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hexRGB);
        const QColor skill = colorFromHexRGB(c.hexRGB);
        const QColor fill = c.active ? DarkUI::white(0.10) : withOpacity(skill, 0.8);
        const QColor background = composited(fill, DarkUI::base());
        const QColor glyph = PrimaryControl::returnGlyphColor(c.active, skill);
        EXPECT_GE(contrastRatio(composited(glyph, background), background), 3.0);
        EXPECT_GE(glyph.alphaF(), 0.5 - 1e-3);
        EXPECT_EQ(glyph.rgb(), (c.active ? QColor(Qt::white) : DarkUI::textOn(fill)).rgb()) << "the texts' ink";
    }
    // Black at half strength reads on yellow as it is.
    EXPECT_NEAR(PrimaryControl::returnGlyphColor(false, colorFromHexRGB(0xFFD60A)).alphaF(), 0.5, 1e-3);
}
