#include "settings/SettingsView.h"

#include "kit/DarkScrollArea.h"
#include "kit/DarkUI.h"
#include "kit/PlainLabel.h"
#include "kit/Surfaces.h"
#include "settings/BuildInfo.h"
#include "tracking/TrackerCore.h"
#include "settings/AutoModeSection.h"
#include "settings/CeremonySection.h"
#include "settings/DataSection.h"
#include "settings/FocusSection.h"
#include "settings/GeneralSection.h"
#include "settings/SettingsKeyboard.h"
#include "settings/SettingsRows.h"
#include "settings/SettingsValues.h"
#include "tracking/AppSettings.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace forvale {

SettingsView::SettingsView(SettingsServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("settingsView"));
    const SettingsValues values = SettingsValues::read(m_services.settings, m_services.loginItem);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // No empty strip under the window manager's title bar, which already holds the window's title and buttons.
    // Every control writes the same file: its failure is the window's, shown above the column wherever it is
    // scrolled, like the rows' own failure lines.
    m_preferencesError = plainLabel(QString(), DarkUI::font(12), DarkUI::danger(), this);
    m_preferencesError->setObjectName(QStringLiteral("preferencesError"));
    m_preferencesError->setWordWrap(true);
    m_preferencesError->setContentsMargins(columnPadding, 0, columnPadding, 6);
    m_preferencesError->hide();
    outer->addWidget(m_preferencesError);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsColumn"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(columnPadding, columnPadding, columnPadding, columnPadding);
    column->setSpacing(columnSpacing);

    m_focus = new FocusSection(m_services.settings, m_services.focusLink, m_services.openShortcutsApp, values);
    column->addWidget(SettingsRows::section(QStringLiteral("FOCUS"), m_focus, content));
    m_ceremony = new CeremonySection(m_services.settings, values);
    column->addWidget(SettingsRows::section(QStringLiteral("CEREMONY"), m_ceremony, content));
    m_autoMode = new AutoModeSection(m_services.settings, m_services.autoSkill, values);
    column->addWidget(SettingsRows::section(QStringLiteral("AUTO MODE"), m_autoMode, content));
    m_general = new GeneralSection(
        m_services.settings, m_services.tracker, m_services.loginItem, m_services.replayWelcome, values);
    column->addWidget(SettingsRows::section(QStringLiteral("GENERAL"), m_general, content));
    m_data = new DataSection(
        m_services.workspace, m_services.savePanel, m_services.tracker.ioQueue(), m_services.eraseAllData);
    column->addWidget(SettingsRows::section(QStringLiteral("DATA"), m_data, content));

    // The footer stands two spacings and 2 of its own below the last card: the layout puts one spacing before it
    // (a spacer item does not take the place of the spacing), the spacer the other and the 2.
    column->addSpacing(columnSpacing + 2);
    m_footer = plainLabel(versionLine(), DarkUI::font(11), DarkUI::white(0.40), content);
    m_footer->setObjectName(QStringLiteral("versionLine"));
    m_footer->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_footer);
    column->addStretch(1);

    m_scrollArea = new DarkScrollArea(this);
    m_scrollArea->setContent(content);
    outer->addWidget(m_scrollArea, 1);
    m_keyboard = new SettingsKeyboard(*this, *m_scrollArea, *content);

    connect(m_data, &DataSection::erased, this, &SettingsView::showErasedValues);
    connect(&m_services.settings.store(), &Preferences::writeErrorChanged, this, &SettingsView::showPreferencesError);
    showPreferencesError();
    // A new duration style reaches the goal's text too.
    connect(&m_services.tracker, &TrackerCore::sessionsChanged, this, [this] { m_focus->refreshGoalLabel(); });
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window, not a control, holds the keyboard at first: nothing acts on a key the user did not aim, and the
    // first Tab reaches the first control.
    if (!focusWidget())
        setFocus(Qt::OtherFocusReason);
    // The login item may have been changed outside the application meanwhile.
    m_general->syncLaunchAtLogin();
}

void SettingsView::setHotKeyStatus(bool isRegistered, const std::optional<QString>& registrationError)
{
    m_general->setHotKeyStatus(isRegistered, registrationError);
}

void SettingsView::skillsChanged()
{
    m_autoMode->refreshApps();
}

void SettingsView::showErasedValues()
{
    // Shown, never stored again: an erase leaves nothing of the window's behind.
    const SettingsValues stored = SettingsValues::read(m_services.settings, m_services.loginItem);
    m_focus->showStoredValues(stored.idleMinutes, stored.dailyGoalHours);
    m_ceremony->showStoredValues(stored.rippleOn, stored.ceremonyBlackout);
    m_autoMode->showStoredValues(stored.autoModeOn, stored.autoStartOn);
}

QString SettingsView::preferencesErrorText(const QString& description)
{
    return QStringLiteral("Couldn\u2019t save your settings: ") + description
        + QStringLiteral(". They stay in use, and Forvale tries again at your next change and when it quits.");
}

void SettingsView::showPreferencesError()
{
    const std::optional<FileError>& error = m_services.settings.store().writeError();
    m_preferencesError->setText(error ? preferencesErrorText(error->description) : QString());
    m_preferencesError->setVisible(error.has_value());
}

QString SettingsView::versionLine(const QString& version, const QString& build)
{
    const auto part = [](const QString& text) { return text.isEmpty() ? QStringLiteral("?") : text; };
    return QStringLiteral("Forvale %1 (%2)").arg(part(version), part(build));
}

QString SettingsView::versionLine()
{
    return versionLine(QStringLiteral(FORVALE_VERSION), QStringLiteral(FORVALE_BUILD));
}

void SettingsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintDarkWindowGlass(painter, QRectF(rect()));
}

} // namespace forvale
