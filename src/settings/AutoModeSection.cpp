/*
 * Builds the Auto mode settings section: two toggles that write to AppSettings, and a list with
 * one AutoModeAppRow per application the monitor has seen. Each row shows a sparkles mark, the
 * app's name, a skill picker and a forget button. refreshApps rebuilds the list whenever the
 * monitor signals a change and reuses rows by bundle id. Each row's picker menu is refilled
 * whenever it is about to open, so it matches the monitor's current rule and skills.
 * m_isShowingStored lets showStoredValues set the toggles without writing them back; with no
 * monitor, the list stays empty.
 */
#include "settings/AutoModeSection.h"

#include "automode/AutoSkillMonitor.h"
#include "kit/BrandToggle.h"
#include "kit/DarkDivider.h"
#include "kit/DarkMenuPicker.h"
#include "kit/DarkUI.h"
#include "kit/PlainLabel.h"
#include "kit/Symbols.h"
#include "kit/ElidedLabel.h"
#include "tracking/AppSettings.h"
#include "platform/Vocabulary.h"
#include "settings/PlainButton.h"
#include "settings/SettingsRows.h"
#include "settings/SettingsValues.h"
#include "tracking/Skill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace forvale {

// ---- One application

AutoModeAppRow::AutoModeAppRow(AutoSkillMonitor& monitor, const QString& bundleId, QWidget* parent)
    : QWidget(parent)
    , m_monitor(monitor)
    , m_bundleId(bundleId)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    m_sparkles = new QLabel(this);
    m_sparkles->setPixmap(
        Symbols::pixmap(QStringLiteral("sparkles"), 11, DarkUI::accent(), QFont::DemiBold, devicePixelRatioF()));
    m_sparkles->setToolTip(Vocabulary::adapt(QStringLiteral("Categorized automatically on this Mac")));
    m_sparkles->setAccessibleName(QStringLiteral("Categorized automatically"));
    row->addWidget(m_sparkles, 0, Qt::AlignVCenter);

    // The name takes the room left and gives it up first, cut at its end; the row's spacing keeps it 10 from the
    // picker.
    m_name = new ElidedLabel(QString(), this);
    m_name->setFont(DarkUI::font(13));
    m_name->setColor(DarkUI::white(0.85));
    row->addWidget(m_name, 1, Qt::AlignVCenter);

    // refresh sets the picker's title and fillMenu sets its items. Refilling on each aboutToShow
    // means a rule or skill changed elsewhere appears when the menu opens.
    m_picker = new DarkMenuPicker(QString(), this);
    m_picker->setFixedWidth(pickerWidth);
    row->addWidget(m_picker, 0, Qt::AlignVCenter);
    connect(m_picker->itemMenu(), &QMenu::aboutToShow, this, &AutoModeAppRow::fillMenu);
    // It is filled once here as well, so the picker has items before its first opening.
    fillMenu();

    m_forget = PlainButton::withSymbol(QStringLiteral("xmark"), 11, 20, DarkUI::white(0.65), this);
    row->addWidget(m_forget, 0, Qt::AlignVCenter);
    // The row may go with the application; the monitor is asked by id.
    connect(m_forget, &QAbstractButton::clicked, this, [this] {
        const QString id = m_bundleId;
        m_monitor.forgetApp(id);
    });
}

// No ruling reads "Not set", and the ignore marker reads "Ignore". Any other ruling is taken as a
// skill id and named from the given catalogue.
QString AutoModeAppRow::rulingTitle(const std::optional<QString>& ruling, const QList<Skill>& catalogue)
{
    if (!ruling)
        return QStringLiteral("Not set");
    if (*ruling == AutoSkillMonitor::ignoreRuling)
        return QStringLiteral("Ignore");
    return Skill::by(*ruling, catalogue).name();
}

// The section calls this on every refresh, also for rows just created. Every text is rebuilt from
// the seen app's name and the monitor's current state.
void AutoModeAppRow::refresh(const QString& name)
{
    m_name->setText(name);
    m_sparkles->setVisible(m_monitor.isAutomaticallyCategorized(m_bundleId));
    m_picker->setTitle(rulingTitle(m_monitor.ruling(m_bundleId), m_monitor.skills()));
    m_picker->setAccessibleName(QStringLiteral("Skill for ") + name);
    m_forget->setToolTip(QStringLiteral("Forget ") + name + QStringLiteral(" and its category"));
    m_forget->setAccessibleName(QStringLiteral("Forget ") + name);
}

