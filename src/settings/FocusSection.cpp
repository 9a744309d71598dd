/*
 * Builds the focus card from three blocks: an idle-minutes slider, a daily-goal stepper, and a
 * focus link switch with two shortcut pickers. The fields m_storedIdleMinutes, m_dailyGoalHours,
 * m_startShortcut and m_stopShortcut mirror the stored values, so unchanged values are not written
 * again. Shortcut names come from FocusLink asynchronously: they are listed on the first show when
 * the link is already on and on each switch-on, and every arrival rebuilds both menus and marks
 * the current choices. showStoredValues refreshes the idle and goal rows without writing.
 */
#include "settings/FocusSection.h"

#include "kit/BrandToggle.h"
#include "tracking/DailyGoal.h"
#include "kit/DarkButton.h"
#include "kit/DarkDivider.h"
#include "kit/DarkMenuPicker.h"
#include "kit/DarkUI.h"
#include "kit/PlainLabel.h"
#include "kit/StepChip.h"
#include "tracking/AppSettings.h"
#include "platform/Vocabulary.h"
#include "settings/AccentSlider.h"
#include "settings/SettingsRows.h"
#include "settings/SettingsValues.h"
#include "tracking/FocusLink.h"
#include "tracking/IdleMonitor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace forvale {

namespace {

// The small marks at the two ends of the idle slider.
QLabel* sliderEndLabel(const QString& text, QWidget* parent)
{
    return plainLabel(text, DarkUI::font(10), DarkUI::white(0.40), parent);
}

} // namespace

