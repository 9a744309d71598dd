/*
 * Builds the CEREMONY card as two toggle blocks split by a divider, the second enabled and
 * undimmed only while the first is on. Each toggle stores its flips through AppSettings at once,
 * except while showStoredValues replays stored values, which m_isShowingStored marks. The ripple
 * switch is stored inverted, as "ceremony disabled".
 */
#include "settings/CeremonySection.h"

#include "kit/BrandToggle.h"
#include "kit/DarkDivider.h"
#include "tracking/AppSettings.h"
#include "settings/SettingsRows.h"
#include "settings/SettingsValues.h"

#include <QLabel>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace forvale {

// Both toggles get their opening values before any connection is made, so building the card writes
// nothing to the settings.
CeremonySection::CeremonySection(AppSettings& settings, const SettingsValues& values, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("ceremonyRows"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QVBoxLayout* rippleColumn = nullptr;
    QWidget* rippleBlock = SettingsRows::block(this, &rippleColumn);
    m_ripple = SettingsRows::toggleRow(QStringLiteral("Ripple ceremony"), values.rippleOn, rippleBlock);
    m_ripple->setObjectName(QStringLiteral("rippleToggle"));
    rippleColumn->addWidget(m_ripple);
    rippleColumn->addWidget(SettingsRows::caption(
        QStringLiteral(
            "Presenter mode: turn this off before a screen share and the ceremony never crashes your call. It's a "
            "manual switch on purpose: Linux gives no dependable sign that your screen is being shared, and Forvale "
            "would rather ask you than guess and get it wrong."),
        rippleBlock));
    column->addWidget(rippleBlock);
    column->addWidget(new DarkDivider(this));

    QVBoxLayout* blackoutColumn = nullptr;
    m_blackoutBlock = SettingsRows::block(this, &blackoutColumn);
    m_blackoutBlock->setObjectName(QStringLiteral("blackoutBlock"));
    m_blackout
        = SettingsRows::toggleRow(QStringLiteral("Black out the screen"), values.ceremonyBlackout, m_blackoutBlock);
    m_blackout->setObjectName(QStringLiteral("blackoutToggle"));
    blackoutColumn->addWidget(m_blackout);
    blackoutColumn->addWidget(SettingsRows::caption(
        QStringLiteral("The ritual plays on a fully black screen instead of over your dimmed desktop. Your windows "
                       "come back the moment it ends. Turn this on when the apps behind the dots feel busy."),
        m_blackoutBlock));
    column->addWidget(m_blackoutBlock);

    // Set here by hand because the opening setChecked ran before rippleChanged was connected; from
    // then on rippleChanged keeps the block in step with the ripple switch.
    m_blackoutBlock->setEnabled(values.rippleOn);
    SettingsRows::setDimmed(m_blackoutBlock, !values.rippleOn);

    // Connected only after the opening values are in place, so neither handler runs during
    // construction.
    connect(m_ripple, &QAbstractButton::toggled, this, &CeremonySection::rippleChanged);
    connect(m_blackout, &QAbstractButton::toggled, this, [this](bool on) {
        if (!m_isShowingStored)
            m_settings.setCeremonyBlackout(on);
    });
}

bool CeremonySection::isRippleOn() const
{
    return m_ripple->isChecked();
}

void CeremonySection::setRippleOn(bool on)
{
    m_ripple->setChecked(on);
}

bool CeremonySection::isBlackout() const
{
    return m_blackout->isChecked();
}

void CeremonySection::setBlackout(bool on)
{
    m_blackout->setChecked(on);
}

void CeremonySection::showStoredValues(bool rippleOn, bool blackout)
{
    // QScopedValueRollback sets the flag for this scope and puts back its previous value on
    // return, so the toggled handlers that setChecked sets off skip their writes; setChecked emits
    // toggled only when the state really changes.
    const QScopedValueRollback showing(m_isShowingStored, true);
    m_ripple->setChecked(rippleOn);
    m_blackout->setChecked(blackout);
}

void CeremonySection::rippleChanged(bool on)
{
    // The setting is the opposite of the switch: turning the ripple on calls
    // setCeremonyDisabled(false). Only the store is skipped while stored values are shown;
    // enabling and dimming below still run, so a replayed value also updates the block.
    if (!m_isShowingStored)
        m_settings.setCeremonyDisabled(!on);
    // The black-screen choice is kept, only out of reach.
    m_blackoutBlock->setEnabled(on);
    SettingsRows::setDimmed(m_blackoutBlock, !on);
}

} // namespace forvale
