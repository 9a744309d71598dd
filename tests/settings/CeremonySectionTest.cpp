#include "settings/CeremonySection.h"

#include "ceremony/CeremonyPreferences.h"
#include "kit/BrandToggle.h"
#include "settings/SettingsRig.h"

#include <QGraphicsOpacityEffect>
#include <QTest>

#include <gtest/gtest.h>

using namespace forvale;
using forvale::test::SettingsRig;

namespace {

// The opacity the block is drawn at.
qreal opacity(const QWidget* widget)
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
    EXPECT_EQ(opacity(section.blackoutBlock()), 1.0);
}

TEST(CeremonySection, TheCeremonySwitchStoresItsOppositeAndDimsTheBlackScreen)
{
    SettingsRig rig;
    rig.open();
    CeremonySection& section = *rig.view->ceremonySection();
    rig.view->resize(480, 620);
    rig.view->show();

    section.rippleToggle()->click();
    EXPECT_EQ(rig.writes, QStringList { CeremonyPreferences::disabledKey });
    EXPECT_TRUE(rig.preferences.value(CeremonyPreferences::disabledKey).toBool());
    EXPECT_FALSE(section.blackoutBlock()->isEnabled());
    EXPECT_EQ(opacity(section.blackoutBlock()), 0.45);

    // Out of reach, and keeping its value.
    QTest::mouseClick(section.blackoutToggle(), Qt::LeftButton);
    EXPECT_TRUE(section.isBlackout());
    EXPECT_EQ(rig.writes.size(), 1);

    section.rippleToggle()->click();
    EXPECT_EQ(rig.writes, (QStringList { CeremonyPreferences::disabledKey, CeremonyPreferences::disabledKey }));
    EXPECT_TRUE(rig.preferences.contains(CeremonyPreferences::disabledKey));
    EXPECT_FALSE(rig.preferences.value(CeremonyPreferences::disabledKey).toBool());
    EXPECT_TRUE(section.blackoutBlock()->isEnabled());
    EXPECT_EQ(opacity(section.blackoutBlock()), 1.0);
}

TEST(CeremonySection, SwitchingTheBlackScreenOffStoresFalse)
{
    SettingsRig rig;
    rig.open();
    rig.view->ceremonySection()->blackoutToggle()->click();
    EXPECT_EQ(rig.writes, QStringList { CeremonyPreferences::blackoutKey });
    // Absent reads true, so the false must be stored, not the key removed.
    EXPECT_TRUE(rig.preferences.contains(CeremonyPreferences::blackoutKey));
    EXPECT_FALSE(CeremonyPreferences::isBlackout(rig.preferences));
}

TEST(CeremonySection, AStoredDisabledCeremonyOpensOffAndDimmed)
{
    SettingsRig rig;
    rig.store(CeremonyPreferences::disabledKey, true);
    rig.store(CeremonyPreferences::blackoutKey, false);
    rig.open();
    CeremonySection& section = *rig.view->ceremonySection();
    EXPECT_FALSE(section.isRippleOn());
    EXPECT_FALSE(section.isBlackout());
    EXPECT_FALSE(section.blackoutBlock()->isEnabled());
    EXPECT_EQ(opacity(section.blackoutBlock()), 0.45);
}
