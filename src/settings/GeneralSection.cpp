/*
 * Builds the four General rows, stacked with dividers between them, and keeps each row in step
 * with the objects it drives. The login switch asks the login item to register or unregister, then
 * settles on whatever state the item reports. The hot-key row shows either the active status or an
 * error, set through setHotKeyStatus. The style picker stores a new duration style through
 * DurationStyle::adopt. The welcome button runs the replay callback and arms a flag that nothing
 * here clears.
 */
#include "settings/GeneralSection.h"

#include "kit/BrandToggle.h"
#include "kit/Color.h"
#include "kit/DarkButton.h"
#include "kit/DarkDivider.h"
#include "kit/DarkMenuPicker.h"
#include "kit/DarkUI.h"
#include "kit/PlainLabel.h"
#include "kit/Symbols.h"
#include "platform/LoginItem.h"
#include "platform/Vocabulary.h"
#include "settings/SettingsRows.h"
#include "settings/SettingsValues.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QLabel>
#include <QVBoxLayout>

namespace forvale {

namespace {

// The colour of a good outcome.
QColor successColor()
{
    // Shared by the check mark and the active-status text, so both are drawn in the same colour.
    return colorFromHexRGB(0x30D158);
}

} // namespace

GeneralSection::GeneralSection(AppSettings& settings, TrackerCore& tracker, LoginItem& loginItem,
    std::function<void()> replayWelcome, const SettingsValues& values, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_tracker(tracker)
    , m_loginItem(loginItem)
    , m_replayWelcome(std::move(replayWelcome))
    , m_durationStyle(values.durationStyle)
{
    setObjectName(QStringLiteral("generalRows"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildLoginRow(values.launchAtLogin));
    column->addWidget(new DarkDivider(this));
    column->addWidget(buildHotKeyRow());
    column->addWidget(new DarkDivider(this));
    column->addWidget(buildStyleRow());
    column->addWidget(new DarkDivider(this));
    column->addWidget(buildWelcomeRow());
    // Starts in the not-registered state with the default "unavailable" text until the owner
    // reports the hot key's real status.
    setHotKeyStatus(false, std::nullopt);
}

QWidget* GeneralSection::buildLoginRow(bool on)
{
    QVBoxLayout* column = nullptr;
    QWidget* row = SettingsRows::block(this, &column);
    m_loginToggle = SettingsRows::toggleRow(QStringLiteral("Launch at login"), on, row);
    m_loginToggle->setObjectName(QStringLiteral("loginToggle"));
    column->addWidget(m_loginToggle);
    m_loginFailure = plainLabel(QString(), DarkUI::font(12), DarkUI::danger(), row);
    m_loginFailure->setObjectName(QStringLiteral("loginFailure"));
    m_loginFailure->setWordWrap(true);
    // Stays hidden until a flip of the switch fails to change the login item's state.
    m_loginFailure->hide();
    column->addWidget(m_loginFailure);
    column->addWidget(SettingsRows::caption(
        QStringLiteral("Adds Forvale to your desktop's autostart list, so it starts each time you log in."), row));
    // Connected only after the switch has taken its initial value, so building the row never
    // registers or unregisters anything.
    connect(m_loginToggle, &QAbstractButton::toggled, this, &GeneralSection::launchAtLoginChanged);
    return row;
}

QWidget* GeneralSection::buildHotKeyRow()
{
    QVBoxLayout* column = nullptr;
    m_hotKeyRow = SettingsRows::block(this, &column);
    m_hotKeyRow->setObjectName(QStringLiteral("hotKeyRow"));
    // Set on the whole row, so the tip shows over the title as well as over the status.
    m_hotKeyRow->setToolTip(QStringLiteral("Starts or stops forvale from inside any app. Fixed in this version."));
    auto* line = new QHBoxLayout;
    line->addWidget(SettingsRows::rowTitle(QStringLiteral("Global hotkey"), m_hotKeyRow), 0, Qt::AlignVCenter);
    line->addStretch(1);

    m_hotKeyActive = new QWidget(m_hotKeyRow);
    auto* active = new QHBoxLayout(m_hotKeyActive);
    active->setContentsMargins(0, 0, 0, 0);
    active->setSpacing(5);
    auto* check = new QLabel(m_hotKeyActive);
    check->setPixmap(Symbols::pixmap(
        QStringLiteral("checkmark.circle.fill"), 12, successColor(), QFont::Normal, devicePixelRatioF()));
    active->addWidget(check, 0, Qt::AlignVCenter);
    m_hotKeyActiveText = plainLabel(Vocabulary::adapt(QStringLiteral("\u2325\u2318B \u00B7 active")),
        DarkUI::monospaced(12), successColor(), m_hotKeyActive);
    active->addWidget(m_hotKeyActiveText, 0, Qt::AlignVCenter);
    line->addWidget(m_hotKeyActive, 0, Qt::AlignVCenter);

    m_hotKeyError = plainLabel(QString(), DarkUI::font(12), DarkUI::danger(), m_hotKeyRow);
    m_hotKeyError->setObjectName(QStringLiteral("hotKeyError"));
    // A long reason wraps, each line held to the trailing edge.
    m_hotKeyError->setWordWrap(true);
    m_hotKeyError->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A stretch of 1 lets the error take the space left after the title, so a long reason wraps
    // there instead of widening the row.
    line->addWidget(m_hotKeyError, 1, Qt::AlignVCenter);
    column->addLayout(line);
    return m_hotKeyRow;
}

QWidget* GeneralSection::buildStyleRow()
{
    QVBoxLayout* column = nullptr;
    QWidget* row = SettingsRows::block(this, &column);
    auto* line = new QHBoxLayout;
    line->addWidget(SettingsRows::rowTitle(QStringLiteral("How time reads"), row), 0, Qt::AlignVCenter);
    line->addStretch(1);
    m_stylePicker = new DarkMenuPicker(QString(), row);
    m_stylePicker->setObjectName(QStringLiteral("stylePicker"));
    m_stylePicker->setFixedWidth(stylePickerWidth);
    // Adds one menu item per style, in allCases order. setDurationStyle finds an item by its index
    // in allCases, so the menu must keep this order and this count.
    for (const DurationStyle style : DurationStyle::allCases()) {
        QAction* item = m_stylePicker->addItem(styleMenuText(style), [this, style] { setDurationStyle(style); });
        if (style == m_durationStyle)
            m_stylePicker->setCurrentItem(item);
    }
    // The title is set once after the loop because the loop only marks the current item.
    m_stylePicker->setTitle(stylePickerTitle(m_durationStyle));
    m_stylePicker->setAccessibleName(QStringLiteral("How durations are written"));
    line->addWidget(m_stylePicker, 0, Qt::AlignVCenter);
    column->addLayout(line);
    column->addWidget(SettingsRows::caption(
        Vocabulary::adapt(QStringLiteral("Every duration in Forvale reads this way: the dashboard, the notch, "
                                         "Wrapped, and the card after each session. Clock is the only one that "
                                         "counts seconds while you work.")),
        row));
    return row;
}

QWidget* GeneralSection::buildWelcomeRow()
{
    QVBoxLayout* column = nullptr;
    QWidget* row = SettingsRows::block(this, &column);
    auto* line = new QHBoxLayout;
    line->addWidget(SettingsRows::rowTitle(QStringLiteral("Welcome"), row), 0, Qt::AlignVCenter);
    line->addStretch(1);
    m_welcomeButton = new DarkButton(DarkButtonStyle::Secondary, QStringLiteral("Show the welcome again"), row);
    m_welcomeButton->setObjectName(QStringLiteral("welcomeButton"));
    line->addWidget(m_welcomeButton, 0, Qt::AlignVCenter);
    column->addLayout(line);
    m_welcomeCaption
        = SettingsRows::caption(QStringLiteral("Opens the welcome again, right away. Your log is untouched."), row);
    m_welcomeCaption->setObjectName(QStringLiteral("welcomeCaption"));
    column->addWidget(m_welcomeCaption);
    connect(m_welcomeButton, &QAbstractButton::clicked, this, &GeneralSection::showWelcomeAgain);
    return row;
}

bool GeneralSection::launchAtLogin() const
{
    // After launchAtLoginChanged has settled, this matches what the login item reported, not
    // necessarily what the user clicked.
    return m_loginToggle->isChecked();
}

void GeneralSection::setLaunchAtLogin(bool on)
{
    // setChecked emits toggled only when the value changes, and that signal runs
    // launchAtLoginChanged; passing the value already shown does nothing.
    m_loginToggle->setChecked(on);
}

void GeneralSection::syncLaunchAtLogin()
{
    // Not guarded by m_settlingLogin. If the switch differs, launchAtLoginChanged runs with on
    // equal to isEnabled(), so it registers nothing and keeps the failure line hidden.
    m_loginToggle->setChecked(m_loginItem.isEnabled());
}

void GeneralSection::launchAtLoginChanged(bool on)
{
    // The switch settling on the real state below is no flip of the user's.
    if (m_settlingLogin)
        return;
    // The login item is asked to act only when the switch and the system disagree. The call's
    // result is discarded because the real state is read back on the next line.
    if (on != m_loginItem.isEnabled())
        (void)(on ? m_loginItem.registerItem() : m_loginItem.unregisterItem());
    const bool enabled = m_loginItem.isEnabled();
    // A switch that only slid back would leave the user guessing: the line beside it says what did not happen.
    m_loginFailure->setText(on
            ? QStringLiteral("Couldn\u2019t add Forvale to your desktop\u2019s autostart list.")
            : QStringLiteral("Couldn\u2019t remove Forvale from your desktop\u2019s autostart list."));
    m_loginFailure->setVisible(enabled != on);
    // Example: the user turns the switch on and registering fails, so enabled is false. The
    // failure line shows the "Couldn't add" text and the switch moves back to off. The nested
    // toggled call returns at the guard, so the failure line stays visible.
    if (enabled != m_loginToggle->isChecked()) {
        m_settlingLogin = true;
        m_loginToggle->setChecked(enabled);
        m_settlingLogin = false;
    }
}

void GeneralSection::setHotKeyStatus(bool isRegistered, const std::optional<QString>& registrationError)
{
    // Exactly one of the two widgets is visible at a time.
    m_hotKeyActive->setVisible(isRegistered);
    m_hotKeyError->setVisible(!isRegistered);
    // The error text is written even while registered; it is then simply hidden.
    m_hotKeyError->setText(registrationError.value_or(Vocabulary::adapt(QStringLiteral("\u2325\u2318B unavailable"))));
}

QString GeneralSection::stylePickerTitle(DurationStyle style)
{
    // The picker title joins label and sample with a middle dot, while the menu items use three
    // spaces.
    return style.label() + QStringLiteral(" \u00B7 ") + style.sample();
}

QString GeneralSection::styleMenuText(DurationStyle style)
{
    return style.label() + QStringLiteral("   ") + style.sample();
}

void GeneralSection::setDurationStyle(DurationStyle style)
{
    // Choosing the style already shown returns here, so nothing is stored and no redraw is
    // requested.
    if (style == m_durationStyle)
        return;
    m_durationStyle = style;
    m_stylePicker->setTitle(stylePickerTitle(style));
    // value(index, nullptr) yields a null action if no item sits at that index.
    m_stylePicker->setCurrentItem(
        m_stylePicker->itemMenu()->actions().value(DurationStyle::allCases().indexOf(style), nullptr));
    m_stylePicker->setAccessibleName(QStringLiteral("How durations are written"));
    // Hands the style to DurationStyle::adopt along with the settings and the tracker.
    DurationStyle::adopt(style, m_settings, m_tracker);
}

void GeneralSection::showWelcomeAgain()
{
    // An empty callback is skipped, but the flag and the caption still change.
    if (m_replayWelcome)
        m_replayWelcome();
    // The flag is set on every click, and nothing in this class sets it back to false.
    m_welcomeReplayArmed = true;
    m_welcomeCaption->setText(QStringLiteral("The welcome window is open."));
}

} // namespace forvale
