/*
 * Checks that the five ceremony variants keep their listed order and raw values 0 to 4. Checks
 * that each raw value maps back to its variant, that each variant keeps its configuration name and
 * caption, and that raw values outside that range map to no variant.
 */
#include "ceremony/CeremonyVariant.h"

#include <gtest/gtest.h>

using namespace forvale;

TEST(CeremonyVariant, CasesKeepTheirOrderNamesAndCaptions)
{
    const struct {
        CeremonyVariant variant;
        int rawValue;
        QString text;
        QString caption;
    } cases[] = {
        { CeremonyVariant::nova, 0, QStringLiteral("nova"), QStringLiteral("SEQ 01 · SUPERNOVA") },
        { CeremonyVariant::rain, 1, QStringLiteral("rain"), QStringLiteral("SEQ 02 · PIXEL RAIN") },
        { CeremonyVariant::scan, 2, QStringLiteral("scan"), QStringLiteral("SEQ 03 · SCANLINE") },
        { CeremonyVariant::spiral, 3, QStringLiteral("spiral"), QStringLiteral("SEQ 04 · VORTEX") },
        { CeremonyVariant::wall, 4, QStringLiteral("wall"), QStringLiteral("SEQ 05 · THE WALL") },
    };
    // The size check is an ASSERT so that the indexed loop below never reads past allCases when
    // the counts differ.
    ASSERT_EQ(CeremonyVariants::allCases.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(CeremonyVariants::allCases[i], c.variant);
        EXPECT_EQ(CeremonyVariants::rawValue(c.variant), c.rawValue);
        EXPECT_EQ(CeremonyVariants::fromRawValue(c.rawValue), c.variant);
        EXPECT_EQ(CeremonyVariants::configurationText(c.variant), c.text);
        EXPECT_EQ(CeremonyVariants::caption(c.variant), c.caption);
    }
    // The captions use the middle dot itself, not a full stop or a bullet.
    EXPECT_TRUE(CeremonyVariants::caption(CeremonyVariant::nova).contains(QChar(0x00B7)));
}

TEST(CeremonyVariant, RawValuesOutsideTheCasesNameNone)
{
    // -1 and 5 sit just outside 0 to 4, and 100 checks a far value.
    for (int raw : { -1, 5, 100 })
        EXPECT_EQ(CeremonyVariants::fromRawValue(raw), std::nullopt) << raw;
}