// The mirrors start from values; updateGoal runs last because buildGoalBlock leaves the goal label
// empty and the step chips unset.
FocusSection::FocusSection(AppSettings& settings, const FocusLink& focusLink, std::function<void()> openShortcutsApp,
    const SettingsValues& values, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_focusLink(focusLink)
    , m_openShortcutsApp(std::move(openShortcutsApp))
    , m_storedIdleMinutes(values.idleMinutes)
    , m_dailyGoalHours(values.dailyGoalHours)
    , m_startShortcut(values.focusStartShortcut)
    , m_stopShortcut(values.focusStopShortcut)
{
    setObjectName(QStringLiteral("focusRows"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Every control is given its opening value before it is connected: opening writes nothing.
    column->addWidget(buildIdleBlock(values.idleMinutes));
    column->addWidget(new DarkDivider(this));
    column->addWidget(buildGoalBlock());
    column->addWidget(new DarkDivider(this));
    column->addWidget(buildLinkBlock(values.focusLinked));
    updateGoal();
}

QString FocusSection::idleHeaderText(int minutes)
{
    return QStringLiteral("Auto-pause after %1 min").arg(minutes);
}

QString FocusSection::idleCaptionText(int minutes)
{
    // The plural follows the count: 1 gives "1 minute", 3 gives "3 minutes".
    return QStringLiteral("No input for %1 minute%2 pauses the clock, backdated to your last keystroke or click so "
                          "away time is never counted. Default is 3.")
        .arg(minutes)
        .arg(minutes == 1 ? QString() : QStringLiteral("s"));
}

QWidget* FocusSection::buildIdleBlock(int minutes)
{
    QVBoxLayout* column = nullptr;
    QWidget* block = SettingsRows::block(this, &column);
    m_idleHeader = SettingsRows::rowTitle(idleHeaderText(minutes), block);
    m_idleHeader->setObjectName(QStringLiteral("idleHeader"));
    column->addWidget(m_idleHeader);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(sliderEndLabel(QStringLiteral("1m"), block), 0, Qt::AlignVCenter);
    m_idleSlider = new AccentSlider(block);
    m_idleSlider->setObjectName(QStringLiteral("idleSlider"));
    // The range 1 to 10 matches the "1m" and "10m" end marks; setValue runs before the connections
    // below, so the opening value is not stored.
    m_idleSlider->setRange(1, 10);
    m_idleSlider->setValue(minutes);
    m_idleSlider->setAccessibleName(QStringLiteral("Auto-pause"));
    row->addWidget(m_idleSlider, 1, Qt::AlignVCenter);
    row->addWidget(sliderEndLabel(QStringLiteral("10m"), block), 0, Qt::AlignVCenter);
    column->addLayout(row);

    m_idleCaption = SettingsRows::caption(idleCaptionText(minutes), block);
    m_idleCaption->setObjectName(QStringLiteral("idleCaption"));
    column->addWidget(m_idleCaption);

    // valueChanged refreshes the texts and stores unless a drag is under way; sliderReleased
    // stores the value the drag ended on.
    connect(m_idleSlider, &QSlider::valueChanged, this, &FocusSection::idleMinutesChanged);
    connect(m_idleSlider, &QSlider::sliderReleased, this, &FocusSection::storeIdleMinutes);
    return block;
}

QWidget* FocusSection::buildGoalBlock()
{
    QVBoxLayout* column = nullptr;
    QWidget* block = SettingsRows::block(this, &column);
    auto* row = new QHBoxLayout;
    row->addWidget(SettingsRows::rowTitle(QStringLiteral("Daily goal"), block), 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_goalLabel = plainLabel(QString(), DarkUI::font(12), DarkUI::white(0.80), block);
    m_goalLabel->setObjectName(QStringLiteral("goalLabel"));
    row->addWidget(m_goalLabel, 0, Qt::AlignVCenter);
    m_goalDown = new StepChip(QStringLiteral("\u2212"), block);
    m_goalDown->setObjectName(QStringLiteral("goalDown"));
    m_goalDown->setToolTip(QStringLiteral("Half an hour less"));
    row->addWidget(m_goalDown, 0, Qt::AlignVCenter);
    m_goalUp = new StepChip(QStringLiteral("+"), block);
    m_goalUp->setObjectName(QStringLiteral("goalUp"));
    m_goalUp->setToolTip(QStringLiteral("Half an hour more"));
    row->addWidget(m_goalUp, 0, Qt::AlignVCenter);
    column->addLayout(row);
    column->addWidget(SettingsRows::caption(QStringLiteral("The dashboard's Today card measures against this goal, "
                                                           "and This week against seven of it. Default is 2 hours."),
        block));

    connect(m_goalDown, &QAbstractButton::clicked, this, &FocusSection::stepGoalDown);
    connect(m_goalUp, &QAbstractButton::clicked, this, &FocusSection::stepGoalUp);
    return block;
}

QWidget* FocusSection::buildLinkBlock(bool linked)
{
    QVBoxLayout* column = nullptr;
    QWidget* block = SettingsRows::block(this, &column);
    // Without the tool the switch could store a value and nothing more: it shows off, dimmed and out of reach,
    // with the reason instead of directions to an application that is not there. The stored value is kept.
    const bool available = m_focusLink.isAvailable();
    // Checked only when the tool is available and the stored value is on; the toggle is not yet
    // connected, so showing it off stores nothing and the stored value survives.
    m_linkToggle = SettingsRows::toggleRow(QStringLiteral("Focus with sessions"), available && linked, block);
    m_linkToggle->setObjectName(QStringLiteral("focusLinkToggle"));
    m_linkToggle->setEnabled(available);
    SettingsRows::setDimmed(m_linkToggle, !available);
    column->addWidget(m_linkToggle);
    m_linkCaption = SettingsRows::caption(available ? linkCaptionText() : linkUnavailableText(), block);
    m_linkCaption->setObjectName(QStringLiteral("focusLinkCaption"));
    column->addWidget(m_linkCaption);

    m_shortcutRows = new QWidget(block);
    m_shortcutRows->setObjectName(QStringLiteral("shortcutRows"));
    auto* rows = new QVBoxLayout(m_shortcutRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(SettingsRows::blockSpacing);
    rows->addSpacing(4);
    rows->addWidget(pickerRow(QStringLiteral("When a session starts"), &m_startPicker));
    rows->addWidget(pickerRow(QStringLiteral("When it stops"), &m_stopPicker));
    rows->addSpacing(2);

    auto* openRow = new QHBoxLayout;
    openRow->setSpacing(10);
    m_openShortcuts = new DarkButton(DarkButtonStyle::Secondary, QStringLiteral("Open Shortcuts"), m_shortcutRows);
    m_openShortcuts->setObjectName(QStringLiteral("openShortcuts"));
    // Only where something can open the Shortcuts application.
    m_openShortcuts->setVisible(bool(m_openShortcutsApp));
    connect(m_openShortcuts, &QAbstractButton::clicked, this, [this] {
        if (m_openShortcutsApp)
            m_openShortcutsApp();
    });
    openRow->addWidget(m_openShortcuts, 0, Qt::AlignVCenter);
    // Shown by rebuildPickerMenus whenever the latest listing came back empty.
    m_noShortcuts = SettingsRows::caption(
        QStringLiteral("No Shortcuts found yet. Make one, then flip this off and on."), m_shortcutRows);
    m_noShortcuts->setObjectName(QStringLiteral("noShortcutsCaption"));
    openRow->addWidget(m_noShortcuts, 1, Qt::AlignVCenter);
    rows->addLayout(openRow);
    column->addWidget(m_shortcutRows);

    // Until a listing arrives the names are empty, so both menus hold only "None" and the "No
    // Shortcuts" caption shows.
    m_shortcutRows->setVisible(isFocusLinked());
    rebuildPickerMenus();
    updatePickerTitles();
    // Connected last, so the opening check writes nothing and starts no listing.
    connect(m_linkToggle, &QAbstractButton::toggled, this, &FocusSection::focusLinkedChanged);
    return block;
}

QString FocusSection::linkCaptionText()
{
    return Vocabulary::adapt(
        QStringLiteral("Runs a Shortcut of yours when a session starts, and another when it stops. "
                       "Make them in the Shortcuts app with the Set Focus action; macOS does the "
                       "silencing, and Forvale never sees your notifications. Nothing is blocked."));
}

QString FocusSection::linkUnavailableText()
{
    return QStringLiteral("Not available on ") + Vocabulary::systemName()
        + QStringLiteral(": there is no Shortcuts app here for Forvale to run when a session starts or stops.");
}

// Needs m_shortcutRows to exist already, since the row is parented to it; the new picker is
// returned through the out-parameter so the caller's field is set.
QWidget* FocusSection::pickerRow(const QString& title, DarkMenuPicker** picker)
{
    auto* row = new QWidget(m_shortcutRows);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsRows::rowTitle(title, row), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    *picker = new DarkMenuPicker(QString(), row);
    (*picker)->setFixedWidth(pickerWidth);
    layout->addWidget(*picker, 0, Qt::AlignVCenter);
    return row;
}

int FocusSection::idleMinutes() const
{
    return m_idleSlider->value();
}

void FocusSection::setIdleMinutes(int minutes)
{
    m_idleSlider->setValue(minutes);
}

// setIdleMinutes and showStoredValues also get here through setValue; with no drag in progress
// they reach storeIdleMinutes, where an unchanged value stops.
void FocusSection::idleMinutesChanged(int minutes)
{
    m_idleHeader->setText(idleHeaderText(minutes));
    m_idleCaption->setText(idleCaptionText(minutes));
    // A drag stores the minutes it ends on, once, when the knob is let go; a key or a click stores at once.
    if (!m_idleSlider->isSliderDown())
        storeIdleMinutes();
}

// The setting is kept in seconds: 5 minutes is stored as 300.
void FocusSection::storeIdleMinutes()
{
    const int minutes = m_idleSlider->value();
    if (minutes == m_storedIdleMinutes)
        return;
    m_storedIdleMinutes = minutes;
    // The idle monitor reads this at its next poll.
    m_settings.setIdleThresholdSeconds(minutes * 60);
}

void FocusSection::setDailyGoalHours(double hours)
{
    // An exact comparison is enough here because every value comes from the stepper or from
    // storage.
    if (hours == m_dailyGoalHours)
        return;
    m_dailyGoalHours = hours;
    updateGoal();
    m_settings.setDailyGoalHours(hours);
}

// The goal is set directly rather than through setDailyGoalHours, so nothing is written.
void FocusSection::showStoredValues(int idleMinutes, double dailyGoalHours)
{
    // The slider stores only what differs from the minutes last stored.
    m_storedIdleMinutes = idleMinutes;
    m_idleSlider->setValue(idleMinutes);
    m_dailyGoalHours = dailyGoalHours;
    updateGoal();
}

void FocusSection::stepGoalDown()
{
    // std::max keeps a step from going past the bottom: from a value less than one goalStep above
    // goalMinimum it lands on goalMinimum exactly.
    if (m_dailyGoalHours > goalMinimum)
        setDailyGoalHours(std::max(m_dailyGoalHours - goalStep, goalMinimum));
}

void FocusSection::stepGoalUp()
{
    // std::min does the same at goalMaximum.
    if (m_dailyGoalHours < goalMaximum)
        setDailyGoalHours(std::min(m_dailyGoalHours + goalStep, goalMaximum));
}

void FocusSection::updateGoal()
{
    refreshGoalLabel();
    // Each chip is disabled at its end of the range, matching the guards in stepGoalDown and
    // stepGoalUp.
    m_goalDown->setEnabled(m_dailyGoalHours > goalMinimum);
    m_goalUp->setEnabled(m_dailyGoalHours < goalMaximum);
}

void FocusSection::refreshGoalLabel()
{
    m_goalLabel->setText(DailyGoal::label(m_settings, m_dailyGoalHours));
}

bool FocusSection::isFocusLinked() const
{
    return m_linkToggle->isChecked();
}

void FocusSection::setFocusLinked(bool linked)
{
    m_linkToggle->setChecked(linked);
}

// Every flip is stored at once; the picker rows follow the switch, and only switching on asks for
// a fresh list of names.
void FocusSection::focusLinkedChanged(bool linked)
{
    m_settings.setFocusLinked(linked);
    m_shortcutRows->setVisible(linked);
    if (linked)
        reloadFocusShortcuts();
}

void FocusSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Listed once when the section first shows with the link already on; switching it on lists again.
    if (m_hasAppeared)
        return;
    m_hasAppeared = true;
    if (isFocusLinked())
        reloadFocusShortcuts();
}

void FocusSection::reloadFocusShortcuts()
{
    // Overlapping listings each deliver their own list; the last to arrive stays.
    m_focusLink.listShortcuts(this, [this](const QStringList& names) { shortcutNamesArrived(names); });
}

void FocusSection::shortcutNamesArrived(const QStringList& names)
{
    m_shortcutNames = names;
    rebuildPickerMenus();
}

// Both menus are emptied and refilled from m_shortcutNames, then the current choices are marked
// again, because the cleared items held the marks.
void FocusSection::rebuildPickerMenus()
{
    // Each item carries the name it chooses ("None" an empty one), so the menu can open on the current choice.
    const auto fill = [this](DarkMenuPicker* picker, ShortcutEnd end) {
        picker->itemMenu()->clear();
        picker->addItem(QStringLiteral("None"), [this, end] { setFocusShortcut(end, QString()); })->setData(QString());
        // The separator comes only when names follow "None".
        if (!m_shortcutNames.isEmpty())
            picker->itemMenu()->addSeparator();
        for (const QString& name : std::as_const(m_shortcutNames))
            picker->addItem(name, [this, end, name] { setFocusShortcut(end, name); })->setData(name);
    };
    fill(m_startPicker, ShortcutEnd::start);
    fill(m_stopPicker, ShortcutEnd::stop);
    markChosenShortcuts();
    m_noShortcuts->setVisible(m_shortcutNames.isEmpty());
}

void FocusSection::setFocusShortcut(ShortcutEnd end, const QString& name)
{
    // "None" is stored as empty text; the key stays.
    if (end == ShortcutEnd::start) {
        m_settings.setFocusStartShortcut(name);
        m_startShortcut = name;
    } else {
        m_settings.setFocusStopShortcut(name);
        m_stopShortcut = name;
    }
    updatePickerTitles();
    markChosenShortcuts();
}

void FocusSection::markChosenShortcuts()
{
    // The last non-separator item whose data equals the choice wins; an empty choice matches
    // "None", and a name missing from the latest list leaves current as nullptr.
    const auto mark = [](DarkMenuPicker* picker, const QString& chosen) {
        QAction* current = nullptr;
        for (QAction* item : picker->itemMenu()->actions()) {
            if (!item->isSeparator() && item->data().toString() == chosen)
                current = item;
        }
        picker->setCurrentItem(current);
    };
    mark(m_startPicker, m_startShortcut);
    mark(m_stopPicker, m_stopShortcut);
}

void FocusSection::updatePickerTitles()
{
    // An empty choice, which is how "None" is stored, shows "Choose a Shortcut".
    const auto title
        = [](const QString& choice) { return choice.isEmpty() ? QStringLiteral("Choose a Shortcut") : choice; };
    // The picker names itself after its title; these are named after what they choose.
    m_startPicker->setTitle(title(m_startShortcut));
    m_startPicker->setAccessibleName(QStringLiteral("Shortcut to run when a session starts"));
    m_stopPicker->setTitle(title(m_stopShortcut));
    m_stopPicker->setAccessibleName(QStringLiteral("Shortcut to run when a session stops"));
}

} // namespace forvale