void AutoModeAppRow::fillMenu()
{
    QMenu* menu = m_picker->itemMenu();
    menu->clear();
    // The actions capture a copy of the id and a pointer to the monitor, not the row, so an action
    // that runs after the row is gone does not touch it.
    const QString id = m_bundleId;
    AutoSkillMonitor* monitor = &m_monitor;
    const std::optional<QString> ruling = m_monitor.ruling(id);
    QAction* unset
        = m_picker->addItem(QStringLiteral("Not set"), [monitor, id] { monitor->setRule(id, std::nullopt); });
    // With no ruling, "Not set" is marked. Otherwise nullptr is passed here and the matching skill
    // or Ignore is marked below; a ruling that matches neither marks nothing.
    m_picker->setCurrentItem(ruling ? nullptr : unset);
    menu->addSeparator();
    for (const Skill& skill : m_monitor.skills()) {
        const QString skillId = skill.id();
        QAction* item = m_picker->addItem(skill.name(), [monitor, id, skillId] { monitor->setRule(id, skillId); });
        if (ruling == skillId)
            m_picker->setCurrentItem(item);
    }
    menu->addSeparator();
    QAction* ignore = m_picker->addItem(
        QStringLiteral("Ignore"), [monitor, id] { monitor->setRule(id, QString(AutoSkillMonitor::ignoreRuling)); });
    if (ruling == QString(AutoSkillMonitor::ignoreRuling))
        m_picker->setCurrentItem(ignore);
}

// ---- The section

