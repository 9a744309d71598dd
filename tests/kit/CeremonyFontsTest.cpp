/*
 * Tests the title font lookup. With a missing file nothing registers, and the title font falls
 * back to the extra-bold UI font at the same size. With the bundled file, the family found is one
 * of its two names, and a QFont of it resolves to that family. Both tests start and end with the
 * registered fonts removed.
 */
#include "kit/CeremonyFonts.h"
#include "kit/DarkUI.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

class CeremonyFontsTest : public ::testing::Test {
protected:
    // A test run earlier in the process may have registered the font and had its family looked up.
    void SetUp() override { CeremonyFonts::removeRegisteredFonts(); }
    void TearDown() override { CeremonyFonts::removeRegisteredFonts(); }
};

} // namespace

TEST_F(CeremonyFontsTest, MissingFontRegistersNothingAndFallsBackToTheHeavyUIFont)
{
    // A font installed on the system would make the lookup succeed whatever file is passed, so the
    // test cannot run there.
    if (QFontDatabase::hasFamily(CeremonyFonts::titleFamilyName))
        GTEST_SKIP() << "the title font is installed system-wide, so it can never be missing here";
    EXPECT_FALSE(CeremonyFonts::registerBundledFonts(QStringLiteral(":/fonts/no-such-font.ttf")));
    EXPECT_FALSE(CeremonyFonts::titleFamily().has_value());

    const QFont font = CeremonyFonts::titleFont(30);
    EXPECT_EQ(font.family(), DarkUI::uiFontFamily());
    EXPECT_EQ(font.weight(), QFont::ExtraBold);
    EXPECT_DOUBLE_EQ(font.pointSizeF(), DarkUI::font(30).pointSizeF());
}

TEST_F(CeremonyFontsTest, BundledFontIsFoundByItsNames)
{
    EXPECT_EQ(CeremonyFonts::bundledTitleFontPath(), QStringLiteral(":/fonts/Jersey25-Regular.ttf"));
    // Asked before the font is there: the answer kept must not outlive the registration.
    if (!QFontDatabase::hasFamily(CeremonyFonts::titleFamilyName)) {
        EXPECT_FALSE(CeremonyFonts::titleFamily().has_value());
    }
    const bool registered = CeremonyFonts::registerBundledFonts();
    // Registration is expected to fail only when the resource is absent from the build, and in
    // that case the test checks the failure and stops.
    if (!QFile::exists(CeremonyFonts::bundledTitleFontPath())) {
        EXPECT_FALSE(registered);
        GTEST_SKIP() << "built without the title font (run scripts/setup to fetch it)";
    }
    ASSERT_TRUE(registered);
    const auto family = CeremonyFonts::titleFamily();
    ASSERT_TRUE(family.has_value());
    // Either name is accepted, since the family found may be the PostScript name or the family
    // name.
    EXPECT_TRUE(*family == CeremonyFonts::titlePostScriptName || *family == CeremonyFonts::titleFamilyName);
    const QFont font = CeremonyFonts::titleFont(40);
    EXPECT_EQ(font.family(), *family);
    EXPECT_EQ(QFontInfo(font).family(), *family);
}
