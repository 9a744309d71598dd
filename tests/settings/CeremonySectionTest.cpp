/*
 * Tests for the ceremony section of the settings window. The ripple switch stores its opposite as
 * the ceremony-disabled preference. The blackout switch stores the black-screen preference. While
 * the ceremony is off, the blackout block is disabled and dimmed to 0.45.
 */
#include "settings/CeremonySection.h"

#include "kit/BrandToggle.h"
#include "settings/SettingsRig.h"

#include <QGraphicsOpacityEffect>
#include <QTest>

#include <gtest/gtest.h>

using namespace forvale;
using forvale::test::SettingsRig;

namespace {

// The opacity the block is drawn at.
qreal blockOpacity(const QWidget* widget)
{
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

} // namespace

TEST(CeremonySection, BothSwitchesOpenOnWithNothingStored)
{
    SettingsRig rig;
    rig.open();
    CeremonySection& section = *rig.view->ceremonySection();
    EXPECT_TRUE(section.isRippleOn());
    EXPECT_TRUE(section.isBlackout());
    EXPECT_TRUE(section.blackoutBlock()->isEnabled());
    EXPECT_EQ(blockOpacity(section.blackoutBlock()), 1.0);
}

TEST(CeremonySection, TheCeremonySwitchStoresItsOppositeAndDimsTheBlackScreen)
{
    SettingsRig rig;
    rig.open();
    CeremonySection& section = *rig.view->ceremonySection();
    rig.view->resize(480, 620);
    rig.view->show();

    // Switching the ripple off stores ceremony-disabled as true, one write, and disables and dims
    // the blackout block.
    section.rippleToggle()->click();
    EXPECT_EQ(rig.writes, QStringList { test::changed(&AppSettings::ceremonyDisabledChanged) });
    EXPECT_TRUE(rig.settings.isCeremonyDisabled());
    EXPECT_FALSE(section.blackoutBlock()->isEnabled());
    EXPECT_EQ(blockOpacity(section.blackoutBlock()), 0.45);

    // Out of reach, and keeping its value.
    QTest::mouseClick(section.blackoutToggle(), Qt::LeftButton);
    EXPECT_TRUE(section.isBlackout());
    EXPECT_EQ(rig.writes.size(), 1);

    // Switching back on stores false and keeps the ripple.disabled key, so the store holds an
    // explicit value.
    section.rippleToggle()->click();
    EXPECT_EQ(rig.writes, QStringList(2, test::changed(&AppSettings::ceremonyDisabledChanged)));
    EXPECT_TRUE(rig.settings.store().contains(QStringLiteral("ripple.disabled")));
    EXPECT_FALSE(rig.settings.isCeremonyDisabled());
    EXPECT_TRUE(section.blackoutBlock()->isEnabled());
    EXPECT_EQ(blockOpacity(section.blackoutBlock()), 1.0);
}

TEST(CeremonySection, SwitchingTheBlackScreenOffStoresFalse)
{
    SettingsRig rig;
    rig.open();
    rig.view->ceremonySection()->blackoutToggle()->click();
    EXPECT_EQ(rig.writes, QStringList { test::changed(&AppSettings::ceremonyBlackoutChanged) });
    // Absent reads true, so the false must be stored, not the key removed.
    EXPECT_TRUE(rig.settings.store().contains(QStringLiteral("ceremony.blackout")));
    EXPECT_FALSE(rig.settings.isCeremonyBlackout());
}

TEST(CeremonySection, AStoredDisabledCeremonyOpensOffAndDimmed)
{
    SettingsRig rig;
    // Values stored before open() are what the section reads when it is built.
    rig.store([&](AppSettings& s) { s.setCeremonyDisabled(true); });
    rig.store([&](AppSettings& s) { s.setCeremonyBlackout(false); });
    rig.open();
    CeremonySection& section = *rig.view->ceremonySection();
    EXPECT_FALSE(section.isRippleOn());
    EXPECT_FALSE(section.isBlackout());
    EXPECT_FALSE(section.blackoutBlock()->isEnabled());
    EXPECT_EQ(blockOpacity(section.blackoutBlock()), 0.45);
}