AutoModeSection::AutoModeSection(
    AppSettings& settings, AutoSkillMonitor* monitor, const SettingsValues& values, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_monitor(monitor)
{
    setObjectName(QStringLiteral("autoModeRows"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // block returns the row widget and hands back, through the pointer, the column its contents go
    // in.
    QVBoxLayout* modeColumn = nullptr;
    QWidget* modeRow = SettingsRows::block(this, &modeColumn);
    m_autoMode = SettingsRows::toggleRow(QStringLiteral("Auto mode"), values.autoModeOn, modeRow);
    m_autoMode->setObjectName(QStringLiteral("autoModeToggle"));
    modeColumn->addWidget(m_autoMode);
    modeColumn->addWidget(SettingsRows::caption(
        QStringLiteral(
            "On from the first launch; this switch turns it off. Forvale notices which app is in front and files the "
            "time under the right category on its own. It already knows the common tools: Zed, Sublime Text and "
            "Android Studio count as Build, Blender as Design, Slack and Discord as Connections, Obsidian and Todoist "
            "as Founder Ops, and dozens more. Anything it does not recognize, it asks you about once, right when you "
            "are in it. Stay in "
            "a mapped app for about 45 seconds and a running session switches by itself. Every mapping is yours to "
            "change below."),
        modeRow));
    modeColumn->addWidget(SettingsRows::caption(
        Vocabulary::adapt(QStringLiteral("It reads only the app's name. No window titles, no tabs, no documents, no "
                                         "screen. App names never leave this Mac.")),
        modeRow));
    column->addWidget(modeRow);
    column->addWidget(new DarkDivider(this));

    QVBoxLayout* startColumn = nullptr;
    m_autoStartRow = SettingsRows::block(this, &startColumn, 12);
    m_autoStartRow->setObjectName(QStringLiteral("autoStartRow"));
    m_autoStart
        = SettingsRows::toggleRow(QStringLiteral("Start sessions automatically"), values.autoStartOn, m_autoStartRow);
    m_autoStart->setObjectName(QStringLiteral("autoStartToggle"));
    startColumn->addWidget(m_autoStart);
    startColumn->addWidget(SettingsRows::caption(
        QStringLiteral("After about 2 minutes in a mapped app, forvale starts on its own."), m_autoStartRow));
    // The auto-start row is disabled and dimmed while Auto mode is off; autoModeChanged keeps this
    // in step afterwards.
    m_autoStartRow->setEnabled(values.autoModeOn);
    SettingsRows::setDimmed(m_autoStartRow, !values.autoModeOn);
    column->addWidget(m_autoStartRow);
    column->addWidget(new DarkDivider(this));

    QVBoxLayout* appsColumn = nullptr;
    QWidget* appsRow = SettingsRows::block(this, &appsColumn);
    appsColumn->addWidget(SettingsRows::rowTitle(QStringLiteral("Your apps"), appsRow));
    m_emptyCaption
        = SettingsRows::caption(QStringLiteral("Apps you use will appear here once Auto mode is on."), appsRow);
    m_emptyCaption->setObjectName(QStringLiteral("noAppsCaption"));
    appsColumn->addWidget(m_emptyCaption);
    m_list = new QWidget(appsRow);
    m_list->setObjectName(QStringLiteral("appList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(6);
    appsColumn->addWidget(m_list);
    m_listCaption = SettingsRows::caption(
        QStringLiteral("Sparkles means Forvale categorized the app locally. Change any choice, or remove an app with "
                       "\u00D7. Browsers stay unassigned because their purpose is ambiguous."),
        appsRow);
    appsColumn->addWidget(m_listCaption);
    // Auto mode's own failure to save, which would otherwise go unseen while the list shows the choice in memory.
    m_persistenceError = plainLabel(QString(), DarkUI::font(10.5), DarkUI::danger(), appsRow);
    m_persistenceError->setObjectName(QStringLiteral("autoModeError"));
    m_persistenceError->setWordWrap(true);
    appsColumn->addWidget(m_persistenceError);
    column->addWidget(appsRow);

    // The monitor is loaded before the first refreshApps reads its apps. Without a monitor, no
    // signal is connected and the empty caption stays.
    if (m_monitor) {
        m_monitor->loadIfNeeded();
        // Each of the four signals rebuilds the whole list, including the error line.
        for (const auto signal : { &AutoSkillMonitor::rulesChanged, &AutoSkillMonitor::seenAppsChanged,
                 &AutoSkillMonitor::automaticRuleBundleIdsChanged, &AutoSkillMonitor::persistenceErrorChanged })
            connect(m_monitor, signal, this, &AutoModeSection::refreshApps);
    }
    refreshApps();

    // These are connected after the toggles took their stored values, so building the section
    // writes nothing back to the settings.
    connect(m_autoMode, &QAbstractButton::toggled, this, &AutoModeSection::autoModeChanged);
    connect(m_autoStart, &QAbstractButton::toggled, this, [this](bool on) {
        if (!m_isShowingStored)
            m_settings.setAutoStartEnabled(on);
    });
}

bool AutoModeSection::isAutoModeOn() const
{
    return m_autoMode->isChecked();
}

void AutoModeSection::setAutoModeOn(bool on)
{
    m_autoMode->setChecked(on);
}

bool AutoModeSection::isAutoStartOn() const
{
    return m_autoStart->isChecked();
}

void AutoModeSection::setAutoStartOn(bool on)
{
    m_autoStart->setChecked(on);
}

void AutoModeSection::showStoredValues(bool autoModeOn, bool autoStartOn)
{
    // The rollback restores the flag when the function returns, so the toggled handlers skip their
    // writes only for these two setChecked calls.
    const QScopedValueRollback showing(m_isShowingStored, true);
    m_autoMode->setChecked(autoModeOn);
    m_autoStart->setChecked(autoStartOn);
}

void AutoModeSection::autoModeChanged(bool on)
{
    // The monitor follows the preference by itself.
    if (!m_isShowingStored)
        m_settings.setAutoModeEnabled(on);
    // This also runs for stored values, so the auto-start row's state follows whatever the switch
    // shows.
    m_autoStartRow->setEnabled(on);
    SettingsRows::setDimmed(m_autoStartRow, !on);
}

QList<AutoModeAppRow*> AutoModeSection::appRows() const
{
    QList<AutoModeAppRow*> rows;
    // Rows are read in layout order, which refreshApps keeps in the monitor's recency order;
    // qobject_cast skips any other widget.
    for (int i = 0; i < m_listLayout->count(); ++i) {
        if (auto* row = qobject_cast<AutoModeAppRow*>(m_listLayout->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

void AutoModeSection::refreshApps()
{
    const QList<SeenApp> apps = m_monitor ? m_monitor->seenAppsByRecency() : QList<SeenApp>();
    // Rows are kept by application, so a row whose menu is open is never pulled from under it.
    QHash<QString, AutoModeAppRow*> kept;
    for (const SeenApp& app : apps) {
        // take removes each row still wanted from m_rows, so whatever is left after the loop
        // belongs to apps no longer seen. A row is created only with a monitor, since apps is
        // empty otherwise.
        AutoModeAppRow* row = m_rows.take(app.bundleId);
        if (!row)
            row = new AutoModeAppRow(*m_monitor, app.bundleId, m_list);
        // Removing and re-adding moves the row to the end of the layout, so after the loop the
        // rows stand in the apps' order.
        m_listLayout->removeWidget(row);
        m_listLayout->addWidget(row);
        row->refresh(app.name);
        kept.insert(app.bundleId, row);
    }
    for (AutoModeAppRow* gone : std::as_const(m_rows)) {
        m_listLayout->removeWidget(gone);
        // The row is hidden at once but deleted later. A forget click that led here is still
        // running inside that row's own button, and deleting it now would destroy the button
        // mid-signal.
        gone->hide();
        gone->deleteLater();
    }
    m_rows = kept;
    // Tab follows the rows as they read now, right after the switch above them: a row keeps its widgets when the
    // list re-sorts, and a new row would otherwise come last in the window.
    QWidget* previous = m_autoStart;
    for (AutoModeAppRow* row : appRows()) {
        setTabOrder(previous, row->picker());
        setTabOrder(row->picker(), row->forgetButton());
        previous = row->forgetButton();
    }

    const bool empty = apps.isEmpty();
    m_emptyCaption->setVisible(empty);
    m_list->setVisible(!empty);
    m_listCaption->setVisible(!empty);
    // With no monitor there is never an error to show.
    const std::optional<QString> error = m_monitor ? m_monitor->persistenceError() : std::nullopt;
    m_persistenceError->setText(error.value_or(QString()));
    m_persistenceError->setVisible(error.has_value());
    // This runs after the label's visibility is set. noteErrorSeen reports only when the label is
    // really on screen.
    noteErrorSeen();
}

void AutoModeSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // An error set while the section was hidden is reported now that it shows.
    noteErrorSeen();
}

// This tells the monitor that its persistence error has been shown, each time a refresh or a show
// finds the label visible. The same error may therefore be reported more than once.
void AutoModeSection::noteErrorSeen()
{
    // Visible only while the whole window is on screen.
    if (m_monitor && m_persistenceError->isVisible())
        m_monitor->persistenceErrorShown();
}

} // namespace forvale
